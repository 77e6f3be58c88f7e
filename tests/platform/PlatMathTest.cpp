/*
 * Pins down the conventions of the platform maths functions by calling them with small inputs
 * whose results can be worked out by hand. Matrices are laid out in rows, and vectors multiply
 * from the left as rows, so translation sits in the fourth row. Results are written through the
 * first pointer, and many tests pass the same object as input and output to prove that inputs are
 * read before they are overwritten. Exact or bitwise comparison is used where the arithmetic
 * should be exact or repeatable, tolerances where rounding is expected. The tests share no state,
 * only the small builders and comparers in the unnamed namespaces.
 */
#include "platform/PlatMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace plat;

namespace {

// Fills row by row: value number 6, counted from zero, lands in row 1, column 2. The matrix starts
// zeroed, so a shorter list leaves zeros at the end; the list must not exceed 16 values, since the
// index is not checked.
Matrix FromRows(std::initializer_list<float> values)
{
    Matrix m{};
    int i = 0;
    for (float v : values) {
        m.m[i / 4][i % 4] = v;
        ++i;
    }
    return m;
}

// Stricter than comparing floats: 0.0f and -0.0f differ here, and a NaN matches an identical NaN.
bool SameBits(const Matrix& a, const Matrix& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectNearIdentity(const Matrix& m, float tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.m[r][c], r == c ? 1.0f : 0.0f, tolerance) << "row " << r << " column " << c;
}

}  // namespace

TEST(PlatMath, MultiplyIsRowTimesColumnAndAllowsAliasing)
{
    // All products and sums are small whole numbers, which float holds exactly, so a bitwise
    // comparison is fair. The top left value is 1*2 + 2*0 + 3*0 + 4*1 = 6; swapping the operands
    // would give 2.
    const Matrix a = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const Matrix b = FromRows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1});
    const Matrix expected = FromRows({6, 14, 24, 4, 18, 34, 52, 8, 30, 54, 80, 12, 42, 74, 108, 16});

    Matrix out;
    EXPECT_EQ(MatrixMultiply(&out, &a, &b), &out);
    EXPECT_TRUE(SameBits(out, expected));

    // Each operand in turn is also the output. A multiply that stored elements as it went would
    // read its own results in place of the inputs.
    Matrix left = a;
    MatrixMultiply(&left, &left, &b);
    EXPECT_TRUE(SameBits(left, expected));
    Matrix right = b;
    MatrixMultiply(&right, &a, &right);
    EXPECT_TRUE(SameBits(right, expected));
}

TEST(PlatMath, InverseTimesMatrixIsIdentity)
{
    // The fixed seed makes a failure repeatable with the same 50 matrices.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    for (int n = 0; n < 50; ++n) {
        Matrix m;
        // After the diagonal is raised its values are at least 16, while the other three in a row
        // add up to at most 12 in magnitude. Such a diagonally dominant matrix always has an
        // inverse.
        for (auto& row : m.m)
            for (float& v : row)
                v = value(rng);
        // A strong diagonal keeps the matrix well away from singular.
        for (int i = 0; i < 4; ++i)
            m.m[i][i] += 20.0f;

        Matrix inv, product;
        float det = 0.0f;
        // Stops the test on failure, because inv has no initial value and is read just below.
        ASSERT_EQ(MatrixInverse(&inv, &det, &m), &inv);
        EXPECT_GT(std::fabs(det), 0.0f);
        ExpectNearIdentity(*MatrixMultiply(&product, &m, &inv), 1e-5f);

        // Passes a null determinant pointer, which must be accepted, and inverts in place; the
        // result must match the separate output to the last bit.
        Matrix inPlace = m;
        MatrixInverse(&inPlace, nullptr, &inPlace);
        EXPECT_TRUE(SameBits(inPlace, inv));
    }
}

