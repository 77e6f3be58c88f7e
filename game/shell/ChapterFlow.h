// The story position and the turn of the current map. Only what the units read
// is here yet; the chapter-flow work completes the chapter state.
#pragma once

#include <cstdint>

extern int32_t g_Chapter;    // 0-20 while the story runs, 24 in the ending
extern int32_t g_TurnCount;  // turn of the current map, from 1
extern int32_t g_ChapterStep;       // 0-10, the step within the chapter
extern uint8_t g_ChapterStepDone;   // set by a scene when its part of the step is over

// The story controller, run first in every frame while the story flow is
// on; it may store a new scene, which then runs in the same frame.
void UpdateChapterFlow();
