// A small 3D scene booted through the harness on a game of its own, seen
// through a camera of the game's projection (60 degrees, near 1, far 1000,
// 16:9) from (0, 0, -50) toward +z: a textured billboard, a ring, a
// cylinder and a ribbon on the floor from one 3D sprite, a wire box of 3D
// lines and a few 3D points, drawn the way the engine draws (Begin,
// requests, End, Rendering inside the scene bracket) with the game's states
// (depth test, alpha blending, counter-clockwise culling). The frame is
// compared with its golden copy; a forced device loss between two frames
// that make no new requests must give back the same frame.
#include "tests/harness/Harness.h"

#include "engine/core/Kesta.h"
#include "engine/gfx/CSurface.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaCamera.h"
#include "engine/gfx/KestaSurface.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/gfx3d/CLine3D.h"
#include "engine/gfx3d/CPoint3D.h"
#include "engine/gfx3d/CSprite3D.h"
#include "engine/gfx3d/KestaLine3D.h"
#include "engine/gfx3d/KestaPoint3D.h"
#include "engine/gfx3d/KestaSprite3D.h"
#include "platform/PlatProcess.h"
#include "tests/platform/GfxTestSupport.h"
#include "tests/platform/ImageFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr int kWidth = 320, kHeight = 180;
const char* const kFolder = "scene3d";

// Four coloured quarters, each a checker of its colour and white, with a
// dark frame: where each part of the image lands shows.
uint32_t Tiles(uint32_t x, uint32_t y)
{
    if (x == 0 || y == 0 || x == 63 || y == 63)
        return 0xFF202020;
    static const uint32_t quarter[4] = {0xFFE04030, 0xFF30A040, 0xFF3050E0, 0xFFE0C020};
    const uint32_t colour = quarter[(x / 32) + 2 * (y / 32)];
    return ((x / 8 + y / 8) & 1) ? colour : 0xFFF4F4F4;
}

void WriteImage()
{
    std::vector<uint32_t> argb;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            argb.push_back(Tiles(x, y));
    const imagetest::Bytes png = imagetest::PngFromArgb(64, 64, argb);
    const std::filesystem::path folder = std::filesystem::path(plat::ExecutableFolder()) / kFolder;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "tiles.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
}

// ---- The scene's game ----

struct Scene {
    CSurface* depth = nullptr;
    CTexture* tiles = nullptr;
    CSprite3D* shapes = nullptr;
    CLine3D* box = nullptr;
    CPoint3D* points = nullptr;
    int32_t camera = -1;
    bool requests = true;  // false: only Rendering, what End last uploaded
    int frame = 0;
    int resets = 0;
};
Scene g_scene;

void CountReset() { ++g_scene.resets; }

const CVector3 kEye(0, 0, -50);

bool SceneInit()
{
    Kesta::SetWindowTitle(u"Kesta 3D scene");
    Kesta::SetScreenInfo(kWidth, kHeight, true);
    Kesta::SetFrameRate(60);
    return true;
}

void LoadScene(Scene& s)
{
    s.depth = KestaSurface::CreateDepthStencil(kWidth, kHeight, FORMAT_DEPTH16);
    Kesta3D::SetDepthStencilSurface(s.depth);
    Kesta3D::SetAlphaTestEnable(true);
    Kesta3D::SetFilterEnable(false);
    Kesta3D::SetBlendingType(BLEND_ALPHA);
    Kesta3D::SetZBufferEnable(true);
    Kesta3D::SetZWriteEnable(true);
    Kesta3D::SetRenderState(plat::RS_CULLMODE, plat::CULL_CCW);
    Kesta3D::SetCallbackDeviceReset(&CountReset);
    s.camera = KestaCamera::Create();
    KestaCamera::CreateProjection(s.camera, 1.0471976f, 1.0f, 1000.0f, 1.7777778f);
    s.tiles = KestaTexture::CreateFromFile("scene3d/tiles.png", FORMAT_TEXTURE, 0);
    s.shapes = KestaSprite3D::Create(600, 1);
    s.box = KestaLine3D::GetManager()->Create(25);
    s.points = KestaPoint3D::GetManager()->Create(8);
    s.shapes->SetTexture(0, s.tiles);
    // The box turns and sits left of the centre, below.
    s.box->Translation(-28, -12, 10);
    s.box->Rotation(6000);
    s.box->TransformUpdate();
}

void ReleaseScene(Scene& s)
{
    for (CBaseObject* object : std::initializer_list<CBaseObject*>{s.shapes, s.box, s.points})
        if (object)
            object->Release();
    KestaTexture::Release(s.tiles);
    KestaCamera::Release(s.camera);
    Kesta3D::SetDepthStencilSurface(nullptr);
    KestaSurface::Release(s.depth);
    Kesta3D::SetCallbackDeviceReset(nullptr);
    s = Scene();
}

