// Geometry tests over oriented boxes: the camera's frustum test and the
// meshes' segment and ray tests.
#pragma once

#include "engine/gfx/CMatrix.h"
#include "engine/gfx/CVector3.h"

// Eight corners and six face planes. Corner i takes the maximum x when bit 0
// of i is set, the maximum y for bit 1 and the maximum z for bit 2. For a
// box whose minimum lies below its maximum, built with a transform that keeps
// handedness, every plane's normal points into the box: a point is inside a
// plane when a*x + b*y + c*z + d >= 0.
struct KestaCollisionBox {
    CVector3 corners[8];
    plat::Plane planes[6];
};

namespace KestaCollision {

// The plane through three points; its normal is (p0 - p1) x (p0 - p2), normalised.
void CreatePlane(plat::Plane& out, const CVector3& p0, const CVector3& p1, const CVector3& p2);

// The box from `minimum` to `maximum` with each corner put through `matrix`
// as a point, without division by w.
void CreateBox(KestaCollisionBox& out, const CVector3& minimum, const CVector3& maximum, const CMatrix& matrix);

// The same with the division by w: clip space through an inverse
// view-projection matrix gives the view frustum in world space.
void CreateBoxProjected(KestaCollisionBox& out, const CVector3& minimum, const CVector3& maximum,
                        const CMatrix& matrix);

// Whether the segment from segment[0] to segment[1] pierces the face with the
// four corners `face` (in order round the face) lying in `plane`. `point`,
// when given, receives where the segment's line meets the plane.
bool PlaneIntersectSegment(const CVector3 segment[2], const CVector3 face[4], const plat::Plane& plane,
                           CVector3* point);

// Whether two boxes overlap; the camera passes its frustum as the first.
bool BoxInFrustum(const KestaCollisionBox& frustum, const KestaCollisionBox& box);

// Two-sided test of the line from segment[0] through segment[1] against a
// triangle. On a hit, `distance` is measured from segment[0] along the
// normalised direction (negative behind the start) and u, v are the
// barycentric coordinates of the hit along the triangle's second and third
// corners. u and v are written as the test goes, also on a miss.
bool RayTriangle(const CVector3 segment[2], const CVector3 triangle[3], float& distance, float& u, float& v);

}  // namespace KestaCollision
