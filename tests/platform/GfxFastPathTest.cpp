// The fast paths (rectangles merged from triangle pairs, vector span kernels
// of both widths) must give the bytes of the generic pixel-by-pixel path.
// Random scenes mix every state the fast paths look at with some they leave
// to the generic path, on odd-sized targets so that spans end at every lane.
#include "platform/GfxDeviceImpl.h"
#include "platform/GfxShade.h"
#include "platform/GfxSpan.h"
#include "platform/PlatMath.h"
#include "tests/platform/GfxTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace plat;
using namespace gfxtest;

namespace {


class Scene {
public:
    // `untransformed`: the batches are triangles, lines and points in 3D
    // around an eye inside them, under random matrices, drawn into a
    // viewport smaller than the target.
    explicit Scene(uint32_t seed, bool untransformed = false) : rng_(seed), untransformed_(untransformed) {}

    // Draws the scene on a fresh device and returns its frame.
    Image Render(GfxSystem* system, bool fast, const gfx::SpanKernelTable* kernels)
    {
        std::mt19937 rng = rng_;  // every rendering sees the same scene
        gfx::UseSpanKernels(kernels);
        PresentParameters pp;
        pp.backBufferWidth = 97;
        pp.backBufferHeight = 61;
        pp.backBufferFormat = Pick(rng, {FMT_A8R8G8B8, FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_R5G6B5});
        GfxRef<GfxDevice> device;
        EXPECT_EQ(system->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING, &pp, device.Put()),
                  RESULT_OK);
        static_cast<gfx::DeviceImpl*>(device.Get())->SetFastPaths(fast);
        GfxRef<GfxSurface> back, depth;
        device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, back.Put());
        device->CreateDepthStencilSurface(97, 61, FMT_D16, MULTISAMPLE_NONE, 0, false, depth.Put());
        device->SetDepthStencilSurface(depth.Get());
        device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, Random32(rng), Unit(rng), 0);
        device->SetFVF(kVertexFvf);
        device->BeginScene();
        if (untransformed_) {
            DrawUntransformed(device.Get(), rng);
            device->EndScene();
            Image frame = ReadSurface(device.Get(), back.Get());
            gfx::UseSpanKernels(nullptr);
            return frame;
        }
        for (int batch = 0; batch < 6; ++batch) {
            GfxRef<GfxTexture> texture = MakeTexture(device.Get(), rng);
            device->SetTexture(0, Chance(rng, 0.8) ? texture.Get() : nullptr);
            SetStates(device.Get(), rng);
            std::vector<Vertex> v;
            const int count = 1 + static_cast<int>(rng() % 12);
            for (int i = 0; i < count; ++i)
                AddPrimitive(&v, rng);
            device->DrawPrimitiveUP(PT_TRIANGLELIST, static_cast<uint32_t>(v.size() / 3), v.data(), sizeof(Vertex));
        }
        device->EndScene();
        Image frame = ReadSurface(device.Get(), back.Get());
        gfx::UseSpanKernels(nullptr);
        return frame;
    }

