// The 400 glyph quads of 20 x 20 pixels of the reference frame
// (bench/ReferenceFrame.h) drawn on the engine's device two ways in the
// same run, through the game's camera (60 degrees, near 1, far 1000, 16:9,
// from (0, 0, -50) toward +z):
//   pre-transformed: the quads' triangle list handed to the device, one
//     draw call;
//   billboards: one CSprite3D, every quad a DrawBillboard request facing
//     the camera in the plane z = 0 where it covers the same pixels, then
//     End and Rendering, so the device transforms and clips every vertex.
// Both clear the target and the 16-bit depth buffer first and use the
// game's states (Z test and write, alpha test, point sampling, alpha
// blending, counter-clockwise culling).
#include "bench/ReferenceFrame.h"
#include "engine/core/Kesta.h"
#include "engine/gfx/CSurface.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaCamera.h"
#include "engine/gfx/KestaSurface.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/gfx3d/CSprite3D.h"
#include "engine/gfx3d/KestaSprite3D.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace benchframe;

class GlyphScene {
public:
    GlyphScene() : glyphs(ReferenceFrame().back())
    {
        setenv("MIRAVETH_HEADLESS", "1", 1);
        Kesta::SetScreenInfo(kWidth, kHeight, true);
        if (!Kesta3D::Initialize() || !Kesta3D::Start(nullptr, true) || !KestaSurface::Initialize() ||
            !KestaTexture::Initialize() || !KestaSprite3D::Initialize() || !KestaCamera::Initialize())
            return;
        depth = KestaSurface::CreateDepthStencil(kWidth, kHeight, FORMAT_DEPTH16);
        Kesta3D::SetDepthStencilSurface(depth);
        Kesta3D::SetAlphaTestEnable(true);
        Kesta3D::SetFilterEnable(false);
        Kesta3D::SetBlendingType(BLEND_ALPHA);
        Kesta3D::SetZBufferEnable(true);
        Kesta3D::SetZWriteEnable(true);
        Kesta3D::SetRenderState(plat::RS_CULLMODE, plat::CULL_CCW);
        camera = KestaCamera::Create();
        KestaCamera::CreateProjection(camera, 1.0471976f, 1.0f, 1000.0f, 1.7777778f);
        KestaCamera::LookAt(camera, CVector3(0, 0, -50), CVector3(0, 0, 50), nullptr);
        KestaCamera::TransformUpdate(camera);
        Kesta3D::SetCamera(camera);
        texture = KestaTexture::Create(glyphs.textureWidth, glyphs.textureHeight, FORMAT_TEXTURE32);
        sprite = KestaSprite3D::Create(static_cast<uint32_t>(6 * glyphs.quads.size()), 1);
        if (!texture || !sprite || !Fill())
            return;
        sprite->SetTexture(0, texture);
        list = Triangles(glyphs);
        // Facing the camera: the style's front toward -z.
        facing.LookAt(CVector3(0, 0, 0), CVector3(0, 0, -1), nullptr);
        facing.TransformUpdate();
        ready = depth != nullptr;
    }
    ~GlyphScene()
    {
        if (sprite)
            sprite->Release();
        KestaTexture::Release(texture);
        KestaCamera::Release(camera);
        Kesta3D::SetDepthStencilSurface(nullptr);
        KestaSurface::Release(depth);
        KestaCamera::Finalize();
        KestaSprite3D::Finalize();
        KestaTexture::Finalize();
        KestaSurface::Finalize();
        Kesta3D::Finalize();
        Kesta3D::Reset();
    }

    // Every quad as a billboard in the plane z = 0, where one world unit is
    // 720 / (2 x 50 x tan 30 degrees) pixels.
    void Request()
    {
        const float unit = static_cast<float>(2.0 * 50.0 * std::tan(3.14159265358979 / 6.0) / kHeight);
        sprite->Begin();
        for (const Quad& q : glyphs.quads) {
            const KestaRect source{q.u, q.v, q.tw, q.th};
            const float x = (q.x + q.w * 0.5f - kWidth * 0.5f) * unit;
            const float y = (kHeight * 0.5f - q.y - q.h * 0.5f) * unit;
            sprite->DrawBillboard(facing, x, y, 0.0f, q.w * unit, q.h * unit, &source, q.color, 1);
        }
        sprite->End();
    }

    template <class Draw>
    void Run(Draw draw)
    {
        Kesta3D::Clear(plat::CLEAR_TARGET | plat::CLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0, nullptr);
        Kesta3D::BeginScene();
        draw();
        Kesta3D::EndScene();
    }

    Group glyphs;
    std::vector<Vertex> list;
    CTexture* texture = nullptr;
    CSprite3D* sprite = nullptr;
    CSurface* depth = nullptr;
    CStyle facing;
    int32_t camera = -1;
    bool ready = false;

private:
    bool Fill()
    {
        void* bits = nullptr;
        int32_t pitch = 0;
        if (!texture->Lock(nullptr, &bits, &pitch, nullptr, nullptr, nullptr))
            return false;
        for (int y = 0; y < glyphs.textureHeight; ++y)
            for (int x = 0; x < glyphs.textureWidth; ++x) {
                const uint32_t texel = glyphs.texel(x, y);
                std::memcpy(static_cast<uint8_t*>(bits) + ptrdiff_t{pitch} * y + x * 4, &texel, 4);
            }
        texture->Unlock();
        return true;
    }
};

void BM_GlyphsPretransformed(benchmark::State& state)
{
    GlyphScene scene;
    if (!scene.ready) {
        state.SkipWithError("no engine device");
        return;
    }
    plat::GfxDevice* device = Kesta3D::GetDevice();
    for (auto _ : state)
        scene.Run([&] {
            device->SetFVF(plat::FVF_XYZRHW | plat::FVF_DIFFUSE | plat::FVF_TEX1);
            Kesta3D::SetTexture(0, scene.texture);
            device->DrawPrimitiveUP(plat::PT_TRIANGLELIST, static_cast<uint32_t>(scene.list.size() / 3),
                                    scene.list.data(), sizeof(Vertex));
        });
    Report(state, {scene.glyphs});
}
BENCHMARK(BM_GlyphsPretransformed)->Unit(benchmark::kMicrosecond);

void BM_GlyphBillboards(benchmark::State& state)
{
    GlyphScene scene;
    if (!scene.ready) {
        state.SkipWithError("no engine device");
        return;
    }
    for (auto _ : state) {
        scene.Request();
        scene.Run([&] { scene.sprite->Rendering(); });
    }
    Report(state, {scene.glyphs});
}
BENCHMARK(BM_GlyphBillboards)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
