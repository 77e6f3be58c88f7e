// Rendering rules of the software device, each checked against values
// worked out by hand and against a golden frame.
#include "tests/platform/GfxTestSupport.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

using namespace plat;
using namespace gfxtest;

namespace {

// Channels sit as 0xAARRGGBB: shift 24 gives alpha, 16 red, 8 green and 0 blue, each from 0 to
// 255.
uint32_t Ch(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// x * y / 255 rounded to nearest.
uint32_t Scale(uint32_t x, uint32_t y) { return (x * y * 2 + 255) / 510; }

// The helpers return void because the ASSERT macros need it. A failed ASSERT inside one leaves
// just that helper: the failure is recorded, but the calling test carries on.
class RasterTest : public DeviceTest {
protected:
    // States are applied in list order, and the first one refused ends the helper with the rest
    // unset.
    void States(std::initializer_list<std::pair<uint32_t, uint32_t>> states)
    {
        for (const auto& [state, value] : states)
            ASSERT_EQ(device->SetRenderState(state, value), RESULT_OK);
    }

    // With no rectangles the clear fills the current viewport. Without CLEAR_ZBUFFER in the flags
    // the depth of 1.0 goes unused, so depth tests clear for themselves.
    void ClearTo(uint32_t argb) { ASSERT_EQ(device->Clear(0, nullptr, CLEAR_TARGET, argb, 1.0f, 0), RESULT_OK); }

    // Diffuse alpha and colour reach the pixel when no texture is bound.
    void UntexturedAlpha()
    {
        // The tests expect diffuse alpha such as 0x80 to arrive unchanged, so the unbound texture
        // has to count as 1 in this product.
        device->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
        device->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
        device->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    }
};

// ---- Coverage -------------------------------------------------------------------

struct CoverageCase {
    float from, to;  // the quad's edges on both axes
    // Pixel centres lie on whole coordinates, so first is from rounded up and last is to rounded
    // up, less one, both clipped to the target. From 10.2 to 20.7 that gives 11 and 20. A last
    // below first means no pixel at all.
    int first, last;  // covered pixels, inclusive
};

class QuadCoverage : public RasterTest, public ::testing::WithParamInterface<CoverageCase> {};

TEST_P(QuadCoverage, CoversThePixelsWhoseCentresItContains)
{
    const CoverageCase c = GetParam();
    ClearTo(0xFF000000);
    DrawQuads({{c.from, c.from, c.to, c.to}});
    const Image frame = Frame();
    // The whole frame is checked, so a stray pixel outside the quad fails just as a hole inside it
    // does.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // The comparison is signed because last may be -1. Compared as unsigned, -1 would
            // become the largest value and put each pixel inside the empty case.
            const bool inside = static_cast<int>(x) >= c.first && static_cast<int>(x) <= c.last &&
                                static_cast<int>(y) >= c.first && static_cast<int>(y) <= c.last;
            ASSERT_EQ(frame.At(x, y), inside ? 0xFFFFFFFFu : 0xFF000000u) << "pixel " << x << ", " << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Rules, QuadCoverage,
                         ::testing::Values(CoverageCase{9.5f, 39.5f, 10, 39},     // the engine's half-pixel edges
                                           CoverageCase{10.0f, 20.0f, 10, 19},    // edges on centres: top-left rule
                                           CoverageCase{10.2f, 20.7f, 11, 20},    //
                                           CoverageCase{-5.0f, 3.0f, 0, 2},       // clipped by the target
                                           CoverageCase{60.5f, 90.0f, 61, 63},    //
                                           CoverageCase{10.25f, 10.75f, 0, -1}));  // covers no centre

TEST_F(RasterTest, QuadFromHalfPixelsGoldenFrame)
{
    // The edges of the first coverage case again, this time held against the stored picture.
    ClearTo(0xFF000000);
    DrawQuads({{9.5f, 9.5f, 39.5f, 39.5f}});
    EXPECT_TRUE(MatchesGolden(backBuffer.Get(), "quad_coverage"));
}

TEST_F(RasterTest, SharedEdgesDrawNoPixelTwice)
{
    // Additive blending shows any pixel drawn twice as 0x80.
    ClearTo(0xFF000000);
    // Culling is off, so the winding of the mesh's triangles plays no part in which pixels are
    // drawn.
    States({{RS_ALPHABLENDENABLE, 1}, {RS_SRCBLEND, BLEND_ONE}, {RS_DESTBLEND, BLEND_ONE}, {RS_CULLMODE, CULL_NONE}});
    // One draw leaves 0x40 in each colour channel, two 0x80, three 0xC0, and four or more stop at
    // 0xFF. The sum never wraps back to 0x40 or 0, so repeated drawing can't hide.
    const uint32_t c = 0x00404040;
    std::vector<Vertex> mesh;
    // A fan of seven triangles about a centre off the pixel grid.
    const float cx = 20.3f, cy = 21.7f;
    // The end angle of one triangle is computed by the same expression as the start angle of the
    // next, so their shared corners match exactly. Where the ring closes, a full turn meets angle
    // 0, equal up to rounding. The fan stays left of x = 37.3, clear of the grid.
    for (int i = 0; i < 7; ++i) {
        const float a0 = 6.2831853f * i / 7, a1 = 6.2831853f * (i + 1) / 7;
        mesh.push_back({cx, cy, 0.5f, 1.0f, c, 0, 0});
        mesh.push_back({cx + 17.0f * std::cos(a0), cy + 17.0f * std::sin(a0), 0.5f, 1.0f, c, 0, 0});
        mesh.push_back({cx + 17.0f * std::cos(a1), cy + 17.0f * std::sin(a1), 0.5f, 1.0f, c, 0, 0});
    }
    // A grid of quads, split along both diagonals, with edges on pixel centres.
    for (int gy = 0; gy < 3; ++gy)
        for (int gx = 0; gx < 3; ++gx) {
            // Edges fall on whole coordinates, straight through pixel centres, so ownership of
            // those pixels rests on the fill rule alone. The cell at gx 1, gy 2 spans x 47 to 54
            // and y 22 to 31.
            const float l = 40.0f + gx * 7, t = 4.0f + gy * 9, r = l + 7, b = t + 9;
            // The diagonal alternates like a chessboard, so both directions of split are covered
            // and neighbouring cells differ.
            if ((gx + gy) % 2)
                mesh.insert(mesh.end(), {{l, t, 0.5f, 1, c, 0, 0}, {r, t, 0.5f, 1, c, 0, 0}, {r, b, 0.5f, 1, c, 0, 0},
                                         {r, b, 0.5f, 1, c, 0, 0}, {l, b, 0.5f, 1, c, 0, 0}, {l, t, 0.5f, 1, c, 0, 0}});
            else
                mesh.insert(mesh.end(), {{l, t, 0.5f, 1, c, 0, 0}, {r, t, 0.5f, 1, c, 0, 0}, {l, b, 0.5f, 1, c, 0, 0},
                                         {r, t, 0.5f, 1, c, 0, 0}, {r, b, 0.5f, 1, c, 0, 0}, {l, b, 0.5f, 1, c, 0, 0}});
        }
    // Slivers meeting in one point.
    mesh.insert(mesh.end(), {{45.5f, 40.0f, 0.5f, 1, c, 0, 0}, {62.0f, 41.25f, 0.5f, 1, c, 0, 0},
                             {50.0f, 60.0f, 0.5f, 1, c, 0, 0}, {45.5f, 40.0f, 0.5f, 1, c, 0, 0},
                             {50.0f, 60.0f, 0.5f, 1, c, 0, 0}, {41.0f, 62.5f, 0.5f, 1, c, 0, 0}});
    // Fan, grid and slivers go out in one call and don't overlap each other, so a doubled value
    // can come only from an edge or corner shared within a group.
    DrawTriangles(mesh);
    const Image frame = Frame();
    int covered = 0;
    // Alpha is masked off: the background's 0xFF stays there whether or not a pixel was drawn, so
    // colour alone tells the two apart.
    for (uint32_t v : frame.argb) {
        ASSERT_TRUE((v & 0xFFFFFF) == 0 || (v & 0xFFFFFF) == 0x404040) << std::hex << v;
        covered += (v & 0xFFFFFF) != 0;
    }
    // The grid alone is 21 x 27 pixels; nothing inside it is missed.
    for (uint32_t y = 4; y < 31; ++y)
        for (uint32_t x = 40; x < 61; ++x)
            ASSERT_EQ(frame.At(x, y) & 0xFFFFFF, 0x404040u) << x << ", " << y;
    // The grid makes up 567 pixels. A larger count shows that the fan or the slivers were drawn
    // too.
    EXPECT_GT(covered, 21 * 27);
    EXPECT_TRUE(MatchesGolden(backBuffer.Get(), "shared_edges"));
}

// ---- Blending --------------------------------------------------------------------

struct BlendSetting {
    // One setting describes either the colour channels or the alpha channel, so separate alpha
    // blending is expressed as two of them.
    uint32_t op, src, dest;
};

// The blend settings of the engine's blend types, in their order.
constexpr BlendSetting kEngineBlends[] = {
    {BLENDOP_ADD, BLEND_ONE, BLEND_ZERO},           {BLENDOP_ADD, BLEND_SRCALPHA, BLEND_INVSRCALPHA},
    {BLENDOP_ADD, BLEND_SRCALPHA, BLEND_ONE},       {BLENDOP_REVSUBTRACT, BLEND_SRCALPHA, BLEND_ONE},
    {BLENDOP_REVSUBTRACT, BLEND_SRCALPHA, BLEND_ONE}, {BLENDOP_REVSUBTRACT, BLEND_ONE, BLEND_ONE},
    {BLENDOP_ADD, BLEND_ZERO, BLEND_SRCCOLOR},      {BLENDOP_ADD, BLEND_INVDESTCOLOR, BLEND_ONE},
};

// One channel of a blend worked out from the definitions.
uint32_t ExpectChannel(const BlendSetting& b, uint32_t src, uint32_t dst, int shift)
{
    // Factors run from 0 to 255, with 255 standing for 1. At shift 24 the colour factors read
    // alpha, which lets the same code work out all four channels.
    const auto factor = [&](uint32_t f) -> uint32_t {
        switch (f) {
        case BLEND_ZERO: return 0;
        case BLEND_ONE: return 255;
        case BLEND_SRCCOLOR: return Ch(src, shift);
        case BLEND_INVSRCCOLOR: return 255 - Ch(src, shift);
        case BLEND_SRCALPHA: return Ch(src, 24);
        case BLEND_INVSRCALPHA: return 255 - Ch(src, 24);
        case BLEND_DESTALPHA: return Ch(dst, 24);
        case BLEND_INVDESTALPHA: return 255 - Ch(dst, 24);
        case BLEND_DESTCOLOR: return Ch(dst, shift);
        // A factor missing from the list above would also end here, so a new one needs its own
        // case.
        default: return 255 - Ch(dst, shift);  // BLEND_INVDESTCOLOR
        }
    };
    // Each product is rounded on its own before the two are combined. For red with BLEND_SRCALPHA
    // and BLEND_INVSRCALPHA, source 192 at alpha 128 gives 96, background 64 at 127 gives 32, and
    // the sum is 128.
    const int s = static_cast<int>(Scale(Ch(src, shift), factor(b.src)));
    const int d = static_cast<int>(Scale(Ch(dst, shift), factor(b.dest)));
    // The terms are signed because a difference can fall below zero. With BLENDOP_REVSUBTRACT,
    // BLEND_SRCALPHA and BLEND_ONE, red is 64 - 96 = -32, which the clamp turns into 0.
    const int v = b.op == BLENDOP_ADD ? s + d : b.op == BLENDOP_SUBTRACT ? s - d : d - s;
    return static_cast<uint32_t>(std::clamp(v, 0, 255));
}

uint32_t ExpectBlend(const BlendSetting& color, const BlendSetting& alpha, uint32_t src, uint32_t dst)
{
    // Only the top byte uses the alpha setting; callers without separate alpha pass the same
    // setting twice.
    return ExpectChannel(alpha, src, dst, 24) << 24 | ExpectChannel(color, src, dst, 16) << 16 |
           ExpectChannel(color, src, dst, 8) << 8 | ExpectChannel(color, src, dst, 0);
}

// Red, green and blue differ within both colours, so mixed-up channels change the result, and the
// alphas near one half keep the alpha factors away from 0 and 255.
constexpr uint32_t kBlendSource = 0x80C08040;
constexpr uint32_t kBlendBackground = 0x90406090;

TEST_F(RasterTest, EngineBlendTypes)
{
    ClearTo(kBlendBackground);
    UntexturedAlpha();
    States({{RS_ALPHABLENDENABLE, 1}});
    // The eight settings fill a grid of 16-pixel tiles, four across and two down. Each tile is
    // drawn once on untouched background, which is why the expected value can always start from
    // kBlendBackground.
    for (size_t i = 0; i < std::size(kEngineBlends); ++i) {
        const BlendSetting& b = kEngineBlends[i];
        States({{RS_BLENDOP, b.op}, {RS_SRCBLEND, b.src}, {RS_DESTBLEND, b.dest}});
        // For i = 5 this gives x = 16 and y = 16, the second tile of the second row.
        const float x = 8.0f * (i % 4) * 2, y = 16.0f * (i / 4);
        // Moving the edges back by half a pixel makes the quad cover exactly pixels x to x + 15,
        // with no spill into the next tile.
        DrawQuads({{x - 0.5f, y - 0.5f, x + 15.5f, y + 15.5f, kBlendSource}});
        EXPECT_EQ(Frame().At(static_cast<uint32_t>(x) + 3, static_cast<uint32_t>(y) + 3),
                  ExpectBlend(b, b, kBlendSource, kBlendBackground))
            << "blend type " << i;
    }
    // The talk scenes compose pictures with the alpha channel blended apart.
    States({{RS_BLENDOP, BLENDOP_ADD}, {RS_SRCBLEND, BLEND_SRCALPHA}, {RS_DESTBLEND, BLEND_INVSRCALPHA},
            {RS_SEPARATEALPHABLENDENABLE, 1}, {RS_SRCBLENDALPHA, BLEND_ONE}, {RS_DESTBLENDALPHA, BLEND_INVSRCALPHA},
            {RS_BLENDOPALPHA, BLENDOP_ADD}});
    // Rows 32 to 47 lie below the tiles, so this too blends with the cleared background.
    DrawQuads({{-0.5f, 31.5f, 63.5f, 47.5f, kBlendSource}});
    const BlendSetting color{BLENDOP_ADD, BLEND_SRCALPHA, BLEND_INVSRCALPHA};
    // The source alpha enters whole here: 128 + 144 x 127 / 255 gives 200. Had alpha followed the
    // colour factors it would be 64 + 72 = 136, so the check tells the two apart.
    const BlendSetting alpha{BLENDOP_ADD, BLEND_ONE, BLEND_INVSRCALPHA};
    EXPECT_EQ(Frame().At(10, 40), ExpectBlend(color, alpha, kBlendSource, kBlendBackground));
    EXPECT_TRUE(MatchesGolden(backBuffer.Get(), "blend_types"));
}

TEST_F(RasterTest, EveryFactorWithEveryOperation)
{
    UntexturedAlpha();
    States({{RS_ALPHABLENDENABLE, 1}});
    const uint32_t factors[] = {BLEND_ZERO,        BLEND_ONE,          BLEND_SRCCOLOR, BLEND_INVSRCCOLOR,
                                BLEND_SRCALPHA,    BLEND_INVSRCALPHA,  BLEND_DESTALPHA, BLEND_INVDESTALPHA,
                                BLEND_DESTCOLOR,   BLEND_INVDESTCOLOR};
    // Three operations with ten source and ten destination factors make 300 combinations, each
    // compared with ExpectBlend.
    for (uint32_t op : {BLENDOP_ADD, BLENDOP_SUBTRACT, BLENDOP_REVSUBTRACT})
        for (uint32_t src : factors)
            for (uint32_t dest : factors) {
                // Clearing each time restores a known destination; otherwise the result of one
                // combination would be the background of the next.
                ClearTo(kBlendBackground);
                States({{RS_BLENDOP, op}, {RS_SRCBLEND, src}, {RS_DESTBLEND, dest}});
                // These edges cover pixels 1 and 2 on both axes, so the pixel read at (1, 1) lies
                // inside.
                DrawQuads({{0.5f, 0.5f, 2.5f, 2.5f, kBlendSource}});
                const BlendSetting b{op, src, dest};
                ASSERT_EQ(Frame().At(1, 1), ExpectBlend(b, b, kBlendSource, kBlendBackground))
                    << "op " << op << " src " << src << " dest " << dest;
            }
}

// ---- Alpha test -------------------------------------------------------------------

TEST_F(RasterTest, AlphaTestWithEveryComparison)
{
    ClearTo(0xFF000000);
    // Sixteen texels of rising alpha (0, 17, ... 255), four pixels each.
    GfxRef<GfxTexture> ramp = MakeTexture(16, 1, [](uint32_t x, uint32_t) { return (x * 17) << 24 | 0xFFFFFF; });
    device->SetTexture(0, ramp.Get());
    // The reference, 136, is exactly the alpha of texel 8, so the ramp holds values below, equal
    // to and above it.
    const uint32_t ref = 8 * 17;
    States({{RS_ALPHATESTENABLE, 1}, {RS_ALPHAREF, ref}});
    // The loop needs the comparison constants to be consecutive and to start at 1, since func - 1
    // picks the band. Eight bands of 8 rows then fill the 64 rows.
    for (uint32_t func = CMP_NEVER; func <= CMP_ALWAYS; ++func) {
        States({{RS_ALPHAFUNC, func}});
        const float top = 8.0f * (func - 1) - 0.5f;
        DrawQuads({{-0.5f, top, 63.5f, top + 8.0f}});
    }
    const Image frame = Frame();
    for (uint32_t func = CMP_NEVER; func <= CMP_ALWAYS; ++func)
        for (uint32_t texel = 0; texel < 16; ++texel) {
            const uint32_t alpha = texel * 17;
            // CMP_NEVER is not named, so it falls through to false.
            const bool pass = func == CMP_ALWAYS || (func == CMP_LESS && alpha < ref) ||
                              (func == CMP_EQUAL && alpha == ref) || (func == CMP_LESSEQUAL && alpha <= ref) ||
                              (func == CMP_GREATER && alpha > ref) || (func == CMP_NOTEQUAL && alpha != ref) ||
                              (func == CMP_GREATEREQUAL && alpha >= ref);
            // A passing pixel takes the texel unblended, alpha included; a rejected one keeps the
            // background. With CMP_GREATEREQUAL, texel 8 gives 0x88FFFFFF and texel 7 leaves
            // 0xFF000000.
            EXPECT_EQ(frame.At(texel * 4 + 1, 8 * (func - 1) + 3), pass ? (alpha << 24 | 0xFFFFFF) : 0xFF000000)
                << "function " << func << " texel " << texel;
        }
    EXPECT_TRUE(MatchesGolden(backBuffer.Get(), "alpha_test"));
}

// ---- Depth --------------------------------------------------------------------------

class DepthTest : public RasterTest {
protected:
    // The base set-up comes first because the steps after it use the device. A fatal failure here
    // makes the framework skip the test body.
    void SetUp() override
    {
        RasterTest::SetUp();
        ASSERT_EQ(device->CreateDepthStencilSurface(width, height, FMT_D16, MULTISAMPLE_NONE, 0, false, depth.Put()),
                  RESULT_OK);
        ASSERT_EQ(device->SetDepthStencilSurface(depth.Get()), RESULT_OK);
        // Depth starts at 1.0, the far end of the range, so the first quad drawn at a pixel isn't
        // held back by old contents.
        ASSERT_EQ(device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), RESULT_OK);
        States({{RS_ZENABLE, ZB_TRUE}, {RS_ZWRITEENABLE, 1}});
    }
    void TearDown() override
    {
        // Without this the reference would last until the fixture is destroyed, which is after the
        // base TearDown has run.
        depth.Reset();
        RasterTest::TearDown();
    }
    GfxRef<GfxSurface> depth;
};

TEST_F(DepthTest, NearerQuadWinsInBothOrders)
{
    const uint32_t near = 0xFF00FF00, far = 0xFFFF0000;
    // Left: far first, then near. Right: near first, then far.
    DrawQuads({{3.5f, 3.5f, 23.5f, 43.5f, far, 0.75f}, {11.5f, 19.5f, 31.5f, 59.5f, near, 0.25f}});
    // The far quad comes last here, so it must fail against the stored 0.25 in the overlap,
    // columns 44 to 55 and rows 20 to 43.
    DrawQuads({{43.5f, 19.5f, 63.5f, 59.5f, near, 0.25f}, {35.5f, 3.5f, 55.5f, 43.5f, far, 0.75f}});
    const Image frame = Frame();
    EXPECT_EQ(frame.At(16, 30), near);  // overlap, left
    EXPECT_EQ(frame.At(48, 30), near);  // overlap, right
    // These two points lie in the far quads alone and show that they were drawn at all, not lost
    // as a whole.
    EXPECT_EQ(frame.At(5, 5), far);
    EXPECT_EQ(frame.At(37, 5), far);
    EXPECT_TRUE(MatchesGolden(backBuffer.Get(), "depth_order"));
}

TEST_F(DepthTest, ComparisonsAndWriteMask)
{
    struct Case {
        uint32_t func;
        float z;
        bool drawn;
    };
    // The buffer holds 0.5 where each case draws.
    const Case cases[] = {{CMP_LESS, 0.5f, false},         {CMP_LESSEQUAL, 0.5f, true}, {CMP_EQUAL, 0.5f, true},
                          {CMP_GREATER, 0.5f, false},      {CMP_GREATER, 0.6f, true},   {CMP_NOTEQUAL, 0.5f, false},
                          {CMP_GREATEREQUAL, 0.4f, false}, {CMP_NEVER, 0.0f, false},    {CMP_ALWAYS, 1.0f, true}};
    for (const Case& c : cases) {
        // Each case starts from depth 0.5 again, as a case that passes may have written its own.
        // In 16 bits 0.5 falls between two steps (32767.5 of 65535), so CMP_EQUAL needs clearing
        // and drawing to round alike.
        ASSERT_EQ(device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 0.5f, 0), RESULT_OK);
        States({{RS_ZFUNC, c.func}});
        DrawQuads({{-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF, c.z}});
        EXPECT_EQ(Frame().At(1, 1), c.drawn ? 0xFFFFFFFFu : 0xFF000000u) << "function " << c.func << " z " << c.z;
    }
    // Without depth writes a farther quad still passes where a nearer one drew.
    ASSERT_EQ(device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), RESULT_OK);
    States({{RS_ZFUNC, CMP_LESSEQUAL}, {RS_ZWRITEENABLE, 0}});
    // The first quad passes against 1.0 but must leave that value in place. Had it stored 0.2, the
    // second at 0.9 would fail and the pixel would stay blue.
    DrawQuads({{-0.5f, -0.5f, 3.5f, 3.5f, 0xFF0000FF, 0.2f}, {-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF, 0.9f}});
    EXPECT_EQ(Frame().At(1, 1), 0xFFFFFFFFu);
    // With the test off nothing is written either.
    States({{RS_ZENABLE, ZB_FALSE}, {RS_ZWRITEENABLE, 1}});
    // Depth writes are enabled, yet the buffer must still hold 1.0 afterwards. A stored 0.1 would
    // reject the green quad at 0.95 below.
    DrawQuads({{-0.5f, -0.5f, 3.5f, 3.5f, 0xFF0000FF, 0.1f}});
    States({{RS_ZENABLE, ZB_TRUE}});
    DrawQuads({{-0.5f, -0.5f, 3.5f, 3.5f, 0xFF00FF00, 0.95f}});
    EXPECT_EQ(Frame().At(1, 1), 0xFF00FF00u);
}