private:
    template <class T>
    static T Pick(std::mt19937& rng, std::initializer_list<T> options)
    {
        return *(options.begin() + rng() % options.size());
    }
    static bool Chance(std::mt19937& rng, double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }
    static float Unit(std::mt19937& rng) { return std::uniform_real_distribution<float>(0, 1)(rng); }
    static uint32_t Random32(std::mt19937& rng) { return static_cast<uint32_t>(rng()); }

    // Alphas often 0, 255 or in between, as sprites and glyph sheets have.
    static uint32_t Texel(std::mt19937& rng)
    {
        const uint32_t alpha = Pick<uint32_t>(rng, {0x00, 0xFF, 0xFF, 0x80, 0x01, 0xFE}) ;
        return (Chance(rng, 0.3) ? static_cast<uint32_t>(rng()) & 0xFF000000u : alpha << 24) |
               (static_cast<uint32_t>(rng()) & 0xFFFFFF);
    }

    static GfxRef<GfxTexture> MakeTexture(GfxDevice* device, std::mt19937& rng)
    {
        const uint32_t w = Pick<uint32_t>(rng, {1, 4, 16, 32, 13, 64}), h = Pick<uint32_t>(rng, {1, 8, 16, 11, 32});
        const Format format = Pick(rng, {FMT_A8R8G8B8, FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_A4R4G4B4});
        GfxRef<GfxTexture> t;
        device->CreateTexture(w, h, 1, 0, format, POOL_MANAGED, t.Put());
        LockedRect l{};
        t->LockRect(0, &l, nullptr, 0);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint8_t* p = static_cast<uint8_t*>(l.bits) + y * l.pitch;
                const uint32_t texel = Texel(rng);
                if (format == FMT_A4R4G4B4)
                    reinterpret_cast<uint16_t*>(p)[x] = static_cast<uint16_t>(texel);
                else
                    reinterpret_cast<uint32_t*>(p)[x] = texel;
            }
        t->UnlockRect(0);
        return t;
    }

    static void SetStates(GfxDevice* d, std::mt19937& rng)
    {
        const uint32_t args[] = {TA_TEXTURE, TA_DIFFUSE, TA_CURRENT, TA_TFACTOR};
        const uint32_t ops[] = {TOP_MODULATE, TOP_MODULATE, TOP_SELECTARG1, TOP_SELECTARG2, TOP_DISABLE, TOP_ADD};
        const auto arg = [&] { return Chance(rng, 0.95) ? args[rng() % 3] : args[3]; };
        d->SetTextureStageState(0, TSS_COLOROP, ops[rng() % (Chance(rng, 0.9) ? 5 : 6)]);
        d->SetTextureStageState(0, TSS_COLORARG1, arg());
        d->SetTextureStageState(0, TSS_COLORARG2, arg());
        d->SetTextureStageState(0, TSS_ALPHAOP, ops[rng() % 4]);
        d->SetTextureStageState(0, TSS_ALPHAARG1, arg());
        d->SetTextureStageState(0, TSS_ALPHAARG2, arg());
        d->SetRenderState(RS_TEXTUREFACTOR, Random32(rng));
        for (uint32_t s : {SAMP_MAGFILTER, SAMP_MINFILTER})
            d->SetSamplerState(0, s, Chance(rng, 0.75) ? TEXF_POINT : TEXF_LINEAR);
        d->SetSamplerState(0, SAMP_ADDRESSU, Chance(rng, 0.7) ? TADDRESS_WRAP : TADDRESS_CLAMP);
        d->SetSamplerState(0, SAMP_ADDRESSV, Chance(rng, 0.7) ? TADDRESS_WRAP : TADDRESS_CLAMP);
        d->SetRenderState(RS_ZENABLE, Chance(rng, 0.6) ? ZB_TRUE : ZB_FALSE);
        d->SetRenderState(RS_ZWRITEENABLE, Chance(rng, 0.6));
        d->SetRenderState(RS_ZFUNC, 1 + rng() % 8);
        d->SetRenderState(RS_ALPHATESTENABLE, Chance(rng, 0.5));
        d->SetRenderState(RS_ALPHAFUNC, 1 + rng() % 8);
        d->SetRenderState(RS_ALPHAREF, Pick<uint32_t>(rng, {0, 0, 0x80, 0xFF, 0x7F, 0x01}));
        d->SetRenderState(RS_CULLMODE, 1 + rng() % 3);
        struct Blend {
            uint32_t src, dest, srcAlpha, destAlpha;
            bool separate;
        };
        const Blend blends[] = {{BLEND_SRCALPHA, BLEND_INVSRCALPHA, 0, 0, false},
                                {BLEND_SRCALPHA, BLEND_INVSRCALPHA, BLEND_ONE, BLEND_INVSRCALPHA, true},
                                {BLEND_SRCALPHA, BLEND_ONE, 0, 0, false},
                                {BLEND_ONE, BLEND_ZERO, 0, 0, false},
                                {BLEND_DESTCOLOR, BLEND_SRCALPHA, 0, 0, false},
                                {BLEND_SRCALPHA, BLEND_INVSRCALPHA, BLEND_SRCALPHA, BLEND_ONE, true}};
        const Blend& b = blends[rng() % std::size(blends)];
        d->SetRenderState(RS_ALPHABLENDENABLE, Chance(rng, 0.8));
        d->SetRenderState(RS_SRCBLEND, b.src);
        d->SetRenderState(RS_DESTBLEND, b.dest);
        d->SetRenderState(RS_SEPARATEALPHABLENDENABLE, b.separate);
        d->SetRenderState(RS_SRCBLENDALPHA, b.srcAlpha);
        d->SetRenderState(RS_DESTBLENDALPHA, b.destAlpha);
        d->SetRenderState(RS_BLENDOP, Chance(rng, 0.95) ? BLENDOP_ADD : BLENDOP_REVSUBTRACT);
    }

    static void AddPrimitive(std::vector<Vertex>* out, std::mt19937& rng)
    {
        const uint32_t color = Chance(rng, 0.5) ? 0xFFFFFFFF : Random32(rng);
        const float z = Chance(rng, 0.2) ? 1.0f : Unit(rng);
        if (Chance(rng, 0.75)) {
            // A quad as sprites draw it: edges on half pixels or anywhere,
            // texels one to one, scaled, flipped or repeated.
            const float half = Chance(rng, 0.6) ? 0.5f : 0.0f;
            const float l = std::floor(Unit(rng) * 120 - 20) - half + (half > 0 ? 0 : Unit(rng));
            const float t = std::floor(Unit(rng) * 80 - 15) - half;
            const float w = Pick<float>(rng, {1, 3, 7, 8, 9, 16, 17, 60, 97, 130}) + (half > 0 ? 0 : Unit(rng));
            const float h = Pick<float>(rng, {1, 2, 5, 20, 61, 70});
            const float scale = Pick<float>(rng, {1, 1, 1, 0.5f, 1.6f, 1.9f, 2.5f, -1, 3});
            const float u0 = std::floor(Unit(rng) * 40 - 8) / 16, v0 = std::floor(Unit(rng) * 40 - 8) / 16;
            QuadSpec q{l, t, l + w, t + h, color, z, u0, v0, u0 + w * scale / 16, v0 + h / 16};
            if (Chance(rng, 0.5))  // one texel per pixel for a 16-texel-wide texture
                q.u1 = u0 + w / 16, q.v1 = v0 + h / 16;
            AppendQuad(out, q);
            if (Chance(rng, 0.15)) {  // a vertical gradient, one plane over both halves
                const uint32_t bottom = Random32(rng);
                for (size_t i = out->size() - 6; i < out->size(); ++i)
                    if ((*out)[i].y != t)
                        (*out)[i].diffuse = bottom;
            } else if (Chance(rng, 0.1)) {  // colours no plane fits: drawn as two triangles
                (*out)[out->size() - 2].diffuse ^= 0x00808080;
            }
            return;
        }
        for (int i = 0; i < 3; ++i)
            out->push_back({Unit(rng) * 130 - 15, Unit(rng) * 90 - 15, z, Chance(rng, 0.9) ? 1.0f : 0.5f + Unit(rng),
                            color, Unit(rng) * 3 - 1, Unit(rng) * 3 - 1});
    }

