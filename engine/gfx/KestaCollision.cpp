/*
 * Builds boxes as eight transformed corners plus six planes derived from them, and tests them for
 * overlap. The overlap test goes from cheap to costly: corners against planes in both directions,
 * then the edges of each box against the faces of the other. The corner numbering is shared by the
 * face and edge tables, so a change to it must be carried through both. The ray and triangle test
 * stands apart and uses neither boxes nor planes.
 */
#include "engine/gfx/KestaCollision.h"

#include "platform/PlatMath.h"

#include <cmath>
#include <cstdint>

namespace KestaCollision {
namespace {

// Corners of each face in the order round it, and the corners its plane is made from.
struct FaceCorners {
    // Neighbouring entries share an edge, as the inside test in PlaneIntersectSegment walks them
    // in a loop.
    int walk[4];
    // The order sets the normal's direction. For the minimum z face, corners 0, 1, 2 of a unit box
    // give (-1,0,0) x (0,-1,0) = (0,0,1), which points inward.
    int plane[3];
};

const FaceCorners kFaces[6] = {
    {{0, 2, 3, 1}, {0, 1, 2}},  // minimum z
    {{4, 5, 7, 6}, {6, 7, 5}},  // maximum z
    {{0, 4, 6, 2}, {2, 6, 4}},  // minimum x
    {{1, 3, 7, 5}, {7, 3, 5}},  // maximum x
    {{2, 6, 7, 3}, {2, 3, 6}},  // maximum y
    {{0, 4, 5, 1}, {1, 0, 4}},  // minimum y
};

// The two corners of an edge differ in exactly one bit, that is, along one axis: 5 and 7 differ in
// bit 1, so that edge runs along y.
const int kEdges[12][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}, {4, 5}, {6, 7},
                           {4, 6}, {5, 7}, {0, 4}, {2, 6}, {1, 5}, {3, 7}};

// For i = 5, binary 101, the corner is maximum x, minimum y, maximum z.
CVector3 CornerOf(int i, const CVector3& minimum, const CVector3& maximum)
{
    return CVector3((i & 1) ? maximum.x : minimum.x, (i & 2) ? maximum.y : minimum.y,
                    (i & 4) ? maximum.z : minimum.z);
}

void CreatePlanes(KestaCollisionBox& box)
{
    for (int k = 0; k < 6; ++k) {
        const int* p = kFaces[k].plane;
        CreatePlane(box.planes[k], box.corners[p[0]], box.corners[p[1]], box.corners[p[2]]);
    }
}

float SignedDistance(const plat::Plane& p, const CVector3& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }

// Bit k set when the point is strictly outside plane k of the box.
uint32_t Outcode(const KestaCollisionBox& box, const CVector3& v)
{
    uint32_t code = 0;
    for (int k = 0; k < 6; ++k)
        if (SignedDistance(box.planes[k], v) < 0.0f)
            code |= 1u << k;
    return code;
}

// OneInside proves overlap and AllOutsideOnePlane proves separation; Undecided calls for a further
// test.
enum class Corners { OneInside, AllOutsideOnePlane, Undecided };

// Tests the corners of `box` against the planes of `against`.
Corners ClassifyCorners(const KestaCollisionBox& against, const KestaCollisionBox& box)
{
    // Starts with all six plane bits set; each corner keeps only the planes it is outside too.
    // Codes 001001 and 001010 leave 001000, so both corners lie beyond plane 3, the maximum x
    // face.
    uint32_t common = 0x3F;
    for (const CVector3& corner : box.corners) {
        const uint32_t code = Outcode(against, corner);
        if (code == 0)
            return Corners::OneInside;
        common &= code;
    }
    return common != 0 ? Corners::AllOutsideOnePlane : Corners::Undecided;
}

// Whether any edge of `box` pierces a face of `faces`.
bool EdgesPierceFaces(const KestaCollisionBox& box, const KestaCollisionBox& faces)
{
    for (const auto& edge : kEdges) {
        const CVector3 segment[2] = {box.corners[edge[0]], box.corners[edge[1]]};
        for (int k = 0; k < 6; ++k) {
            const int* w = kFaces[k].walk;
            const CVector3 face[4] = {faces.corners[w[0]], faces.corners[w[1]], faces.corners[w[2]],
                                      faces.corners[w[3]]};
            if (PlaneIntersectSegment(segment, face, faces.planes[k], nullptr))
                return true;
        }
    }
    return false;
}

// A point of the face's plane seen along the normal's largest axis.
struct Projected {
    float u, v;
};

Projected Project(const CVector3& p, int dropped)
{
    switch (dropped) {
    case 0: return {p.y, p.z};
    case 1: return {p.x, p.z};
    default: return {p.x, p.y};
    }
}

// Picks the coordinate to drop so the face can be tested in two dimensions. A normal of (0.1, 0.9,
// 0.2) gives 1, and Project then keeps x and z.
int DroppedAxis(const plat::Plane& plane)
{
    const float a = std::fabs(plane.a), b = std::fabs(plane.b), c = std::fabs(plane.c);
    if (a > b && a > c)
        return 0;
    if (b > a && b > c)
        return 1;
    return 2;
}

// Twice the signed area of the triangle p, q, r; the sign tells on which side of the line p to q
// the point r lies. For (0,0), (1,0), (0,1) it is 1, and swapping the last two gives -1.
float Orient(const Projected& p, const Projected& q, const Projected& r)
{
    return (q.u - p.u) * (r.v - p.v) - (q.v - p.v) * (r.u - p.u);
}

}  // namespace

