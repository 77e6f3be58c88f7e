// Untransformed vertices: world x view x projection, clipping in clip space,
// the divide and the viewport mapping, worked out by hand, and a golden
// frame of a textured triangle cut by the near and far planes.
#include "platform/PlatMath.h"
#include "tests/platform/GfxTestSupport.h"

#include <cmath>
#include <limits>

using namespace plat;
using namespace gfxtest;

namespace {

constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Matrix Translation(float x, float y, float z)
{
    Matrix m;
    MatrixIdentity(&m);
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

Matrix Scaling(float s)
{
    Matrix m;
    MatrixScaling(&m, s, s, s);
    return m;
}

Matrix IdentityMatrix()
{
    Matrix m;
    MatrixIdentity(&m);
    return m;
}

class VertexStageTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_EQ(device->SetFVF(kVertex3Fvf), RESULT_OK);
        device->SetRenderState(RS_CULLMODE, CULL_NONE);
        SetMatrices(IdentityMatrix(), IdentityMatrix(), IdentityMatrix());
        ClearTo(kBlack);
    }

    void SetMatrices(const Matrix& world, const Matrix& view, const Matrix& projection)
    {
        device->SetTransform(TS_WORLD, &world);
        device->SetTransform(TS_VIEW, &view);
        device->SetTransform(TS_PROJECTION, &projection);
    }

    void ClearTo(uint32_t argb) { device->Clear(0, nullptr, CLEAR_TARGET, argb, 0.0f, 0); }

    void Draw(PrimitiveType type, const std::vector<Vertex3>& v)
    {
        const auto n = static_cast<uint32_t>(v.size());
        const uint32_t count = type == PT_POINTLIST ? n : type == PT_LINELIST ? n / 2 : n / 3;
        ASSERT_EQ(device->BeginScene(), RESULT_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(type, count, v.data(), sizeof(Vertex3)), RESULT_OK);
        ASSERT_EQ(device->EndScene(), RESULT_OK);
    }

    // A quad over the whole of clip space's x and y with z = zAtLeft at the
    // left edge and zAtRight at the right.
    void DrawFullQuad(float zAtLeft, float zAtRight)
    {
        Draw(PT_TRIANGLELIST, {{-1, 1, zAtLeft, kWhite, 0, 0},
                               {1, 1, zAtRight, kWhite, 1, 0},
                               {1, -1, zAtRight, kWhite, 1, 1},
                               {1, -1, zAtRight, kWhite, 1, 1},
                               {-1, -1, zAtLeft, kWhite, 0, 1},
                               {-1, 1, zAtLeft, kWhite, 0, 0}});
    }

    // The pixels that are not black.
    std::vector<std::pair<uint32_t, uint32_t>> Lit()
    {
        const Image frame = Frame();
        std::vector<std::pair<uint32_t, uint32_t>> lit;
        for (uint32_t y = 0; y < frame.height; ++y)
            for (uint32_t x = 0; x < frame.width; ++x)
                if (frame.At(x, y) != kBlack)
                    lit.emplace_back(x, y);
        return lit;
    }

    // Whether exactly the columns [first, last] of every row are lit.
    ::testing::AssertionResult ColumnsLit(int first, int last)
    {
        const Image frame = Frame();
        for (uint32_t y = 0; y < frame.height; ++y)
            for (uint32_t x = 0; x < frame.width; ++x) {
                const bool want = static_cast<int>(x) >= first && static_cast<int>(x) <= last;
                if ((frame.At(x, y) != kBlack) != want)
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ")";
            }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(VertexStageTest, MapsClipSpaceThroughTheViewport)
{
    const Viewport viewport{8, 4, 32, 16, 0.0f, 1.0f};
    struct Case {
        float x, y;
        int px, py;  // -1: nothing drawn
    } const cases[] = {
        {-1.0f, 1.0f, 8, 4},      // the viewport's corner on a pixel centre
        {0.0f, 0.0f, 24, 12},     // its middle
        {0.5f, -0.5f, 32, 16},    // y grows downward on the screen
        {-0.97f, 0.9f, 8, 5},     // x' = 8.48, y' = 4.8
        {1.0f, -1.0f, -1, -1},    // (40, 20): on the volume's edge, past the last pixel
        {1.01f, 0.0f, -1, -1},    // outside the view volume
    };
    const Viewport whole{0, 0, width, height, 0.0f, 1.0f};
    for (const Case& c : cases) {
        ASSERT_EQ(device->SetViewport(&whole), RESULT_OK);
        ClearTo(kBlack);
        ASSERT_EQ(device->SetViewport(&viewport), RESULT_OK);
        Draw(PT_POINTLIST, {{c.x, c.y, 0.5f, kWhite, 0, 0}});
        const auto lit = Lit();
        if (c.px < 0) {
            EXPECT_TRUE(lit.empty()) << c.x << ", " << c.y;
        } else {
            ASSERT_EQ(lit.size(), 1u) << c.x << ", " << c.y;
            EXPECT_EQ(lit[0], std::make_pair(uint32_t(c.px), uint32_t(c.py))) << c.x << ", " << c.y;
        }
    }
}

TEST_F(VertexStageTest, MapsDepthIntoTheViewportsRange)
{
    GfxRef<GfxSurface> depth;
    ASSERT_EQ(device->CreateDepthStencilSurface(width, height, FMT_D16, MULTISAMPLE_NONE, 0, false, depth.Put()),
              RESULT_OK);
    device->SetDepthStencilSurface(depth.Get());
    device->SetRenderState(RS_ZENABLE, ZB_TRUE);
    device->SetRenderState(RS_ZFUNC, CMP_LESS);
    struct Case {
        float maxZ, z;
        bool drawn;  // against a depth buffer cleared to 0.5
    } const cases[] = {{1.0f, 0.9f, false}, {0.5f, 0.9f, true}, {0.5f, 0.99f, true}, {1.0f, 0.4f, true}};
    for (const Case& c : cases) {
        device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, kBlack, 0.5f, 0);
        const Viewport viewport{0, 0, width, height, 0.0f, c.maxZ};
        ASSERT_EQ(device->SetViewport(&viewport), RESULT_OK);
        Draw(PT_POINTLIST, {{0, 0, c.z, kWhite, 0, 0}});
        EXPECT_EQ(Lit().size(), c.drawn ? 1u : 0u) << c.maxZ << " " << c.z;
    }
}

TEST_F(VertexStageTest, TransformsByWorldThenViewThenProjection)
{
    // x = ((0 + 0.5) x 0.5) + 0.25 = 0.5 reaches column 48; any other order
    // lands elsewhere.
    SetMatrices(Translation(0.5f, 0, 0), Scaling(0.5f), Translation(0.25f, 0, 0));
    Draw(PT_POINTLIST, {{0, 0, 0.5f, kWhite, 0, 0}});
    const auto lit = Lit();
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit[0], std::make_pair(48u, 32u));
}

