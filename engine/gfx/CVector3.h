// The engine's 3D vector: three floats in the layout of plat::Vector3, so a
// vector passes straight to the maths functions and the device.
#pragma once

#include "platform/GfxTypes.h"

class CMatrix;

class CVector3 : public plat::Vector3 {
public:
    CVector3() : plat::Vector3{0.0f, 0.0f, 0.0f} {}
    CVector3(float vx, float vy, float vz) : plat::Vector3{vx, vy, vz} {}

    void Set(float vx, float vy, float vz);
    // this += b
    void Add(const CVector3& b);
    // out = this - b; returns out.
    CVector3& Sub(CVector3& out, const CVector3& b) const;
    // this = a - b
    void SetSub(const CVector3& a, const CVector3& b);
    // Each component times its own factor.
    void Scale(float sx, float sy, float sz);
    // this = a x b
    void Cross(const CVector3& a, const CVector3& b);
    // Summed in double precision (y first, then x, then z): the angle and
    // plane tests compare these sums without float rounding in between.
    double Dot(const CVector3& b) const;
    float LengthSq() const;
    float Length() const;
    // Multiplies by 1 / Length(); a zero vector becomes non-finite.
    void Normalize();
    // this = v * (1 / length of v)
    void NormalizeFrom(const CVector3& v);
    // this = the point (v, 1) times m, keeping x, y, z: no division by w.
    void TransformCoord(const CVector3& v, const CMatrix& m);
    void TransformCoordSelf(const CMatrix& m);
    // this = v times the upper 3 x 3 of m.
    void TransformNormal(const CVector3& v, const CMatrix& m);
    void TransformNormalSelf(const CMatrix& m);
};
