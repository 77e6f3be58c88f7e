// Models loaded from the placeholder set and drawn through their generated
// effects on a game of its own booted through the harness: the textured
// cube in shading mode 0, and the skinned bar at the start and the middle
// of its bending set. Each frame is compared with its golden copy, and a
// frame after a forced device loss with the one before.
#include "tests/harness/Harness.h"

#include "engine/core/Kesta.h"
#include "engine/gfx/CSurface.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaCamera.h"
#include "engine/gfx/KestaSurface.h"
#include "engine/gfx3d/CModel.h"
#include "engine/gfx3d/CModelMgr.h"
#include "engine/gfx3d/KestaModelEx.h"
#include "platform/PlatProcess.h"
#include "tests/platform/GfxTestSupport.h"
#include "tools/mvmodel/ModelSet.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr int kWidth = 160, kHeight = 120;
const char* const kFolder = "modelfiles";

// Shoot fills in the file, time, turn and view before the boot, and the game's side fills in the
// rest. It is a global because the two harness hooks take no arguments.
struct ModelFileScene {
    const char* file = "";
    float time = 0.0f;
    // The values used below, 6000 and 3000, are about 33 and 16.5 degrees.
    float turn = 0.0f;  // about y, 65,536 a turn
    CVector3 eye;
    CVector3 target;
    CSurface* depth = nullptr;
    CModel* model = nullptr;
    int32_t camera = -1;
    uint32_t triangles = 0;
};
ModelFileScene g_scene;

bool SceneInit()
{
    Kesta::SetWindowTitle(u"Kesta model file scene");
    Kesta::SetScreenInfo(kWidth, kHeight, true);
    Kesta::SetFrameRate(60);
    return true;
}

// Runs after Kesta::Start and before the first frame. When the file does not load, model stays
// null and the loop still draws empty frames, so the failure shows up as Shoot's null check and
// not as a crash.
void LoadScene(ModelFileScene& s)
{
    s.depth = KestaSurface::CreateDepthStencil(kWidth, kHeight, FORMAT_DEPTH16);
    Kesta3D::SetDepthStencilSurface(s.depth);
    Kesta3D::SetZBufferEnable(true);
    Kesta3D::SetZWriteEnable(true);
    Kesta3D::SetFilterEnable(false);
    s.camera = KestaCamera::Create();
    // The cast comes before the division: 160 / 120 in integers would give an aspect of 1 instead
    // of 1.333.
    KestaCamera::CreateProjection(s.camera, 1.0471976f, 0.1f, 100.0f, float(kWidth) / kHeight);
    s.model = KestaModelEx::GetManager()->CreateFromFile(s.file, 2, 0, FORMAT_TEXTURE, 0);
    if (!s.model)
        return;
    s.model->SetShadingMode(0, -1);
    CStyle style;
    style.Rotation(uint32_t(s.turn));
    style.TransformUpdate();
    s.model->SetStyle(style);
}

void ReleaseScene(ModelFileScene& s)
{
    if (s.model)
        s.model->Release();
    s.model = nullptr;
    KestaCamera::Release(s.camera);
    // The depth surface is taken off the device before it is released, so the device is not left
    // set to a surface that is gone.
    Kesta3D::SetDepthStencilSurface(nullptr);
    KestaSurface::Release(s.depth);
    s.depth = nullptr;
}

// The whole life of the scene: load, draw until MainLoop returns false, release. The test looks at
// g_scene and the back buffer while this loop is paused between steps.
void SceneMain()
{
    if (!Kesta::Start())
        return;
    LoadScene(g_scene);
    while (Kesta::MainLoop(false)) {
        Kesta3D::Clear(plat::CLEAR_TARGET | plat::CLEAR_ZBUFFER, 0xFF282C34, 1.0f, 0, nullptr);
        KestaCamera::TransformReset(g_scene.camera);
        KestaCamera::LookAt(g_scene.camera, g_scene.eye, g_scene.target, nullptr);
        KestaCamera::TransformUpdate(g_scene.camera);
        Kesta3D::SetCamera(g_scene.camera);
        if (Kesta3D::BeginScene()) {
            if (g_scene.model) {
                // The time is the fixed one from Shoot and not a running clock, so repeated frames
                // show the same pose. The comparison across a device loss depends on that. The
                // pose is set first, then the matrices, then the draw.
                g_scene.model->Animate(g_scene.time, g_scene.time, 1);
                g_scene.model->UpdateMatrix(g_scene.model->world);
                // Overwritten each frame and not added up, so the count is that of the latest
                // frame.
                g_scene.triangles = g_scene.model->Draw();
            }
            Kesta3D::EndScene();
        }
        Kesta3D::Refresh();
    }
    ReleaseScene(g_scene);
}

