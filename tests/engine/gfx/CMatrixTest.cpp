/*
 * Checks the vector, matrix and style maths against values worked out by hand. Points are row
 * vectors: a matrix applies from the right, its translation sits in row 3, and in a product the
 * left factor acts first. A CStyle gathers axes, position and scale through LookAt, Rotation and
 * Translation, and its world and view matrices follow when TransformUpdate is called. Results that
 * pass through roots or sines are compared with a tolerance, while copies and matrices that must
 * stay untouched are compared bit for bit.
 */
#include "engine/gfx/CMatrix.h"
#include "engine/gfx/CStyle.h"
#include "engine/gfx/CVector3.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The default tolerance of 0 asks for equal values, though 0 and -0 still count as equal.
void ExpectVector(const CVector3& v, float x, float y, float z, float tolerance = 0.0f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// Stricter than comparing floats, since 0 and -0 differ here. It suits copies and matrices that
// must not have been written to.
bool SameBits(const CMatrix& a, const CMatrix& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

CMatrix Translated(float x, float y, float z)
{
    CMatrix m;
    m.Identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

}  // namespace

// Floats near 1e8 lie 8 apart, so adding 1 there is lost in float, while a double holds 100000001
// exactly.
TEST(CVector3, DotSumsInDoublePrecision)
{
    // In float, 1 + 1e8 rounds to 1e8 and the sum would come out 0.
    const CVector3 a(1e8f, 1.0f, -1e8f);
    const CVector3 ones(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(a.Dot(ones), 1.0);
}

TEST(CVector3, CrossLengthAndNormalize)
{
    CVector3 c;
    c.Cross(CVector3(1, 0, 0), CVector3(0, 1, 0));
    ExpectVector(c, 0, 0, 1);
    // By components: 2 x 6 - 3 x 5 = -3, 3 x 4 - 1 x 6 = 6 and 1 x 5 - 2 x 4 = -3. Swapping the
    // operands would flip all three signs.
    c.Cross(CVector3(1, 2, 3), CVector3(4, 5, 6));
    ExpectVector(c, -3, 6, -3);

    CVector3 v(3, 0, 4);
    EXPECT_EQ(v.LengthSq(), 25.0f);
    EXPECT_EQ(v.Length(), 5.0f);
    CVector3 n;
    n.NormalizeFrom(v);
    ExpectVector(n, 0.6f, 0.0f, 0.8f, 1e-7f);
    // NormalizeFrom reads its argument and leaves it as it was; Normalize, below, changes the
    // vector itself.
    ExpectVector(v, 3, 0, 4);
    v.Normalize();
    ExpectVector(v, 0.6f, 0.0f, 0.8f, 1e-7f);

    CVector3 d;
    d.SetSub(CVector3(5, 7, 9), CVector3(1, 2, 3));
    ExpectVector(d, 4, 5, 6);
    d.Add(CVector3(1, 1, 1));
    // The difference (4, 5, 6) plus 1 is (5, 6, 7), and each component then has its own factor: 5
    // x 2, 6 x 3 and 7 x 0.5.
    d.Scale(2, 3, 0.5f);
    ExpectVector(d, 10, 18, 3.5f);
}

// For x = 1 the fourth column makes w = 2, and dividing by it would give (5.5, 11, 16.5) instead
// of (11, 22, 33). TransformNormal leaves row 3 out, so the translation does not move a normal.
TEST(CVector3, TransformCoordKeepsXyzWithoutDividingByW)
{
    CMatrix m = Translated(10, 20, 30);
    m.m[0][3] = 1.0f;  // w would be x + 1
    CVector3 p;
    p.TransformCoord(CVector3(1, 2, 3), m);
    ExpectVector(p, 11, 22, 33);
    p.TransformCoordSelf(m);
    ExpectVector(p, 21, 42, 63);

    CVector3 n;
    n.TransformNormal(CVector3(1, 2, 3), m);
    ExpectVector(n, 1, 2, 3);
}

// Angles are integers with 65536 to a full turn, so 16384 is a quarter and 32768 a half. A quarter
// about z sends the x axis to -y, as row 0 of the first case shows.
TEST(CMatrix, RotationAnglesTurnsAgainstRotatePoint)
{
    // Rows 1 to 3 of the expected matrix; each single-axis turn is the
    // transpose of the usual row-vector rotation about that axis.
    struct Case {
        int32_t ax, ay, az;
        float expected[3][3];
    } cases[] = {
        {0, 0, 16384, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
        {0, 0, -16384, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
        {16384, 0, 0, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
        {0, 16384, 0, {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
        {0, 0, 32768, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},
        {0, 0, 0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    };
    for (const Case& c : cases) {
        CMatrix m;
        m.RotationAngles(c.ax, c.ay, c.az);
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(m.m[r][k], c.expected[r][k], 1e-6f) << c.ax << "," << c.ay << "," << c.az;
            EXPECT_EQ(m.m[r][3], 0.0f);
            EXPECT_EQ(m.m[3][r], 0.0f);
        }
        EXPECT_EQ(m.m[3][3], 1.0f);
    }
}

// A rotation times its transpose is the identity. Angles about all three axes at once, one of them
// negative, also cover the way the single turns combine.
TEST(CMatrix, RotationAnglesIsOrthonormal)
{
    CMatrix r, t, product;
    r.RotationAngles(5000, -12000, 30000);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            t.m[i][k] = r.m[k][i];
    // Multiply writes this matrix times the second argument into the first.
    r.Multiply(product, t);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(product.m[i][k], i == k ? 1.0f : 0.0f, 1e-6f);
}

TEST(CMatrix, DecomposeSplitsScaleRotationAndTranslation)
{
    CMatrix scaling, rotation, composed;
    scaling.Scaling(2.0f, 4.0f, 0.5f);
    rotation.RotationAngles(3000, 7000, -11000);
    // With the scaling on the left, the rows of the rotation are multiplied by 2, 4 and 0.5, so
    // the row lengths are the scales. Decompose hands back their inverses: 0.5, 0.25 and 2.
    scaling.Multiply(composed, rotation);
    // The translation comes last, so it reaches row 3 neither scaled nor turned.
    composed.MultiplySelf(Translated(5, -6, 7));

    CVector3 translation, inverseScales;
    CMatrix unscaled;
    composed.Decompose(translation, inverseScales, unscaled);
    ExpectVector(translation, 5, -6, 7);
    ExpectVector(inverseScales, 0.5f, 0.25f, 2.0f, 1e-6f);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(unscaled.m[i][k], rotation.m[i][k], 1e-6f) << i << "," << k;
}

// The zero scale on y makes the determinant 0. Inverse then keeps its own matrix, and InverseFrom
// keeps the target's old content instead of copying the singular source.
TEST(CMatrix, InverseOfSingularMatrixLeavesItUnchanged)
{
    CMatrix m;
    m.Scaling(2.0f, 0.0f, 3.0f);
    const CMatrix before = m;
    m.Inverse();
    EXPECT_TRUE(SameBits(m, before));

    CMatrix target = Translated(1, 2, 3);
    const CMatrix kept = target;
    target.InverseFrom(m);
    EXPECT_TRUE(SameBits(target, kept));

    target.InverseFrom(Translated(1, 2, 3));
    EXPECT_TRUE(SameBits(target, Translated(-1, -2, -3)));
}

TEST(CMatrix, ArraysAndCopies)
{
    float floats[16];
    for (int i = 0; i < 16; ++i)
        floats[i] = static_cast<float>(i + 1);
    const CMatrix a = CMatrix::CreateFromArray(floats);
    // The array is read row by row: element [1][2] is index 6, which holds 7.
    EXPECT_EQ(a.m[1][2], 7.0f);
    EXPECT_EQ(a.m[3][3], 16.0f);
    CMatrix b;
    b.Copy(a);
    EXPECT_TRUE(SameBits(a, b));
    CMatrix arr[3];
    // Elements of an array follow each other directly, so this holds for all three when both the
    // alignment and the size are multiples of 16.
    for (const CMatrix& m : arr)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&m) % 16, 0u);
}

// Right is the y axis crossed with front, and up is front crossed with right. Looking straight up
// or down makes the first product zero, and right is then expected to be the x axis: for front (0,
// 1, 0) that gives up (0, 0, -1).
TEST(CStyle, LookAtGivesTheAxesAndKeepsTheMatricesUntilUpdate)
{
    struct Case {
        const char* what;
        CVector3 eye, target;
        CVector3 right, up, front;
    } cases[] = {
        {"the game's camera", {0, 0, -50}, {0, 0, 50}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"straight up", {0, 0, 0}, {0, 5, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"straight down", {0, 9, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"along x", {0, 0, 0}, {3, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStyle style;
        style.LookAt(c.eye, c.target, nullptr);
        ExpectVector(style.right, c.right.x, c.right.y, c.right.z, 1e-7f);
        ExpectVector(style.up, c.up.x, c.up.y, c.up.z, 1e-7f);
        ExpectVector(style.front, c.front.x, c.front.y, c.front.z, 1e-7f);
        ExpectVector(style.position, c.eye.x, c.eye.y, c.eye.z);
        CMatrix identity;
        identity.Identity();
        EXPECT_TRUE(SameBits(style.view, identity));
    }
}

// An eye at z = -50 gives a view translation of +50, since the view moves the world the opposite
// way.
TEST(CStyle, TransformUpdateComposesWorldAndView)
{
    CStyle style;
    style.LookAt(CVector3(0, 0, -50), CVector3(0, 0, 50), nullptr);
    style.TransformUpdate();
    const float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 50, 1}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(style.view.m[i][k], view[i][k]) << i << "," << k;

    // A turned, scaled and placed object: the world matrix maps a local point
    // out and the view matrix brings it back (without the scale).
    style.TransformReset();
    style.Rotation(16384);
    ExpectVector(style.right, 0, 0, -1, 1e-7f);
    ExpectVector(style.front, 1, 0, 0, 1e-7f);
    style.Translation(3, 4, 5);
    style.scale.Set(2, 2, 2);
    style.TransformUpdate();

    CVector3 world, back;
    // Scaled by 2, the local x point lies 2 along right, which is (0, 0, -2); adding the position
    // (3, 4, 5) gives (3, 4, 3). The view undoes the position and the turn but not the scale, so
    // (2, 0, 0) comes back.
    world.TransformCoord(CVector3(1, 0, 0), style.world);
    ExpectVector(world, 3, 4, 3, 1e-6f);
    back.TransformCoord(world, style.view);
    ExpectVector(back, 2, 0, 0, 1e-6f);

    CMatrix product;
    style.rotation.Multiply(product, style.inverseRotation);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(product.m[i][k], i == k ? 1.0f : 0.0f, 1e-6f);
}

// Set, the copy constructor and Get have to agree. The slanted view, the position away from the
// origin and three different scales keep a member left at its default from passing as a copy.
TEST(CStyle, SetAndGetCopyEverything)
{
    CStyle a;
    a.LookAt(CVector3(1, 2, 3), CVector3(4, 6, 3), nullptr);
    a.scale.Set(2, 3, 4);
    a.TransformUpdate();

    CStyle b;
    b.Set(a);
    CStyle c(a);
    CStyle d;
    a.Get(d);
    for (const CStyle* s : {&b, &c, &d}) {
        EXPECT_TRUE(SameBits(s->world, a.world));
        EXPECT_TRUE(SameBits(s->view, a.view));
        EXPECT_TRUE(SameBits(s->rotation, a.rotation));
        EXPECT_TRUE(SameBits(s->inverseRotation, a.inverseRotation));
        for (CVector3 CStyle::*v : {&CStyle::up, &CStyle::right, &CStyle::front, &CStyle::position, &CStyle::scale})
            ExpectVector(s->*v, (a.*v).x, (a.*v).y, (a.*v).z);
    }
}
