// 2D sprites: the vertices and texture coordinates of each request shape,
// flips, rotations, stage textures and their references, and what the
// device shows of them under counter-clockwise culling.
#include "engine/core/KestaMath.h"
#include "engine/gfx/CMatrix.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaTexture.h"

#include "tests/engine/gfx/Draw2DTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace plat;
using namespace enginetest;

namespace {

constexpr float kMiddle = 32767.0f * 1.5259022e-05f;  // the depth of z 32767

struct Expected {
    float x, y, u, v;
};

// A sprite of `capacity` vertices with one coordinate set, unsorted.
class SpriteTest : public Draw2DTest {
protected:
    CSprite2D* NewSprite(uint32_t capacity = 64, uint32_t sets = 1, bool sort = false)
    {
        CSprite2D* s = Sprites().Create(capacity, sets, sort);
        EXPECT_NE(s, nullptr);
        if (s)
            m_sprites.push_back(s);
        return s;
    }
    void TearDown() override
    {
        for (CSprite2D* s : m_sprites)
            s->Release();
        Draw2DTest::TearDown();
    }
    static void ExpectStored(const CSprite2D* sprite, const std::vector<Expected>& expected, float depth)
    {
        ASSERT_EQ(sprite->GetStoredVertexCount(), expected.size());
        for (uint32_t i = 0; i < expected.size(); ++i) {
            const Vertex2D v = sprite->GetStoredVertex(i);
            EXPECT_FLOAT_EQ(v.x, expected[i].x) << "vertex " << i;
            EXPECT_FLOAT_EQ(v.y, expected[i].y) << "vertex " << i;
            EXPECT_FLOAT_EQ(v.uv[0][0], expected[i].u) << "vertex " << i;
            EXPECT_FLOAT_EQ(v.uv[0][1], expected[i].v) << "vertex " << i;
            EXPECT_EQ(v.z, depth) << "vertex " << i;
            EXPECT_EQ(v.rhw, 1.0f);
        }
    }

private:
    std::vector<CSprite2D*> m_sprites;
};

const KestaRect kDest{10, 20, 30, 40};
const KestaRect kWholeSource{0, 0, 64, 32};

TEST_F(SpriteTest, DrawSquareStoresTheCornersAndCoordinatesUnflippedAndFlipped)
{
    CTexture* image = MakeTexture(64, 32, 0xFFFFFFFF);
    ASSERT_NE(image, nullptr);
    struct Case {
        bool flip;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {false,
         {{9.5f, 19.5f, 0, 0}, {39.5f, 19.5f, 1, 0}, {39.5f, 59.5f, 1, 1},
          {39.5f, 59.5f, 1, 1}, {9.5f, 59.5f, 0, 1}, {9.5f, 19.5f, 0, 0}}},
        {true,
         {{9.5f, 19.5f, 1, 0}, {39.5f, 19.5f, 0, 0}, {39.5f, 59.5f, 0, 1},
          {39.5f, 59.5f, 0, 1}, {9.5f, 59.5f, 1, 1}, {9.5f, 19.5f, 1, 0}}},
    };
    for (const Case& c : cases) {
        CSprite2D* sprite = NewSprite();
        sprite->SetTexture(0, image);
        sprite->Begin();
        sprite->DrawSquare(kDest, 32767.0f, &kWholeSource, 0x80FF0000, 1, c.flip);
        SCOPED_TRACE(c.flip ? "flipped" : "unflipped");
        ExpectStored(sprite, c.expected, kMiddle);
        EXPECT_EQ(sprite->GetStoredVertex(0).diffuse, 0x80FF0000u);
        // One coordinate set: the vertex is 28 bytes and stage 1's pair is not kept.
        EXPECT_EQ(sprite->GetVertexSize(), 28u);
    }
    EXPECT_NEAR(kMiddle, 0.49999f, 1e-5f);
    image->Release();
}

TEST_F(SpriteTest, SourceRectanglesAreInsetByTheTexelOffsetAndMeasuredOnTheImage)
{
    // A 100 x 60 image lies in a 128 x 64 texture; coordinates divide by 100 and 60.
    CTexture* image = MakeTexture(100, 60, 0xFFFFFFFF);
    CSprite2D* sprite = NewSprite();
    sprite->SetTexture(0, image);
    KestaTexture::SetTexelOffset(0.5f);
    const KestaRect source{10, 6, 50, 30};
    sprite->DrawSquare(kDest, 0.0f, &source, 0xFFFFFFFF, 1, false);
    KestaTexture::SetTexelOffset(0.0f);
    const Vertex2D tl = sprite->GetStoredVertex(0), br = sprite->GetStoredVertex(2);
    EXPECT_FLOAT_EQ(tl.uv[0][0], 10.5f / 100);
    EXPECT_FLOAT_EQ(tl.uv[0][1], 6.5f / 60);
    EXPECT_FLOAT_EQ(br.uv[0][0], 59.5f / 100);
    EXPECT_FLOAT_EQ(br.uv[0][1], 35.5f / 60);
    image->Release();
}

TEST_F(SpriteTest, StagesAtOrAboveTheCountOrWithoutTextureGetZeroCoordinates)
{
    CTexture* image = MakeTexture(64, 32, 0xFFFFFFFF);
    const KestaRect sources[4] = {kWholeSource, kWholeSource, kWholeSource, kWholeSource};
    struct Case {
        uint32_t stages;
        bool withTexture1;
        bool stage0Set, stage1Set;
    };
    const Case cases[] = {
        {0, true, false, false},  // untextured quads
        {1, true, true, false},   // stage 1 is beyond the count
        {2, false, true, false},  // stage 1 has no texture
        {2, true, true, true},
        {9, true, true, true},    // counts above 4 act as 4
    };
    for (const Case& c : cases) {
        CSprite2D* sprite = NewSprite(64, 4);
        sprite->SetTexture(0, image);
        if (c.withTexture1)
            sprite->SetTexture(1, image);
        sprite->DrawSquare(kDest, 0.0f, sources, 0xFFFFFFFF, c.stages, false);
        const Vertex2D br = sprite->GetStoredVertex(2);
        SCOPED_TRACE(c.stages);
        EXPECT_EQ(br.uv[0][0], c.stage0Set ? 1.0f : 0.0f);
        EXPECT_EQ(br.uv[1][0], c.stage1Set ? 1.0f : 0.0f);
        EXPECT_EQ(br.uv[1][1], c.stage1Set ? 1.0f : 0.0f);
        EXPECT_EQ(br.uv[2][0], 0.0f);
    }
    // No source rectangles at all draws untextured rather than reading nothing.
    CSprite2D* sprite = NewSprite();
    sprite->SetTexture(0, image);
    sprite->DrawSquare(kDest, 0.0f, nullptr, 0xFFFFFFFF, 1, false);
    EXPECT_EQ(sprite->GetStoredVertexCount(), 6u);
    EXPECT_EQ(sprite->GetStoredVertex(2).uv[0][0], 0.0f);
    image->Release();
}

TEST_F(SpriteTest, AQuarterTurnMovesTheTopLeftCornerToTheTopRight)
{
    CSprite2D* sprite = NewSprite();
    const KestaRect square{100, 100, 40, 40};
    sprite->DrawSquareRotate(square, 0.0f, nullptr, 0xFFFFFFFF, 16384, 0, 0.0f, 0.0f, false);
    // Before the shift of half a pixel: TL (100, 100) goes to (140, 100), TR
    // to (140, 140), BR to (100, 140), BL to (100, 100).
    const float expected[6][2] = {{140, 100}, {140, 140}, {100, 140}, {100, 140}, {100, 100}, {140, 100}};
    for (uint32_t i = 0; i < 6; ++i) {
        const Vertex2D v = sprite->GetStoredVertex(i);
        EXPECT_NEAR(v.x + 0.5f, expected[i][0], 1e-4f) << i;
        EXPECT_NEAR(v.y + 0.5f, expected[i][1], 1e-4f) << i;
    }
    // A pivot offset moves the centre of the turn: a half turn about the
    // middle of the left edge (100, 120) puts the top-left corner at (100, 140).
    sprite->Begin();
    sprite->DrawSquareRotate(square, 0.0f, nullptr, 0xFFFFFFFF, 32768, 0, -20.0f, 0.0f, false);
    const Vertex2D tl = sprite->GetStoredVertex(0);
    EXPECT_NEAR(tl.x + 0.5f, 100.0f, 1e-4f);
    EXPECT_NEAR(tl.y + 0.5f, 140.0f, 1e-4f);
}

TEST_F(SpriteTest, ThreeAngleRotationsTurnTheOtherWayAndAddTheTurnedDepth)
{
    CSprite2D* sprite = NewSprite();
    const KestaRect square{100, 100, 40, 40};
    sprite->DrawSquareRotateXYZ(square, 1000.0f, nullptr, 0xFFFFFFFF, 0, 0, 16384, 0, false);
    // R(0, 0, a) turns counter-clockwise on the screen: TL goes to the bottom left.
    const Vertex2D tl = sprite->GetStoredVertex(0);
    EXPECT_NEAR(tl.x + 0.5f, 100.0f, 1e-3f);
    EXPECT_NEAR(tl.y + 0.5f, 140.0f, 1e-3f);
    EXPECT_FLOAT_EQ(tl.z, 1000.0f * 1.5259022e-05f);

    // A quarter turn about y tips the quad's left edge toward the viewer
    // (depth + 20) and its right edge away (depth - 20).
    sprite->Begin();
    sprite->DrawSquareRotateXYZ(square, 1000.0f, nullptr, 0xFFFFFFFF, 0, 16384, 0, 0, false);
    const float left = sprite->GetStoredVertex(0).z / 1.5259022e-05f;
    const float right = sprite->GetStoredVertex(1).z / 1.5259022e-05f;
    EXPECT_NEAR(std::fabs(left - right), 40.0f, 0.05f);
    EXPECT_NEAR(left + right, 2000.0f, 0.05f);

    // The matrix request: a quad the size of stage 0's source, placed by the matrix.
    CMatrix place;
    place.Identity();
    place.m[3][0] = 300.0f;
    place.m[3][1] = 200.0f;
    place.m[3][2] = 500.0f;
    const KestaRect source{0, 0, 20, 10};
    sprite->Begin();
    sprite->DrawSquareMatrix(place, &source, 0xFFFFFFFF, 0, false);
    ASSERT_EQ(sprite->GetStoredVertexCount(), 6u);
    EXPECT_FLOAT_EQ(sprite->GetStoredVertex(0).x, 289.5f);
    EXPECT_FLOAT_EQ(sprite->GetStoredVertex(0).y, 194.5f);
    EXPECT_FLOAT_EQ(sprite->GetStoredVertex(2).x, 309.5f);
    EXPECT_FLOAT_EQ(sprite->GetStoredVertex(2).y, 204.5f);
    EXPECT_FLOAT_EQ(sprite->GetStoredVertex(0).z, 500.0f * 1.5259022e-05f);
    sprite->DrawSquareMatrix(place, nullptr, 0xFFFFFFFF, 0, false);
    EXPECT_EQ(sprite->GetStoredVertexCount(), 6u);
}

TEST_F(SpriteTest, ASecondTextureOnAStageReleasesTheFirstAndTheSameOneKeepsOneReference)
{
    CTexture* a = MakeTexture(8, 8, 0xFFFFFFFF);
    CTexture* b = MakeTexture(8, 8, 0xFFFFFFFF);
    CSprite2D* sprite = NewSprite();
    sprite->SetTexture(0, a);
    EXPECT_EQ(a->GetRefCount(), 2u);
    sprite->SetTexture(0, b);
    EXPECT_EQ(a->GetRefCount(), 1u);
    EXPECT_EQ(b->GetRefCount(), 2u);
    sprite->SetTexture(0, b);
    EXPECT_EQ(b->GetRefCount(), 2u);
    sprite->SetTexture(4, a);  // no such stage
    EXPECT_EQ(a->GetRefCount(), 1u);
    sprite->SetTexture(0, nullptr);
    EXPECT_EQ(b->GetRefCount(), 1u);
    sprite->SetTexture(3, a);
    b->Release();
    // The sprite's own reference goes with it.
    CSprite2D* last = Sprites().Create(8, 1, false);
    last->SetTexture(1, a);
    EXPECT_EQ(a->GetRefCount(), 3u);
    last->Release();
    EXPECT_EQ(a->GetRefCount(), 2u);
    a->Release();
}

TEST_F(SpriteTest, ARingOfFourSegmentsStartsStraightUpAndMakesEightTriangles)
{
    CTexture* image = MakeTexture(64, 32, 0xFFFFFFFF);
    CSprite2D* sprite = NewSprite(128);
    sprite->SetTexture(0, image);
    sprite->DrawRing(200, 200, 0.0f, &kWholeSource, 10, 30, 0xFF0000FF, 0xFF00FF00, 4, 1.0f, 1, false);
    ASSERT_EQ(sprite->GetStoredVertexCount(), 24u);
    // Segment 0: (outer up, outer right, inner right), (inner right, inner up, outer up).
    const std::vector<Expected> first = {
        {199.5f, 169.5f, 0, 1}, {229.5f, 199.5f, 0, 0}, {209.5f, 199.5f, 1, 0},
        {209.5f, 199.5f, 1, 0}, {199.5f, 189.5f, 1, 1}, {199.5f, 169.5f, 0, 1}};
    for (uint32_t i = 0; i < first.size(); ++i) {
        const Vertex2D v = sprite->GetStoredVertex(i);
        EXPECT_NEAR(v.x, first[i].x, 1e-4f) << i;
        EXPECT_NEAR(v.y, first[i].y, 1e-4f) << i;
        EXPECT_EQ(v.uv[0][0], first[i].u) << i;
        EXPECT_EQ(v.uv[0][1], first[i].v) << i;
    }
    EXPECT_EQ(sprite->GetStoredVertex(0).diffuse, 0xFF00FF00u);  // radius 2 takes colour 2
    EXPECT_EQ(sprite->GetStoredVertex(2).diffuse, 0xFF0000FFu);
    // Segment 3 closes the circle at straight up again.
    EXPECT_NEAR(sprite->GetStoredVertex(19).x, 199.5f, 1e-4f);
    EXPECT_NEAR(sprite->GetStoredVertex(19).y, 169.5f, 1e-4f);

    // The v scale scales the source's top and bottom before the conversion.
    sprite->Begin();
    sprite->DrawRing(200, 200, 0.0f, &kWholeSource, 10, 30, 0, 0, 4, 0.5f, 1, false);
    EXPECT_EQ(sprite->GetStoredVertex(0).uv[0][1], 0.5f);

    // No segments, or fewer, draw nothing; a start angle of a quarter turn
    // begins at the right.
    sprite->Begin();
    sprite->DrawRing(200, 200, 0.0f, &kWholeSource, 10, 30, 0, 0, 0, 1.0f, 1, false);
    sprite->DrawRing(200, 200, 0.0f, &kWholeSource, 10, 30, 0, 0, -3, 1.0f, 1, false);
    sprite->DrawCylinder(200, 200, 0.0f, &kWholeSource, 10, 30, 0, 0, 1.0f, 1, false);
    EXPECT_EQ(sprite->GetStoredVertexCount(), 0u);
    sprite->DrawRingRotate(200, 200, 0.0f, &kWholeSource, 10, 30, 0, 0, 4, 16384, 1.0f, 1, false);
    EXPECT_NEAR(sprite->GetStoredVertex(0).x, 229.5f, 1e-4f);
    EXPECT_NEAR(sprite->GetStoredVertex(0).y, 199.5f, 1e-4f);
    image->Release();
}

TEST_F(SpriteTest, CylindersSpanTheirHeightInDepthWithTheEdgesOfTheImage)
{
    CTexture* image = MakeTexture(64, 32, 0xFFFFFFFF);
    CSprite2D* sprite = NewSprite(128);
    sprite->SetTexture(0, image);
    const float low = (1000.0f - 50.0f) * 1.5259022e-05f, high = (1000.0f + 50.0f) * 1.5259022e-05f;
    struct Case {
        const char* name;
        std::function<void(bool)> draw;
        float firstZ, secondZ;  // the first two vertices of segment 0
        float firstU;           // unflipped
        float firstV;
    };
    const Case cases[] = {
        {"plain", [&](bool f) { sprite->DrawCylinder(200, 200, 1000, &kWholeSource, 20, 100, 0, 4, 1, 1, f); },
         low, high, 0, 0},
        {"rotate", [&](bool f) { sprite->DrawCylinderRotate(200, 200, 1000, &kWholeSource, 20, 100, 0, 4, 0, 1, 1, f); },
         low, high, 1, 0},
        {"xyz", [&](bool f) { sprite->DrawCylinderRotateXYZ(200, 200, 1000, &kWholeSource, 20, 100, 0, 4, 0, 0, 0, 1, 1, f); },
         low, low, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool flip : {false, true}) {
            sprite->Begin();
            c.draw(flip);
            ASSERT_EQ(sprite->GetStoredVertexCount(), 24u);
            const Vertex2D a = sprite->GetStoredVertex(0), b = sprite->GetStoredVertex(1);
            EXPECT_NEAR(a.z, c.firstZ, 1e-7f);
            EXPECT_NEAR(b.z, c.secondZ, 1e-7f);
            EXPECT_EQ(a.uv[0][0], flip ? 1 - c.firstU : c.firstU);
            EXPECT_EQ(a.uv[0][1], c.firstV);
            // Without perspective both ends fall on the same screen point: straight up.
            EXPECT_NEAR(a.x, 199.5f, 1e-4f);
            EXPECT_NEAR(a.y, 179.5f, 1e-4f);
        }
    }
    image->Release();
}

TEST_F(SpriteTest, TrianglesTurnAboutTheirCentroidWithPixelCoordinatesOfStageZero)
{
    CTexture* image = MakeTexture(64, 32, 0xFFFFFFFF);
    CSprite2D* sprite = NewSprite();
    const SpriteVertex2D corners[3] = {{100, 100, 10, 0, 0xFFFF0000, 0, 0},
                                       {160, 100, 20, 0, 0xFF00FF00, 64, 0},
                                       {130, 130, 30, 0, 0xFF0000FF, 32, 32}};
    // Without a texture on stage 0 the coordinates are 0.
    sprite->DrawTriangleRotate(corners, 0);
    EXPECT_EQ(sprite->GetStoredVertex(1).uv[0][0], 0.0f);
    sprite->SetTexture(0, image);
    sprite->Begin();
    sprite->DrawTriangleRotate(corners, 0);
    ASSERT_EQ(sprite->GetStoredVertexCount(), 3u);
    EXPECT_FLOAT_EQ(sprite->GetStoredVertex(1).x, 159.5f);
    EXPECT_EQ(sprite->GetStoredVertex(1).uv[0][0], 1.0f);
    EXPECT_EQ(sprite->GetStoredVertex(2).uv[0][1], 1.0f);
    EXPECT_EQ(sprite->GetStoredVertex(2).diffuse, 0xFF0000FFu);
    EXPECT_FLOAT_EQ(sprite->GetStoredVertex(2).z, 30.0f * 1.5259022e-05f);

    // A half turn about the centroid (130, 110) mirrors every corner through it.
    sprite->Begin();
    sprite->DrawTriangleRotate(corners, 32768);
    EXPECT_NEAR(sprite->GetStoredVertex(0).x + 0.5f, 160.0f, 1e-3f);
    EXPECT_NEAR(sprite->GetStoredVertex(0).y + 0.5f, 120.0f, 1e-3f);
    sprite->Begin();
    sprite->DrawTriangleRotateXYZ(corners, 0, 0, 32768);
    EXPECT_NEAR(sprite->GetStoredVertex(2).x + 0.5f, 130.0f, 1e-3f);
    EXPECT_NEAR(sprite->GetStoredVertex(2).y + 0.5f, 90.0f, 1e-3f);
    sprite->DrawTriangleRotate(nullptr, 0);
    EXPECT_EQ(sprite->GetStoredVertexCount(), 3u);
    image->Release();
}

TEST_F(SpriteTest, StripsRunTheImageFromTheFirstPointToTheLastAndFlipBySegment)
{
    CTexture* image = MakeTexture(64, 32, 0xFFFFFFFF);
    CSprite2D* sprite = NewSprite();
    sprite->SetTexture(0, image);
    const float x[3] = {300, 200, 100}, y[3] = {100, 100, 100}, z[3] = {0, 0, 0}, half[3] = {10, 10, 10};
    const int32_t angle[3] = {0, 0, 0};
    const KestaColor color[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const uint8_t flips[2] = {0, 1};
    sprite->DrawStrip(x, y, z, half, angle, color, 1, kWholeSource, nullptr);
    EXPECT_EQ(sprite->GetStoredVertexCount(), 0u);
    sprite->DrawStrip(x, y, z, half, angle, color, 3, kWholeSource, flips);
    ASSERT_EQ(sprite->GetStoredVertexCount(), 12u);
    // Segment 0: (A0, B0, A1), (A1, B0, B1); A above the point, B below.
    const Vertex2D a0 = sprite->GetStoredVertex(0), b0 = sprite->GetStoredVertex(1);
    EXPECT_FLOAT_EQ(a0.y, 89.5f);
    EXPECT_FLOAT_EQ(b0.y, 109.5f);
    EXPECT_EQ(a0.uv[0][0], 0.0f);
    EXPECT_EQ(b0.uv[0][0], 1.0f);
    EXPECT_EQ(a0.uv[0][1], 0.0f);
    EXPECT_EQ(sprite->GetStoredVertex(2).uv[0][1], 0.5f);
    // Segment 1 is flipped: A takes the right edge; the last point the bottom.
    EXPECT_EQ(sprite->GetStoredVertex(6).uv[0][0], 1.0f);
    EXPECT_EQ(sprite->GetStoredVertex(8).uv[0][1], 1.0f);
}

// What the device shows under counter-clockwise culling, as the game sets it.
TEST_F(SpriteTest, CullingKeepsQuadsRingsAndRightToLeftStripsAndDropsTheirMirrors)
{
    CSprite2D* sprite = NewSprite(256, 0);
    Kesta3D::SetRenderState(RS_CULLMODE, CULL_CCW);
    const float x[2] = {300, 100}, xr[2] = {100, 300}, y[2] = {300, 300}, z[2] = {0, 0}, half[2] = {10, 10};
    const int32_t angle[2] = {0, 0};
    const KestaColor color[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    struct Case {
        const char* name;
        std::function<void()> draw;
        int px, py;
        bool shown;
        int px2 = -1, py2 = -1;  // a pixel of the request's second triangle
    };
    const Case cases[] = {
        {"quad", [&] { sprite->DrawSquare({10, 10, 20, 20}, 0, nullptr, 0xFFFFFFFF, 0, false); }, 20, 20, true},
        {"flipped quad", [&] { sprite->DrawSquare({10, 10, 20, 20}, 0, nullptr, 0xFFFFFFFF, 0, true); }, 20, 20, true},
        {"mirrored quad", [&] { sprite->DrawSquare({30, 10, -20, 20}, 0, nullptr, 0xFFFFFFFF, 0, false); }, 20, 20,
         false},
        {"ring", [&] { sprite->DrawRing(200, 200, 0, nullptr, 10, 30, ~0u, ~0u, 8, 1, 0, false); }, 204, 181, true},
        {"swapped ring", [&] { sprite->DrawRing(200, 200, 0, nullptr, 30, 10, ~0u, ~0u, 8, 1, 0, false); }, 204, 181,
         false},
        {"strip right to left", [&] { sprite->DrawStrip(x, y, z, half, angle, color, 2, {}, nullptr); }, 250, 295,
         true, 150, 305},
        {"strip left to right", [&] { sprite->DrawStrip(xr, y, z, half, angle, color, 2, {}, nullptr); }, 250, 295,
         false, 150, 305},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> frame = Frame([&] {
            sprite->Begin();
            c.draw();
            sprite->End();
            sprite->Rendering();
        });
        EXPECT_EQ(At(frame, c.px, c.py), c.shown ? 0xFFFFFFFFu : 0xFF000000u) << c.name;
        if (c.px2 >= 0) {
            EXPECT_EQ(At(frame, c.px2, c.py2), c.shown ? 0xFFFFFFFFu : 0xFF000000u) << c.name << ", second triangle";
        }
    }
}

}  // namespace
