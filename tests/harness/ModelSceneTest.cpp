// A hand-filled model mesh of two materials (a warm and a cool tint over one
// texture) with a morph target, drawn through its generated effect at a
// morph weight of 0.5 on a game of its own booted through the harness. The
// frame is compared with its golden copy.
#include "tests/harness/Harness.h"

#include "engine/core/Kesta.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/gfx3d/KestaShaderFx.h"
#include "platform/PlatProcess.h"
#include "tests/engine/gfx3d/EffectMesh.h"
#include "tests/engine/gfx3d/ModelTestMesh.h"
#include "tests/platform/GfxTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using modeltest::ModelTestMesh;

constexpr int kWidth = 160, kHeight = 120;
// Five a side gives 25 vertices, 4 x 4 cells and 32 triangles.
constexpr uint16_t kSide = 5;  // vertices per side
const char* const kFolder = "modelscene";

// The texture and effect are plain pointers that SceneMain must release itself, while the mesh is
// held. The test may read them while the game is paused, but not after Finish, when SceneMain has
// let them go.
struct ModelScene {
    CTexture* texture = nullptr;
    CShader* effect = nullptr;
    KestaHeld<ModelTestMesh> mesh;
    bool made = false;
    uint32_t triangles = 0;
};
ModelScene g_scene;

// A grid of kSide x kSide vertices over [-s, s] x [-s, s], bent by `bend`
// (x moves with y), at depth 0.5.
std::vector<KestaModelVertex> Grid(float s, float bend)
{
    // Rows run from the top (y = s) down, so vertex (i, j) has index j * kSide + i, which
    // GridIndices relies on. With s 0.5 and bend 0.6 the first vertex has y = 0.5 and x = -0.5 +
    // 0.3 = -0.2, and the last is at (0.2, -0.5).
    std::vector<KestaModelVertex> out;
    for (uint16_t j = 0; j < kSide; ++j)
        for (uint16_t i = 0; i < kSide; ++i) {
            const float u = float(i) / (kSide - 1), v = float(j) / (kSide - 1);
            const float y = s - 2 * s * v;
            out.push_back(modeltest::Vertex(-s + 2 * s * u + bend * y, y, 0.5f, u, v));
        }
    return out;
}

std::vector<uint16_t> GridIndices()
{
    std::vector<uint16_t> out;
    for (uint16_t j = 0; j + 1 < kSide; ++j)
        for (uint16_t i = 0; i + 1 < kSide; ++i) {
            // The corners of one cell: a and b on its upper edge, c and d below them. The first
            // cell has 0, 1, 5 and 6, giving the triangles 0, 1, 6 and 6, 5, 0. The casts are
            // needed because the sums are computed as int.
            const uint16_t a = uint16_t(j * kSide + i), b = uint16_t(a + 1), c = uint16_t(a + kSide),
                           d = uint16_t(c + 1);
            for (uint16_t index : {a, b, d, d, c, a})
                out.push_back(index);
        }
    return out;
}

// Needs s.texture loaded beforehand. A false return can leave the mesh partly built, so it must
// not be drawn; SceneMain's release at the end still covers it.
bool BuildMesh(ModelScene& s)
{
    s.mesh.reset(new ModelTestMesh);
    KestaHeld<ModelTestMesh> target(new ModelTestMesh);
    // Both grids come from the same function and share their indices, so vertex n of the target is
    // the counterpart of vertex n of the mesh.
    if (!s.mesh->Fill(Grid(0.8f, 0.0f), GridIndices(), 0) || !target->Fill(Grid(0.5f, 0.6f), GridIndices(), 0, false))
        return false;
    // The upper half of the triangles in a warm tint, the lower in a cool one.
    const uint32_t half = (kSide - 1) * (kSide - 1);
    KestaMaterialColor warm{{1.0f, 0.6f, 0.3f, 1.0f}, {}, {}, {}, 0.0f};
    KestaMaterialColor cool{{0.3f, 0.7f, 1.0f, 1.0f}, {}, {}, {}, 0.0f};
    // The ranges are counted in triangles: 0 to 15 are warm and 16 to 31 cool. A row of cells has
    // 8 triangles and the rows start at the top, so the first 16 are the upper two rows.
    s.mesh->AddMaterial("warm", 0, half)->SetMaterial(warm);
    s.mesh->AddMaterial("cool", half, half)->SetMaterial(cool);
    s.mesh->SetMaterialTexture(0, s.texture, -1);
    if (!s.mesh->SetMorphTarget(target.get()))
        return false;
    uint32_t mask = 0;
    // The mask is filled in by this call and belongs to the effect made here, so the two are
    // handed to SetEffect together.
    s.effect = KestaShaderFx::Create(EFFECT_MORPH, 0, 0, &mask);
    if (!s.effect)
        return false;
    s.mesh->SetEffect(s.effect, mask);
    s.mesh->SetMorphWeight(0.5f);
    // With this and the world matrix both identity there is no camera: grid positions are already
    // screen positions from -1 to 1.
    s.mesh->viewProjection.Identity();
    CMatrix identity;
    identity.Identity();
    s.mesh->UpdateMatrix(identity, 0);
    return true;
}

