// Japanese text in 3D booted through the harness on a game of its own: a
// font built by the font builder from IPAGothic, loaded into a 3D font
// sprite (".tga" sheets, FORMAT_TEXTURE) and drawn through the game's
// camera onto two styles that face the eye, one of them turned away a
// little: fixed pitch over two lines, and proportional. The frame is
// compared with its golden copy when the font file and the FreeType version
// are those it was made with; the glyph requests are checked always.
#include "tests/harness/FontGolden.h"
#include "tests/harness/Harness.h"

#include "engine/core/Kesta.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaCamera.h"
#include "engine/gfx3d/CFontSprite3D.h"
#include "engine/gfx3d/CSprite3D.h"
#include "engine/gfx3d/KestaFontSprite3D.h"
#include "platform/PlatProcess.h"
#include "platform/PlatText.h"
#include "tests/engine/file/ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr int kWidth = 320, kHeight = 180;
const char* const kStem = "font3dscene_white26";
const char kLine[] = "ミラヴェスの物語\n第一章「旅立ち」";
const char kSmall[] = "Kesta 3D: かな";

std::filesystem::path Folder() { return plat::ExecutableFolder(); }

struct Scene {
    CFontSprite3D* font = nullptr;
    int32_t camera = -1;
};
Scene g_scene;

const CVector3 kEye(0, 0, -50);

bool SceneInit()
{
    Kesta::SetWindowTitle(u"Kesta 3D font scene");
    Kesta::SetScreenInfo(kWidth, kHeight, true);
    Kesta::SetFrameRate(60);
    return true;
}

void LoadScene(Scene& s)
{
    Kesta3D::SetAlphaTestEnable(true);
    Kesta3D::SetFilterEnable(false);
    Kesta3D::SetBlendingType(BLEND_ALPHA);
    Kesta3D::SetRenderState(plat::RS_CULLMODE, plat::CULL_CCW);
    s.camera = KestaCamera::Create();
    KestaCamera::CreateProjection(s.camera, 1.0471976f, 1.0f, 1000.0f, 1.7777778f);
    s.font = KestaFontSprite3D::GetManager()->CreateFromFile((std::string(kStem) + ".zot").c_str(), ".tga", 1024,
                                                             FORMAT_TEXTURE);
}

void ReleaseScene(Scene& s)
{
    if (s.font)
        s.font->Release();
    KestaCamera::Release(s.camera);
    s = Scene();
}

void DrawScene(Scene& s)
{
    if (!s.font)
        return;
    // Styles whose front looks toward the eye: the text reads left to right.
    // The title's faces the image plane, the other's is turned away.
    CStyle title;
    title.LookAt(CVector3(-44, 20, 0), CVector3(-44, 20, -50), nullptr);
    title.TransformUpdate();
    CStyle turned;
    turned.LookAt(CVector3(-30, -12, 10), CVector3(-10, 0, -50), nullptr);
    turned.TransformUpdate();
    s.font->Begin(0);
    s.font->DrawString(title, kLine, 9.0f, 0xFFFFFFFF);
    s.font->DrawStringP(turned, kSmall, 7.0f, 0xFFFFD080);
    s.font->End();
    s.font->Rendering();
}

void SceneMain()
{
    if (!Kesta::Start())
        return;
    LoadScene(g_scene);
    while (Kesta::MainLoop(false)) {
        Kesta3D::Clear(plat::CLEAR_TARGET, 0xFF283C5A, 1.0f, 0, nullptr);
        KestaCamera::TransformReset(g_scene.camera);
        KestaCamera::LookAt(g_scene.camera, kEye, CVector3(0, 0, 50), nullptr);
        KestaCamera::TransformUpdate(g_scene.camera);
        Kesta3D::SetCamera(g_scene.camera);
        if (Kesta3D::BeginScene()) {
            DrawScene(g_scene);
            Kesta3D::EndScene();
        }
        Kesta3D::Refresh();
    }
    ReleaseScene(g_scene);
}

class Font3DScene : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::string list = (Folder() / "font3dscene_chars.txt").string();
        std::ofstream(list) << plat::Cp932ToUtf8(std::string(kLine) + kSmall);
        const auto r = filetest::RunTool(
            MVZOT_PATH, {"build", Folder().string(), kStem, "--size", "26", "--color", "white", "--chars", list},
            (Folder() / "font3dscene_err.txt").string());
        ASSERT_EQ(r.status, 0) << r.err;
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove(Folder() / (std::string(kStem) + ".zot"));
        std::filesystem::remove(Folder() / "font" / (std::string(kStem) + "_00.tga"));
        for (const char* name : {"font3dscene_chars.txt", "font3dscene_err.txt"})
            std::filesystem::remove(Folder() / name);
        std::error_code ec;
        std::filesystem::remove(Folder() / "font", ec);  // the fonts' folder, once empty
    }
};

TEST_F(Font3DScene, TheTextMatchesItsGoldenCopy)
{
    harness::Harness h({&SceneInit, &SceneMain});
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(h.Step(2));
    ASSERT_NE(g_scene.font, nullptr);
    // One billboard per glyph: 16 of the two lines (the line feed draws
    // nothing), 10 of the proportional line (its two spaces neither).
    ASSERT_EQ(g_scene.font->GetSheetCount(), 1);
    const CSprite3D* sheet = g_scene.font->GetSprite(0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetVertexCount(), 6u * (16 + 10));
    EXPECT_EQ(sheet->GetVertexKind(), 1u);
    EXPECT_EQ(g_scene.font->GetMaxLineLength(kLine), 16);
    plat::GfxRef<plat::GfxSurface> backBuffer;
    ASSERT_TRUE(plat::Succeeded(Kesta3D::GetDevice()->GetBackBuffer(0, 0, plat::BACKBUFFER_TYPE_MONO,
                                                                      backBuffer.Put())));
    EXPECT_TRUE(harness::MatchesFontGolden(backBuffer.Get(), "font3d_line"));
    EXPECT_EQ(h.Finish(), 0);
    EXPECT_TRUE(h.MessageBoxes().empty());
}

}  // namespace
