// The map view's scroll: the offset subtracted from every map position when
// drawing, its velocity and the screen shake. Once a frame UpdateMapScroll
// lets the view follow the map cursor, speeding up when the cursor is far
// from the view's rest point and slowing down near it, adds the shake of a
// blow, keeps the view inside the map and says whether it has settled.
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

    // One frame of the view: follows g_MapCursor's pixel position within the
    // limits of g_MapMaxX and g_MapMaxY; g_InputIdle's LEFT and RIGHT bits
    // decide the idle drift of both velocities.
    void UpdateMapScroll();
    // What the stage start clears: both velocities and the shake angle.
    void StopMotion();
};

extern CMapScroll g_MapScroll;

// The view's centre, from its top-left corner: added to the scroll offsets it
// gives the map pixel in the middle of the screen.
constexpr float kViewCentreX = 640.0f;
constexpr float kViewCentreY = 360.0f;

// The largest scroll offsets of a map whose largest cell column and row are
// maxX and maxY (they may be 0 or below: the view then stays at 0).
float MapScrollLimitX(int32_t maxX);
float MapScrollLimitY(int32_t maxY);

// g_MapScroll back to its state at program start; for tests.
void ResetMapScroll();