TEST_F(VertexStageTest, ClipsTrianglesAtTheNearAndFarPlanes)
{
    // z = x: the near plane cuts off the left half, whose first column
    // (centres on the new left edge) stays.
    DrawFullQuad(-1.0f, 1.0f);
    EXPECT_TRUE(ColumnsLit(32, 63));
    // z = x + 1: the far plane z <= w cuts off the right half.
    ClearTo(kBlack);
    DrawFullQuad(0.0f, 2.0f);
    EXPECT_TRUE(ColumnsLit(0, 31));
    // Entirely in front of the near plane or past the far one: nothing.
    for (float z : {-0.5f, 1.5f}) {
        ClearTo(kBlack);
        DrawFullQuad(z, z);
        EXPECT_TRUE(Lit().empty()) << z;
    }
}

TEST_F(VertexStageTest, KeepsHugeTrianglesInsideTheGuardBand)
{
    // Millions of pixels wide: the pre-transformed rasteriser would drop it,
    // the x and y planes cut it down to something it draws whole.
    Draw(PT_TRIANGLELIST, {{-1e6f, 1e6f, 0.5f, kWhite, 0, 0},
                           {1e6f, 1e6f, 0.5f, kWhite, 0, 0},
                           {0.0f, -1e6f, 0.5f, kWhite, 0, 0}});
    EXPECT_EQ(Lit().size(), size_t{width} * height);
    // With w shrinking toward 0 the same happens through the matrix.
    ClearTo(kBlack);
    Matrix squash = IdentityMatrix();
    squash.m[3][3] = 1e-6f;
    SetMatrices(squash, IdentityMatrix(), IdentityMatrix());
    Draw(PT_TRIANGLELIST, {{-1, 1, 0, kWhite, 0, 0}, {1, 1, 0, kWhite, 0, 0}, {0, -1, 0, kWhite, 0, 0}});
    EXPECT_EQ(Lit().size(), size_t{width} * height);
}

