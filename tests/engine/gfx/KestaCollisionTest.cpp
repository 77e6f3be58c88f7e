/*
 * Checks the collision geometry on shapes whose answers can be worked out by hand: a plane from
 * three points, a box's corners and planes, box against box, segment against face and ray against
 * triangle. The box test pins down the numbering that the segment test relies on, where a face is
 * put together from box corners and paired with that box's plane 0. Where a symmetry is expected,
 * the same cases run twice, with the boxes exchanged or the triangle's winding turned round.
 */
#include "engine/gfx/KestaCollision.h"
#include "tests/engine/gfx/TestBoxes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The value is a true distance only when (a, b, c) has unit length, so the half extents expected
// further down also check that a box's planes are normalised. It is positive on the side the
// normal points to.
float Distance(const plat::Plane& p, const CVector3& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }

const CVector3 kCubeMin(0, 0, 0);
const CVector3 kCubeMax(10, 10, 10);

}  // namespace

TEST(KestaCollision, CreatePlaneThroughThreePoints)
{
    plat::Plane p;
    // The edges from the first point are (1, 0, 0) and (0, 1, 0); their cross product in this
    // order is (0, 0, 1), and d follows as -(1 * 5) = -5.
    KestaCollision::CreatePlane(p, CVector3(0, 0, 5), CVector3(1, 0, 5), CVector3(0, 1, 5));
    EXPECT_EQ(p.a, 0.0f);
    EXPECT_EQ(p.b, 0.0f);
    EXPECT_EQ(p.c, 1.0f);
    EXPECT_EQ(p.d, -5.0f);
}

TEST(KestaCollision, BoxCornersFollowTheBitsAndPlanesFaceInward)
{
    CMatrix identity, placed;
    identity.Identity();
    // The identity alone would not reveal swapped rows and columns, so the second matrix turns the
    // box about three axes and moves it by its last row.
    placed.RotationAngles(4000, -9000, 20000);
    placed.m[3][0] = 100;
    placed.m[3][1] = -50;
    placed.m[3][2] = 7;
    for (const CMatrix* m : {&identity, &placed}) {
        const CMatrix& matrix = *m;
        KestaCollisionBox box;
        KestaCollision::CreateBox(box, CVector3(-1, -2, -3), CVector3(1, 2, 3), matrix);

        // Bit 0 of the corner number picks x, bit 1 y and bit 2 z, a set bit meaning the maximum:
        // corner 5 (binary 101) is (1, -2, 3) before the matrix. The comparison is exact, so
        // CreateBox has to round just as TransformCoord does.
        for (int i = 0; i < 8; ++i) {
            CVector3 expected;
            expected.TransformCoord(CVector3((i & 1) ? 1 : -1, (i & 2) ? 2 : -2, (i & 4) ? 3 : -3), matrix);
            EXPECT_EQ(box.corners[i].x, expected.x) << i;
            EXPECT_EQ(box.corners[i].y, expected.y) << i;
            EXPECT_EQ(box.corners[i].z, expected.z) << i;
        }
        CVector3 centre;
        centre.TransformCoord(CVector3(0, 0, 0), matrix);
        // Face k's plane: the centre is inside it, the corners of the face lie
        // on it, and its distance to the centre is the box's half extent.
        const float halfExtent[6] = {3, 3, 1, 1, 2, 2};
        // Half extents of 1, 2 and 3 in x, y and z tell the axes apart: planes 0 and 1 belong to
        // z, 2 and 3 to x, 4 and 5 to y. A positive result at the centre means that the normal
        // points inward.
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(Distance(box.planes[k], centre), halfExtent[k], 1e-5f) << "plane " << k;
    }
}

TEST(KestaCollision, BoxInFrustumCases)
{
    const KestaCollisionBox cube = AlignedBox(kCubeMin, kCubeMax);
    // Diamonds on the cube's edge where its minimum x and maximum y faces
    // meet, pushed out diagonally: less than half their reach and their
    // edges cut through the cube, more and they pass beside it.
    const float reach = 2.0f;
    // Contact counts as overlap, as the box starting at x = 10 shows. The rod and the cube have no
    // corner inside each other, so only an edge crossing a face gives them away. For the diamonds,
    // the cube's edge at (0, 10) is 0.6 + 0.6 = 1.2 from the first centre, within the reach of 2,
    // and 1.4 + 1.4 = 2.8 from the second, beyond it.
    struct Case {
        const char* what;
        KestaCollisionBox box;
        bool overlaps;
    } cases[] = {
        {"inside", AlignedBox(CVector3(2, 2, 2), CVector3(3, 3, 3)), true},
        {"enclosing", AlignedBox(CVector3(-50, -50, -50), CVector3(60, 60, 60)), true},
        {"beyond the maximum z plane", AlignedBox(CVector3(-50, -50, 11), CVector3(60, 60, 12)), false},
        {"below the minimum y plane", AlignedBox(CVector3(2, -3, 2), CVector3(3, -1, 3)), false},
        {"touching a face", AlignedBox(CVector3(10, 2, 2), CVector3(12, 3, 3)), true},
        {"rod through two faces", AlignedBox(CVector3(-5, 4, 4), CVector3(15, 5, 5)), true},
        {"across an edge", DiamondBox(CVector3(-0.3f * reach, 10 + 0.3f * reach, 5), reach, 0.5f), true},
        {"beside an edge", DiamondBox(CVector3(-0.7f * reach, 10 + 0.7f * reach, 5), reach, 0.5f), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KestaCollision::BoxInFrustum(cube, c.box), c.overlaps) << c.what;
        // The answer must not depend on the order, though the work does: none of the enclosing
        // box's corners is in the cube, while the cube's corners are all in that box.
        EXPECT_EQ(KestaCollision::BoxInFrustum(c.box, cube), c.overlaps) << c.what << ", roles exchanged";
    }
}

