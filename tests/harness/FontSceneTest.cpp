// A line of Japanese text booted through the harness on a game of its own:
// fonts built by the font builder from IPAGothic, loaded as the game loads
// its fonts (".tga" sheets, no depth sort, FORMAT_TEXTURE) and drawn fixed
// pitch and proportional onto two bands. The frame is compared with its
// golden copy byte for byte when the font file and the FreeType version are
// those the golden copy was made with (tests/golden/font_line.txt); the
// draw requests are checked always.
#include "tests/harness/FontGolden.h"
#include "tests/harness/Harness.h"

#include "engine/core/Kesta.h"
#include "engine/gfx/CSprite2D.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaFontSprite.h"
#include "engine/gfx/KestaSprite.h"
#include "platform/PlatFont.h"
#include "platform/PlatProcess.h"
#include "platform/PlatText.h"
#include "tests/engine/file/ToolRunner.h"
#include "tests/platform/GfxTestSupport.h"
#include "tests/platform/Sha256.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr int kWidth = 480, kHeight = 96;
// The fonts' stems: their files sit at the top of the program folder and
// their sheets under font/, where the game keeps its own.
const char* const kWhite = "fontscene_white26";
const char* const kBlack = "fontscene_black20";
const char kLine[] = "ミラヴェスの物語　第一章「旅立ち」";
const char kSmall[] = "Kesta: 漢字とかなのテスト (20px)";
// The fonts carry their own colours; the game draws them in white.
constexpr KestaColor kDrawColor = 0xFFFFFFFF;

std::filesystem::path Folder() { return plat::ExecutableFolder(); }

// ---- The scene's game ----

struct Scene {
    CFontSprite2D* white = nullptr;
    CFontSprite2D* black = nullptr;
    CSprite2D* band = nullptr;  // untextured: the light band under the black text
};
Scene g_scene;

bool SceneInit()
{
    Kesta::SetWindowTitle(u"Kesta font scene");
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
    s.white = KestaFontSprite::Create((std::string(kWhite) + ".zot").c_str(), ".tga", 1, 2048, false, FORMAT_TEXTURE);
    s.black = KestaFontSprite::Create((std::string(kBlack) + ".zot").c_str(), ".tga", 1, 3048, false, FORMAT_TEXTURE);
    s.band = KestaSprite::Create(6, 0, false);
}

void ReleaseScene(Scene& s)
{
    KestaFontSprite::Release(s.white);
    KestaFontSprite::Release(s.black);
    KestaSprite::Release(s.band);
    s = Scene();
}

void DrawScene(Scene& s)
{
    s.band->Begin();
    s.band->DrawSquare({0, 52, kWidth, 44}, 40000.0f, nullptr, 0xFFE8E0D0, 0, false);
    s.band->End();
    KestaFontSprite::Begin(s.white, 0);
    KestaFontSprite::DrawString(s.white, kLine, 12, 12, 32767.0f, kDrawColor);
    KestaFontSprite::End(s.white);
    KestaFontSprite::Begin(s.black, 1);
    KestaFontSprite::DrawStringP(s.black, kSmall, 12, 62, 32767.0f, kDrawColor);
    KestaFontSprite::End(s.black);
    KestaSprite::Rendering(s.band);
    KestaFontSprite::Rendering(s.white);
    KestaFontSprite::Rendering(s.black);
}

void SceneMain()
{
    if (!Kesta::Start())
        return;
    LoadScene(g_scene);
    while (Kesta::MainLoop(false)) {
        Kesta3D::Clear(plat::CLEAR_TARGET, 0xFF283C5A, 1.0f, 0, nullptr);
        if (Kesta3D::BeginScene()) {
            DrawScene(g_scene);
            Kesta3D::EndScene();
        }
        Kesta3D::Refresh();
    }
    ReleaseScene(g_scene);
}

