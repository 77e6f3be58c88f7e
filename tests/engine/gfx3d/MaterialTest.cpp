// Materials: the colour defaults and the ambient rule, where textures and
// colours go for each draw flag, the own render-state record reaching the
// device only while switched on, and stages, names and state numbers
// outside the record.
#include "engine/gfx/CTexture.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/gfx3d/CMaterial.h"
#include "engine/gfx3d/KestaModelNames.h"

#include "tests/engine/gfx3d/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace modeltest;

namespace {

using MaterialTest = ModelTest;

void ExpectColor(const KestaColorValue& c, float r, float g, float b, float a, const char* what)
{
    EXPECT_FLOAT_EQ(c.r, r) << what;
    EXPECT_FLOAT_EQ(c.g, g) << what;
    EXPECT_FLOAT_EQ(c.b, b) << what;
    EXPECT_FLOAT_EQ(c.a, a) << what;
}

// The third number is the triangle count. Draw returns it, and a range with 0 there is empty.
const KestaAttributeRange kRange = {0, 0, 2, 0, 4};

TEST_F(MaterialTest, DefaultsAndTheAmbientRule)
{
    KestaHeld<CMaterial> material(new CMaterial);
    ExpectColor(material->GetColor().diffuse, 1, 1, 1, 1, "diffuse");
    ExpectColor(material->GetColor().ambient, 0.3f, 0.3f, 0.3f, 0, "ambient");
    KestaRenderState defaults;
    Kesta3D::GetDefaultRenderState(&defaults);
    // A new material starts from the default render states, compared here over all bytes of the
    // record, but does not apply them until they are switched on.
    EXPECT_EQ(std::memcmp(&defaults, &material->GetRenderState(), sizeof defaults), 0);
    EXPECT_FALSE(material->GetRenderStateEnable());

    KestaMaterialColor color{};
    color.diffuse = {1, 0, 0, 1};
    color.emissive = {0, 0, 0.5f, 0};
    color.ambient = {1, 1, 1, 1};
    color.power = 5;
    material->SetMaterial(color);
    // The ambient colour passed in is not kept. Red, green and blue are 0.3 x diffuse + emissive:
    // red 0.3 x 1 + 0 = 0.3, green 0, blue 0.3 x 0 + 0.5 = 0.5.
    ExpectColor(material->GetColor().ambient, 0.3f, 0, 0.5f, 1, "ambient from diffuse and emissive");
    ExpectColor(material->GetColor().emissive, 0, 0, 0.5f, 0, "emissive");
    EXPECT_EQ(material->GetColor().power, 5.0f);
    material->SetAlpha(0.25f);
    ExpectColor(material->GetColor().diffuse, 1, 0, 0, 0.25f, "alpha only");
}

TEST_F(MaterialTest, FlagsChooseDeviceStagesOrEffectParameters)
{
    CTexture* texture = MakeTexture(4, 4, 0xFF00FF00);
    // Flag 0x400 sends the textures to the effect's parameters instead of the device's stages, and
    // 0x20 adds the two material colours after them. Each of the four stages is set even when it
    // has no texture, so that nothing from an earlier draw stays bound.
    const struct {
        uint32_t flags;
        int deviceSets;
        std::vector<std::string> parameters;
    } cases[] = {
        {0, 4, {}},
        {0x20, 4, {"MaterialDiffuse", "MaterialAmbient"}},
        {0x400, 0, {"TextureStage0", "TextureStage1", "TextureStage2", "TextureStage3"}},
        {0x420, 0, {"TextureStage0", "TextureStage1", "TextureStage2", "TextureStage3", "MaterialDiffuse",
                    "MaterialAmbient"}},
    };
    for (const auto& c : cases) {
        KestaHeld<CMaterial> material(new CMaterial);
        material->SetTexture(2, texture);
        RecordingShader* effect = Recorder();
        // Cleared after the texture and the effect are made, so that the counts belong to this
        // draw alone.
        Device().ClearCounts();
        Kesta3D::BeginScene();
        EXPECT_EQ(material->Draw(c.flags, effect, kRange), 2u);
        Kesta3D::EndScene();
        EXPECT_EQ(Device().Count("SetTexture"), c.deviceSets) << c.flags;
        EXPECT_EQ(Device().Count("DrawIndexedPrimitive"), 1) << c.flags;
        // Parameters reach the device with the commit, which happens once per draw, also when no
        // parameter was set.
        EXPECT_EQ(effect->commits, 1) << c.flags;
        // Stops here if the lengths differ, since the loop below indexes both lists.
        ASSERT_EQ(effect->calls.size(), c.parameters.size()) << c.flags;
        for (size_t i = 0; i < c.parameters.size(); ++i) {
            const RecordingShader::Call& call = effect->calls[i];
            EXPECT_EQ(call.name, c.parameters[i]) << c.flags;
            if (call.name.rfind("TextureStage", 0) == 0) {
                // Stages without a texture are passed as null and not left out.
                EXPECT_EQ(call.texture, call.name == "TextureStage2" ? texture : nullptr) << call.name;
            }
            if (call.name == "MaterialDiffuse") {
                EXPECT_EQ(call.vector.w, 1.0f);
            }
            if (call.name == "MaterialAmbient") {
                EXPECT_FLOAT_EQ(call.vector.x, 0.3f);
                // The material's default ambient alpha is 0, so this 1 is put in by the draw and
                // not read from the colour.
                EXPECT_EQ(call.vector.w, 1.0f) << "ambient alpha is always 1";
            }
        }
    }
    KestaTexture::Release(texture);
}

TEST_F(MaterialTest, EmptyRangeDrawsNothing)
{
    KestaHeld<CMaterial> material(new CMaterial);
    // Own states are switched on and blending is chosen, so a draw that applied states before
    // looking at the range would change the device value compared at the end.
    material->SetRenderStateEnable(true);
    material->SetBlendingType(1);
    RecordingShader* effect = Recorder();
    const uint32_t blend = RenderState(plat::RS_ALPHABLENDENABLE);
    Device().ClearCounts();
    EXPECT_EQ(material->Draw(0x420, effect, {0, 0, 0, 0, 4}), 0u);
    EXPECT_EQ(Device().Count("SetTexture"), 0);
    EXPECT_EQ(Device().Count("DrawIndexedPrimitive"), 0);
    EXPECT_EQ(effect->commits, 0);
    EXPECT_TRUE(effect->calls.empty());
    EXPECT_EQ(RenderState(plat::RS_ALPHABLENDENABLE), blend);
}

TEST_F(MaterialTest, OwnRenderStatesReachTheDeviceOnlyWhileSwitchedOn)
{
    KestaHeld<CMaterial> material(new CMaterial);
    // Render states live on the device and outlast a single test, so a known blending mode comes
    // first as the basis of the comparison.
    Kesta3D::SetBlendingType(0);
    const uint32_t opaque[3] = {RenderState(plat::RS_ALPHABLENDENABLE), RenderState(plat::RS_SRCBLEND),
                                RenderState(plat::RS_DESTBLEND)};
    material->SetBlendingType(1);
    material->SetSamplerState(1, plat::SAMP_ADDRESSU, plat::TADDRESS_MIRROR);
    const auto draw = [&] {
        Kesta3D::BeginScene();
        material->Draw(0, nullptr, kRange);
        Kesta3D::EndScene();
    };
    // The setters above wrote only to the material's record. While it is switched off, a draw
    // leaves the device states as they were.
    draw();
    EXPECT_EQ(RenderState(plat::RS_ALPHABLENDENABLE), opaque[0]);
    EXPECT_EQ(RenderState(plat::RS_SRCBLEND), opaque[1]);
    EXPECT_EQ(RenderState(plat::RS_DESTBLEND), opaque[2]);
    EXPECT_NE(SamplerState(1, plat::SAMP_ADDRESSU), uint32_t(plat::TADDRESS_MIRROR));
    material->SetRenderStateEnable(true);
    draw();
    const uint32_t blended[3] = {RenderState(plat::RS_ALPHABLENDENABLE), RenderState(plat::RS_SRCBLEND),
                                 RenderState(plat::RS_DESTBLEND)};
    // At least one of the three states must differ. Which one depends on the blending mode, so no
    // single value is fixed here.
    EXPECT_FALSE(blended[0] == opaque[0] && blended[1] == opaque[1] && blended[2] == opaque[2]);
    EXPECT_EQ(SamplerState(1, plat::SAMP_ADDRESSU), uint32_t(plat::TADDRESS_MIRROR));
    // Puts blending mode 0 back on the device for whatever runs next.
    Kesta3D::SetBlendingType(0);
}

TEST_F(MaterialTest, StagesNamesAndStatesOutsideTheRecordAreIgnored)
{
    KestaHeld<CMaterial> material(new CMaterial);
    const KestaRenderState before = material->GetRenderState();
    // Stages 0 to 3 exist. 4 is the first outside, and 0xFFFFFFFF is what -1 becomes as an
    // unsigned stage.
    for (uint32_t stage : {4u, 5u, 0xFFFFFFFFu}) {
        material->SetSamplerState(stage, 0, 7);
        material->SetTextureStageState(stage, 0, 7);
    }
    material->SetSamplerState(0, plat::SAMP_COUNT, 7);
    material->SetTextureStageState(0, plat::TSS_COUNT, 7);
    material->SetSamplerState(3, 0xFFFFFFFF, 7);
    EXPECT_EQ(std::memcmp(&before, &material->GetRenderState(), sizeof before), 0);
    // The last valid stage and state number are still written, so the limit cuts off nothing that
    // belongs to the record.
    material->SetSamplerState(3, plat::SAMP_COUNT - 1, 7);
    EXPECT_EQ(material->GetRenderState().samplerStates[3][plat::SAMP_COUNT - 1], 7u);
    material->SetTextureStageState(3, plat::TSS_COUNT - 1, 9);
    EXPECT_EQ(material->GetRenderState().textureStageStates[3][plat::TSS_COUNT - 1], 9u);

    char name[CMaterial::kNameSize + 8];
    const std::string longName(400, 'a');
    material->SetTextureName(1, longName.c_str());
    material->GetTextureName(1, name);
    // A name that is too long is cut to 259 characters and still ends with a zero.
    EXPECT_EQ(std::string(name), std::string(259, 'a'));
    material->SetTextureName(4, "nowhere.png");
    material->SetTextureName(0, "stage0.png");
    material->GetTextureName(0, name);
    EXPECT_STREQ(name, "stage0.png");
    // The buffer is filled first to show that a stage outside the range writes an empty string and
    // does not leave the old bytes there.
    std::memset(name, 'x', sizeof name);
    material->GetTextureName(4, name);
    EXPECT_STREQ(name, "");

    CTexture* texture = MakeTexture(4, 4, 0xFFFFFFFF);
    const uint32_t references = texture->GetRefCount();
    material->SetTexture(4, texture);
    // A texture that is refused must not gain a reference, as nobody would give it back.
    EXPECT_EQ(texture->GetRefCount(), references);
    material->SetTexture(0, texture);
    material->SetTexture(0, texture);
    EXPECT_EQ(texture->GetRefCount(), references + 1) << "setting the same texture keeps one reference";
    EXPECT_EQ(material->GetTexture(0), texture);
    // Destroying the material returns the reference it took for stage 0.
    material.reset();
    EXPECT_EQ(texture->GetRefCount(), references);
    KestaTexture::Release(texture);
}

TEST_F(MaterialTest, TagsAreToldApartByAddress)
{
    const KestaName32* tags[] = {&g_KestaMeshName, &g_KestaFrameName, &g_KestaMaterialName, &g_KestaAnimationSetName};
    const char* texts[] = {"LibModel::CBaseMesh", "LibModel::CFrame", "LibModel::CMaterial", "LibModel::AnimasionSet"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(tags[i]->Get(), texts[i]);
        // Each tag matches only itself. A copy with the same text fails, so callers must pass the
        // address of the global tag and never a tag of their own.
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(KestaIsSameName(tags[i], *tags[j]), i == j);
        const KestaName32 copy(texts[i]);
        EXPECT_FALSE(KestaIsSameName(&copy, *tags[i]));
    }
}

}  // namespace
