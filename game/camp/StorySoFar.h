// The story-so-far screen (scene 4). The story-screen work completes it.
#pragma once

// One frame of the screen, drawing included.
void UpdateStorySoFar();