public:
    // The viewport, kept for the caller's check that nothing was drawn
    // outside it.
    void DrawUntransformed(GfxDevice* device, std::mt19937& rng)
    {
        const uint32_t x = rng() % 40, y = rng() % 30;
        viewport_ = {x, y, 1 + static_cast<uint32_t>(rng() % (97 - x)), 1 + static_cast<uint32_t>(rng() % (61 - y)), 0.0f, Chance(rng, 0.7) ? 1.0f : Unit(rng)};
        device->SetViewport(&viewport_);
        device->SetFVF(kVertex3Fvf);
        for (int batch = 0; batch < 6; ++batch) {
            GfxRef<GfxTexture> texture = MakeTexture(device, rng);
            device->SetTexture(0, Chance(rng, 0.8) ? texture.Get() : nullptr);
            SetStates(device, rng);
            SetMatrices(device, rng);
            std::vector<Vertex3> v;
            const PrimitiveType type = Pick(rng, {PT_TRIANGLELIST, PT_TRIANGLELIST, PT_TRIANGLESTRIP, PT_TRIANGLEFAN,
                                                  PT_LINELIST, PT_POINTLIST});
            const uint32_t count = 1 + rng() % 16;
            const uint32_t vertices = type == PT_POINTLIST ? count : type == PT_LINELIST ? 2 * count
                                      : type == PT_TRIANGLELIST                        ? 3 * count
                                                                                       : count + 2;
            for (uint32_t i = 0; i < vertices; ++i)
                v.push_back(RandomVertex3(rng));
            device->DrawPrimitiveUP(type, count, v.data(), sizeof(Vertex3));
        }
    }

    const Viewport& LastViewport() const { return viewport_; }

