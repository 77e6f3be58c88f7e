// The story position and the turn of the current map. Only what the units read
// is here yet; the chapter-flow work completes the chapter state.
#pragma once

#include <cstdint>

extern int32_t g_Chapter;    // 0-20 while the story runs, 24 in the ending
extern int32_t g_TurnCount;  // turn of the current map, from 1
