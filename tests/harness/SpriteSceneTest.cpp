// A small sprite scene booted through the harness on a game of its own:
// shapes, flips, rotations, half alpha, alpha-tested edges, depth-sorted
// quads and the depth test, drawn the way the game's scenes draw (textures
// from files, Begin, requests, End, Rendering inside the scene bracket). The
// frame is compared with its golden copy byte for byte, and the recorder is
// asked what the frame drew by image name and in which order the sprites
// were rendered.
#include "tests/harness/Harness.h"

#include "engine/core/Kesta.h"
#include "engine/core/KestaFrame.h"
#include "engine/gfx/CSprite2D.h"
#include "engine/gfx/CSurface.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaSprite.h"
#include "engine/gfx/KestaSurface.h"
#include "engine/gfx/KestaTexture.h"
#include "platform/PlatProcess.h"
#include "tests/platform/GfxTestSupport.h"
#include "tests/platform/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

constexpr int kWidth = 320, kHeight = 240;
const char* const kFolder = "sprite_scene";

// ---- The images, written beside the program (its folder is where the
// engine looks for loose files) ----

uint32_t Checker(uint32_t x, uint32_t y) { return ((x / 8 + y / 8) & 1) ? 0xFFC8C8C8 : 0xFFF0F0F0; }

// An arrow pointing right: a red-to-yellow body on a transparent ground, so
// flips and turns show, and the alpha test drops the ground.
uint32_t Arrow(uint32_t x, uint32_t y)
{
    const int dy = static_cast<int>(y) - 16;
    const bool shaft = x < 20 && dy >= -5 && dy <= 5;
    const bool head = x >= 20 && x < 32 && std::abs(dy) <= 31 - static_cast<int>(x);
    return shaft || head ? 0xFFFF0000u | (x * 8) << 8 : 0x00000000u;
}

// A soft square: alpha rising from the edges to the middle.
uint32_t Glow(uint32_t x, uint32_t y)
{
    const uint32_t d = std::min(std::min(x, 15 - x), std::min(y, 15 - y));
    return (0x40 + d * 0x18) << 24 | 0xFFFFFF;
}

template <class Pixel>
void WriteImage(const std::string& name, uint32_t width, uint32_t height, Pixel pixel)
{
    std::vector<uint32_t> argb;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            argb.push_back(pixel(x, y));
    const imagetest::Bytes png = imagetest::PngFromArgb(width, height, argb);
    const std::filesystem::path folder = std::filesystem::path(plat::ExecutableFolder()) / kFolder;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
}

// ---- The scene's game ----

struct Scene {
    CSurface* depth = nullptr;
    CTexture* checker = nullptr;
    CTexture* arrow = nullptr;
    CTexture* glow = nullptr;
    CSprite2D* background = nullptr;
    CSprite2D* arrows = nullptr;
    CSprite2D* shapes = nullptr;  // untextured
    CSprite2D* sorted = nullptr;  // depth sort
    CSprite2D* hidden = nullptr;  // behind the background
    int frame = 0;
};
Scene g_scene;

bool SceneInit()
{
    Kesta::SetWindowTitle(u"Kesta sprite scene");
    Kesta::SetScreenInfo(kWidth, kHeight, true);
    Kesta::SetFrameRate(60);
    return true;
}

void LoadScene(Scene& s)
{
    s.depth = KestaSurface::CreateDepthStencil(kWidth, kHeight, FORMAT_DEPTH16);
    Kesta3D::SetDepthStencilSurface(s.depth);
    // The game's own states: alpha test, point sampling, alpha blending,
    // the Z test and Z write, counter-clockwise culling.
    Kesta3D::SetAlphaTestEnable(true);
    Kesta3D::SetFilterEnable(false);
    Kesta3D::SetBlendingType(BLEND_ALPHA);
    Kesta3D::SetZBufferEnable(true);
    Kesta3D::SetZWriteEnable(true);
    Kesta3D::SetRenderState(plat::RS_CULLMODE, plat::CULL_CCW);
    s.checker = KestaTexture::CreateFromFile("sprite_scene/checker.png", FORMAT_TEXTURE, 0);
    s.arrow = KestaTexture::CreateFromFile("sprite_scene/arrow.png", FORMAT_TEXTURE, 0);
    s.glow = KestaTexture::CreateFromFile("sprite_scene/glow.png", FORMAT_TEXTURE, 0);
    s.background = KestaSprite::Create(6, 1, false);
    s.arrows = KestaSprite::Create(60, 1, false);
    s.shapes = KestaSprite::Create(300, 0, false);
    s.sorted = KestaSprite::Create(18, 1, true);
    s.hidden = KestaSprite::Create(6, 0, false);
    KestaSprite::SetTexture(s.background, 0, s.checker);
    KestaSprite::SetTexture(s.arrows, 0, s.arrow);
    KestaSprite::SetTexture(s.sorted, 0, s.glow);
}

