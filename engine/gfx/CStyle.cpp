/*
 * Holds a transform as three axes, a position and a scale, and composes four matrices from them on
 * demand. Translation, Rotation and LookAt change only the vectors, so the matrices stay as they
 * were until TransformUpdate runs; call it after the last change and before reading a matrix.
 */
#include "engine/gfx/CStyle.h"

#include "engine/core/KestaMath.h"
#include "platform/PlatMath.h"

namespace {

void SetRow(CMatrix& m, int row, const CVector3& v, float w)
{
    m.m[row][0] = v.x;
    m.m[row][1] = v.y;
    m.m[row][2] = v.z;
    m.m[row][3] = w;
}

}  // namespace

CStyle::CStyle() { TransformReset(); }

void CStyle::Set(const CStyle& source) { *this = source; }

void CStyle::Get(CStyle& destination) const { destination.Set(*this); }

void CStyle::TransformReset()
{
    rotation.Identity();
    inverseRotation.Identity();
    world.Identity();
    view.Identity();
    up.Set(0.0f, 1.0f, 0.0f);
    right.Set(1.0f, 0.0f, 0.0f);
    front.Set(0.0f, 0.0f, 1.0f);
    position.Set(0.0f, 0.0f, 0.0f);
    scale.Set(1.0f, 1.0f, 1.0f);
}

void CStyle::Translation(float x, float y, float z) { position.Set(x, y, z); }

void CStyle::Rotation(uint32_t angle)
{
    const float s = KestaMath::Sin(angle);
    const float c = KestaMath::Cos(angle);
    // Both axes are copied first, because the new front still needs the old right. From the reset
    // axes, s = 1 and c = 0 give right (0, 0, -1) and front (1, 0, 0).
    const CVector3 r = right;
    const CVector3 f = front;
    right.Set(r.x * c - f.x * s, r.y * c - f.y * s, r.z * c - f.z * s);
    front.Set(r.x * s + f.x * c, r.y * s + f.y * c, r.z * s + f.z * c);
}

void CStyle::LookAt(const CVector3& eye, const CVector3& target, const CVector3* upHint)
{
    CVector3 newUp = upHint ? *upHint : CVector3(0.0f, 1.0f, 0.0f);
    CVector3 newFront;
    newFront.SetSub(target, eye);
    newFront.Normalize();
    // Looking straight up or down, the hint would be parallel to the view.
    if (newFront.y == 1.0f || newFront.y == -1.0f)
        newUp.Set(0.0f, 0.0f, -newFront.y);
    CVector3 newRight;
    newRight.Cross(newFront, newUp);
    newRight.Normalize();
    newRight.Scale(-1.0f, -1.0f, -1.0f);
    newUp.Cross(newFront, newRight);
    newUp.Normalize();

    front = newFront;
    up = newUp;
    right = newRight;
    position = eye;
}

void CStyle::TransformUpdate()
{
    SetRow(rotation, 0, right, 0.0f);
    SetRow(rotation, 1, up, 0.0f);
    SetRow(rotation, 2, front, 0.0f);
    SetRow(rotation, 3, CVector3(), 1.0f);

    CMatrix placed = rotation;
    SetRow(placed, 3, position, 1.0f);
    CMatrix scaling;
    scaling.Scaling(scale.x, scale.y, scale.z);
    scaling.Multiply(world, placed);

    // Transposing undoes the rotation only while the axes are perpendicular and of unit length.
    plat::MatrixTranspose(&inverseRotation, &rotation);

    view = inverseRotation;
    // Row 3 carries the position to the origin: with reset axes and position (0, 0, -5) it becomes
    // (0, 0, 5).
    view.m[3][0] = static_cast<float>(-position.Dot(right));
    view.m[3][1] = static_cast<float>(-position.Dot(up));
    view.m[3][2] = static_cast<float>(-position.Dot(front));
    view.m[3][3] = 1.0f;
}
