// Generated effects: the option normalisation and parameter masks, the
// declarations of every normalised set, the effect interface's creation,
// release, passes and setters, effect files, and effects in a device reset.
#include "engine/core/CBaseList.h"
#include "engine/core/KestaMemory.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx3d/CShader.h"
#include "engine/gfx3d/KestaShaderFx.h"
#include "platform/GfxEffect.h"

#include "tests/engine/gfx3d/Draw3DTestSupport.h"
#include "tests/engine/gfx3d/EffectMesh.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace plat;
using namespace enginetest;
using namespace effecttest;

namespace {

// Follows generated effects from their option bits through source text and compilation to
// parameters, passes and drawn pixels. The fixture starts the effect system after the base fixture
// is up, and each test then works on one shared effect list, which Create adds to and the last
// Release removes from, so the list's count shows what is still alive. Failures are judged by null
// results and by the log, which a test must open with UseLogFile before the call whose messages it
// reads. Two tests work on text directly, through WriteSource and CreateEffect, without using that
// list.
class ShaderFxTest : public Draw3DTest {
protected:
    void SetUp() override
    {
        Draw3DTest::SetUp();
        ASSERT_TRUE(KestaShaderFx::Initialize());
    }
    void TearDown() override
    {
        // Goes before the base teardown, the reverse of SetUp. It also deletes effects a test left
        // in the list, such as the one with 61 bones.
        KestaShaderFx::Finalize();
        Draw3DTest::TearDown();
    }

