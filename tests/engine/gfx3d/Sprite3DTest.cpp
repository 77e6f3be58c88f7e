// The 3D sprites: stage textures, texture rectangles, the six shapes with
// their corners and counts, and requests with numbers no caller should
// pass.
#include "engine/core/KestaMath.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaTexture.h"

#include "tests/engine/gfx3d/Draw3DTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace plat;
using namespace enginetest;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

class Sprite3DTest : public Draw3DTest {
protected:
    CSprite3D* NewSprite(uint32_t capacity, uint32_t sets = 1)
    {
        CSprite3D* s = Keep(Sprites3D().Create(capacity, sets));
        EXPECT_NE(s, nullptr);
        return s;
    }
    // Corner `i` as stored.
    static CVector3 At(const CSprite3D* s, uint32_t i)
    {
        const KestaVertex3D v = s->GetStoredVertex(i);
        return CVector3(v.x, v.y, v.z);
    }
    CStyle identity;
};

void ExpectNear(const CVector3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

TEST_F(Sprite3DTest, StageTexturesHoldOneReferenceEach)
{
    CSprite3D* sprite = Sprites3D().Create(6, 1);
    ASSERT_NE(sprite, nullptr);
    CTexture* a = MakeTexture(4, 4, kWhite);
    CTexture* b = MakeTexture(4, 4, kWhite);
    sprite->SetTexture(0, a);
    sprite->SetTexture(0, a);  // the same again: still one reference
    EXPECT_EQ(a->AddRef(), 3u);
    a->Release();
    sprite->SetTexture(0, b);  // replacing lets the old one go
    EXPECT_EQ(a->AddRef(), 2u);
    a->Release();
    sprite->SetTexture(4, a);  // past the stages: nothing
    sprite->SetTexture(0xFFFFFFFF, a);
    EXPECT_EQ(sprite->GetTexture(0), b);
    EXPECT_EQ(a->AddRef(), 2u);
    a->Release();
    sprite->SetTexture(3, b);
    sprite->Release();
    EXPECT_EQ(b->AddRef(), 2u);  // the sprite let both stages go
    b->Release();
    a->Release();
    b->Release();
}

TEST_F(Sprite3DTest, RenderingBindsAllFourStagesFirst)
{
    CSprite3D* sprite = NewSprite(6);
    CTexture* texture = MakeTexture(4, 4, kWhite);
    sprite->SetTexture(1, texture);
    texture->Release();
    const KestaRect r{0, 0, 4, 4};
    sprite->Begin();
    sprite->DrawBillboard(identity, 0, 0, 0, 10, 10, &r, kWhite, 1);
    sprite->End();
    Device().ClearCounts();
    Frame([&] { sprite->Rendering(); });
    EXPECT_EQ(Device().Count("SetTexture"), 4);
    EXPECT_EQ(Device().Count("DrawPrimitive"), 1);
}

TEST_F(Sprite3DTest, BillboardCornersAndTextureCoordinates)
{
    CSprite3D* sprite = NewSprite(12);
    CTexture* texture = MakeTexture(256, 128, kWhite);
    sprite->SetTexture(0, texture);
    texture->Release();
    const KestaRect r{0, 0, 64, 32};
    sprite->DrawBillboard(identity, 0, 0, 0, 2, 4, &r, 0xFF102030, 1);
    ASSERT_EQ(sprite->GetVertexCount(), 6u);
    // (Q1, Q2, Q3), (Q3, Q4, Q1)
    ExpectNear(At(sprite, 0), 1, 2, 0);
    ExpectNear(At(sprite, 2), -1, -2, 0);
    ExpectNear(At(sprite, 4), 1, -2, 0);
    const KestaVertex3D q1 = sprite->GetStoredVertex(0), q3 = sprite->GetStoredVertex(2);
    EXPECT_EQ(q1.uv[0][0], 0.0f);
    EXPECT_EQ(q1.uv[0][1], 0.0f);
    EXPECT_EQ(q3.uv[0][0], 0.25f);
    EXPECT_EQ(q3.uv[0][1], 0.25f);
    EXPECT_EQ(q1.color, 0xFF102030u);

    // A turned, scaled and moved style, then moved by (x, y, z).
    CStyle style;
    style.Rotation(16384);  // a quarter turn about y
    style.scale = CVector3(2, 2, 2);
    style.Translation(10, 0, 0);
    style.TransformUpdate();
    sprite->Begin();
    sprite->DrawBillboard(style, 0, 5, 0, 2, 4, &r, kWhite, 1);
    CVector3 q1Expected(1, 2, 0);
    q1Expected.TransformCoordSelf(style.world);
    ExpectNear(At(sprite, 0), q1Expected.x, q1Expected.y + 5, q1Expected.z);
    EXPECT_NEAR(At(sprite, 0).x, 10.0f, 1e-3f);  // x turned into z by the quarter turn
}

TEST_F(Sprite3DTest, StageCountsAndTexturesDecideWhichCoordinatesAreSet)
{
    CSprite3D* sprite = NewSprite(60, 4);
    CTexture* texture = MakeTexture(16, 16, kWhite);
    for (uint32_t stage : {0u, 1u, 3u})
        sprite->SetTexture(stage, texture);
    texture->Release();
    const KestaRect r[5] = {{0, 0, 16, 16}, {0, 0, 16, 16}, {0, 0, 16, 16}, {0, 0, 16, 16}, {0, 0, 16, 16}};
    struct Case {
        int32_t stages;
        bool set[4];
    } const cases[] = {
        {0, {false, false, false, false}},
        {-5, {false, false, false, false}},
        {1, {true, false, false, false}},
        {4, {true, true, false, true}},  // stage 2 has no texture
        {1000, {true, true, false, true}},
    };
    for (const Case& c : cases) {
        sprite->Begin();
        sprite->DrawBillboard(identity, 0, 0, 0, 2, 2, r, kWhite, c.stages);
        const KestaVertex3D q3 = sprite->GetStoredVertex(2);  // (uRight, vBottom) = (1, 1) where set
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(q3.uv[i][0], c.set[i] ? 1.0f : 0.0f) << c.stages << " stage " << i;
    }
}

TEST_F(Sprite3DTest, RingsCoverTheTurnFromMinusY)
{
    CSprite3D* sprite = NewSprite(60);
    const CVector3 centre(1, 2, 3);
    sprite->DrawRing(identity, centre.x, centre.y, centre.z, nullptr, 2.0f, 5.0f, 0xFF0000FF, 0xFFFF0000, 4, 1.0f, 0);
    EXPECT_EQ(sprite->GetRequestCount(), 24u);
    ASSERT_EQ(sprite->GetVertexCount(), 24u);
    // Segment 0 from -16384 (along -y) to 0 (along +x): P0 at radius B.
    ExpectNear(At(sprite, 0), 1, 2 - 5, 3);
    ExpectNear(At(sprite, 1), 1 + 5, 2, 3);
    EXPECT_EQ(sprite->GetStoredVertex(0).color, 0xFFFF0000u);
    EXPECT_EQ(sprite->GetStoredVertex(2).color, 0xFF0000FFu);  // P3 at radius A
    // The last segment closes the turn back at -y.
    ExpectNear(At(sprite, 19), 1, 2 - 5, 3);
    // No segments, or a negative count: nothing.
    for (int32_t n : {0, -1, std::numeric_limits<int32_t>::min()}) {
        sprite->Begin();
        sprite->DrawRing(identity, 0, 0, 0, nullptr, 1, 2, kWhite, kWhite, n, 1.0f, 0);
        sprite->DrawCylinder(identity, 0, 0, 0, nullptr, 1, 2, kWhite, n, 1.0f, 0);
        EXPECT_EQ(sprite->GetRequestCount(), 0u) << n;
    }
}

TEST_F(Sprite3DTest, SegmentAnglesHoldPast32768Segments)
{
    // 40000 segments: k x 65536 passes 32 bits from k = 32768 on.
    CSprite3D* sprite = NewSprite(240000);
    sprite->DrawRing(identity, 0, 0, 0, nullptr, 1.0f, 1.0f, kWhite, kWhite, 40000, 1.0f, 0);
    ASSERT_EQ(sprite->GetVertexCount(), 240000u);
    for (uint32_t k : {32767u, 32768u, 39999u}) {
        const uint32_t b = static_cast<uint32_t>(int64_t{k + 1} * 65536 / 40000 - 16384);
        ExpectNear(At(sprite, 6 * k + 1), KestaMath::Cos(b), KestaMath::Sin(b), 0);
    }
    // A count no buffer holds stops at the first refused quad.
    CSprite3D* small = NewSprite(12);
    small->DrawCylinder(identity, 0, 0, 0, nullptr, 1, 1, kWhite, std::numeric_limits<int32_t>::max(), 1.0f, 0);
    EXPECT_EQ(small->GetVertexCount(), 12u);
    EXPECT_EQ(small->GetRequestCount(), 15u);  // the third quad's first triangle, then nothing
}

TEST_F(Sprite3DTest, CylinderSidesRunAlongZAndRingsScaleV)
{
    CSprite3D* sprite = NewSprite(60);
    CTexture* texture = MakeTexture(32, 32, kWhite);
    sprite->SetTexture(0, texture);
    texture->Release();
    const KestaRect r{0, 0, 32, 16};
    sprite->DrawCylinder(identity, 0, 0, 10, &r, 3.0f, 8.0f, kWhite, 4, 2.0f, 1);
    ASSERT_EQ(sprite->GetVertexCount(), 24u);
    ExpectNear(At(sprite, 0), 0, -3, 10 - 4);  // P0 = (a, -H/2)
    ExpectNear(At(sprite, 1), 0, -3, 10 + 4);  // P1 = (a, +H/2)
    ExpectNear(At(sprite, 2), 3, 0, 10 + 4);   // P2 = (b, +H/2)
    // P0 (uRight, vTop), P1 (uLeft, vBottom), with v scaled by 2.
    EXPECT_EQ(sprite->GetStoredVertex(0).uv[0][0], 1.0f);
    EXPECT_EQ(sprite->GetStoredVertex(0).uv[0][1], 0.0f);
    EXPECT_EQ(sprite->GetStoredVertex(1).uv[0][0], 0.0f);
    EXPECT_EQ(sprite->GetStoredVertex(1).uv[0][1], 1.0f);
    // The style's position does not move rings and cylinders.
    CStyle moved;
    moved.Translation(100, 100, 100);
    moved.TransformUpdate();
    sprite->Begin();
    sprite->DrawRing(moved, 0, 0, 0, nullptr, 1, 2, kWhite, kWhite, 4, 1.0f, 0);
    ExpectNear(At(sprite, 0), 0, -2, 0);
}

TEST_F(Sprite3DTest, StripsInEachPlane)
{
    CSprite3D* sprite = NewSprite(60);
    CTexture* texture = MakeTexture(16, 64, kWhite);
    sprite->SetTexture(0, texture);
    texture->Release();
    const KestaRect r{0, 16, 16, 32};  // v from 0.25 to 0.75
    const float x[5] = {0, 1, 2, 3, 4}, y[5] = {0, 0, 0, 0, 0}, z[5] = {5, 5, 5, 5, 5}, w[5] = {1, 1, 1, 1, 1};
    const uint32_t angle[5] = {0, 0, 0, 0, 0};
    const KestaColor colors[5] = {1, 2, 3, 4, 5};
    // At angle 0 the offset is (0, W): left = point - it, right = point + it,
    // in the call's plane.
    struct Case {
        void (CSprite3D::*draw)(const float*, const float*, const float*, const float*, const uint32_t*,
                                const KestaColor*, int32_t, const KestaRect*);
        CVector3 left, right;  // of the first point
    } const cases[] = {
        {&CSprite3D::DrawStripXY, {0, -1, 5}, {0, 1, 5}},
        {&CSprite3D::DrawStripYZ, {0, -1, 5}, {0, 1, 5}},
        {&CSprite3D::DrawStripXZ, {0, 0, 4}, {0, 0, 6}},
    };
    for (const Case& c : cases) {
        sprite->Begin();
        (sprite->*c.draw)(x, y, z, w, angle, colors, 2, &r);
        ASSERT_EQ(sprite->GetVertexCount(), 6u);
        ExpectNear(At(sprite, 0), c.left.x, c.left.y, c.left.z);
        ExpectNear(At(sprite, 1), c.right.x, c.right.y, c.right.z);
        EXPECT_EQ(sprite->GetStoredVertex(0).uv[0][1], 0.25f);
        EXPECT_EQ(sprite->GetStoredVertex(2).uv[0][1], 0.75f);  // left of the last point
        EXPECT_EQ(sprite->GetStoredVertex(1).uv[0][0], 1.0f);
        EXPECT_EQ(sprite->GetStoredVertex(2).color, 2u);
    }
    // Five points: four quads, 24 more requested vertices; one point: none.
    const uint32_t before = sprite->GetRequestCount();
    sprite->DrawStripXZ(x, y, z, w, angle, colors, 5, &r);
    EXPECT_EQ(sprite->GetRequestCount(), before + 24);
    sprite->DrawStripXZ(x, y, z, w, angle, colors, 1, &r);
    sprite->DrawStripXY(x, y, z, w, angle, colors, -3, &r);
    sprite->DrawStripYZ(nullptr, y, z, w, angle, colors, 5, &r);
    EXPECT_EQ(sprite->GetRequestCount(), before + 24);
}

TEST_F(Sprite3DTest, StripTrianglesWindAlike)
{
    // Seen down the z axis, both triangles of every segment turn the same
    // way, so a culling state keeps or drops a segment whole.
    CSprite3D* sprite = NewSprite(60, 0);
    const float x[3] = {0, 2, 4}, y[3] = {0, 1, 0}, z[3] = {0, 0, 0}, w[3] = {1, 2, 1};
    const uint32_t angle[3] = {0, 1500, 64000};  // across the run
    const KestaColor colors[3] = {kWhite, kWhite, kWhite};
    sprite->DrawStripXY(x, y, z, w, angle, colors, 3, nullptr);
    ASSERT_EQ(sprite->GetVertexCount(), 12u);
    const auto winding = [&](uint32_t t) {
        const CVector3 a = At(sprite, 3 * t), b = At(sprite, 3 * t + 1), c = At(sprite, 3 * t + 2);
        const float cross = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        return cross > 0 ? 1 : cross < 0 ? -1 : 0;
    };
    ASSERT_NE(winding(0), 0);
    for (uint32_t t = 1; t < 4; ++t)
        EXPECT_EQ(winding(t), winding(0)) << "triangle " << t;
}

TEST_F(Sprite3DTest, UnsoundNumbersDrawNothingOutsideTheScreen)
{
    CSprite3D* sprite = NewSprite(600);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    CStyle broken;
    broken.scale = CVector3(nan, 1, 1);
    broken.TransformUpdate();
    sprite->DrawBillboard(broken, 0, 0, 0, 10, 10, nullptr, kWhite, 0);
    sprite->DrawBillboard(identity, 0, 0, 0, inf, 10, nullptr, kWhite, 0);
    sprite->DrawBillboard(identity, 0, 0, 0, 3e38f, 3e38f, nullptr, kWhite, 0);
    sprite->DrawRing(identity, 0, 0, 0, nullptr, nan, 1e30f, kWhite, kWhite, 8, nan, 4);
    sprite->DrawCylinder(identity, 0, 0, -60, nullptr, 1e6f, 1e6f, kWhite, 8, 1.0f, 0);  // around the eye
    sprite->End();
    sprite->Translation(0, 0, nan);
    sprite->TransformUpdate();
    const std::vector<uint32_t> nothing = Frame([&] { sprite->Rendering(); }, 0xFF000000);
    EXPECT_EQ(std::count(nothing.begin(), nothing.end(), 0xFF000000u), static_cast<long>(nothing.size()));
    sprite->Translation(0, 0, 0);
    sprite->TransformUpdate();
    Frame([&] { sprite->Rendering(); });  // drawn clipped to the screen
}

}  // namespace