// The caller owns the returned reference. Shoot uses it as a temporary, so no reference to the
// back buffer is still held when the device is lost and reset.
plat::GfxRef<plat::GfxSurface> BackBuffer()
{
    plat::GfxRef<plat::GfxSurface> backBuffer;
    EXPECT_TRUE(plat::Succeeded(Kesta3D::GetDevice()->GetBackBuffer(0, 0, plat::BACKBUFFER_TYPE_MONO,
                                                                      backBuffer.Put())));
    return backBuffer;
}

class ModelFileSceneTest : public ::testing::Test {
protected:
    // Shoot loads through the relative kFolder while the files are written below the program's
    // folder, so both paths have to lead to the same place.
    static std::filesystem::path Folder() { return std::filesystem::path(plat::ExecutableFolder()) / kFolder; }
    static std::filesystem::path Texture() { return std::filesystem::path(plat::ExecutableFolder()) / mvmodel::kTextureName; }
    static void SetUpTestSuite()
    {
        std::filesystem::create_directories(Folder());
        std::string error;
        ASSERT_TRUE(mvmodel::WriteModelSet(Folder().string(), &error)) << error;
        // The cube's material names "..\tex/../stone.png": only the last part
        // is looked up, from the program folder.
        std::filesystem::copy_file(Folder() / mvmodel::kTextureName, Texture(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(Folder());
        std::filesystem::remove(Texture());
    }

    // Boots, draws two frames of `file` at `time` and compares the frame
    // with `golden`; returns the triangles drawn.
    static uint32_t Shoot(const char* file, float time, float turn, const CVector3& eye, const CVector3& target,
                          const char* golden, bool loseDevice = false)
    {
        // The scene keeps a bare pointer into this string, so it must live until the harness has
        // finished.
        const std::string path = std::string(kFolder) + "/" + file;
        // The scene outlasts a single shot. Clearing it keeps a model pointer or triangle count
        // from an earlier boot from satisfying the checks below.
        g_scene = ModelFileScene{};
        g_scene.file = path.c_str();
        g_scene.time = time;
        g_scene.turn = turn;
        g_scene.eye = eye;
        g_scene.target = target;
        harness::Harness h({&SceneInit, &SceneMain});
        EXPECT_TRUE(h.Boot());
        EXPECT_TRUE(h.Step(2));
        EXPECT_NE(g_scene.model, nullptr);
        // Read before a device loss is forced, so the count belongs to the frame compared with the
        // golden copy.
        const uint32_t triangles = g_scene.triangles;
        EXPECT_TRUE(gfxtest::MatchesGolden(BackBuffer().Get(), golden));
        if (loseDevice) {
            // The pixels are copied out now, because the surface's contents do not outlive the
            // loss. The frame drawn afterwards must equal them exactly.
            const gfxtest::Image before = gfxtest::ReadSurface(Kesta3D::GetDevice(), BackBuffer().Get());
            Kesta3D::GetDevice()->ForceLoss(0);
            EXPECT_TRUE(h.Step(3));  // lost, reset, drawn again
            const gfxtest::Image after = gfxtest::ReadSurface(Kesta3D::GetDevice(), BackBuffer().Get());
            EXPECT_EQ(after.argb, before.argb);
        }
        EXPECT_EQ(h.Finish(), 0);
        EXPECT_TRUE(h.MessageBoxes().empty());
        return triangles;
    }
};

TEST_F(ModelFileSceneTest, TexturedCubeInShadingModeZero)
{
    // Both files are held to one golden copy, so they must give the same picture. The 12 triangles
    // are two for each of the cube's six faces.
    for (const char* file : {"cube_txt.x", "cube_bin.x"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(Shoot(file, 0.0f, 6000.0f, CVector3(1.2f, 1.4f, -2.2f), CVector3(0, 0, 0), "model_cube", true),
                  12u);
    }
}

TEST_F(ModelFileSceneTest, SkinnedBarAtTheStartAndTheMiddleOfItsBend)
{
    // Eye and target differ in z alone, so the view runs straight along that axis at half height
    // 1.5.
    const CVector3 eye(0, 1.5f, -5.0f), target(0, 1.5f, 0);
    for (const char* file : {"skin_bar_txt.x", "skin_bar_bin.x"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(Shoot(file, 0.0f, 3000.0f, eye, target, "model_skin_start"), 28u);
        // This is a fresh boot, so time 50 is set directly and not reached by playing on from the
        // start. The device loss is tried here, where the bar is bent.
        EXPECT_EQ(Shoot(file, 50.0f, 3000.0f, eye, target, "model_skin_middle", true), 28u);
    }
}

}  // namespace