    static std::string Address(const void* p)
    {
        char text[40];
        // Pads to at least eight upper-case hex digits, the form the log lines are searched for. A
        // wider pointer keeps its further digits, and 40 characters hold either.
        std::snprintf(text, sizeof text, "0x%08" PRIXPTR, reinterpret_cast<uintptr_t>(p));
        return text;
    }
};

// The declarations a normalised set must have: each name of the parameter
// table under its condition.
std::set<std::string> ExpectedNames(uint32_t o)
{
    // These eight are declared by every set, and the conditions below only add to them. A morph
    // set with two lights and plain coordinates has 8 + 1 for the morph weight + 7 for the lights
    // = 16 names.
    std::set<std::string> names = {"mTransform",    "VertexExtrusion", "FogParameter",    "FogTransform",
                                   "SlideTextureU", "SlideTextureV",   "MaterialDiffuse", "MaterialAmbient"};
    const bool lit = (o & (EFFECT_LIGHTS_1 | EFFECT_LIGHTS_2 | EFFECT_LIGHTS_3 | EFFECT_LIGHTS_4)) != 0;
    if (o & EFFECT_MORPH)
        names.insert("MorphWeight");
    if (o & EFFECT_SKINNED)
        names.insert("mBoneMatrixArray");
    if (lit)
        names.insert({"LightAmbient", "LightSpecular", "LightIsUse", "LightIsDirectional", "LightAttenuation",
                      "LightColor"});
    // Kept apart from the six names above because a toon set needs this one although it has no
    // lights.
    if (lit || (o & EFFECT_UV_TOON))
        names.insert("LightParameter");
    if (o & (EFFECT_UV_REFLECT | EFFECT_UV_SCREEN))
        names.insert("mWorldView");
    return names;
}

// Holds the 18 names ExpectedNames can return and also ShadowMatrix, which it never returns, so a
// lookup that finds too much fails as well as one that finds too little.
const char* const kEveryName[] = {
    "mTransform",         "VertexExtrusion",  "FogParameter", "FogTransform",   "SlideTextureU",
    "SlideTextureV",      "MaterialDiffuse",  "MaterialAmbient", "MorphWeight", "mBoneMatrixArray",
    "LightAmbient",       "LightSpecular",    "LightIsUse",   "LightIsDirectional", "LightAttenuation",
    "LightParameter",     "LightColor",       "mWorldView",   "ShadowMatrix",   "",
};

TEST_F(ShaderFxTest, EveryNormalisedSetDeclaresExactlyItsParameters)
{
    // Each row is geometry, weights per vertex and bones. Skinning has a row for each weight count
    // from 1 to 4, while static and morph take neither weights nor bones.
    const uint32_t geometries[][3] = {{EFFECT_STATIC, 0, 0}, {EFFECT_MORPH, 0, 0}, {EFFECT_SKINNED, 1, 30},
                                      {EFFECT_SKINNED, 2, 30}, {EFFECT_SKINNED, 3, 30}, {EFFECT_SKINNED, 4, 30}};
    const uint32_t uvs[] = {EFFECT_UV_PLAIN, EFFECT_UV_TOON, EFFECT_UV_REFLECT, EFFECT_UV_SCREEN};
    int sets = 0;
    for (const auto& g : geometries)
        for (uint32_t lights = 0; lights <= 4; ++lights)
            for (uint32_t uv : uvs) {
                if (uv == EFFECT_UV_TOON && lights > 0)
                    continue;  // toon is never lit: the same set as lights 0
                // Relies on the flags for 0 to 4 lights being consecutive bits: EFFECT_LIGHTS_0
                // shifted by 2 is EFFECT_LIGHTS_2. The options built here are already normalised,
                // so ExpectedNames can be asked about the same value.
                const uint32_t o = g[0] | (EFFECT_LIGHTS_0 << lights) | uv;
                SCOPED_TRACE("options " + std::to_string(o) + " weights " + std::to_string(g[1]));
                uint32_t mask = 0;
                CShader* effect = KestaShaderFx::Create(o, g[1], g[2], &mask);
                ASSERT_NE(effect, nullptr);
                ++sets;
                const std::set<std::string> expected = ExpectedNames(o);
                // The count catches a declaration whose name is missing from kEveryName, which the
                // loop over names below could not notice.
                EXPECT_EQ(effect->GetEffect()->GetParameterCount(), expected.size());
                for (const char* name : kEveryName) {
                    const EffectHandle h = effect->GetParameterByName(name);
                    EXPECT_EQ(h != nullptr, expected.count(name) == 1) << name;
                    // Generated declarations carry no semantics, so a parameter's name must not be
                    // found as one.
                    EXPECT_EQ(effect->GetParameterBySemantic(name), nullptr);
                }
                if (o & EFFECT_SKINNED) {
                    EffectParameterDesc d;
                    // The walk ends when GetParameterDesc refuses the index after the last
                    // parameter.
                    for (uint32_t i = 0; effect->GetEffect()->GetParameterDesc(i, &d); ++i) {
                        if (d.name == "mBoneMatrixArray") {
                            // The palette's array length is the bone count given to Create, 30 in
                            // every skinned row.
                            EXPECT_EQ(d.count, 30u);
                        }
                    }
                }
                KestaShaderFx::Release(effect);
            }
    // Six geometries, each with 4 coordinate kinds unlit and 3 kinds for each of 1 to 4 lights: 6
    // x (4 + 3 x 4) = 96. A change to the tables or to the skip above must change this number.
    EXPECT_EQ(sets, 96);
    EXPECT_EQ(KestaShaderFx::GetEffectList().GetCount(), 0u);
}

TEST_F(ShaderFxTest, OptionsAreNormalisedAndTheMaskFollows)
{
    // Where several flags of one group are given the rows keep one: morph before skinned, one
    // light before three, reflection before screen. The unknown bit 0x100 is dropped. Masks grow
    // from 0x8E1: morph adds 0x100, skinning 0x8, reflection 0x4, and lights or toon 0x10, so the
    // skinned, lit, reflecting row comes to 0x8FD.
    struct Case {
        uint32_t options, weights, bones;
        uint32_t normalised, mask;
    } cases[] = {
        {0, 0, 0, EFFECT_STATIC | EFFECT_LIGHTS_0 | EFFECT_UV_PLAIN, 0x8E1},
        {EFFECT_SKINNED, 2, 0, EFFECT_STATIC | EFFECT_LIGHTS_0 | EFFECT_UV_PLAIN, 0x8E1},  // no bones: static
        {EFFECT_SKINNED, 0, 30, EFFECT_STATIC | EFFECT_LIGHTS_0 | EFFECT_UV_PLAIN, 0x8E1},  // no weights: static
        {EFFECT_UV_TOON | EFFECT_LIGHTS_4, 0, 0, EFFECT_STATIC | EFFECT_LIGHTS_0 | EFFECT_UV_TOON, 0x8F1},
        {EFFECT_LIGHTS_1 | EFFECT_LIGHTS_3, 0, 0, EFFECT_STATIC | EFFECT_LIGHTS_1 | EFFECT_UV_PLAIN, 0x8F1},
        {EFFECT_MORPH | EFFECT_SKINNED, 4, 8, EFFECT_MORPH | EFFECT_LIGHTS_0 | EFFECT_UV_PLAIN, 0x9E1},
        {EFFECT_SKINNED | EFFECT_LIGHTS_2 | EFFECT_UV_REFLECT, 4, 8, EFFECT_SKINNED | EFFECT_LIGHTS_2 | EFFECT_UV_REFLECT,
         0x8E1 | 0x8 | 0x10 | 0x4},
        {EFFECT_UV_SCREEN | EFFECT_UV_REFLECT | 0x100, 0, 0, EFFECT_STATIC | EFFECT_LIGHTS_0 | EFFECT_UV_REFLECT,
         0x8E5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CShader::NormaliseOptions(c.options, c.weights, c.bones), c.normalised) << c.options;
        uint32_t mask = 0;
        // Gets the raw options, not the normalised ones, so the mask also shows that Create
        // normalises for itself.
        CShader* effect = KestaShaderFx::Create(c.options, c.weights, c.bones, &mask);
        ASSERT_NE(effect, nullptr) << c.options;
        EXPECT_EQ(mask, c.mask) << c.options;
        KestaShaderFx::Release(effect);
    }
}

TEST_F(ShaderFxTest, TheTextNamesItsProgramAndFitsItsBuffer)
{
    std::vector<char> buffer(kEffectSourceSize, 0);
    std::string error;
    ASSERT_TRUE(CShader::WriteSource(EFFECT_SKINNED | EFFECT_LIGHTS_4 | EFFECT_UV_SCREEN, 4, 30, buffer.data(),
                                     kEffectSourceSize, &error));
    const std::string text(buffer.data());
    // The line carries everything that selects the program: 0x1084 is the skinned, four-light and
    // screen bits together, followed by the weight and bone counts.
    EXPECT_NE(text.find("// Kesta mesh program: options 0x1084 weights 4 bones 30\n"), std::string::npos);
    EXPECT_NE(text.find("float4x4 mBoneMatrixArray[30];"), std::string::npos);
    EXPECT_NE(text.find("technique Technique00"), std::string::npos);
    // Four lights: ComputeLight is written and called for each.
    EXPECT_NE(text.find("float4 ComputeLight("), std::string::npos);
    // Lights are numbered from 0, so a call with 3 is the one for the fourth light.
    EXPECT_NE(text.find("ComputeLight(3, normal, local)"), std::string::npos);
    // Too small a buffer fails and leaves it zero.
    std::vector<char> small(256, 0);
    EXPECT_FALSE(CShader::WriteSource(EFFECT_STATIC | EFFECT_LIGHTS_0 | EFFECT_UV_PLAIN, 0, 0, small.data(), 256,
                                      &error));
    EXPECT_NE(error.find("does not fit"), std::string::npos);
    EXPECT_EQ(small[0], 0);
}

TEST_F(ShaderFxTest, FiveWeightsPerVertexFailWithAReasonAndLeaveNoEffect)
{
    // Only one to four weights have a skinning body: the text is not written.
    UseLogFile();
    // Five weights are not folded back to a static set as zero weights are. They reach the text
    // writer, which refuses them, and Create passes the reason to the log.
    EXPECT_EQ(KestaShaderFx::Create(EFFECT_SKINNED, 5, 8, nullptr), nullptr);
    EXPECT_EQ(KestaShaderFx::GetEffectList().GetCount(), 0u);
    const std::string log = LogText();
    EXPECT_NE(log.find("KestaShaderFx::Create"), std::string::npos);
    EXPECT_NE(log.find("skinning takes 1 to 4 weights per vertex, not 5"), std::string::npos);
    // A successful Create logs this word, so its absence shows that the failure was not also
    // reported as a success.
    EXPECT_EQ(log.find("Complete"), std::string::npos);
}

TEST_F(ShaderFxTest, MoreBonesThanTheRegistersHoldFailToCompile)
{
    UseLogFile();
    // 12 registers besides the palette: 61 bones fill the 256, 62 are too many.
    EXPECT_NE(KestaShaderFx::Create(EFFECT_SKINNED, 4, 61, nullptr), nullptr);
    EXPECT_EQ(KestaShaderFx::Create(EFFECT_SKINNED, 4, 62, nullptr), nullptr);
    const std::string log = LogText();
    EXPECT_NE(log.find("エフェクトの読み込みに失敗しました。"), std::string::npos);
    // Each bone matrix takes 4 registers: 12 + 4 x 61 = 256 just fits, and 12 + 4 x 62 = 260 is
    // the number in the message.
    EXPECT_NE(log.find("  -> Shader Compile Error [ 260 constant registers are needed, vs_2_0 has 256 ]"),
              std::string::npos);
    // Only the effect with 61 bones was listed; the failed one left no entry. The fixture's
    // Finalize deletes the one that remains.
    EXPECT_EQ(KestaShaderFx::GetEffectList().GetCount(), 1u);
}

TEST_F(ShaderFxTest, TwoHoldersReleaseOneEffect)
{
    UseLogFile();
    CShader* effect = KestaShaderFx::Create(0, 0, 0, nullptr);
    ASSERT_NE(effect, nullptr);
    std::string log = LogText();
    EXPECT_NE(log.find("[ " + Address(effect) + " ] : "), std::string::npos);
    EXPECT_NE(log.find("Complete"), std::string::npos);
    effect->AddRef();
    // With two holders this only lowers the count from 2 to 1. The effect stays listed and nothing
    // is logged until the last holder releases it.
    KestaShaderFx::Release(effect);
    EXPECT_EQ(effect->GetRefCount(), 1u);
    EXPECT_EQ(KestaShaderFx::GetEffectList().GetCount(), 1u);
    EXPECT_EQ(LogText().find("KestaShaderFx::Release"), std::string::npos);
    KestaShaderFx::Release(effect);
    EXPECT_EQ(KestaShaderFx::GetEffectList().GetCount(), 0u);
    log = LogText();
    // The search for the address starts from this title, because the creation message earlier in
    // the log holds the same address.
    const size_t title = log.find("KestaShaderFx::Release");
    ASSERT_NE(title, std::string::npos);
    // The logged count is the one before the final drop, hence 1 and not 0. Only the pointer's
    // value is formatted here; the deleted object is not read.
    EXPECT_NE(log.find(" : [ " + Address(effect) + " ] [Reference 1]", title), std::string::npos);
}

TEST_F(ShaderFxTest, NullEffectsAndUndeclaredNamesChangeNothing)
{
    // Every call but Create and Finalize does nothing for a null effect.
    uint32_t passes = 7;
    EXPECT_FALSE(KestaShaderFx::Begin(nullptr, &passes));
    // The 7 is a marker: a failed Begin must leave the caller's pass count as it was.
    EXPECT_EQ(passes, 7u);
    KestaShaderFx::BeginPass(nullptr, 0);
    KestaShaderFx::SetFloat(nullptr, "VertexExtrusion", 1.0f);
    KestaShaderFx::CommitChanges(nullptr);
    KestaShaderFx::EndPass(nullptr);
    KestaShaderFx::End(nullptr);
    KestaShaderFx::Release(nullptr);
    // A CShader without an effect does nothing either.
    CShader bare;
    EXPECT_FALSE(bare.Begin(&passes, 0));
    EXPECT_EQ(bare.GetParameterByName("mTransform"), nullptr);
    bare.SetFloat("VertexExtrusion", 1.0f);

    // One light is asked for so that LightIsUse is declared for the array checks at the end.
    CShader* effect = KestaShaderFx::Create(EFFECT_LIGHTS_1, 0, 0, nullptr);
    ASSERT_NE(effect, nullptr);
    GfxEffect* fx = effect->GetEffect();
    const float before[2] = {0.5f, 0.25f};
    KestaShaderFx::SetFloatArray(effect, "FogParameter", before, 2);
    // Names the meshes set that no generated effect declares, and values of
    // another kind, fail and change nothing.
    const Matrix m{};
    // FogParameter is float[2], so a matrix and, below, a string are the wrong kind. The two
    // values stored above must still be there when read back.
    KestaShaderFx::SetMatrix(effect, "FogParameter", &m);
    KestaShaderFx::SetFloat(effect, "MaterialSpecular", 1.0f);
    effect->SetString("FogParameter", "text");
    CTexture* texture = MakeTexture(4, 4, 0xFFFFFFFF);
    // AddRef returns the new count, so one less is the count before the call. The Release that
    // follows restores it.
    const uint32_t references = texture->AddRef() - 1;
    texture->Release();
    KestaShaderFx::SetTexture(effect, "TextureDiffuse", texture);
    KestaShaderFx::SetTexture(effect, "TextureDiffuse", nullptr);
    // Setting a texture under an undeclared name must not keep a reference. This AddRef is undone
    // by the first Release below, and the second gives up the test's own reference.
    EXPECT_EQ(texture->AddRef() - 1, references) << "the texture's reference was given back";
    texture->Release();
    texture->Release();
    float after[2] = {};
    ASSERT_TRUE(fx->GetFloats("FogParameter", after, 2));
    EXPECT_EQ(after[0], 0.5f);
    EXPECT_EQ(after[1], 0.25f);
    // Booleans and vectors: arrays stop at the parameter's end.
    const int32_t flags[6] = {1, 0, 7, 0, 1, 1};
    // Six flags go to a parameter of four: the last two are dropped, and the nonzero 7 is stored
    // as 1, giving 1, 0, 1, 0.
    KestaShaderFx::SetBoolArray(effect, "LightIsUse", flags, 6);
    float use[4];
    ASSERT_TRUE(fx->GetFloats("LightIsUse", use, 4));
    EXPECT_EQ(std::vector<float>(use, use + 4), (std::vector<float>{1, 0, 1, 0}));
    // Reading is stricter than setting: asking for five of four values fails instead of stopping
    // at the end.
    EXPECT_FALSE(fx->GetFloats("LightIsUse", use, 5));
    KestaShaderFx::Release(effect);
}

TEST_F(ShaderFxTest, ValuesSetInsideAPassReachTheProgramOnCommit)
{
    // A flat quad whose colour is MaterialDiffuse, set to red before the
    // pass and to green inside it: green shows only after CommitChanges.
    EffectMesh mesh;
    ASSERT_TRUE(mesh.Create());
    CShader* effect = KestaShaderFx::Create(0, 0, 0, nullptr);
    ASSERT_NE(effect, nullptr);
    const Vector4 red{1, 0, 0, 1}, green{0, 1, 0, 1};
    // Halves the quad in x and y and leaves it centred, so it covers the pixel sampled at (320,
    // 240).
    const Matrix transform{{{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    KestaShaderFx::SetMatrix(effect, "mTransform", &transform);
    for (bool commit : {false, true}) {
        const std::vector<uint32_t> frame = Frame([&] {
            // Has to be set again for each frame, since the effect keeps the green given to it
            // inside the previous pass.
            KestaShaderFx::SetVector(effect, "MaterialDiffuse", &red);
            uint32_t passes = 0;
            ASSERT_TRUE(KestaShaderFx::Begin(effect, &passes));
            ASSERT_EQ(passes, 1u);
            KestaShaderFx::BeginPass(effect, 0);
            KestaShaderFx::SetVector(effect, "MaterialDiffuse", &green);
            // BeginPass has already sent red to the device. Without a commit the draw still uses
            // it, and green waits in the effect.
            if (commit)
                KestaShaderFx::CommitChanges(effect);
            mesh.Bind();
            Kesta3D::SetTexture(0, nullptr);
            EXPECT_EQ(mesh.DrawBound(), RESULT_OK);
            KestaShaderFx::EndPass(effect);
            KestaShaderFx::End(effect);
            // End took the program off the device: the declaration alone does not draw.
            EXPECT_EQ(mesh.DrawBound(), GFXERR_INVALIDCALL);
        });
        // Colours are alpha, red, green, blue from the top byte: 0xFF00FF00 is the committed green
        // and 0xFFFF0000 the red from before the pass.
        EXPECT_EQ(At(frame, 320, 240), commit ? 0xFF00FF00u : 0xFFFF0000u) << commit;
    }
    EXPECT_GE(Device().Count("SetPixelShader"), 2);
    KestaShaderFx::Release(effect);
    mesh.Release();
}

TEST_F(ShaderFxTest, EffectFilesCompileOrFailWithTheirMessages)
{
    UseLogFile();
    std::vector<char> buffer(kEffectSourceSize, 0);
    std::string error;
    ASSERT_TRUE(CShader::WriteSource(EFFECT_MORPH | EFFECT_LIGHTS_2 | EFFECT_UV_PLAIN, 0, 0, buffer.data(),
                                     kEffectSourceSize, &error));
    const std::string text(buffer.data());
    Write("fx/good.fx", Bytes(text.begin(), text.end()));
    std::string lying = text;
    // The line names the reflection set, whose declarations the text lacks.
    ASSERT_NE(lying.find("options 0x0222"), std::string::npos);
    // Replaces the 14 characters of "options 0x0222" with as many. Only the coordinate kind
    // changes, from plain to reflection, which needs mWorldView; the declarations stay those of
    // the plain set.
    lying.replace(lying.find("options 0x0222"), 14, "options 0x0822");
    Write("fx/lying.fx", Bytes(lying.begin(), lying.end()));

    CShader good;
    EXPECT_TRUE(good.CreateFromFile("fx/good.fx"));
    EXPECT_NE(good.GetParameterByName("MorphWeight"), nullptr);
    CShader bad;
    EXPECT_FALSE(bad.CreateFromFile("fx/lying.fx"));
    // A failed compile leaves the shader without an effect, the same state as one that was never
    // built.
    EXPECT_EQ(bad.GetEffect(), nullptr);
    CShader missing;
    EXPECT_FALSE(missing.CreateFromFile("fx/missing.fx"));
    const std::string log = LogText();
    EXPECT_NE(log.find("エフェクトの読み込みに失敗しました。"), std::string::npos);
    EXPECT_NE(log.find("  -> Shader Compile Error [ "), std::string::npos);
    EXPECT_NE(log.find("'mWorldView' is not declared"), std::string::npos);
    // A file that cannot be read has its own message with the path, distinct from the one for a
    // text that does not compile.
    EXPECT_NE(log.find("エフェクトファイルの読み込みに失敗しました [ fx/missing.fx ]"), std::string::npos);
}

// An effect that records its device loss and reset.
class RecordingShader final : public CShader {
public:
    // The event list is borrowed and must outlive the shader.
    RecordingShader(std::vector<std::string>* events, std::string name) : m_events(events), m_name(std::move(name)) {}
    void OnLostDevice() override
    {
        // Recorded before the base class acts, so the list shows the order in which the effects
        // were notified.
        m_events->push_back("lost " + m_name);
        CShader::OnLostDevice();
    }
    void OnResetDevice() override
    {
        m_events->push_back("reset " + m_name);
        CShader::OnResetDevice();
    }

private:
    std::vector<std::string>* m_events;
    std::string m_name;
};

TEST_F(ShaderFxTest, AForcedResetBetweenTwoFramesKeepsTheEffectsAndTheFrame)
{
    std::vector<std::string> events;
    RecordingShader* lit = new RecordingShader(&events, "lit");
    RecordingShader* fogged = new RecordingShader(&events, "fogged");
    // Building directly bypasses Create, which would make a plain CShader. The effects must then
    // be put in the list by hand, or the device reset would not reach them.
    ASSERT_TRUE(lit->BuildSource(SpecOf(EffectCase::Light).options, 0, 0, nullptr));
    ASSERT_TRUE(fogged->BuildSource(SpecOf(EffectCase::Fog).options, 0, 0, nullptr));
    KestaShaderFx::GetEffectList().InsertTail(lit);
    KestaShaderFx::GetEffectList().InsertTail(fogged);
    EffectMesh mesh;
    ASSERT_TRUE(mesh.Create());
    CTexture* texture = MakeTexture(16, 16, MeshTexel);
    const auto draw = [&] {
        mesh.Draw(lit, EffectCase::Light, texture);
        mesh.Draw(fogged, EffectCase::Fog, texture);
    };
    const std::vector<uint32_t> first = Frame(draw);
    Kesta3D::ResetDevice(true);
    // Every effect is told of the loss before any is told of the reset, both times in list order.
    EXPECT_EQ(events, (std::vector<std::string>{"lost lit", "lost fogged", "reset lit", "reset fogged"}));
    const std::vector<uint32_t> second = Frame(draw);
    EXPECT_EQ(first, second);
    // Two blank frames would also be equal, so the centre must show something other than black.
    EXPECT_NE(At(first, 320, 240), 0xFF000000u);
    texture->Release();
    mesh.Release();
    // Listed effects are deleted by their last Release, which pairs with the new above.
    KestaShaderFx::Release(lit);
    KestaShaderFx::Release(fogged);
}

TEST_F(ShaderFxTest, FinalizeDeletesEveryEffectWhateverItsCount)
{
    CShader* held = KestaShaderFx::Create(0, 0, 0, nullptr);
    ASSERT_NE(held, nullptr);
    // Create gives a count of 1, so held now stands at 3, and the second effect stands at 1.
    held->AddRef();
    held->AddRef();
    ASSERT_NE(KestaShaderFx::Create(EFFECT_MORPH, 0, 0, nullptr), nullptr);
    // Neither pointer may be used after this. The fixture's TearDown calls Finalize again, so a
    // repeated call on an empty list has to work.
    KestaShaderFx::Finalize();
    EXPECT_EQ(KestaShaderFx::GetEffectList().GetCount(), 0u);
    // A device reset with no effects does nothing.
    KestaShaderFx::OnLost();
    KestaShaderFx::OnReset();
}

}  // namespace

// The seeds of fuzz_effect are generated texts of a few option sets:
// MV_UPDATE_SEEDS=1 writes them; every committed seed must compile.
TEST_F(ShaderFxTest, EveryEffectSeedCompiles)
{
    const struct {
        const char* name;
        uint32_t options, weights, bones;
    } seeds[] = {
        {"static_plain.fx", EFFECT_STATIC | EFFECT_LIGHTS_0 | EFFECT_UV_PLAIN, 0, 0},
        {"morph_toon.fx", EFFECT_MORPH | EFFECT_LIGHTS_0 | EFFECT_UV_TOON, 0, 0},
        {"skinned4_lights4_reflect.fx", EFFECT_SKINNED | EFFECT_LIGHTS_4 | EFFECT_UV_REFLECT, 4, 30},
        {"skinned1_lights1_screen.fx", EFFECT_SKINNED | EFFECT_LIGHTS_1 | EFFECT_UV_SCREEN, 1, 2},
    };
    const std::filesystem::path root = std::filesystem::path(MV_SEED_DIR) / "fuzz_effect";
    const char* update = std::getenv("MV_UPDATE_SEEDS");
    for (const auto& seed : seeds) {
        std::vector<char> buffer(kEffectSourceSize, 0);
        std::string error;
        // Runs whether or not seeds are being written, so every option set in the table must
        // generate on each run.
        ASSERT_TRUE(CShader::WriteSource(seed.options, seed.weights, seed.bones, buffer.data(), kEffectSourceSize,
                                         &error));
        if (update && std::string(update) == "1") {
            std::filesystem::create_directories(root);
            // Writes up to the terminating zero, not the whole buffer, and in binary so that line
            // ends are the same on every platform.
            std::ofstream(root / seed.name, std::ios::binary).write(buffer.data(), std::strlen(buffer.data()));
        }
    }
    size_t count = 0;
    // Reads whatever the directory holds, not just the names in the table, and throws if the
    // directory does not exist.
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        GfxRef<GfxEffect> effect;
        std::string messages;
        EXPECT_EQ(CreateEffect(Kesta3D::GetDevice(), text.data(), uint32_t(text.size()), effect.Put(), &messages),
                  RESULT_OK)
            << entry.path() << ": " << messages;
        ++count;
    }
    // A file left over from a removed row, or a row whose seed was never written, makes the counts
    // differ.
    EXPECT_EQ(count, std::size(seeds));
}

// Texts the stand-in cannot run fail with a message and leave no effect.
TEST_F(ShaderFxTest, BadEffectTextsFailWithTheirMessages)
{
    std::vector<char> buffer(kEffectSourceSize, 0);
    std::string error;
    ASSERT_TRUE(CShader::WriteSource(EFFECT_STATIC | EFFECT_LIGHTS_1 | EFFECT_UV_PLAIN, 0, 0, buffer.data(),
                                     kEffectSourceSize, &error));
    const std::string good(buffer.data());
    // Edits the first match in a copy, so each case differs from the good text in one place. If
    // the wanted text is gone the test fails here, instead of passing a case that was never
    // altered.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    // The message is a part the reported text must contain. The base options are 0x0211, static
    // with one light and plain coordinates: 0x0213 adds the morph bit, and 0x0209 exchanges one
    // light for none while the light declarations remain.
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "empty"},
        {good.substr(0, good.size() / 2), ""},  // cut short
        {replaced(kEffectProgramLine, "// no line"), "no program line"},
        {replaced("options 0x0211", "options 0x02x1"), "malformed"},
        {replaced("options 0x0211", "options 0x0213"), "names no program"},  // two geometries
        {replaced("options 0x0211", "options 0x0209"), "'LightAmbient' is not a parameter"},  // lying
        {replaced("float VertexExtrusion;", "float VertexExtrusion;\nfloat VertexExtrusion;"), "declared twice"},
        {replaced("float VertexExtrusion;", "half VertexExtrusion;"), "unknown type"},
        {replaced("float FogParameter[2];", "float FogParameter[0];"), "out of range"},
        {replaced("float FogParameter[2];", "float FogParameter[257];"), "out of range"},
        {replaced("float FogParameter[2];", "float FogParameter[3];"), "the program takes float[2]"},
        {replaced("float SlideTextureU;", "float SlideTextureU;\nfloat4 Extra;"), "'Extra' is not a parameter"},
        {replaced("Technique00", "Technique01"), "no technique Technique00"},
        {replaced("vs_2_0", "vs_3_0"), "no technique Technique00"},
        {replaced("float4 FogTransform;", "float4 FogTransform : FOGROW;"), "semantic"},
        {replaced("float SlideTextureV;", "float SlideTextureV;\n\x01"), "not effect text"},
        {replaced("float SlideTextureV;", "float SlideTextureV;\n/* open"), "not closed"},
    };
    for (const auto& c : cases) {
        GfxRef<GfxEffect> effect;
        std::string messages;
        EXPECT_EQ(CreateEffect(Kesta3D::GetDevice(), c.text.data(), uint32_t(c.text.size()), effect.Put(), &messages),
                  GFXERR_INVALIDCALL)
            << c.message;
        // Failure must leave the reference empty as well as return an error code.
        EXPECT_FALSE(effect) << c.message;
        EXPECT_FALSE(messages.empty());
        EXPECT_NE(messages.find(c.message), std::string::npos) << c.message << " -> " << messages;
    }
    // Only the given length is read: the good text cut before its technique fails.
    GfxRef<GfxEffect> effect;
    std::string messages;
    // The technique still follows in memory just past the given length, so a reader that ignored
    // the length would succeed.
    EXPECT_EQ(CreateEffect(Kesta3D::GetDevice(), good.data(), uint32_t(good.find("technique")), effect.Put(),
                           &messages),
              GFXERR_INVALIDCALL);
    // A NUL inside the length ends the text.
    const std::string withTail = good + std::string(1, '\0') + "garbage {";
    EXPECT_EQ(CreateEffect(Kesta3D::GetDevice(), withTail.data(), uint32_t(withTail.size()), effect.Put(), &messages),
              RESULT_OK);
}
