/*
 * Arithmetic on vectors in place or into an output, with the matrix products handed to the
 * platform maths functions. Most operations end in Set or Scale, and the Self forms pass the
 * vector as both input and output.
 */
#include "engine/gfx/CVector3.h"

#include "engine/gfx/CMatrix.h"
#include "platform/PlatMath.h"

#include <cmath>

void CVector3::Set(float vx, float vy, float vz)
{
    x = vx;
    y = vy;
    z = vz;
}

void CVector3::Add(const CVector3& b)
{
    x += b.x;
    y += b.y;
    z += b.z;
}

CVector3& CVector3::Sub(CVector3& out, const CVector3& b) const
{
    // All three differences are computed before Set writes, so out may be this vector or b.
    out.Set(x - b.x, y - b.y, z - b.z);
    return out;
}

void CVector3::SetSub(const CVector3& a, const CVector3& b) { a.Sub(*this, b); }

void CVector3::Scale(float sx, float sy, float sz)
{
    x *= sx;
    y *= sy;
    z *= sz;
}

void CVector3::Cross(const CVector3& a, const CVector3& b)
{
    // The arguments are complete before Set stores them, so a or b may be this vector.
    Set(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

double CVector3::Dot(const CVector3& b) const
{
    return static_cast<double>(y) * b.y + static_cast<double>(x) * b.x + static_cast<double>(z) * b.z;
}

float CVector3::LengthSq() const { return x * x + y * y + z * z; }

float CVector3::Length() const { return std::sqrt(LengthSq()); }

void CVector3::Normalize()
{
    // The factor is taken once, before Scale changes the components: (3, 0, 4) has length 5 and
    // becomes about (0.6, 0, 0.8).
    const float inv = 1.0f / Length();
    Scale(inv, inv, inv);
}

void CVector3::NormalizeFrom(const CVector3& v)
{
    *this = v;
    Normalize();
}

void CVector3::TransformCoord(const CVector3& v, const CMatrix& m)
{
    // The result goes through a temporary, so v may be this vector, as in TransformCoordSelf.
    plat::Vector4 t;
    plat::Vec3Transform(&t, &v, &m);
    Set(t.x, t.y, t.z);
}

void CVector3::TransformCoordSelf(const CMatrix& m) { TransformCoord(*this, m); }

void CVector3::TransformNormal(const CVector3& v, const CMatrix& m) { plat::Vec3TransformNormal(this, &v, &m); }

void CVector3::TransformNormalSelf(const CMatrix& m) { TransformNormal(*this, m); }