private:
    // A position around the eye (some behind it, some far away), rarely one
    // that is not finite or is enormous.
    static float Coordinate(std::mt19937& rng)
    {
        if (Chance(rng, 0.01))
            return Pick(rng, {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 3e38f, -1e30f});
        return Chance(rng, 0.1) ? (Unit(rng) - 0.5f) * 2e4f : (Unit(rng) - 0.5f) * 40.0f;
    }

    static Vertex3 RandomVertex3(std::mt19937& rng)
    {
        return {Coordinate(rng), Coordinate(rng), Coordinate(rng), Chance(rng, 0.5) ? 0xFFFFFFFF : Random32(rng),
                Unit(rng) * 4 - 2, Unit(rng) * 4 - 2};
    }

    static Matrix RandomMatrix(std::mt19937& rng, float spread)
    {
        Matrix m;
        for (auto& row : m.m)
            for (float& e : row)
                e = (Unit(rng) - 0.5f) * spread;
        return m;
    }

    // A camera inside the geometry looking somewhere, or matrices of random
    // numbers; now and then one entry that is not finite or enormous.
    static void SetMatrices(GfxDevice* device, std::mt19937& rng)
    {
        Matrix world, view, projection;
        MatrixIdentity(&world);
        MatrixIdentity(&view);
        if (Chance(rng, 0.5)) {
            world = RandomMatrix(rng, 2.0f);
            world.m[0][3] = world.m[1][3] = world.m[2][3] = 0.0f, world.m[3][3] = 1.0f;
        }
        const float near = Pick(rng, {0.1f, 1.0f, 2.0f}), far = Pick(rng, {5.0f, 30.0f, 1000.0f});
        MatrixPerspectiveFovLH(&projection, 0.3f + Unit(rng) * 2.5f, 0.5f + Unit(rng) * 2.0f, near, far);
        Matrix turn = RandomMatrix(rng, 2.0f);
        turn.m[0][3] = turn.m[1][3] = turn.m[2][3] = 0.0f, turn.m[3][3] = 1.0f;
        view = turn;
        if (Chance(rng, 0.15))
            projection = RandomMatrix(rng, 4.0f);
        if (Chance(rng, 0.05)) {
            Matrix* broken = Pick<Matrix*>(rng, {&world, &view, &projection});
            broken->m[rng() % 4][rng() % 4] =
                Pick(rng, {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f,
                           1e-30f, 0.0f});
        }
        device->SetTransform(TS_WORLD, &world);
        device->SetTransform(TS_VIEW, &view);
        device->SetTransform(TS_PROJECTION, &projection);
    }

    std::mt19937 rng_;
    bool untransformed_ = false;
    Viewport viewport_{};
};

