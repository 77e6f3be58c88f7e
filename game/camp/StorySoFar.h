// The story-so-far screen (scene 4). The story-screen work completes it.
#pragma once

// Prepares the screen for g_Chapter (picture, narration, synopsis, music);
// nothing yet. It does not change g_Scene.
void LoadStorySoFar();
// One frame of the screen, drawing included. Until the story-screen work, a
// least form that draws nothing: decide leaves it (g_ChapterStepDone := 1).
void UpdateStorySoFar();
