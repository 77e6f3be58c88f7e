/*
 * Wraps the platform's matrix functions for products, inverses and scaling, and adds two
 * computations of its own: a rotation from three angles, and a split into translation, scale and
 * rotation. Vectors are rows, so the left factor of a product acts first. Results go into the
 * object itself or into an output passed by reference.
 */
#include "engine/gfx/CMatrix.h"

#include "engine/core/KestaMath.h"
#include "engine/gfx/CVector3.h"
#include "platform/PlatMath.h"

#include <cstring>

CMatrix CMatrix::CreateFromArray(const float* floats)
{
    CMatrix m;
    m.SetFloats(floats);
    return m;
}

// `floats` must point at 16 readable values.
void CMatrix::SetFloats(const float* floats) { std::memcpy(m, floats, sizeof m); }

void CMatrix::Copy(const CMatrix& other) { *this = other; }

void CMatrix::Identity() { plat::MatrixIdentity(this); }

CMatrix& CMatrix::Multiply(CMatrix& out, const CMatrix& other) const
{
    plat::MatrixMultiply(&out, this, &other);
    return out;
}

void CMatrix::MultiplySelf(const CMatrix& other) { Multiply(*this, other); }

void CMatrix::InverseFrom(const CMatrix& other) { plat::MatrixInverse(this, nullptr, &other); }

void CMatrix::Inverse() { InverseFrom(*this); }

void CMatrix::Scaling(float sx, float sy, float sz) { plat::MatrixScaling(this, sx, sy, sz); }

void CMatrix::RotationAngles(int32_t ax, int32_t ay, int32_t az)
{
    // Half angles: the arithmetic shift keeps the sign of negative angles.
    const uint32_t hx = static_cast<uint32_t>(ax >> 1);
    const uint32_t hy = static_cast<uint32_t>(ay >> 1);
    const uint32_t hz = static_cast<uint32_t>(az >> 1);
    const float s1 = KestaMath::Sin(hx), c1 = KestaMath::Cos(hx);
    const float s2 = KestaMath::Sin(hy), c2 = KestaMath::Cos(hy);
    const float s3 = KestaMath::Sin(hz), c3 = KestaMath::Cos(hz);

    // On a row vector the result turns about z first, then y, then x. For az = 16384 alone, a
    // quarter turn, hz is 8192, qz and qw are both about 0.707, and so m[0][0] is 0, m[0][1] is -1
    // and m[1][0] is 1.
    const float qx = c2 * s1 * c3 - c1 * s2 * s3;
    const float qy = c1 * s2 * c3 + c2 * s1 * s3;
    const float qz = c1 * c2 * s3 - s1 * s2 * c3;
    const float qw = c1 * c2 * c3 + s1 * s2 * s3;

    // The lines below write just the upper 3 x 3 part; this sets the fourth row and column.
    Identity();
    m[0][0] = 1.0f - 2.0f * (qy * qy + qz * qz);
    m[0][1] = 2.0f * (qx * qy - qw * qz);
    m[0][2] = 2.0f * (qw * qy + qx * qz);
    m[1][0] = 2.0f * (qw * qz + qx * qy);
    m[1][1] = 1.0f - 2.0f * (qx * qx + qz * qz);
    m[1][2] = 2.0f * (qy * qz - qw * qx);
    m[2][0] = 2.0f * (qx * qz - qw * qy);
    m[2][1] = 2.0f * (qw * qx + qy * qz);
    m[2][2] = 1.0f - 2.0f * (qx * qx + qy * qy);
}

void CMatrix::Decompose(CVector3& translation, CVector3& inverseScales, CMatrix& rotation) const
{
    rotation = *this;
    translation.Set(m[3][0], m[3][1], m[3][2]);
    rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;

    const CVector3 units[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    float inv[3];
    for (int i = 0; i < 3; ++i) {
        CVector3 axis;
        axis.TransformNormal(units[i], rotation);
        // An axis of length 4 gives 0.25. A zero-length axis has no finite reciprocal, so the
        // matrix must not have one.
        inv[i] = 1.0f / axis.Length();
    }
    inverseScales.Set(inv[0], inv[1], inv[2]);

    CMatrix scaling;
    scaling.Scaling(inv[0], inv[1], inv[2]);
    // Scaling stands on the left so that it multiplies the rows, which are the axes; on the right
    // it would scale columns.
    scaling.Multiply(rotation, rotation);
}
