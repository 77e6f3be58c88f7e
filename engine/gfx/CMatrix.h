// The engine's 4 x 4 matrix: row-major with row vectors (v x M, translation
// in the fourth row), 16-byte aligned wherever it lives, so it can go to the
// maths functions and the device as it is.
#pragma once

#include "platform/GfxTypes.h"

#include <cstdint>

class CVector3;

class alignas(16) CMatrix : public plat::Matrix {
public:
    // All zero.
    CMatrix() : plat::Matrix{} {}
    // A matrix holding the 16 floats, row by row.
    static CMatrix CreateFromArray(const float* floats);

    void SetFloats(const float* floats);
    void Copy(const CMatrix& other);
    void Identity();
    // out = this x other; returns out. `out` may be this or other.
    CMatrix& Multiply(CMatrix& out, const CMatrix& other) const;
    // this = this x other
    void MultiplySelf(const CMatrix& other);
    // this = the inverse of other. A singular matrix leaves this unchanged.
    void InverseFrom(const CMatrix& other);
    void Inverse();
    // Diagonal sx, sy, sz, 1.
    void Scaling(float sx, float sy, float sz);
    // The rotation of three angles about x, y and z (65,536 units a turn),
    // built from the quaternion of the half angles. It turns the other way
    // from KestaMath::RotatePoint: for az alone m12 = -sin az, m21 = sin az.
    void RotationAngles(int32_t ax, int32_t ay, int32_t az);
    // Splits this matrix into its translation, the reciprocal lengths of its
    // three axes, and the rotation with each axis scaled to unit length.
    void Decompose(CVector3& translation, CVector3& inverseScales, CMatrix& rotation) const;
};

static_assert(sizeof(CMatrix) == 64 && alignof(CMatrix) == 16, "the device reads 16 aligned floats");