bool SceneInit()
{
    Kesta::SetWindowTitle(u"Kesta model scene");
    Kesta::SetScreenInfo(kWidth, kHeight, true);
    Kesta::SetFrameRate(60);
    return true;
}

void SceneMain()
{
    if (!Kesta::Start())
        return;
    Kesta3D::SetFilterEnable(false);
    g_scene.texture = KestaTexture::CreateFromFile("modelscene/tiles.png", FORMAT_TEXTURE, 0);
    // Without a texture the mesh is not built at all. Either failure leaves made false and the
    // loop runs on, so the test can report it.
    g_scene.made = g_scene.texture && BuildMesh(g_scene);
    while (Kesta::MainLoop(false)) {
        Kesta3D::Clear(plat::CLEAR_TARGET, 0xFF202428, 1.0f, 0, nullptr);
        if (Kesta3D::BeginScene()) {
            // With culling off, the winding of the grid's triangles does not matter.
            Kesta3D::SetRenderState(plat::RS_CULLMODE, plat::CULL_NONE);
            if (g_scene.made)
                g_scene.triangles = g_scene.mesh->Draw();
            Kesta3D::EndScene();
        }
        Kesta3D::Refresh();
    }
    // The mesh goes first because it was given the effect and the texture released after it.
    g_scene.mesh.reset();
    KestaShaderFx::Release(g_scene.effect);
    g_scene.effect = nullptr;
    KestaTexture::Release(g_scene.texture);
    g_scene.texture = nullptr;
}

class ModelSceneTest : public ::testing::Test {
protected:
    // The texture has to be on disk before the boot, since SceneMain loads it there by a path that
    // spells out this folder's name.
    static void SetUpTestSuite() { effecttest::WriteMeshTexture(kFolder); }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(std::filesystem::path(plat::ExecutableFolder()) / kFolder);
    }
};

TEST_F(ModelSceneTest, TwoMaterialMorphMeshMatchesItsGoldenFrame)
{
    harness::Harness h({&SceneInit, &SceneMain});
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(h.Step(2));
    // Must stop the test on failure: the mesh is used below and may be missing or half built.
    ASSERT_TRUE(g_scene.made);
    EXPECT_EQ(g_scene.triangles, 2u * (kSide - 1) * (kSide - 1));
    EXPECT_EQ(g_scene.mesh->GetVertexFormat(), 1);
    plat::GfxRef<plat::GfxSurface> backBuffer;
    ASSERT_TRUE(plat::Succeeded(Kesta3D::GetDevice()->GetBackBuffer(0, 0, plat::BACKBUFFER_TYPE_MONO,
                                                                      backBuffer.Put())));
    EXPECT_TRUE(gfxtest::MatchesGolden(backBuffer.Get(), "model_morph"));
    // Dropped before Finish ends the game, so this test holds no back buffer while the engine
    // shuts down.
    backBuffer.Reset();
    EXPECT_EQ(h.Finish(), 0);
    EXPECT_TRUE(h.MessageBoxes().empty());
}

}  // namespace
