// The reference frame (bench/ReferenceFrame.h) drawn on the engine's device
// two ways in the same run:
//   device alone: the prepared triangle lists handed to the device, one
//     draw call a group, as bench_device does;
//   sprites: the game's path, one engine sprite a group, every quad a
//     KestaSprite::DrawSquare request, then End and Rendering.
// Both clear to white, use a 16-bit depth buffer (test and write on), the
// alpha test, point sampling, alpha blending and counter-clockwise culling,
// and present headless.
#include "bench/ReferenceFrame.h"
#include "engine/core/Kesta.h"
#include "engine/gfx/CSprite2D.h"
#include "engine/gfx/CSurface.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaSprite.h"
#include "engine/gfx/KestaSurface.h"
#include "engine/gfx/KestaTexture.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace benchframe;

// The engine's device at 1280 x 720 with the reference frame's textures and
// states, torn down again at the end of a benchmark.
class EngineFrame {
public:
    EngineFrame() : groups(ReferenceFrame())
    {
        setenv("MIRAVETH_HEADLESS", "1", 1);
        Kesta::SetScreenInfo(kWidth, kHeight, true);
        if (!Kesta3D::Initialize() || !Kesta3D::Start(nullptr, true) || !KestaSurface::Initialize() ||
            !KestaTexture::Initialize() || !KestaSprite::Initialize())
            return;
        depth = KestaSurface::CreateDepthStencil(kWidth, kHeight, FORMAT_DEPTH16);
        Kesta3D::SetDepthStencilSurface(depth);
        Kesta3D::SetAlphaTestEnable(true);
        Kesta3D::SetFilterEnable(false);
        Kesta3D::SetBlendingType(BLEND_ALPHA);
        Kesta3D::SetZBufferEnable(true);
        Kesta3D::SetZWriteEnable(true);
        Kesta3D::SetRenderState(plat::RS_CULLMODE, plat::CULL_CCW);
        for (const Group& g : groups) {
            CTexture* texture = KestaTexture::Create(g.textureWidth, g.textureHeight, FORMAT_TEXTURE32);
            if (!texture || !Fill(texture, g))
                return;
            textures.push_back(texture);
            CSprite2D* sprite = KestaSprite::Create(static_cast<uint32_t>(6 * g.quads.size()), 1, false);
            KestaSprite::SetTexture(sprite, 0, texture);
            sprites.push_back(sprite);
            lists.push_back(Triangles(g));
        }
        ready = depth != nullptr;
    }
    ~EngineFrame()
    {
        for (CSprite2D* sprite : sprites)
            KestaSprite::Release(sprite);
        for (CTexture* texture : textures)
            KestaTexture::Release(texture);
        Kesta3D::SetDepthStencilSurface(nullptr);
        KestaSurface::Release(depth);
        KestaSprite::Finalize();
        KestaTexture::Finalize();
        KestaSurface::Finalize();
        Kesta3D::Finalize();
        Kesta3D::Reset();
    }

    // Every quad as a sprite request, a sprite a group, each ended.
    void Request()
    {
        for (size_t i = 0; i < groups.size(); ++i) {
            KestaSprite::Begin(sprites[i]);
            for (const Quad& q : groups[i].quads) {
                const KestaRect source{q.u, q.v, q.tw, q.th};
                KestaSprite::DrawSquare(sprites[i], {q.x, q.y, q.w, q.h}, 32767.0f, &source, q.color, 1, false);
            }
            KestaSprite::End(sprites[i]);
        }
    }

    // Clear, the scene with `draw` inside, present.
    template <class Draw>
    void Run(Draw draw)
    {
        Kesta3D::Clear(plat::CLEAR_TARGET | plat::CLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0, nullptr);
        Kesta3D::BeginScene();
        draw();
        Kesta3D::EndScene();
        Kesta3D::GetDevice()->Present(nullptr);
    }

    std::vector<Group> groups;
    std::vector<std::vector<Vertex>> lists;
    std::vector<CTexture*> textures;
    std::vector<CSprite2D*> sprites;
    CSurface* depth = nullptr;
    bool ready = false;

private:
    static bool Fill(CTexture* texture, const Group& g)
    {
        void* bits = nullptr;
        int32_t pitch = 0;
        if (!texture->Lock(nullptr, &bits, &pitch, nullptr, nullptr, nullptr))
            return false;
        for (int y = 0; y < g.textureHeight; ++y)
            for (int x = 0; x < g.textureWidth; ++x) {
                const uint32_t texel = g.texel(x, y);
                std::memcpy(static_cast<uint8_t*>(bits) + ptrdiff_t{pitch} * y + x * 4, &texel, 4);
            }
        texture->Unlock();
        return true;
    }
};

void BM_EngineDeviceAlone(benchmark::State& state)
{
    EngineFrame frame;
    if (!frame.ready) {
        state.SkipWithError("no engine device");
        return;
    }
    plat::GfxDevice* device = Kesta3D::GetDevice();
    for (auto _ : state)
        frame.Run([&] {
            device->SetFVF(plat::FVF_XYZRHW | plat::FVF_DIFFUSE | plat::FVF_TEX1);
            for (size_t i = 0; i < frame.groups.size(); ++i) {
                Kesta3D::SetTexture(0, frame.textures[i]);
                device->DrawPrimitiveUP(plat::PT_TRIANGLELIST, static_cast<uint32_t>(frame.lists[i].size() / 3),
                                        frame.lists[i].data(), sizeof(Vertex));
            }
        });
    Report(state, frame.groups);
}
BENCHMARK(BM_EngineDeviceAlone)->Unit(benchmark::kMillisecond);

void BM_EngineSprites(benchmark::State& state)
{
    EngineFrame frame;
    if (!frame.ready) {
        state.SkipWithError("no engine device");
        return;
    }
    for (auto _ : state) {
        frame.Request();
        frame.Run([&] {
            for (CSprite2D* sprite : frame.sprites)
                KestaSprite::Rendering(sprite);
        });
    }
    Report(state, frame.groups);
}
BENCHMARK(BM_EngineSprites)->Unit(benchmark::kMillisecond);

// The sprites' own share: requests, End and the draw calls without any
// pixel work (the frame's rasterising is what the device alone measures).
void BM_SpriteRequestsOnly(benchmark::State& state)
{
    EngineFrame frame;
    if (!frame.ready) {
        state.SkipWithError("no engine device");
        return;
    }
    size_t quads = 0;
    for (const Group& g : frame.groups)
        quads += g.quads.size();
    for (auto _ : state) {
        frame.Request();
        benchmark::ClobberMemory();
    }
    state.counters["per_quad"] = benchmark::Counter(static_cast<double>(quads),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpriteRequestsOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
