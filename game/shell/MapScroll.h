// The map view's scroll: the offset subtracted from every map position when
// drawing, its velocity and the screen shake. Only the values are here yet;
// the map-scroll work adds UpdateMapScroll.
#pragma once

#include <cstdint>

struct CMapScroll {
    uint8_t settled = 0;       // 1 when the view needs no more scrolling
    float scrollX = 0.0f;      // pixels, 0 or more
    float scrollY = 0.0f;
    float velocityX = 0.0f;    // pixels a frame, -15 to 15
    float velocityY = 0.0f;
    float shakeMagnitude = 0.0f;
    int32_t shakeFrames = 0;
    int32_t shakeAngle = 0;    // 65536ths of a turn
};

extern CMapScroll g_MapScroll;