// ---- Culling ------------------------------------------------------------------------

TEST_F(RasterTest, CullingByScreenWinding)
{
    ClearTo(0xFF000000);
    const uint32_t modes[] = {CULL_NONE, CULL_CW, CULL_CCW};
    // Each mode gets its own row of two triangles, starting at y = 2, 23 and 44 and 18 high, so
    // the rows don't touch.
    for (int m = 0; m < 3; ++m) {
        States({{RS_CULLMODE, modes[m]}});
        const float t = 21.0f * m + 2.0f, b = t + 18.0f;
        // Clockwise on the screen on the left, counter-clockwise on the right.
        DrawTriangles({{2, t, 0.5f, 1, 0xFFFF8000, 0, 0}, {28, t, 0.5f, 1, 0xFFFF8000, 0, 0},
                       {2, b, 0.5f, 1, 0xFFFF8000, 0, 0}, {36, t, 0.5f, 1, 0xFF0080FF, 0, 0},
                       {36, b, 0.5f, 1, 0xFF0080FF, 0, 0}, {62, t, 0.5f, 1, 0xFF0080FF, 0, 0}});
        const Image frame = Frame();
        // Three pixels in from the right-angled corner lies well inside either triangle, away from
        // the edges and their fill rule.
        const uint32_t y = static_cast<uint32_t>(t) + 3;
        // Both sides are truth values: the pixel must be lit exactly when the mode doesn't cull
        // this winding.
        EXPECT_EQ(frame.At(5, y) != 0xFF000000u, modes[m] != CULL_CW) << "clockwise, mode " << modes[m];
        EXPECT_EQ(frame.At(39, y) != 0xFF000000u, modes[m] != CULL_CCW) << "counter-clockwise, mode " << modes[m];
    }
    EXPECT_TRUE(MatchesGolden(backBuffer.Get(), "culling"));
}

