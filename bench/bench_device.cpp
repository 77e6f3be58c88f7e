// The reference frame of the graphics device: 1280 x 720, A8R8G8B8 with a
// 16-bit depth buffer (test and write on), alpha test, point filtering and
// source-alpha blending; cleared to white, then
//   one opaque full-screen quad from a 2048 x 1024 texture,
//   264 quads of 60 x 60 from a 256 x 256 texture at half alpha,
//   40 alpha-tested quads of 60 x 61 from a 512 x 512 sheet,
//   6 blended panels of 400 x 100 from a 1024 x 1024 texture,
//   400 glyph quads of 20 x 20 from a 1024 x 1024 sheet,
// each group one triangle list. The same quads go through SDL2's software
// renderer (SDL_RenderGeometry on a 1280 x 720 surface) for comparison.
#include "bench/ReferenceFrame.h"
#include "platform/GfxDevice.h"
#include "platform/GfxSpan.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace benchframe;

// ---- Our device ---------------------------------------------------------------------

// A device drawing into a 1280 x 720 A8R8G8B8 back buffer.
bool CreateFrameDevice(plat::GfxSystem* system, plat::GfxRef<plat::GfxDevice>* device)
{
    using namespace plat;
    PresentParameters pp;
    pp.backBufferWidth = kWidth;
    pp.backBufferHeight = kHeight;
    pp.backBufferFormat = FMT_A8R8G8B8;
    return !Failed(system->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_MIXED_VERTEXPROCESSING, &pp, device->Put()));
}

// Argument: the vector width of the span kernels, 256 (AVX2, the default
// where the processor has it) or 128 (what every x86-64 processor runs).
void BM_DeviceReferenceFrame(benchmark::State& state)
{
    using namespace plat;
    if (state.range(0) == 256 && !__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2");
        return;
    }
    gfx::UseSpanKernels(state.range(0) == 128 ? &gfx::Sse2SpanKernels() : &gfx::Avx2SpanKernels());
    GfxRef<GfxSystem> system(CreateGfxSystem());
    GfxRef<GfxDevice> device;
    GfxRef<GfxSurface> depth;
    if (!CreateFrameDevice(system.Get(), &device) ||
        Failed(device->CreateDepthStencilSurface(kWidth, kHeight, FMT_D16, MULTISAMPLE_NONE, 0, false, depth.Put()))) {
        state.SkipWithError("no device");
        return;
    }
    const std::vector<Group> groups = ReferenceFrame();
    std::vector<GfxRef<GfxTexture>> textures;
    std::vector<std::vector<Vertex>> lists;
    for (const Group& g : groups) {
        GfxRef<GfxTexture> t;
        device->CreateTexture(g.textureWidth, g.textureHeight, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, t.Put());
        LockedRect l{};
        t->LockRect(0, &l, nullptr, 0);
        for (int y = 0; y < g.textureHeight; ++y)
            for (int x = 0; x < g.textureWidth; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(l.bits) + y * l.pitch)[x] = g.texel(x, y);
        t->UnlockRect(0);
        textures.push_back(t);
        lists.push_back(Triangles(g));
    }
    device->SetDepthStencilSurface(depth.Get());
    device->SetFVF(FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1);
    const std::pair<uint32_t, uint32_t> states[] = {
        {RS_ZENABLE, ZB_TRUE},        {RS_ZWRITEENABLE, 1},          {RS_ALPHATESTENABLE, 1},
        {RS_ALPHAFUNC, CMP_GREATER},  {RS_ALPHAREF, 0},              {RS_ALPHABLENDENABLE, 1},
        {RS_SRCBLEND, BLEND_SRCALPHA}, {RS_DESTBLEND, BLEND_INVSRCALPHA}, {RS_CULLMODE, CULL_CCW}};
    for (const auto& [s, v] : states)
        device->SetRenderState(s, v);
    device->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    for (auto _ : state) {
        device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
        device->BeginScene();
        for (size_t i = 0; i < groups.size(); ++i) {
            device->SetTexture(0, textures[i].Get());
            device->DrawPrimitiveUP(PT_TRIANGLELIST, static_cast<uint32_t>(lists[i].size() / 3), lists[i].data(),
                                    sizeof(Vertex));
        }
        device->EndScene();
        device->Present(nullptr);
    }
    Report(state, groups);
    gfx::UseSpanKernels(nullptr);
}
BENCHMARK(BM_DeviceReferenceFrame)->Arg(256)->Arg(128)->Unit(benchmark::kMillisecond);

