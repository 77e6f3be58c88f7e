// The ending with its staff roll and epilogues (scene 11). The ending work
// completes it.
#pragma once

// Starts the ending (pictures, epilogue narration, clear report); called
// by the chapter flow after g_Chapter := 24 and g_Scene := SCENE_ENDING.
// Nothing to load yet.
void StartEnding();
// One frame of the ending, drawing included.
void UpdateEnding();