// ---- Filtering -------------------------------------------------------------------------

const uint32_t kChecker[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};

TEST_F(RasterTest, PointAgainstLinearFilteringWithWrapAndClamp)
{
    // Each row is the one above moved along by one texel, so neighbours differ both across and
    // down, and a wrong row shows as clearly as a wrong column.
    GfxRef<GfxTexture> checker = MakeTexture(4, 4, [](uint32_t x, uint32_t y) { return kChecker[(x + y) % 4]; });
    device->SetTexture(0, checker.Get());
    struct Band {
        uint32_t filter, address;
    };
    const Band bands[] = {{TEXF_POINT, TADDRESS_WRAP},
                          {TEXF_LINEAR, TADDRESS_WRAP},
                          {TEXF_POINT, TADDRESS_CLAMP},
                          {TEXF_LINEAR, TADDRESS_CLAMP}};
    for (int i = 0; i < 4; ++i) {
        device->SetSamplerState(0, SAMP_MAGFILTER, bands[i].filter);
        device->SetSamplerState(0, SAMP_MINFILTER, bands[i].filter);
        device->SetSamplerState(0, SAMP_ADDRESSU, bands[i].address);
        device->SetSamplerState(0, SAMP_ADDRESSV, bands[i].address);
        // u from -0.5 to 1.5: the texture twice across 64 pixels, 8 pixels a texel.
        const float top = 16.0f * i - 0.5f;
        // v runs from 0 to 0.5 over 16 rows, so each band shows the top two rows of the texture at
        // 8 pixels a texel.
        DrawQuads({{-0.5f, top, 63.5f, top + 16.0f, 0xFFFFFFFF, 0.5f, -0.5f, 0.0f, 1.5f, 0.5f}});
    }
    const Image frame = Frame();
    // Point, wrap: pixel x samples texel floor((x + 0.5) / 8) - 2, wrapped.
    for (uint32_t x = 0; x < 64; ++x)
        ASSERT_EQ(frame.At(x, 0), kChecker[(x / 8 + 2) % 4]) << x;
    // Point, clamp: the first and last texel stretch out.
    EXPECT_EQ(frame.At(2, 32), kChecker[0]);
    // Pixel 60 has u = 60.5 / 32 - 0.5, about 1.39, beyond the right edge, so the last texel is
    // used.
    EXPECT_EQ(frame.At(60, 32), kChecker[3]);
    // Linear at (3, 16): u x 4 - 0.5 = -2.0625 (texels -3 and -2, weight 240
    // of 256 on the second), v x 4 - 0.5 = -0.4375 (rows -1 and 0, weight 144).
    const auto texel = [](int i, int j) { return kChecker[((i % 4 + 4) % 4 + (j % 4 + 4) % 4) % 4]; };
    // fu and fv are the weights, in 256ths, of the right column and the lower row.
    const auto bilinear = [](uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t fu, uint32_t fv) {
        uint32_t out = 0;
        for (int s = 0; s < 32; s += 8) {
            const uint32_t top = Ch(t00, s) * (256 - fu) + Ch(t10, s) * fu;
            const uint32_t bottom = Ch(t01, s) * (256 - fu) + Ch(t11, s) * fu;
            // The weights multiply up to 65536, so adding 32768 before the shift by 16 rounds to
            // nearest. The largest sum, 255 x 65536 + 32768, fits in 32 bits.
            out |= ((top * (256 - fv) + bottom * fv + 32768) >> 16) << s;
        }
        return out;
    };
    // Wrapped, the four texels are red, green, green and blue, which blend to 0xFF077286: red 7,
    // green 114, blue 134.
    EXPECT_EQ(frame.At(3, 16), bilinear(texel(-3, -1), texel(-2, -1), texel(-3, 0), texel(-2, 0), 240, 144));
    // The sample position is the same as at (3, 16), but clamping turns both columns and both rows
    // into texel (0, 0), so the blend gives back its colour unchanged.
    EXPECT_EQ(frame.At(3, 48), kChecker[0]);  // clamped on the left edge
    EXPECT_TRUE(MatchesGolden(backBuffer.Get(), "filter_wrap"));
}

