// The transform record of every positioned 3D object and of each camera:
// position, three axes and scale, and the matrices composed from them.
#pragma once

#include "engine/gfx/CMatrix.h"
#include "engine/gfx/CVector3.h"

#include <cstdint>

class CStyle {
public:
    // Identity matrices, axes along x, y, z, position 0, scale 1.
    CStyle();

    // Copy every matrix and vector of `source` into this style.
    void Set(const CStyle& source);
    // Copy this style into `destination`.
    void Get(CStyle& destination) const;
    void TransformReset();
    void Translation(float x, float y, float z);
    // Turns the right and front axes about the up axis by a 16-bit angle.
    void Rotation(uint32_t angle);
    // Points the front axis from `eye` to `target`; `up` null means (0, 1, 0).
    // Only the axes and the position change: the matrices wait for
    // TransformUpdate.
    void LookAt(const CVector3& eye, const CVector3& target, const CVector3* up);
    // Recomputes the four matrices from the axes, the position and the scale.
    void TransformUpdate();

    // Axes as rows (right, up, front), no translation.
    CMatrix rotation;
    // The transpose of `rotation`.
    CMatrix inverseRotation;
    // Scale x rotation, with the position as translation.
    CMatrix world;
    // The inverse of rotation and translation (no scale).
    CMatrix view;
    CVector3 up;
    CVector3 right;
    CVector3 front;
    CVector3 position;
    CVector3 scale;
};
