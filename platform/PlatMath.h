// Vector, matrix and plane functions over the maths records of GfxTypes.h.
//
// They work in float with the operand order of the device's own helper
// library, so a result computed here equals, bit for bit, the one the engine
// was checked against. Like those helpers each function takes its output
// first and returns it, or null where the operation has no answer.
#pragma once

#include "platform/GfxTypes.h"

#include <cstdint>

namespace plat {

// A rotation quaternion (x, y, z, w), w the real part.
struct Quaternion {
    float x, y, z, w;
};

Matrix* MatrixIdentity(Matrix* out);

// out = a x b. `out` may be `a` or `b`.
Matrix* MatrixMultiply(Matrix* out, const Matrix* a, const Matrix* b);

// out = the inverse of m; `out` may be `m`. `determinant`, when given,
// receives the determinant. A singular matrix (determinant 0) returns null
// and leaves `out` as it was.
Matrix* MatrixInverse(Matrix* out, float* determinant, const Matrix* m);

Matrix* MatrixTranspose(Matrix* out, const Matrix* m);

Matrix* MatrixScaling(Matrix* out, float sx, float sy, float sz);

// A left-handed perspective projection: `fovy` is the vertical field of
// view in radians, `aspect` width over height, depth 0 at `zn` and 1 at `zf`.
Matrix* MatrixPerspectiveFovLH(Matrix* out, float fovy, float aspect, float zn, float zf);

// The point (v, 1) times m, all four components.
Vector4* Vec3Transform(Vector4* out, const Vector3* v, const Matrix* m);

// The point (v, 1) times m, divided by the resulting w. `out` may be `v`.
Vector3* Vec3TransformCoord(Vector3* out, const Vector3* v, const Matrix* m);

// The direction v times the upper 3 x 3 of m (no translation). `out` may be `v`.
Vector3* Vec3TransformNormal(Vector3* out, const Vector3* v, const Matrix* m);

// Where the line through v1 and v2 meets the plane; null, with `out`
// untouched, when the line is parallel to it.
Vector3* PlaneIntersectLine(Vector3* out, const Plane* p, const Vector3* v1, const Vector3* v2);

// The rotation of the upper 3 x 3 of m, which must be a pure rotation.
Quaternion* QuaternionRotationMatrix(Quaternion* out, const Matrix* m);

// The spherical interpolation from a (t = 0) to b (t = 1) along the shorter
// arc; two quaternions almost equal are blended linearly instead, as the
// sine of their tiny angle would divide to noise. `out` may be `a` or `b`.
Quaternion* QuaternionSlerp(Quaternion* out, const Quaternion* a, const Quaternion* b, float t);

// q divided by its length; a zero quaternion stays zero.
Quaternion* QuaternionNormalize(Quaternion* out, const Quaternion* q);

// The rotation matrix of the unit quaternion q (row vectors, no translation).
Matrix* MatrixRotationQuaternion(Matrix* out, const Quaternion* q);

float Vec3Length(const Vector3* v);
float Vec3Dot(const Vector3* a, const Vector3* b);
// out = a x b. `out` may be `a` or `b`.
Vector3* Vec3Cross(Vector3* out, const Vector3* a, const Vector3* b);
// v divided by its length; a zero vector stays zero. `out` may be `v`.
Vector3* Vec3Normalize(Vector3* out, const Vector3* v);

// The axis-aligned bounds of `count` positions, each `stride` bytes after
// the one before. With no position both outputs are zero.
void ComputeBoundingBox(const Vector3* first, uint32_t count, uint32_t stride, Vector3* minimum, Vector3* maximum);

// A sphere holding `count` positions: its centre is their mean, its radius
// the greatest distance from the centre. With no position both are zero.
void ComputeBoundingSphere(const Vector3* first, uint32_t count, uint32_t stride, Vector3* centre, float* radius);

}  // namespace plat