// ---- Render targets -----------------------------------------------------------------------

TEST_F(RasterTest, RenderTargetDrawnThenReadAfterSwitchingBack)
{
    GfxRef<GfxTexture> target;
    ASSERT_EQ(device->CreateTexture(32, 32, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, target.Put()),
              RESULT_OK);
    GfxRef<GfxSurface> level;
    ASSERT_EQ(target->GetSurfaceLevel(0, level.Put()), RESULT_OK);
    ClearTo(0xFF000000);
    ASSERT_EQ(device->BeginScene(), RESULT_OK);
    ASSERT_EQ(device->SetRenderTarget(0, level.Get()), RESULT_OK);
    Viewport vp{};
    // Setting a render target must also reset the viewport to the target's full size; it is read
    // after the switch in both directions.
    device->GetViewport(&vp);
    EXPECT_EQ(vp.width, 32u);
    EXPECT_EQ(vp.height, 32u);
    ASSERT_EQ(device->Clear(0, nullptr, CLEAR_TARGET, 0xFF0000FF, 1.0f, 0), RESULT_OK);
    std::vector<Vertex> v;
    // Red fills pixels 0 to 15 on both axes, the upper left quarter of the 32 x 32 target; the
    // rest stays blue.
    AppendQuad(&v, {-0.5f, -0.5f, 15.5f, 15.5f, 0xFFFF0000});
    ASSERT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 2, v.data(), sizeof(Vertex)), RESULT_OK);
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer.Get()), RESULT_OK);
    device->GetViewport(&vp);
    EXPECT_EQ(vp.width, width);
    // The texture is bound once the back buffer is the target again, since a texture can't be read
    // while it is being drawn to.
    device->SetTexture(0, target.Get());
    v.clear();
    AppendQuad(&v, {-0.5f, -0.5f, 63.5f, 63.5f});
    ASSERT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 2, v.data(), sizeof(Vertex)), RESULT_OK);
    ASSERT_EQ(device->EndScene(), RESULT_OK);
    const Image frame = Frame();
    // The texture is stretched to twice its size, so pixel 5 reads the red quarter while pixel 40
    // reads texel 20, which is blue.
    EXPECT_EQ(frame.At(5, 5), 0xFFFF0000u);
    EXPECT_EQ(frame.At(40, 5), 0xFF0000FFu);
    EXPECT_EQ(frame.At(5, 40), 0xFF0000FFu);
    EXPECT_TRUE(MatchesGolden(backBuffer.Get(), "render_target_switch"));
}