// Whether every pixel outside the viewport still has the one colour the
// whole target was cleared to.
::testing::AssertionResult OutsideUnchanged(const Image& frame, const Viewport& vp)
{
    bool seen = false;
    uint32_t cleared = 0;
    for (uint32_t y = 0; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x) {
            if (x >= vp.x && x < vp.x + vp.width && y >= vp.y && y < vp.y + vp.height)
                continue;
            if (!seen)
                seen = true, cleared = frame.At(x, y);
            else if (frame.At(x, y) != cleared)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") outside the viewport";
        }
    return ::testing::AssertionSuccess();
}

// Renders the scene through the generic path and both kernel widths and
// requires the same bytes; the generic frame comes back.
Image RenderEveryWay(Scene& scene, GfxSystem* system, uint32_t seed)
{
    const Image generic = scene.Render(system, false, &gfx::Sse2SpanKernels());
    const Image sse2 = scene.Render(system, true, &gfx::Sse2SpanKernels());
    EXPECT_EQ(sse2.argb, generic.argb) << "seed " << seed << " (128-bit kernels)";
    if (__builtin_cpu_supports("avx2")) {
        const Image wide = scene.Render(system, true, &gfx::Avx2SpanKernels());
        EXPECT_EQ(wide.argb, generic.argb) << "seed " << seed << " (256-bit kernels)";
    }
    return generic;
}

TEST(FastPaths, GiveTheGenericPathsBytes)
{
    GfxRef<GfxSystem> system(CreateGfxSystem());
    for (uint32_t seed = 1; seed <= 400 && !HasFailure(); ++seed) {
        Scene scene(seed);
        RenderEveryWay(scene, system.Get(), seed);
    }
}

// The packed bilinear weighting the filtered spans use against the
// per-channel one, at the weights' ends and middles and on texels whose
// channels sit at 0, 255 and in between.
TEST(FastPaths, PackedBilinearWeightsGiveThePerChannelBytes)
{
    const uint32_t weights[] = {0, 1, 2, 127, 128, 129, 254, 255};
    const uint32_t texels[] = {0x00000000u, 0xFFFFFFFFu, 0xFF000000u, 0x00FFFFFFu, 0x80FF0001u,
                               0x01FE7F80u, 0x7F7F7F7Fu, 0x12345678u, 0xFEDCBA98u};
    std::mt19937 rng(7);
    for (uint32_t fu : weights)
        for (uint32_t fv : weights)
            for (int round = 0; round < 200; ++round) {
                uint32_t t[4];
                for (uint32_t& texel : t)
                    texel = round < 100 ? texels[rng() % std::size(texels)] : static_cast<uint32_t>(rng());
                ASSERT_EQ(gfx::BilerpPacked(t[0], t[1], t[2], t[3], fu, fv), gfx::Bilerp(t[0], t[1], t[2], t[3], fu, fv))
                    << std::hex << t[0] << " " << t[1] << " " << t[2] << " " << t[3] << std::dec << " fu " << fu
                    << " fv " << fv;
            }
}

// Untransformed scenes are clipped and mapped by the vertex stage before
// the same rasteriser runs; whatever their numbers, nothing may land
// outside the viewport.
TEST(FastPaths, UntransformedScenesGiveTheGenericPathsBytesInsideTheViewport)
{
    GfxRef<GfxSystem> system(CreateGfxSystem());
    int drawn = 0;
    for (uint32_t seed = 1; seed <= 300 && !HasFailure(); ++seed) {
        Scene scene(seed, true);
        const Image frame = RenderEveryWay(scene, system.Get(), seed);
        EXPECT_TRUE(OutsideUnchanged(frame, scene.LastViewport())) << "seed " << seed;
        drawn += std::any_of(frame.argb.begin(), frame.argb.end(), [&](uint32_t p) { return p != frame.argb[0]; });
    }
    EXPECT_GT(drawn, 150);  // most scenes show something
}

}  // namespace