class FontScene : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::string list = (Folder() / "fontscene_chars.txt").string();
        std::ofstream(list) << plat::Cp932ToUtf8(std::string(kLine) + kSmall);
        const struct {
            const char* stem;
            const char* size;
            const char* color;
        } fonts[] = {{kWhite, "26", "white"}, {kBlack, "20", "black"}};
        for (const auto& f : fonts) {
            const auto r = filetest::RunTool(MVZOT_PATH,
                                             {"build", Folder().string(), f.stem, "--size", f.size, "--color",
                                              f.color, "--chars", list},
                                             (Folder() / "fontscene_err.txt").string());
            ASSERT_EQ(r.status, 0) << r.err;
        }
    }
    static void TearDownTestSuite()
    {
        for (const char* stem : {kWhite, kBlack}) {
            std::filesystem::remove(Folder() / (std::string(stem) + ".zot"));
            std::filesystem::remove(Folder() / "font" / (std::string(stem) + "_00.tga"));
        }
        for (const char* name : {"fontscene_chars.txt", "fontscene_err.txt"})
            std::filesystem::remove(Folder() / name);
        std::error_code ec;
        std::filesystem::remove(Folder() / "font", ec);  // the fonts' folder, once empty
    }
};

TEST_F(FontScene, TheLineMatchesItsGoldenCopy)
{
    harness::Harness h({&SceneInit, &SceneMain});
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(h.Step(2));
    ASSERT_NE(g_scene.white, nullptr);
    ASSERT_NE(g_scene.black, nullptr);
    plat::GfxRef<plat::GfxSurface> backBuffer;
    ASSERT_TRUE(plat::Succeeded(Kesta3D::GetDevice()->GetBackBuffer(0, 0, plat::BACKBUFFER_TYPE_MONO,
                                                                      backBuffer.Put())));
    EXPECT_TRUE(harness::MatchesFontGolden(backBuffer.Get(), "font_line"));
    EXPECT_EQ(h.Finish(), 0);
    EXPECT_TRUE(h.MessageBoxes().empty());
}

TEST_F(FontScene, TheRecorderTellsEachStringByItsShiftJisBytes)
{
    harness::Harness h({&SceneInit, &SceneMain});
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(h.Step(2));
    const std::vector<harness::DrawRecord> frame = h.Draws().LastFrame();
    using harness::DrawRecorder;
    EXPECT_EQ(DrawRecorder::Texts(DrawRecorder::FontStrings(frame)),
              (std::vector<std::string>{kLine, kSmall}));
    const std::vector<harness::DrawRecord> white = DrawRecorder::FontStrings(frame, std::string(kWhite) + ".ZOT");
    ASSERT_EQ(white.size(), 1u);
    EXPECT_EQ(white[0].text, std::string("\x83\x7E\x83\x89\x83\x94\x83\x46\x83\x58", 10) + "の物語　第一章「旅立ち」");
    EXPECT_EQ(white[0].kind, KestaDrawKind::FontString) << "fixed pitch";
    EXPECT_EQ(white[0].object, g_scene.white);
    EXPECT_EQ(white[0].dest.x, 12.0f);
    EXPECT_EQ(white[0].dest.y, 12.0f);
    EXPECT_EQ(white[0].z, 32767.0f);
    EXPECT_EQ(white[0].color, kDrawColor);
    const std::vector<harness::DrawRecord> black = DrawRecorder::FontStrings(frame, std::string(kBlack) + ".zot");
    ASSERT_EQ(black.size(), 1u);
    EXPECT_EQ(black[0].kind, KestaDrawKind::FontStringP) << "proportional";
    EXPECT_EQ(black[0].dest.y, 62.0f);
    // Each font's sheet sprite is rendered once a frame, with what it drew.
    const std::vector<harness::DrawRecord> renders = DrawRecorder::OfKind(frame, KestaDrawKind::Render);
    ASSERT_EQ(renders.size(), 3u);
    EXPECT_EQ(renders[1].TextureFile(), std::string(kWhite) + "_00.tga");
    EXPECT_EQ(renders[1].vertices, 6u * 17) << "17 glyphs; the full-width space is one too";
    EXPECT_EQ(h.Finish(), 0);
}

}  // namespace