// ---- Clears -------------------------------------------------------------------------------

TEST_F(RasterTest, ClearWithRectanglesInsideTheViewport)
{
    ClearTo(0xFF000000);
    // Right and bottom edges are exclusive: this fills columns 8 to 23 and rows 8 to 39.
    const Rect red{8, 8, 24, 40};
    ASSERT_EQ(device->Clear(1, &red, CLEAR_TARGET, 0xFFFF0000, 1.0f, 0), RESULT_OK);
    const Viewport right{32, 0, 32, 64, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&right), RESULT_OK);
    // With no rectangles the clear stops at the viewport, so the left half keeps its black and
    // red.
    ASSERT_EQ(device->Clear(0, nullptr, CLEAR_TARGET, 0xFF00FF00, 1.0f, 0), RESULT_OK);
    // The first rectangle crosses the viewport's left edge and is cut to columns 32 to 47.
    const Rect across[2] = {{20, 44, 48, 60}, {0, 0, 4, 4}};
    ASSERT_EQ(device->Clear(2, across, CLEAR_TARGET, 0xFF0000FF, 1.0f, 0), RESULT_OK);
    const Image frame = Frame();
    EXPECT_EQ(frame.At(8, 8), 0xFFFF0000u);
    EXPECT_EQ(frame.At(23, 39), 0xFFFF0000u);
    EXPECT_EQ(frame.At(24, 39), 0xFF000000u);
    EXPECT_EQ(frame.At(31, 50), 0xFF000000u);  // left of the viewport
    EXPECT_EQ(frame.At(32, 50), 0xFF0000FFu);
    EXPECT_EQ(frame.At(47, 59), 0xFF0000FFu);
    EXPECT_EQ(frame.At(48, 59), 0xFF00FF00u);
    EXPECT_EQ(frame.At(1, 1), 0xFF000000u);  // the second rectangle lies outside the viewport
    EXPECT_TRUE(MatchesGolden(backBuffer.Get(), "clear_rect"));
}

