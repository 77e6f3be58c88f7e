// A talk position in screen pixels (scripts see it as "CADVPoint" with the
// properties Px and Py).
#pragma once

struct CADVPoint {
    float x = 0.0f;
    float y = 0.0f;

    CADVPoint() = default;
    CADVPoint(float px, float py) : x(px), y(py) {}

    void set(float px, float py)
    {
        x = px;
        y = py;
    }
};