TEST(KestaCollision, SegmentThroughFace)
{
    // Numeric order would not walk round the face, since corners 1 and 2, (10, 0, 0) and (0, 10,
    // 0), are diagonal opposites.
    const KestaCollisionBox cube = AlignedBox(kCubeMin, kCubeMax);
    // Face 0 (minimum z) with its corners in walking order.
    const CVector3 face[4] = {cube.corners[0], cube.corners[2], cube.corners[3], cube.corners[1]};
    // An end on the plane counts as piercing, but a segment lying in the plane does not, as it has
    // no single crossing point. The fourth case meets the plane at (15, 5, 0), outside the face's
    // 0 to 10 in x.
    struct Case {
        const char* what;
        CVector3 start, end;
        bool pierces;
    } cases[] = {
        {"through the middle", {5, 5, -3}, {5, 5, 3}, true},
        {"one end on the plane", {5, 5, 0}, {5, 5, -3}, true},
        {"both ends on one side", {5, 5, 1}, {5, 5, 3}, false},
        {"through the plane beside the face", {15, 5, -3}, {15, 5, 3}, false},
        {"lying in the plane", {2, 2, 0}, {8, 8, 0}, false},
    };
    for (const Case& c : cases) {
        const CVector3 segment[2] = {c.start, c.end};
        // No case expects -1, so a crossing point that was never written would fail the checks.
        CVector3 at(-1, -1, -1);
        EXPECT_EQ(KestaCollision::PlaneIntersectSegment(segment, face, cube.planes[0], &at), c.pierces) << c.what;
        if (c.pierces) {
            // The piercing segments run along z, so the crossing keeps the x and y of the start.
            EXPECT_FLOAT_EQ(at.x, c.start.x) << c.what;
            EXPECT_FLOAT_EQ(at.y, c.start.y) << c.what;
            EXPECT_EQ(at.z, 0.0f) << c.what;
        }
        // The crossing point is optional: passing null must not change the answer.
        EXPECT_EQ(KestaCollision::PlaneIntersectSegment(segment, face, cube.planes[0], nullptr), c.pierces) << c.what;
    }
}

TEST(KestaCollision, RayTriangleCases)
{
    const CVector3 triangle[3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    const CVector3 reversed[3] = {triangle[0], triangle[2], triangle[1]};
    // The distance runs along the normalised direction from the start and is not limited to the
    // segment: 10 for a segment of length 1, and -2 for a triangle behind the start. A caller who
    // wants hits within the segment must compare it himself. At (1, 2, 0), u = 1/4 and v = 2/4; at
    // (3, 3, 0) they add up to 1.5, which is over 1 and a miss.
    struct Case {
        const char* what;
        CVector3 start, end;
        bool hit;
        float distance, u, v;
    } cases[] = {
        {"from the front", {1, 2, 5}, {1, 2, 0}, true, 5, 0.25f, 0.5f},
        {"from behind", {1, 2, -5}, {1, 2, 0}, true, 5, 0.25f, 0.5f},
        {"short segment, line reaches on", {1, 1, 10}, {1, 1, 9}, true, 10, 0.25f, 0.25f},
        {"triangle behind the start", {1, 1, -2}, {1, 1, -6}, true, -2, 0.25f, 0.25f},
        {"slanted", {0, 0, 2}, {1, 1, 0}, true, std::sqrt(6.0f), 0.25f, 0.25f},
        {"parallel", {1, 1, 1}, {3, 1, 1}, false, 0, 0, 0},
        {"parallel in the plane", {-1, 1, 0}, {5, 1, 0}, false, 0, 0, 0},
        {"beside the triangle", {3, 3, 5}, {3, 3, 0}, false, 0, 0, 0},
        {"past the first edge", {-1, 1, 5}, {-1, 1, 0}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const CVector3 segment[2] = {c.start, c.end};
        for (const CVector3* tri : {triangle, reversed}) {
            float t = -99, u = -99, v = -99;
            const bool hit = KestaCollision::RayTriangle(segment, tri, t, u, v);
            EXPECT_EQ(hit, c.hit) << c.what;
            // Nothing is checked about t, u and v after a miss, so callers should not read them
            // then.
            if (!c.hit || !hit)
                continue;
            EXPECT_NEAR(t, c.distance, 1e-5f) << c.what;
            // The reversed triangle swaps which corner u and v measure toward.
            EXPECT_NEAR(tri == triangle ? u : v, c.u, 1e-6f) << c.what;
            EXPECT_NEAR(tri == triangle ? v : u, c.v, 1e-6f) << c.what;
        }
    }
}
