// A talk rectangle: a corner and a size in pixels (scripts see it as
// "CADVRect" with the properties p, Sx and Sy). Source rectangles of images
// are in image pixels, destinations in screen pixels.
#pragma once

#include "game/adv/CADVPoint.h"

struct CADVRect {
    CADVPoint p;
    float Sx = 0.0f;
    float Sy = 0.0f;

    CADVRect() = default;
    CADVRect(float x, float y, float w, float h) : p(x, y), Sx(w), Sy(h) {}

    // The size is scaled; the corner is not.
    void set(float x, float y, float w, float h, float scale)
    {
        p.set(x, y);
        Sx = w * scale;
        Sy = h * scale;
    }
};