void ReleaseScene(Scene& s)
{
    for (CSprite2D* sprite : {s.background, s.arrows, s.shapes, s.sorted, s.hidden})
        KestaSprite::Release(sprite);
    for (CTexture* texture : {s.checker, s.arrow, s.glow})
        KestaTexture::Release(texture);
    Kesta3D::SetDepthStencilSurface(nullptr);
    KestaSurface::Release(s.depth);
    s = Scene();
}

void DrawScene(Scene& s)
{
    const KestaRect arrowSource{0, 0, 32, 32};
    const KestaRect glowSource{0, 0, 16, 16};
    // The checker repeats one texel to a pixel over the screen, far behind.
    const KestaRect screen{0, 0, kWidth, kHeight};
    KestaSprite::Begin(s.background);
    KestaSprite::DrawSquare(s.background, screen, 60000.0f, &screen, 0xFFFFFFFF, 1, false);
    KestaSprite::End(s.background);

    KestaSprite::Begin(s.arrows);
    KestaSprite::DrawSquare(s.arrows, {16, 16, 64, 64}, 32767.0f, &arrowSource, 0xFFFFFFFF, 1, false);
    KestaSprite::DrawSquare(s.arrows, {96, 16, 64, 64}, 32767.0f, &arrowSource, 0xFFFFFFFF, 1, true);
    KestaSprite::DrawSquareRotate(s.arrows, {176, 16, 64, 64}, 32767.0f, &arrowSource, 0xFFFFFFFF,
                                  2048 * s.frame, 1, 0.0f, 0.0f, false);
    KestaSprite::DrawSquareRotate(s.arrows, {248, 24, 48, 48}, 32767.0f, &arrowSource, 0xFF80FF80, 8192, 1,
                                  24.0f, 0.0f, false);
    KestaSprite::DrawSquare(s.arrows, {16, 96, 96, 48}, 32767.0f, &arrowSource, 0x80FFFFFF, 1, false);
    KestaSprite::End(s.arrows);

    s.shapes->Begin();
    s.shapes->DrawRing(176, 140, 30000.0f, nullptr, 12, 36, 0xFF2040FF, 0x802040FF, 12, 1.0f, 0, false);
    const SpriteVertex2D triangle[3] = {{232, 112, 30000, 1, 0xFFFF8000, 0, 0},
                                        {296, 112, 30000, 1, 0xFF00C000, 0, 0},
                                        {264, 168, 30000, 1, 0xFF0000FF, 0, 0}};
    s.shapes->DrawTriangleRotate(triangle, 4096);
    const float x[4] = {300, 220, 140, 60}, y[4] = {220, 200, 224, 204}, z[4] = {30000, 30000, 30000, 30000};
    const float half[4] = {4, 8, 8, 4};
    const int32_t angle[4] = {-2048, 2048, -2048, 2048};
    const KestaColor colors[4] = {0xFFFF00FF, 0xFF00FFFF, 0xFFFFFF00, 0xFFFF00FF};
    s.shapes->DrawStrip(x, y, z, half, angle, colors, 4, {}, nullptr);
    s.shapes->End();

    // Requested nearest first; the depth sort draws the deepest first.
    KestaSprite::Begin(s.sorted);
    KestaSprite::DrawSquare(s.sorted, {40, 150, 48, 48}, 10000.0f, &glowSource, 0xFFFF4040, 1, false);
    KestaSprite::DrawSquare(s.sorted, {56, 166, 48, 48}, 20000.0f, &glowSource, 0xFF40FF40, 1, false);
    KestaSprite::DrawSquare(s.sorted, {72, 182, 48, 48}, 25000.0f, &glowSource, 0xFF4040FF, 1, false);
    KestaSprite::End(s.sorted);

    // Farther than the background: the depth test hides it.
    KestaSprite::Begin(s.hidden);
    KestaSprite::DrawSquare(s.hidden, {0, 0, 160, 120}, 62000.0f, nullptr, 0xFFFFFF00, 0, false);
    KestaSprite::End(s.hidden);

    for (CSprite2D* sprite : {s.background, s.arrows, s.shapes, s.sorted, s.hidden})
        KestaSprite::Rendering(sprite);
}