TEST_F(VertexStageTest, DropsWhatCannotBePlaced)
{
    const std::vector<Vertex3> good = {{-1, 1, 0.5f, kWhite, 0, 0}, {1, 1, 0.5f, kWhite, 0, 0},
                                       {0, -1, 0.5f, kWhite, 0, 0}};
    struct Case {
        const char* what;
        PrimitiveType type;
        std::vector<Vertex3> vertices;
        size_t lit;  // pixels lit
    } const cases[] = {
        {"not-a-number", PT_TRIANGLELIST, {{kNaN, 0, 0.5f, kWhite, 0, 0}, good[1], good[2]}, 0},
        {"infinite", PT_TRIANGLELIST, {good[0], {0, kInf, 0.5f, kWhite, 0, 0}, good[2]}, 0},
        {"overflowing", PT_TRIANGLELIST, {good[0], good[1], {3e38f, 3e38f, 3e38f, kWhite, 0, 0}}, 0},
        {"line with a NaN end", PT_LINELIST, {{0, 0, 0.5f, kWhite, 0, 0}, {0, 0, kNaN, kWhite, 0, 0}}, 0},
        {"point left of the volume", PT_POINTLIST, {{-1.2f, 0, 0.5f, kWhite, 0, 0}}, 0},
        {"point before the near plane", PT_POINTLIST, {{0, 0, -0.01f, kWhite, 0, 0}}, 0},
        {"point past the far plane", PT_POINTLIST, {{0, 0, 1.01f, kWhite, 0, 0}}, 0},
        {"point inside", PT_POINTLIST, {{0, 0, 1.0f, kWhite, 0, 0}}, 1},
    };
    for (const Case& c : cases) {
        ClearTo(kBlack);
        Draw(c.type, c.vertices);
        EXPECT_EQ(Lit().size(), c.lit) << c.what;
    }
    // A matrix that is not a number drops everything; the next draw with a
    // sound one works again.
    ClearTo(kBlack);
    Matrix broken = IdentityMatrix();
    broken.m[2][1] = kNaN;
    SetMatrices(IdentityMatrix(), broken, IdentityMatrix());
    Draw(PT_TRIANGLELIST, good);
    EXPECT_TRUE(Lit().empty());
    SetMatrices(IdentityMatrix(), IdentityMatrix(), IdentityMatrix());
    Draw(PT_TRIANGLELIST, good);
    EXPECT_FALSE(Lit().empty());
}

TEST_F(VertexStageTest, CutsLinesAndInterpolatesTheirColours)
{
    // From behind the near plane (black) to the far plane (white), z = x:
    // the cut at x = 0 takes the colour half-way, 127.5 rounded to 128.
    Draw(PT_LINELIST, {{-1, 0, -1, kBlack, 0, 0}, {1, 0, 1, kWhite, 0, 0}});
    const Image frame = Frame();
    EXPECT_EQ(frame.At(31, 32), kBlack);
    EXPECT_EQ(frame.At(32, 32), 0xFF808080u);
    EXPECT_NE(frame.At(63, 32), kBlack);
    EXPECT_EQ(Lit().size(), 32u);
}

TEST_F(VertexStageTest, InterpolatesTexturesWithPerspective)
{
    // A wall from (-1, z 2) to (1, z 6), red on its left half and blue on its
    // right: seen through a 90-degree projection the halves meet at the
    // screen's centre column (world x 0 lies at depth 4, straight ahead),
    // not half-way between the projected ends (column 26.7).
    const uint32_t red = 0xFFFF0000, blue = 0xFF0000FF;
    GfxRef<GfxTexture> texture = MakeTexture(2, 1, [&](uint32_t x, uint32_t) { return x == 0 ? red : blue; });
    device->SetTexture(0, texture.Get());
    Matrix projection;
    MatrixPerspectiveFovLH(&projection, 1.5707964f, 1.0f, 1.0f, 100.0f);
    SetMatrices(IdentityMatrix(), IdentityMatrix(), projection);
    Draw(PT_TRIANGLELIST, {{-1, 1, 2, kWhite, 0, 0},
                           {1, 1, 6, kWhite, 1, 0},
                           {1, -1, 6, kWhite, 1, 1},
                           {1, -1, 6, kWhite, 1, 1},
                           {-1, -1, 2, kWhite, 0, 1},
                           {-1, 1, 2, kWhite, 0, 0}});
    const Image frame = Frame();
    EXPECT_EQ(frame.At(17, 32), red);
    EXPECT_EQ(frame.At(30, 32), red);
    EXPECT_EQ(frame.At(33, 32), blue);
    EXPECT_EQ(frame.At(36, 32), blue);
}

TEST_F(VertexStageTest, ClippedPerspectiveTriangleGoldenFrame)
{
    // A checkered triangle seen from the origin: one corner behind the eye,
    // one past the far plane at 30; only the part between shows, cut
    // straight across the lower half by the near plane and blunted at its
    // far tip.
    Recreate(160, 120, FMT_A8R8G8B8, PRESENTFLAG_LOCKABLE_BACKBUFFER);
    ASSERT_EQ(device->SetFVF(kVertex3Fvf), RESULT_OK);
    device->SetRenderState(RS_CULLMODE, CULL_NONE);
    ClearTo(0xFF203040);
    GfxRef<GfxTexture> texture = MakeTexture(8, 8, [](uint32_t x, uint32_t y) {
        return ((x ^ y) & 1) ? 0xFFF0F0F0u : 0xFFC03020u;
    });
    device->SetTexture(0, texture.Get());
    Matrix projection;
    MatrixPerspectiveFovLH(&projection, 1.0471976f, 160.0f / 120.0f, 1.0f, 30.0f);
    SetMatrices(IdentityMatrix(), IdentityMatrix(), projection);
    Draw(PT_TRIANGLELIST, {{0.3f, -0.3f, -3.0f, 0xFFFFFFFF, 0, 0},
                           {-3.0f, -0.4f, 12.0f, 0xFF80FF80, 0, 6},
                           {2.5f, 1.5f, 50.0f, 0xFFFFFF80, 3, 6}});
    EXPECT_TRUE(MatchesGolden(backBuffer.Get(), "clipped_perspective"));
}

}  // namespace