TEST(PlatMath, InverseOfSingularMatrixLeavesOutputAlone)
{
    // The third row is the sum of the first two.
    const Matrix singular = FromRows({1, 2, 3, 0, 4, 5, 6, 0, 5, 7, 9, 0, 1, 1, 1, 1});
    // The nines and the 123 are markers: the output matrix must keep its values, while the
    // determinant must be overwritten with zero even though the call returns null.
    Matrix out = FromRows({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    const Matrix before = out;
    float det = 123.0f;
    EXPECT_EQ(MatrixInverse(&out, &det, &singular), nullptr);
    EXPECT_EQ(det, 0.0f);
    EXPECT_TRUE(SameBits(out, before));
}

TEST(PlatMath, PerspectiveFovLeftHanded)
{
    const float fov = 1.0471976f, aspect = 1.7777778f, zn = 1.0f, zf = 1000.0f;
    Matrix p;
    MatrixPerspectiveFovLH(&p, fov, aspect, zn, zf);

    // Computed in double and rounded once, so the expected value carries little error of its own.
    // The cotangent is about 1.732 here, and dividing by the aspect gives about 0.974 for x.
    const double cot = 1.0 / std::tan(static_cast<double>(fov) / 2.0);
    EXPECT_FLOAT_EQ(p.m[1][1], static_cast<float>(cot));
    EXPECT_FLOAT_EQ(p.m[0][0], static_cast<float>(cot / aspect));
    EXPECT_EQ(p.m[2][2], static_cast<float>(1000.0 / 999.0));
    EXPECT_EQ(p.m[3][2], static_cast<float>(-1000.0 / 999.0));
    // Copies view depth into w, which the later division by w relies on.
    EXPECT_EQ(p.m[2][3], 1.0f);
    // These eleven cells and the five checked above cover the whole matrix. The first entry spells
    // out its type so that the bare braces after it can be read as pairs.
    for (auto [r, c] : {std::pair{0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {3, 3}})
        EXPECT_EQ(p.m[r][c], 0.0f) << r << "," << c;

    // Depth runs from 0 on the near plane to 1 on the far plane.
    for (auto [z, depth] : {std::pair{zn, 0.0f}, {zf, 1.0f}}) {
        // With z = 1000 the transformed depth is (1000*1000 - 1000) / 999 = 1000, and dividing by
        // w = 1000 gives 1. With z = 1 the two terms cancel to 0.
        const Vector3 v = {0.0f, 0.0f, z};
        Vector3 out;
        Vec3TransformCoord(&out, &v, &p);
        EXPECT_NEAR(out.z, depth, 1e-6f);
    }
}

TEST(PlatMath, TransformCoordDividesByWAndNormalIgnoresTranslation)
{
    // The 0.5 in the fourth column makes w depend on z: 2*0.5 + 1 = 2. With w left at 1, a missing
    // division would go unnoticed.
    const Matrix m = FromRows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0.5f, 10, 20, 30, 1});
    const Vector3 v = {1, 1, 2};

    Vector4 full;
    Vec3Transform(&full, &v, &m);
    EXPECT_EQ(full.x, 12.0f);
    EXPECT_EQ(full.y, 23.0f);
    EXPECT_EQ(full.z, 38.0f);
    EXPECT_EQ(full.w, 2.0f);

    // The same sums as above, halved by w: 12 becomes 6 and 23 becomes 11.5.
    Vector3 coord = v;
    Vec3TransformCoord(&coord, &coord, &m);
    EXPECT_EQ(coord.x, 6.0f);
    EXPECT_EQ(coord.y, 11.5f);
    EXPECT_EQ(coord.z, 19.0f);

    // Neither the fourth row nor w takes part, so z is just 2*4 = 8.
    Vector3 normal = v;
    Vec3TransformNormal(&normal, &normal, &m);
    EXPECT_EQ(normal.x, 2.0f);
    EXPECT_EQ(normal.y, 3.0f);
    EXPECT_EQ(normal.z, 8.0f);
}

TEST(PlatMath, PlaneIntersectLine)
{
    // The plane holds the points where z - 5 = 0.
    const Plane z5 = {0.0f, 0.0f, 1.0f, -5.0f};
    // The two points define an endless line, not a segment: from z = 0 to z = 1 the plane is met
    // at five times the step, giving {10, 20, 5}. A line lying inside the plane counts as no
    // meeting, just like a parallel one.
    struct Case {
        const char* what;
        Vector3 v1, v2;
        bool meets;
        Vector3 at;
    } cases[] = {
        {"crossing", {1, 2, 0}, {1, 2, 10}, true, {1, 2, 5}},
        {"beyond the second point", {0, 0, 0}, {2, 4, 1}, true, {10, 20, 5}},
        {"slanted from above", {4, 0, 9}, {0, 4, 1}, true, {2, 2, 5}},
        {"parallel", {0, 0, 0}, {3, 4, 0}, false, {}},
        {"inside the plane", {0, 0, 5}, {3, 4, 5}, false, {}},
    };
    for (const Case& c : cases) {
        // The -7 values show that the output stays untouched when null is returned.
        Vector3 out = {-7, -7, -7};
        const Vector3* r = PlaneIntersectLine(&out, &z5, &c.v1, &c.v2);
        EXPECT_EQ(r != nullptr, c.meets) << c.what;
        const Vector3 expected = c.meets ? c.at : Vector3{-7, -7, -7};
        EXPECT_FLOAT_EQ(out.x, expected.x) << c.what;
        EXPECT_FLOAT_EQ(out.y, expected.y) << c.what;
        EXPECT_FLOAT_EQ(out.z, expected.z) << c.what;
    }
}

namespace {

// The axis must have unit length, as {0.6, 0, 0.8} does, or the quaternion will not be a unit one.
Quaternion AxisAngle(float x, float y, float z, float angle)
{
    const float s = std::sin(angle / 2);
    return {x * s, y * s, z * s, std::cos(angle / 2)};
}

}  // namespace

TEST(PlatMath, QuaternionAndMatrixRoundTrip)
{
    // One rotation per branch of the matrix-to-quaternion conversion: a
    // positive trace, and a half turn about each axis (x, y, z largest).
    const Quaternion cases[] = {
        AxisAngle(0.0f, 0.0f, 1.0f, 0.5f), AxisAngle(1.0f, 0.0f, 0.0f, 3.1f),
        AxisAngle(0.0f, 1.0f, 0.0f, 3.1f), AxisAngle(0.0f, 0.0f, 1.0f, 3.1f),
        AxisAngle(0.6f, 0.0f, 0.8f, 2.0f),
    };
    for (const Quaternion& q : cases) {
        Matrix m;
        MatrixRotationQuaternion(&m, &q);
        Quaternion back;
        QuaternionRotationMatrix(&back, &m);
        // A quaternion and its negation describe the same rotation, so the sign is aligned through
        // the dot product before comparing.
        const float sign = (back.w * q.w + back.x * q.x + back.y * q.y + back.z * q.z) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(back.x * sign, q.x, 1e-5f);
        EXPECT_NEAR(back.y * sign, q.y, 1e-5f);
        EXPECT_NEAR(back.z * sign, q.z, 1e-5f);
        EXPECT_NEAR(back.w * sign, q.w, 1e-5f);
    }
    // A quarter turn about z takes x to y with row vectors.
    const Quaternion quarter = AxisAngle(0.0f, 0.0f, 1.0f, 1.5707963f);
    Matrix m;
    MatrixRotationQuaternion(&m, &quarter);
    Vector3 v{1.0f, 0.0f, 0.0f};
    Vec3TransformNormal(&v, &v, &m);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, 1.0f, 1e-6f);
}