void SceneMain()
{
    if (!Kesta::Start())
        return;
    LoadScene(g_scene);
    while (Kesta::MainLoop(false)) {
        ++g_scene.frame;
        Kesta3D::Clear(plat::CLEAR_TARGET | plat::CLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0, nullptr);
        if (Kesta3D::BeginScene()) {
            DrawScene(g_scene);
            Kesta3D::EndScene();
        }
        Kesta3D::Refresh();
    }
    ReleaseScene(g_scene);
}

class SpriteScene : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WriteImage("checker.png", 32, 32, Checker);
        WriteImage("arrow.png", 32, 32, Arrow);
        WriteImage("glow.png", 16, 16, Glow);
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(std::filesystem::path(plat::ExecutableFolder()) / kFolder);
    }
};

TEST_F(SpriteScene, TheFrameMatchesItsGoldenCopy)
{
    harness::Harness h({&SceneInit, &SceneMain});
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(h.Step(3));
    ASSERT_NE(g_scene.arrows, nullptr);
    plat::GfxRef<plat::GfxSurface> backBuffer;
    ASSERT_TRUE(plat::Succeeded(Kesta3D::GetDevice()->GetBackBuffer(0, 0, plat::BACKBUFFER_TYPE_MONO,
                                                                      backBuffer.Put())));
    EXPECT_TRUE(gfxtest::MatchesGolden(backBuffer.Get(), "sprite_scene"));
    EXPECT_EQ(h.Finish(), 0);
    EXPECT_TRUE(h.MessageBoxes().empty());
}

TEST_F(SpriteScene, TheRecorderTellsWhatEachFrameDrewByImageAndInOrder)
{
    harness::Harness h({&SceneInit, &SceneMain});
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(h.Step(2));
    harness::DrawRecorder& draws = h.Draws();
    EXPECT_EQ(draws.CurrentFrame(), 3u);
    const std::vector<harness::DrawRecord> frame = draws.LastFrame();
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame.front().frame, 2u);
    for (size_t i = 1; i < frame.size(); ++i)
        EXPECT_EQ(frame[i].sequence, frame[i - 1].sequence + 1);

    // The arrows by their file name, in any letter case, or by the whole name.
    const std::vector<harness::DrawRecord> arrows = harness::DrawRecorder::OnTexture(frame, "ARROW.png");
    ASSERT_EQ(arrows.size(), 5u);
    EXPECT_EQ(harness::DrawRecorder::OnTexture(frame, arrows[0].texture).size(), 5u);
    EXPECT_EQ(arrows[0].kind, KestaDrawKind::Square);
    EXPECT_FALSE(arrows[0].flip);
    EXPECT_TRUE(arrows[1].flip);
    EXPECT_EQ(arrows[1].dest.x, 96.0f);
    EXPECT_EQ(arrows[1].source.w, 32.0f);
    EXPECT_EQ(arrows[1].z, 32767.0f);
    EXPECT_EQ(arrows[2].kind, KestaDrawKind::SquareRotate);
    EXPECT_EQ(arrows[2].angle, 2048 * 2);  // the frame's own angle
    EXPECT_EQ(arrows[3].pivotX, 24.0f);
    EXPECT_EQ(arrows[3].color, 0xFF80FF80u);
    EXPECT_EQ(arrows[4].color, 0x80FFFFFFu);
    EXPECT_EQ(arrows[0].object, g_scene.arrows);

    // Sprites rendered, in order; the untextured ones have no file name.
    EXPECT_EQ(harness::DrawRecorder::RenderOrder(frame),
              (std::vector<std::string>{"checker.png", "arrow.png", "", "glow.png", ""}));
    const std::vector<harness::DrawRecord> renders = harness::DrawRecorder::OfKind(frame, KestaDrawKind::Render);
    ASSERT_EQ(renders.size(), 5u);
    EXPECT_EQ(renders[3].vertices, 18u);
    // Each sprite's cycle: Begin before its requests, End after them.
    const std::vector<harness::DrawRecord> begins = harness::DrawRecorder::OfKind(frame, KestaDrawKind::Begin);
    ASSERT_EQ(begins.size(), 4u);  // the untextured shapes are not drawn through the handle calls
    EXPECT_LT(begins[1].sequence, arrows[0].sequence);

    // One more step: the frame before is kept, older ones are dropped.
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(draws.LastFrame().front().frame, 3u);
    EXPECT_TRUE(draws.Frame(1).empty());
    EXPECT_FALSE(draws.Frame(3).empty());
    EXPECT_EQ(harness::DrawRecorder::OnTexture(draws.LastFrame(), "arrow.png")[2].angle, 2048 * 3);
    EXPECT_EQ(h.Finish(), 0);
}

}  // namespace