void RequestShapes(Scene& s)
{
    const KestaRect whole{0, 0, 64, 64}, red{0, 0, 32, 32}, green{32, 0, 32, 32}, blue{0, 32, 32, 32};
    CSprite3D& sprite = *s.shapes;
    sprite.Begin();
    // A billboard facing the eye, upper left.
    CStyle facing;
    facing.LookAt(CVector3(-30, 12, 0), kEye, nullptr);
    facing.TransformUpdate();
    sprite.DrawBillboard(facing, 0, 0, 0, 18, 18, &whole, 0xFFFFFFFF, 1);
    // A ring in the view plane, turned a little, top centre.
    CStyle tilted;
    tilted.Rotation(3000);
    tilted.TransformUpdate();
    sprite.DrawRing(tilted, 2, 12, 0, &red, 9.0f, 4.0f, 0xFFFFFFFF, 0x80FFFFFF, 16, 1.0f, 1);
    // A cylinder standing upright (its z axis along -y), right.
    CStyle upright;
    upright.right = CVector3(1, 0, 0);
    upright.up = CVector3(0, 0, 1);
    upright.front = CVector3(0, -1, 0);
    upright.TransformUpdate();
    sprite.DrawCylinder(upright, 30, 8, 5, &green, 7.0f, 16.0f, 0xFFFFFFFF, 18, 0.5f, 1);
    // A ribbon lying on the floor, from the left toward the right and away.
    float x[6], y[6], z[6], w[6];
    uint32_t angle[6];
    KestaColor color[6];
    for (int i = 0; i < 6; ++i) {
        x[i] = -40.0f + 16.0f * i;
        y[i] = -14.0f;
        z[i] = -24.0f + 5.0f * i;
        w[i] = 4.0f + 0.5f * i;
        angle[i] = static_cast<uint32_t>(4000 * i);
        color[i] = 0xFF000000u | (0x30u * i) << 16 | 0xFFFFu;
    }
    sprite.DrawStripXZ(x, y, z, w, angle, color, 6, &blue);
    sprite.End();
}

void RequestBoxAndPoints(Scene& s)
{
    s.box->Begin();
    const float h = 5.0f;
    const float corner[8][3] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                                {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                              {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (int e = 0; e < 12; ++e) {
        KestaVertex3D line[2] = {};
        for (int end = 0; end < 2; ++end) {
            const float* c = corner[edges[e][end]];
            line[end].x = c[0], line[end].y = c[1], line[end].z = c[2];
            line[end].color = e < 4 ? 0xFFFF2020 : e < 8 ? 0xFF20FF20 : 0xFF2020FF;
        }
        s.box->Push(line, 1);
    }
    s.box->End();
    s.points->Begin();
    for (int i = 0; i < 6; ++i) {
        KestaVertex3D p{};
        p.x = 8.0f + 3.0f * i, p.y = -8.0f + (i % 2) * 2.0f, p.z = -10.0f;
        p.color = 0xFF000000u | (0xFFu << (8 * (i % 3)));
        s.points->Push(&p, 1);
    }
    s.points->End();
}

void DrawScene(Scene& s)
{
    if (s.requests) {
        RequestShapes(s);
        RequestBoxAndPoints(s);
    }
    s.shapes->Rendering();
    // Lines and points set no texture: the caller takes the sprite's away.
    Kesta3D::SetTexture(0, nullptr);
    s.box->Rendering();
    s.points->Rendering();
}

void SceneMain()
{
    if (!Kesta::Start())
        return;
    LoadScene(g_scene);
    while (Kesta::MainLoop(false)) {
        ++g_scene.frame;
        Kesta3D::Clear(plat::CLEAR_TARGET | plat::CLEAR_ZBUFFER, 0xFF30343C, 1.0f, 0, nullptr);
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

gfxtest::Image BackBuffer()
{
    plat::GfxRef<plat::GfxSurface> backBuffer;
    EXPECT_TRUE(plat::Succeeded(Kesta3D::GetDevice()->GetBackBuffer(0, 0, plat::BACKBUFFER_TYPE_MONO,
                                                                     backBuffer.Put())));
    return gfxtest::ReadSurface(Kesta3D::GetDevice(), backBuffer.Get());
}

class Scene3D : public ::testing::Test {
protected:
    static void SetUpTestSuite() { WriteImage(); }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(std::filesystem::path(plat::ExecutableFolder()) / kFolder);
    }
};

TEST_F(Scene3D, TheFrameMatchesItsGoldenCopy)
{
    harness::Harness h({&SceneInit, &SceneMain});
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(h.Step(2));
    ASSERT_NE(g_scene.shapes, nullptr);
    ASSERT_NE(g_scene.box, nullptr);
    ASSERT_NE(g_scene.points, nullptr);
    EXPECT_EQ(g_scene.box->GetVertexCount(), 24u);
    EXPECT_EQ(g_scene.points->GetVertexCount(), 6u);
    plat::GfxRef<plat::GfxSurface> backBuffer;
    ASSERT_TRUE(plat::Succeeded(Kesta3D::GetDevice()->GetBackBuffer(0, 0, plat::BACKBUFFER_TYPE_MONO,
                                                                      backBuffer.Put())));
    EXPECT_TRUE(gfxtest::MatchesGolden(backBuffer.Get(), "scene3d"));
    EXPECT_EQ(h.Finish(), 0);
    EXPECT_TRUE(h.MessageBoxes().empty());
}

TEST_F(Scene3D, AFrameAfterADeviceResetWithoutNewRequestsIsTheSame)
{
    harness::Harness h({&SceneInit, &SceneMain});
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(h.Step(2));
    g_scene.requests = false;
    ASSERT_TRUE(h.Step(1));
    const gfxtest::Image before = BackBuffer();
    Kesta3D::GetDevice()->ForceLoss(0);
    ASSERT_TRUE(h.Step(3));  // lost, reset, drawn again
    EXPECT_EQ(g_scene.resets, 1);
    EXPECT_FALSE(Kesta3D::IsResetPending());
    const gfxtest::Image after = BackBuffer();
    EXPECT_EQ(after.argb, before.argb);
    EXPECT_EQ(h.Finish(), 0);
}

}  // namespace