void CreatePlane(plat::Plane& out, const CVector3& p0, const CVector3& p1, const CVector3& p2)
{
    CVector3 a, b, normal;
    p0.Sub(a, p1);
    p0.Sub(b, p2);
    normal.Cross(a, b);
    normal.Normalize();
    // d is chosen so that p0 gives 0 in the plane equation. With normal (0,0,1) and p0 at z = 5, d
    // is -5, and a point at z = 7 has signed distance 2.
    out = plat::Plane{normal.x, normal.y, normal.z, static_cast<float>(-normal.Dot(p0))};
}

void CreateBox(KestaCollisionBox& out, const CVector3& minimum, const CVector3& maximum, const CMatrix& matrix)
{
    for (int i = 0; i < 8; ++i)
        out.corners[i].TransformCoord(CornerOf(i, minimum, maximum), matrix);
    CreatePlanes(out);
}

void CreateBoxProjected(KestaCollisionBox& out, const CVector3& minimum, const CVector3& maximum,
                        const CMatrix& matrix)
{
    for (int i = 0; i < 8; ++i) {
        const CVector3 corner = CornerOf(i, minimum, maximum);
        plat::Vec3TransformCoord(&out.corners[i], &corner, &matrix);
    }
    // The planes come from the finished corners, so they also fit a frustum, whose opposite faces
    // need not be parallel.
    CreatePlanes(out);
}

bool PlaneIntersectSegment(const CVector3 segment[2], const CVector3 face[4], const plat::Plane& plane,
                           CVector3* point)
{
    // Distances 2 and 3 multiply to 6, so both ends are on one side and the segment cannot cross.
    // An end lying on the plane gives 0 and goes on.
    if (SignedDistance(plane, segment[0]) * SignedDistance(plane, segment[1]) > 0.0f)
        return false;
    CVector3 hit;
    if (!plat::PlaneIntersectLine(&hit, &plane, &segment[0], &segment[1]))
        return false;
    // Written before the face test, so the caller also gets the point when it falls outside the
    // face.
    if (point)
        *point = hit;

    const int dropped = DroppedAxis(plane);
    Projected corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = Project(face[i], dropped);
    const Projected at = Project(hit, dropped);

    // The point must lie on the inner side of every edge, the side the
    // face's own winding gives.
    const float winding = Orient(corners[0], corners[1], corners[2]);
    for (int i = 0; i < 4; ++i) {
        // The modulo pairs corner 3 with corner 0 to close the loop.
        const float side = Orient(corners[i], corners[(i + 1) % 4], at);
        if ((winding >= 0.0f && side <= 0.0f) || (winding < 0.0f && side > 0.0f))
            return false;
    }
    return true;
}

bool BoxInFrustum(const KestaCollisionBox& frustum, const KestaCollisionBox& box)
{
    Corners corners = ClassifyCorners(frustum, box);
    if (corners != Corners::Undecided)
        return corners == Corners::OneInside;
    // Catches a frustum wholly inside a large box, where no box corner is inside the frustum.
    corners = ClassifyCorners(box, frustum);
    if (corners != Corners::Undecided)
        return corners == Corners::OneInside;
    // Two bars crossing like a plus sign can overlap with no corner of either inside the other;
    // only their edges piercing faces shows it.
    return EdgesPierceFaces(box, frustum) || EdgesPierceFaces(frustum, box);
}

// Solves for the hit with cross and dot products, without a plane. The segment's length is not a
// limit: a caller that needs one must compare `distance` itself.
bool RayTriangle(const CVector3 segment[2], const CVector3 triangle[3], float& distance, float& u, float& v)
{
    CVector3 direction, edge1, edge2, p, t, q;
    direction.SetSub(segment[1], segment[0]);
    direction.Normalize();
    edge1.SetSub(triangle[1], triangle[0]);
    edge2.SetSub(triangle[2], triangle[0]);
    p.Cross(direction, edge2);
    float det = static_cast<float>(edge1.Dot(p));

    // Seen from behind, both the start offset and the determinant change
    // sign, so the ratios below stay the same.
    if (det > 0.0f) {
        t.SetSub(segment[0], triangle[0]);
    } else {
        t.SetSub(triangle[0], segment[0]);
        det = -det;
    }
    // Rejects lines nearly parallel to the triangle. The direction has unit length, so det also
    // shrinks with the triangle: legs of 0.005 seen head-on give 0.000025, a miss.
    if (det < 0.0001f)
        return false;

    // u and v stay scaled by det until the hit is certain, so the limits are 0 and det instead of
    // 0 and 1.
    u = static_cast<float>(t.Dot(p));
    if (u < 0.0f || u > det)
        return false;
    q.Cross(t, edge1);
    v = static_cast<float>(direction.Dot(q));
    if (v < 0.0f || u + v > det)
        return false;

    // For the triangle (0,0,0), (1,0,0), (0,1,0) and a line from (0.25,0.25,-1) towards +z, det is
    // -1 and becomes 1, u and v are 0.25 and the distance is 1.
    distance = static_cast<float>(edge2.Dot(q)) / det;
    u /= det;
    v /= det;
    return true;
}

}  // namespace KestaCollision