TEST(PlatMath, SlerpTakesTheShortArcAndBlendsNearlyEqualRotations)
{
    // A quarter of the way from angle 0 to angle 2 is angle 0.5.
    const Quaternion a = AxisAngle(0.0f, 0.0f, 1.0f, 0.0f);
    const Quaternion b = AxisAngle(0.0f, 0.0f, 1.0f, 2.0f);
    Quaternion r;
    QuaternionSlerp(&r, &a, &b, 0.25f);
    const Quaternion expected = AxisAngle(0.0f, 0.0f, 1.0f, 0.5f);
    EXPECT_NEAR(r.z, expected.z, 1e-6f);
    EXPECT_NEAR(r.w, expected.w, 1e-6f);
    // -b is the same rotation: the result must not go the long way round.
    const Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    // Going the long way would end at a half angle of (1 - pi)/4, about -0.54, with |z| near 0.51
    // instead of 0.25. Absolute values are compared because either sign is a correct answer.
    QuaternionSlerp(&r, &a, &negB, 0.25f);
    EXPECT_NEAR(std::fabs(r.z), expected.z, 1e-6f);
    EXPECT_NEAR(std::fabs(r.w), expected.w, 1e-6f);
    // Nearly equal: finite and between the two.
    const Quaternion c = AxisAngle(0.0f, 0.0f, 1.0f, 1e-4f);
    QuaternionSlerp(&r, &a, &c, 0.5f);
    EXPECT_TRUE(std::isfinite(r.z) && std::isfinite(r.w));
    EXPECT_NEAR(r.z, 0.5f * c.z, 1e-7f);
    // The ends are the inputs; the output may alias an input.
    r = a;
    QuaternionSlerp(&r, &r, &b, 1.0f);
    EXPECT_NEAR(r.z, b.z, 1e-6f);
}

