// The records the game passes to drawing calls: a rectangle in pixels and a
// 32-bit colour.
#pragma once

#include <cstdint>

// x, y, width, height in pixels: destinations in virtual-screen pixels,
// sources in pixels of the image.
struct KestaRect {
    float x, y, w, h;
};

// 0xAARRGGBB.
using KestaColor = uint32_t;
