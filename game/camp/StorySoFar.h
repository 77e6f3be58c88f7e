// The story-so-far screen (scene 4). The story-screen work completes it.
#pragma once

// Prepares the screen for g_Chapter (picture, narration, synopsis, music);
// nothing yet. It does not change g_Scene.
void LoadStorySoFar();
// One frame of the screen, drawing included.
void UpdateStorySoFar();