TEST(PlatMath, NormalizeLeavesZeroAtZero)
{
    Vector3 v{3.0f, 0.0f, 4.0f};
    Vec3Normalize(&v, &v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    // Dividing by a zero length would give NaN, which fails these comparisons.
    Vector3 zero{0.0f, 0.0f, 0.0f};
    Vec3Normalize(&zero, &zero);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    Quaternion q{0.0f, 0.0f, 0.0f, 0.0f};
    QuaternionNormalize(&q, &q);
    EXPECT_EQ(q.w, 0.0f);
    Quaternion p{0.0f, 0.0f, 0.0f, 2.0f};
    QuaternionNormalize(&p, &p);
    EXPECT_EQ(p.w, 1.0f);
    const Vector3 x{1.0f, 0.0f, 0.0f}, y{0.0f, 1.0f, 0.0f};
    Vector3 z;
    Vec3Cross(&z, &x, &y);
    EXPECT_EQ(z.z, 1.0f);
    EXPECT_EQ(Vec3Dot(&x, &y), 0.0f);
    EXPECT_EQ(Vec3Length(&v), 1.0f);
}

TEST(PlatMath, BoundsOverStridedPositions)
{
    // The padding makes the stride larger than a position, and its 99s would stretch the box if
    // the stride were ignored.
    struct Record {
        Vector3 position;
        float padding[5];
    };
    const Record records[] = {
        {{-1.0f, 2.0f, 0.0f}, {99, 99, 99, 99, 99}},
        {{3.0f, -2.0f, 0.0f}, {-99, -99, -99, -99, -99}},
        {{1.0f, 0.0f, 6.0f}, {}},
    };
    Vector3 lo, hi, centre;
    float radius = 0.0f;
    ComputeBoundingBox(&records[0].position, 3, sizeof(Record), &lo, &hi);
    EXPECT_EQ(lo.x, -1.0f); EXPECT_EQ(lo.y, -2.0f); EXPECT_EQ(lo.z, 0.0f);
    EXPECT_EQ(hi.x, 3.0f); EXPECT_EQ(hi.y, 2.0f); EXPECT_EQ(hi.z, 6.0f);
    // The sphere is centred on the mean of the positions, with z = (0 + 0 + 6)/3 = 2, and not on
    // the middle of the box, where z would be 3.
    ComputeBoundingSphere(&records[0].position, 3, sizeof(Record), &centre, &radius);
    EXPECT_FLOAT_EQ(centre.x, 1.0f); EXPECT_FLOAT_EQ(centre.y, 0.0f); EXPECT_FLOAT_EQ(centre.z, 2.0f);
    // The third position, 4 from the mean, is farther than the others (sqrt 12).
    EXPECT_FLOAT_EQ(radius, 4.0f);
    // With no positions the radius must be reset to 0, not left at the 4 from the call before.
    ComputeBoundingSphere(&records[0].position, 0, sizeof(Record), &centre, &radius);
    EXPECT_EQ(radius, 0.0f);
}