// ---- Turned, linearly filtered pictures ------------------------------------------------

// Two pictures of 728 x 728 texels from a 1024 x 1024 texture, one to one,
// turned about their centre (one each way, by a new angle every frame),
// linearly filtered and blended by source alpha over a cleared 1280 x 720
// target: the turned circles of the title screen. Arguments: the vector
// width of the span kernels and the filter, 256 or 128, or 0 for the
// 256-bit kernels with the 128-bit filter; and the picture, 0 seen through
// everywhere, 1 a ring (alpha 0 outside radius 363 and inside radius 272,
// as the title's circles are drawn).
void BM_DeviceTurnedPictures(benchmark::State& state)
{
    using namespace plat;
    if (state.range(0) != 128 && !__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2");
        return;
    }
    gfx::SpanKernelTable narrowFilter = gfx::Avx2SpanKernels();
    narrowFilter.filter = nullptr;
    gfx::UseSpanKernels(state.range(0) == 128  ? &gfx::Sse2SpanKernels()
                        : state.range(0) == 0 ? &narrowFilter
                                              : &gfx::Avx2SpanKernels());
    GfxRef<GfxSystem> system(CreateGfxSystem());
    GfxRef<GfxDevice> device;
    GfxRef<GfxTexture> texture;
    constexpr int kTexture = 1024;
    constexpr float kSide = 728.0f;
    if (!CreateFrameDevice(system.Get(), &device) ||
        Failed(device->CreateTexture(kTexture, kTexture, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, texture.Put()))) {
        state.SkipWithError("no device");
        return;
    }
    LockedRect l{};
    texture->LockRect(0, &l, nullptr, 0);
    for (int y = 0; y < kTexture; ++y)
        for (int x = 0; x < kTexture; ++x) {
            const int dx = x - 364, dy = y - 364, r2 = dx * dx + dy * dy;
            const bool clear = state.range(1) == 1 && (r2 > 363 * 363 || r2 < 272 * 272);
            const uint32_t alpha = clear ? 0 : static_cast<uint32_t>((x * 7 + y * 3) & 0xFF) | 1;
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(l.bits) + y * l.pitch)[x] =
                alpha << 24 | (static_cast<uint32_t>(x * 131 + y * 977) & 0xFFFFFF);
        }
    texture->UnlockRect(0);
    const std::pair<uint32_t, uint32_t> states[] = {{RS_ZENABLE, ZB_FALSE},
                                                    {RS_ALPHABLENDENABLE, 1},
                                                    {RS_SRCBLEND, BLEND_SRCALPHA},
                                                    {RS_DESTBLEND, BLEND_INVSRCALPHA},
                                                    {RS_CULLMODE, CULL_NONE}};
    for (const auto& [s, v] : states)
        device->SetRenderState(s, v);
    device->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    device->SetSamplerState(0, SAMP_MAGFILTER, TEXF_LINEAR);
    device->SetSamplerState(0, SAMP_MINFILTER, TEXF_LINEAR);
    device->SetFVF(FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1);
    device->SetTexture(0, texture.Get());
    const auto quad = [&](float cx, float cy, float angle) {
        const float c = std::cos(angle) * kSide / 2, s = std::sin(angle) * kSide / 2;
        const float edge = kSide / kTexture;
        const auto corner = [&](float a, float b, float u, float v) {
            return Vertex{cx + a * c - b * s - 0.5f, cy + a * s + b * c - 0.5f, 0.5f, 1.0f, 0xFFFFFFFF, u, v};
        };
        const Vertex q[4] = {corner(-1, -1, 0, 0), corner(1, -1, edge, 0), corner(1, 1, edge, edge),
                             corner(-1, 1, 0, edge)};
        return std::vector<Vertex>{q[0], q[1], q[2], q[0], q[2], q[3]};
    };
    int frame = 0;
    int64_t pixels = 0;
    for (auto _ : state) {
        const float angle = 0.0123f * static_cast<float>(++frame % 500);
        std::vector<Vertex> v = quad(310.0f, 383.0f, angle);
        const std::vector<Vertex> second = quad(640.0f, 360.0f, -angle);
        v.insert(v.end(), second.begin(), second.end());
        device->Clear(0, nullptr, CLEAR_TARGET, 0xFF204060, 1.0f, 0);
        device->BeginScene();
        device->DrawPrimitiveUP(PT_TRIANGLELIST, 4, v.data(), sizeof(Vertex));
        device->EndScene();
        device->Present(nullptr);
        pixels += 2 * static_cast<int64_t>(kSide * kSide);
    }
    state.counters["per_px"] =
        benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    gfx::UseSpanKernels(nullptr);
}
BENCHMARK(BM_DeviceTurnedPictures)
    ->Args({256, 0})
    ->Args({0, 0})
    ->Args({128, 0})
    ->Args({256, 1})
    ->Args({128, 1})
    ->Unit(benchmark::kMillisecond);

