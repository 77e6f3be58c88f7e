// A textured quad mesh drawn through generated effects on a game of its
// own booted through the harness, one effect a frame: the texture slid by a
// quarter, one directional light from the side, a morph half way between
// two shapes, two bones weighted 0.75 and 0.25, screen-space coordinates,
// and fog. Each frame is compared with its golden copy.
#include "tests/harness/Harness.h"

#include "engine/core/Kesta.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/gfx3d/CShader.h"
#include "engine/gfx3d/KestaShaderFx.h"
#include "platform/PlatProcess.h"
#include "tests/engine/gfx3d/EffectMesh.h"
#include "tests/platform/GfxTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using effecttest::EffectCase;

constexpr int kWidth = 160, kHeight = 120;
// Count has to stay the last enumerator, with the cases running from 0 without gaps, because the
// loops below cast each index back to an EffectCase.
constexpr int kCases = static_cast<int>(EffectCase::Count);
// LoadScene spells this folder out again in its texture path, so the two must change together.
const char* const kFolder = "effectscene";

// Filled and drawn on the game's thread, and read by the test, which also sets drawCase. The two
// threads take turns through the harness, so no lock is needed here.
struct EffectScene {
    CTexture* texture = nullptr;
    CShader* effects[kCases] = {};
    effecttest::EffectMesh mesh;
    bool meshMade = false;
    int drawCase = 0;
};
EffectScene g_scene;

bool SceneInit()
{
    Kesta::SetWindowTitle(u"Kesta effect scene");
    Kesta::SetScreenInfo(kWidth, kHeight, true);
    Kesta::SetFrameRate(60);
    return true;
}

void LoadScene(EffectScene& s)
{
    Kesta3D::SetFilterEnable(false);
    s.texture = KestaTexture::CreateFromFile("effectscene/tiles.png", FORMAT_TEXTURE, 0);
    for (int c = 0; c < kCases; ++c) {
        const effecttest::EffectCaseSpec& spec = effecttest::SpecOf(static_cast<EffectCase>(c));
        s.effects[c] = KestaShaderFx::Create(spec.options, spec.weights, spec.bones, nullptr);
    }
    s.meshMade = s.mesh.Create();
}

void ReleaseScene(EffectScene& s)
{
    s.mesh.Release();
    // Taken by reference so that the null lands in the array itself and no released effect stays
    // reachable through g_scene.
    for (CShader*& effect : s.effects) {
        KestaShaderFx::Release(effect);
        effect = nullptr;
    }
    KestaTexture::Release(s.texture);
    s.texture = nullptr;
}

void SceneMain()
{
    if (!Kesta::Start())
        return;
    LoadScene(g_scene);
    while (Kesta::MainLoop(false)) {
        Kesta3D::Clear(plat::CLEAR_TARGET, 0xFF202428, 1.0f, 0, nullptr);
        if (Kesta3D::BeginScene()) {
            // Read after MainLoop returns, and the harness pauses the game inside that call, so a
            // case set between two steps is used by the very next frame.
            const int c = g_scene.drawCase;
            g_scene.mesh.Draw(g_scene.effects[c], static_cast<EffectCase>(c), g_scene.texture);
            Kesta3D::EndScene();
        }
        Kesta3D::Refresh();
    }
    ReleaseScene(g_scene);
}

class EffectSceneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { effecttest::WriteMeshTexture(kFolder); }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(std::filesystem::path(plat::ExecutableFolder()) / kFolder);
    }
};

TEST_F(EffectSceneTest, EachEffectFrameMatchesItsGoldenCopy)
{
    harness::Harness h({&SceneInit, &SceneMain});
    ASSERT_TRUE(h.Boot());
    // Draws frame 1 with case 0 before any comparison; the loop below then draws case c in frame c
    // + 2, so case 0 is drawn twice.
    ASSERT_TRUE(h.Step(1));
    ASSERT_TRUE(g_scene.meshMade);
    ASSERT_NE(g_scene.texture, nullptr);
    // Declared after the harness, so a failed assertion drops this reference before the harness
    // destructor finishes the run.
    plat::GfxRef<plat::GfxSurface> backBuffer;
    ASSERT_TRUE(plat::Succeeded(Kesta3D::GetDevice()->GetBackBuffer(0, 0, plat::BACKBUFFER_TYPE_MONO,
                                                                      backBuffer.Put())));
    for (int c = 0; c < kCases; ++c) {
        ASSERT_NE(g_scene.effects[c], nullptr) << c;
        g_scene.drawCase = c;
        ASSERT_TRUE(h.Step(1));
        const char* golden = effecttest::SpecOf(static_cast<EffectCase>(c)).golden;
        // A mismatch is only recorded, so the remaining effects are still compared in the same
        // run.
        EXPECT_TRUE(gfxtest::MatchesGolden(backBuffer.Get(), golden)) << golden;
    }
    // Finish resets the engine, so the test gives up its hold on the surface first.
    backBuffer.Reset();
    EXPECT_EQ(h.Finish(), 0);
    EXPECT_TRUE(h.MessageBoxes().empty());
}

}  // namespace