// ---- Lines and points ----------------------------------------------------------------------

TEST_F(RasterTest, LinesAndPoints)
{
    ClearTo(0xFF000000);
    ASSERT_EQ(device->BeginScene(), RESULT_OK);
    // The engine stores a line from (10.4, 20.6) to (30.5, 20.0) as (9.5, 20.5) to (30.5, 19.5).
    const Vertex line[2] = {{9.5f, 20.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {30.5f, 19.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    ASSERT_EQ(device->DrawPrimitiveUP(PT_LINELIST, 1, line, sizeof(Vertex)), RESULT_OK);
    const Vertex steep[2] = {{40.0f, 2.0f, 0.5f, 1, 0xFFFF0000, 0, 0}, {44.0f, 30.0f, 0.5f, 1, 0xFF0000FF, 0, 0}};
    // Set after the first line, so that one still draws its last pixel and the steep one doesn't.
    ASSERT_EQ(device->SetRenderState(RS_LASTPIXEL, 0), RESULT_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(PT_LINELIST, 1, steep, sizeof(Vertex)), RESULT_OK);
    // The third point, at x = 70, lies outside the 64-pixel target and must be dropped without
    // making the call fail.
    const Vertex points[3] = {{5.0f, 50.0f, 0.5f, 1, 0xFF00FF00, 0, 0},
                              {9.5f, 50.5f, 0.5f, 1, 0xFF00FF00, 0, 0},
                              {70.0f, 50.0f, 0.5f, 1, 0xFF00FF00, 0, 0}};
    ASSERT_EQ(device->DrawPrimitiveUP(PT_POINTLIST, 3, points, sizeof(Vertex)), RESULT_OK);
    ASSERT_EQ(device->EndScene(), RESULT_OK);
    const Image frame = Frame();
    int lit = 0;
    // The count over rows 18 to 22 expects one pixel a column. It doesn't tell which row each is
    // in; the golden frame does.
    for (uint32_t x = 0; x < 64; ++x)
        for (uint32_t y = 18; y < 23; ++y)
            lit += frame.At(x, y) == 0xFFFFFFFFu;
    EXPECT_EQ(lit, 22);  // columns 9 to 30, the last pixel included
    EXPECT_EQ(frame.At(40, 2), 0xFFFF0000u);
    EXPECT_EQ(frame.At(44, 30), 0xFF000000u);  // last pixel left out
    EXPECT_EQ(frame.At(5, 50), 0xFF00FF00u);
    EXPECT_EQ(frame.At(9, 50), 0xFF00FF00u);   // (9.5, 50.5): the upper left of the four nearest
    EXPECT_TRUE(MatchesGolden(backBuffer.Get(), "lines_points"));
}

// ---- Device loss ----------------------------------------------------------------------------

TEST_F(RasterTest, ForcedLossDropsFramesUntilReset)
{
    // The scene sets its own blend and texture stage states, so it can be drawn again after a
    // reset has put them back to their defaults.
    const auto scene = [&] {
        ClearTo(0xFF203040);
        UntexturedAlpha();
        States({{RS_ALPHABLENDENABLE, 1}, {RS_SRCBLEND, BLEND_SRCALPHA}, {RS_DESTBLEND, BLEND_INVSRCALPHA}});
        DrawQuads({{4.5f, 4.5f, 40.5f, 30.5f, 0x80FFC000}, {20.5f, 16.5f, 60.5f, 60.5f, 0xC000A0FF}});
    };
    scene();
    // This copy is the reference twice over: for the frame kept during the loss and for the one
    // redrawn after the reset.
    const Image before = Frame();
    ASSERT_EQ(device->Present(nullptr), RESULT_OK);

    // The count is the number of TestCooperativeLevel calls that still report the device as lost.
    // The third then reports that it can be reset; the Present in between uses up none of them.
    device->ForceLoss(2);
    EXPECT_EQ(device->Present(nullptr), GFXERR_DEVICELOST);
    ClearTo(0xFFFFFFFF);  // accepted, but nothing is drawn while lost
    DrawQuads({{0, 0, 64, 64, 0xFF00FF00}});
    EXPECT_EQ(Frame().argb, before.argb);
    EXPECT_EQ(device->TestCooperativeLevel(), GFXERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), GFXERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), GFXERR_DEVICENOTRESET);
    // Being ready for a reset isn't enough: presenting keeps failing until Reset has succeeded.
    EXPECT_EQ(device->Present(nullptr), GFXERR_DEVICELOST);

    // A default-pool resource still alive keeps the reset from happening.
    GfxRef<GfxSurface> target;
    ASSERT_EQ(device->CreateRenderTarget(8, 8, FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, false, target.Put()), RESULT_OK);
    PresentParameters pp;
    pp.backBufferWidth = width;
    pp.backBufferHeight = height;
    pp.backBufferFormat = FMT_A8R8G8B8;
    pp.flags = PRESENTFLAG_LOCKABLE_BACKBUFFER;
    EXPECT_EQ(device->Reset(&pp), GFXERR_INVALIDCALL);
    // The refused reset changes nothing, so the same call can be tried again once the surface is
    // released.
    EXPECT_EQ(device->TestCooperativeLevel(), GFXERR_DEVICENOTRESET);
    target.Reset();
    ASSERT_EQ(device->Reset(&pp), RESULT_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), RESULT_OK);
    EXPECT_EQ(device->Present(nullptr), RESULT_OK);

    // Every state is back at its default; the frame drawn again matches.
    uint32_t blend = 1;
    // The variable starts at 1, so the check also fails if the call leaves it unwritten.
    device->GetRenderState(RS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(blend, 0u);
    // The vertex format is lost with the other states and scene doesn't set it, so it has to be
    // restored before drawing.
    device->SetFVF(kVertexFvf);
    scene();
    EXPECT_EQ(Frame().argb, before.argb);
    EXPECT_TRUE(MatchesGolden(backBuffer.Get(), "forced_loss"));
}

}  // namespace