// ---- SDL2's software renderer -----------------------------------------------------------

void BM_SdlSoftwareReferenceFrame(benchmark::State& state)
{
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    if (!renderer) {
        state.SkipWithError("no SDL software renderer");
        SDL_FreeSurface(target);
        return;
    }
    const std::vector<Group> groups = ReferenceFrame();
    std::vector<SDL_Texture*> textures;
    std::vector<std::vector<SDL_Vertex>> lists;
    for (const Group& g : groups) {
        SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, g.textureWidth, g.textureHeight, 32,
                                                            SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < g.textureHeight; ++y)
            for (int x = 0; x < g.textureWidth; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(image->pixels) + y * image->pitch)[x] = g.texel(x, y);
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, image);
        SDL_FreeSurface(image);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        textures.push_back(t);
        std::vector<SDL_Vertex> v;
        for (const Quad& q : g.quads) {
            const SDL_Color c{static_cast<Uint8>(q.color >> 16), static_cast<Uint8>(q.color >> 8),
                              static_cast<Uint8>(q.color), static_cast<Uint8>(q.color >> 24)};
            const float u0 = q.u / g.textureWidth, v0 = q.v / g.textureHeight;
            const float u1 = (q.u + q.tw) / g.textureWidth, v1 = (q.v + q.th) / g.textureHeight;
            const SDL_Vertex tl{{q.x, q.y}, c, {u0, v0}}, tr{{q.x + q.w, q.y}, c, {u1, v0}};
            const SDL_Vertex br{{q.x + q.w, q.y + q.h}, c, {u1, v1}}, bl{{q.x, q.y + q.h}, c, {u0, v1}};
            v.insert(v.end(), {tl, tr, br, br, bl, tl});
        }
        lists.push_back(v);
    }
    for (auto _ : state) {
        SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
        SDL_RenderClear(renderer);
        for (size_t i = 0; i < groups.size(); ++i)
            SDL_RenderGeometry(renderer, textures[i], lists[i].data(), static_cast<int>(lists[i].size()), nullptr, 0);
        SDL_RenderFlush(renderer);
    }
    Report(state, groups);
    for (SDL_Texture* t : textures)
        SDL_DestroyTexture(t);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}
BENCHMARK(BM_SdlSoftwareReferenceFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
