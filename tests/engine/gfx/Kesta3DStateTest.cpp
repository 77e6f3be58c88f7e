// The state caches, the engine's initial states, the blend types and the
// switches, textures on stages and transforms.
#include "engine/gfx/Kesta3D.h"
#include "tests/engine/gfx/EngineDeviceSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace plat;
using enginetest::EngineDeviceTest;
using enginetest::FakeSurface;

namespace {

// Starts the engine's device for each test and then clears the recorded calls, so a test that
// counts calls sees just those it makes itself.
class StateTest : public EngineDeviceTest {
protected:
    void SetUp() override
    {
        EngineDeviceTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to read
        // states from a device that did not start.
        ASSERT_TRUE(StartDevice());
        // Starting the device writes many states. Left in the record, those calls would break the
        // checks below that expect no call at all.
        Device().ClearCounts();
    }
};

// The callback is a plain function pointer and can't capture a test's locals, so its argument is
// kept here. The value -1 means not called yet, since the test expects 0.
float g_texelOffset = -1.0f;
void RecordTexelOffset(float offset) { g_texelOffset = offset; }

}  // namespace

// Reads the states back from the device, then compares the default record with them. The two
// differ on purpose in these checks: the device starts with alpha test and Z off, while the record
// has its switches on.
TEST_F(StateTest, StartLeavesTheEngineStatesOnTheDevice)
{
    EXPECT_EQ(RenderState(RS_LIGHTING), 0u);
    EXPECT_EQ(RenderState(RS_ZENABLE), static_cast<uint32_t>(ZB_FALSE));
    EXPECT_EQ(RenderState(RS_ZWRITEENABLE), 0u);
    EXPECT_EQ(RenderState(RS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(RenderState(RS_ALPHATESTENABLE), 0u);
    EXPECT_EQ(RenderState(RS_CULLMODE), static_cast<uint32_t>(CULL_NONE));
    for (uint32_t s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(SamplerState(s, SAMP_ADDRESSU), static_cast<uint32_t>(TADDRESS_WRAP));
        EXPECT_EQ(SamplerState(s, SAMP_ADDRESSV), static_cast<uint32_t>(TADDRESS_WRAP));
        EXPECT_EQ(SamplerState(s, SAMP_MAGFILTER), static_cast<uint32_t>(TEXF_LINEAR));
        EXPECT_EQ(SamplerState(s, SAMP_MINFILTER), static_cast<uint32_t>(TEXF_LINEAR));
        EXPECT_EQ(SamplerState(s, SAMP_MIPFILTER), static_cast<uint32_t>(TEXF_LINEAR));
        // Only stage 0 combines colours at the start. Stages 1 to 3 are disabled, yet their
        // arguments are still set, so the argument checks below hold for all four.
        const uint32_t op = s == 0 ? TOP_MODULATE : TOP_DISABLE;
        EXPECT_EQ(StageState(s, TSS_COLOROP), op);
        EXPECT_EQ(StageState(s, TSS_ALPHAOP), op);
        EXPECT_EQ(StageState(s, TSS_COLORARG1), TA_TEXTURE);
        EXPECT_EQ(StageState(s, TSS_ALPHAARG2), TA_CURRENT);
    }
    Viewport v{};
    ASSERT_EQ(Inner().GetViewport(&v), RESULT_OK);
    EXPECT_EQ(v.width, 640u);
    EXPECT_EQ(v.height, 480u);
    // The starting viewport has a tiny near depth above zero, unlike the 0 that SetViewport gives.
    // Exact comparison works because the value is stored, not computed.
    EXPECT_EQ(v.minZ, 1.0e-25f);
    EXPECT_EQ(v.maxZ, 1.0f);
    EXPECT_TRUE(Kesta3D::GetFilterEnable());

    KestaRenderState d{};
    Kesta3D::GetDefaultRenderState(&d);
    EXPECT_EQ(d.samplerStates[2][SAMP_MAGFILTER], static_cast<uint32_t>(TEXF_LINEAR));
    EXPECT_EQ(d.textureStageStates[0][TSS_ALPHAOP], static_cast<uint32_t>(TOP_MODULATE));
    EXPECT_EQ(d.textureStageStates[3][TSS_COLOROP], static_cast<uint32_t>(TOP_DISABLE));
    // Compared with the device and not with a constant, so the record and the started device must
    // agree on this entry whatever its value is.
    EXPECT_EQ(d.textureStageStates[1][TSS_TEXCOORDINDEX], StageState(1, TSS_TEXCOORDINDEX));
    EXPECT_EQ(d.blendType, BLEND_OPAQUE);
    // The sum stands for four separate checks: with switches that hold 0 or 1, it reaches 4 only
    // when all of them are on.
    EXPECT_EQ(d.alphaTest + d.filter + d.zTest + d.zWrite, 4);
}

// Each setter against its cache: the value already there makes no call, a new
// one makes exactly one, and numbers outside the cache are ignored.
struct CacheCase {
    const char* name;
    // The method name under which the device's record counts the call; it must match that name
    // exactly or the count stays 0.
    const char* call;
    std::function<void(uint32_t)> set;
    std::function<uint32_t()> read;
    // The first must be the value that the start left on the device, or the first set in the test
    // would count as a change. The second must differ from it.
    uint32_t current, other;
};

TEST_F(StateTest, ACachedValueMakesNoDeviceCall)
{
    const std::vector<CacheCase> cases = {
        {"render state", "SetRenderState", [](uint32_t v) { Kesta3D::SetRenderState(RS_CULLMODE, v); },
         [this] { return RenderState(RS_CULLMODE); }, CULL_NONE, CULL_CW},
        {"stage state", "SetTextureStageState",
         [](uint32_t v) { Kesta3D::SetTextureStageState(2, TSS_COLORARG2, v); },
         [this] { return StageState(2, TSS_COLORARG2); }, TA_CURRENT, TA_DIFFUSE},
        {"sampler state", "SetSamplerState", [](uint32_t v) { Kesta3D::SetSamplerState(3, SAMP_ADDRESSU, v); },
         [this] { return SamplerState(3, SAMP_ADDRESSU); }, TADDRESS_WRAP, TADDRESS_CLAMP},
    };
    for (const CacheCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case counts from zero, so calls made by the case before it don't add to this one.
        Device().ClearCounts();
        c.set(c.current);
        EXPECT_EQ(Device().Count(c.call), 0);
        c.set(c.other);
        EXPECT_EQ(Device().Count(c.call), 1);
        EXPECT_EQ(c.read(), c.other);
        // Repeating the new value shows that the setter also updated its cache. If it had only
        // called the device, the count would now be 2.
        c.set(c.other);
        EXPECT_EQ(Device().Count(c.call), 1);
    }
}

TEST_F(StateTest, NumbersOutsideTheCachesAreIgnored)
{
    Kesta3D::SetRenderState(RS_COUNT, 1);
    // The largest unsigned number would be -1 as a signed index, and so would pass a check made
    // only against the upper end.
    Kesta3D::SetRenderState(0xFFFFFFFF, 1);
    // Stages and samplers run from 0 to 3, so 4 is the first one outside. Each pair of calls puts
    // first the stage or sampler out of range, then the state number.
    Kesta3D::SetTextureStageState(4, TSS_COLOROP, TOP_ADD);
    Kesta3D::SetTextureStageState(0, TSS_COUNT, 1);
    Kesta3D::SetSamplerState(4, SAMP_ADDRESSU, TADDRESS_CLAMP);
    Kesta3D::SetSamplerState(0, SAMP_COUNT, 1);
    EXPECT_TRUE(Device().calls.empty());
    // The cache behind them is untouched: the last valid entries still work.
    Kesta3D::SetRenderState(RS_BLENDOPALPHA, BLENDOP_MAX);
    EXPECT_EQ(RenderState(RS_BLENDOPALPHA), static_cast<uint32_t>(BLENDOP_MAX));
}

struct BlendCase {
    int32_t code;
    uint32_t op, source, destination;
};

// Compares the recorded list of state writes as a whole, so an extra write, a missing one or a
// different order (operation, source, destination) fails.
TEST_F(StateTest, BlendTypesSetExactlyTheirThreeStates)
{
    // The factors scale source and destination before the operation joins them. For the screen
    // type, source 0.5 over destination 0.5 gives 0.5 * (1 - 0.5) + 0.5 = 0.75. Two of the
    // subtracting types expect the same three states.
    const BlendCase cases[] = {
        {BLEND_OPAQUE, BLENDOP_ADD, BLEND_ONE, BLEND_ZERO},
        {BLEND_ALPHA, BLENDOP_ADD, BLEND_SRCALPHA, BLEND_INVSRCALPHA},
        {BLEND_ADD, BLENDOP_ADD, BLEND_SRCALPHA, BLEND_ONE},
        {BLEND_SUB, BLENDOP_REVSUBTRACT, BLEND_SRCALPHA, BLEND_ONE},
        {BLEND_SUB_ALPHA, BLENDOP_REVSUBTRACT, BLEND_SRCALPHA, BLEND_ONE},
        {BLEND_SUB_ONE, BLENDOP_REVSUBTRACT, BLEND_ONE, BLEND_ONE},
        {BLEND_MULTIPLY, BLENDOP_ADD, BLEND_ZERO, BLEND_SRCCOLOR},
        {BLEND_SCREEN, BLENDOP_ADD, BLEND_INVDESTCOLOR, BLEND_ONE},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.code);
        // From values no blend type uses, so that all three must be set.
        Kesta3D::SetRenderState(RS_BLENDOP, BLENDOP_MAX);
        Kesta3D::SetRenderState(RS_SRCBLEND, BLEND_BOTHSRCALPHA);
        Kesta3D::SetRenderState(RS_DESTBLEND, BLEND_BOTHINVSRCALPHA);
        // Drops the three preparing writes from the record, which would otherwise stand in front
        // of the expected ones.
        Device().ClearCounts();
        Kesta3D::SetBlendingType(c.code);
        const std::vector<std::pair<uint32_t, uint32_t>> expected = {
            {RS_BLENDOP, c.op}, {RS_SRCBLEND, c.source}, {RS_DESTBLEND, c.destination}};
        EXPECT_EQ(Device().renderStateSets, expected);
        // The record holds one entry for each method name, so three SetRenderState calls still
        // make a size of 1. A second entry would mean that some other device method was called.
        EXPECT_EQ(Device().calls.size(), 1u);
    }
}

TEST_F(StateTest, UnknownBlendTypesChangeNothing)
{
    for (int32_t code : {8, 9, 100, -1}) {
        Kesta3D::SetBlendingType(code);
        // The record is not cleared between codes, so after one code makes a call, the later ones
        // fail too; the first code reported is the one to look at.
        EXPECT_TRUE(Device().calls.empty()) << code;
    }
}

TEST_F(StateTest, AlphaTestDropsTransparentPixelsOnlyWhenOn)
{
    // Blending is switched off first, to show that turning the alpha test on also turns blending
    // back on.
    Kesta3D::SetRenderState(RS_ALPHABLENDENABLE, 0);
    Kesta3D::SetAlphaTestEnable(true);
    EXPECT_EQ(RenderState(RS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(RenderState(RS_ALPHATESTENABLE), 1u);
    // Greater than a reference of 0 drops a pixel with alpha 0 and keeps one with alpha 1 or more.
    EXPECT_EQ(RenderState(RS_ALPHAFUNC), static_cast<uint32_t>(CMP_GREATER));
    EXPECT_EQ(RenderState(RS_ALPHAREF), 0u);

    // A comparison that enabling would not choose. It must survive the disabling call, which
    // clears the test's switch and leaves the function alone.
    Kesta3D::SetRenderState(RS_ALPHAFUNC, CMP_LESS);
    Kesta3D::SetAlphaTestEnable(false);
    EXPECT_EQ(RenderState(RS_ALPHATESTENABLE), 0u);
    EXPECT_EQ(RenderState(RS_ALPHAFUNC), static_cast<uint32_t>(CMP_LESS));
}

TEST_F(StateTest, FilteringSwitchesAllFourSamplersAndResetsTheTexelOffset)
{
    Kesta3D::SetCallbackTexelOffset(&RecordTexelOffset);
    // Set again after registering, so that the 0 expected below can only come from
    // SetFilterEnable.
    g_texelOffset = -1.0f;
    Kesta3D::SetFilterEnable(false);
    EXPECT_EQ(g_texelOffset, 0.0f);
    EXPECT_FALSE(Kesta3D::GetFilterEnable());
    for (uint32_t s = 0; s < 4; ++s) {
        EXPECT_EQ(SamplerState(s, SAMP_MAGFILTER), static_cast<uint32_t>(TEXF_POINT));
        EXPECT_EQ(SamplerState(s, SAMP_MINFILTER), static_cast<uint32_t>(TEXF_POINT));
        // The switch covers magnification and minification; the mip filter stays linear in both
        // positions.
        EXPECT_EQ(SamplerState(s, SAMP_MIPFILTER), static_cast<uint32_t>(TEXF_LINEAR));
    }
    Kesta3D::SetFilterEnable(true);
    EXPECT_TRUE(Kesta3D::GetFilterEnable());
    EXPECT_EQ(SamplerState(3, SAMP_MINFILTER), static_cast<uint32_t>(TEXF_LINEAR));
}

TEST_F(StateTest, ZSwitches)
{
    // Z starts switched off, so going on first makes both directions real changes that have to
    // pass the caches.
    Kesta3D::SetZBufferEnable(true);
    Kesta3D::SetZWriteEnable(true);
    EXPECT_EQ(RenderState(RS_ZENABLE), static_cast<uint32_t>(ZB_TRUE));
    EXPECT_EQ(RenderState(RS_ZWRITEENABLE), 1u);
    Kesta3D::SetZBufferEnable(false);
    Kesta3D::SetZWriteEnable(false);
    EXPECT_EQ(RenderState(RS_ZENABLE), static_cast<uint32_t>(ZB_FALSE));
    EXPECT_EQ(RenderState(RS_ZWRITEENABLE), 0u);
}

TEST_F(StateTest, ApplyRenderStateSetsTheSwitchesAndEveryStageAndSampler)
{
    KestaRenderState r{};
    // Applying writes every stage and sampler entry of the record, so it is filled with the
    // defaults first and not left at zero.
    Kesta3D::GetDefaultRenderState(&r);
    r.blendType = BLEND_ADD;
    r.filter = 0;
    r.alphaTest = 0;
    r.zTest = 1;
    r.zWrite = 0;
    r.textureStageStates[1][TSS_COLOROP] = TOP_ADD;
    r.samplerStates[2][SAMP_ADDRESSV] = TADDRESS_MIRROR;
    r.samplerStates[0][SAMP_MAGFILTER] = TEXF_ANISOTROPIC;  // the record's sampler values come last
    Kesta3D::ApplyRenderState(r);

    EXPECT_EQ(RenderState(RS_DESTBLEND), static_cast<uint32_t>(BLEND_ONE));
    EXPECT_EQ(RenderState(RS_ALPHATESTENABLE), 0u);
    EXPECT_EQ(RenderState(RS_ZENABLE), static_cast<uint32_t>(ZB_TRUE));
    EXPECT_EQ(RenderState(RS_ZWRITEENABLE), 0u);
    EXPECT_FALSE(Kesta3D::GetFilterEnable());
    EXPECT_EQ(StageState(1, TSS_COLOROP), static_cast<uint32_t>(TOP_ADD));
    EXPECT_EQ(SamplerState(2, SAMP_ADDRESSV), static_cast<uint32_t>(TADDRESS_MIRROR));
    EXPECT_EQ(SamplerState(0, SAMP_MAGFILTER), static_cast<uint32_t>(TEXF_ANISOTROPIC));
    // Filter 0 alone would leave this sampler at point. The record still holds linear here and is
    // written afterwards, so the device filters linearly even though GetFilterEnable reports
    // false.
    EXPECT_EQ(SamplerState(1, SAMP_MAGFILTER), static_cast<uint32_t>(TEXF_LINEAR));
}

TEST_F(StateTest, FogIsNeverSet)
{
    // Values other than zero, so the zeros expected below must have been written by GetFog.
    float start = 1.0f, end = 1.0f;
    uint32_t colour = 1;
    Kesta3D::GetFog(&start, &end, &colour);
    EXPECT_EQ(start, 0.0f);
    EXPECT_EQ(end, 0.0f);
    EXPECT_EQ(colour, 0u);
    // Each output is optional; passing null for all of them must not crash.
    Kesta3D::GetFog(nullptr, nullptr, nullptr);
}

TEST_F(StateTest, TexturesBindToStagesZeroToThree)
{
    FakeSurface texture(FakeSurface::Kind::TargetTexture, 64, 64);
    Kesta3D::SetTexture(0, &texture);
    Kesta3D::SetTexture(3, nullptr);
    Kesta3D::SetTexture(4, &texture);
    // Stages 0 and 3 make the two calls, the null texture included. Stage 4 is outside the range
    // and makes none.
    EXPECT_EQ(Device().Count("SetTexture"), 2);
    // A texture without its device texture binds none.
    texture.OnLostDevice();
    Kesta3D::SetTexture(1, &texture);
    EXPECT_EQ(Device().Count("SetTexture"), 3);
}

TEST_F(StateTest, TransformsReachTheDevice)
{
    Matrix m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 2.0f;
    // An entry off the diagonal, so a transposed copy would be noticed: the 7 would arrive at
    // m[0][3].
    m.m[3][0] = 7.0f;
    Kesta3D::SetTransform(TS_WORLD, m);
    Matrix onDevice{};
    ASSERT_EQ(Inner().GetTransform(TS_WORLD, &onDevice), RESULT_OK);
    EXPECT_EQ(std::memcmp(&onDevice, &m, sizeof m), 0);
}
