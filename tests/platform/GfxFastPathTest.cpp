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
#include <vector>

using namespace plat;
using namespace gfxtest;

namespace {


class Scene {
public:
    // `untransformed`: the batches are triangles, lines and points in 3D
    // around an eye inside them, under random matrices, drawn into a
    // viewport smaller than the target.
    explicit Scene(uint32_t seed, bool untransformed = false) : rng_(seed), untransformed_(untransformed) {}

    // A scene of layers: textures with clear blocks drawn again and again.
    static Scene Layers(uint32_t seed)
    {
        Scene scene(seed);
        scene.layers_ = true;
        return scene;
    }

    // A scene of large pictures turned over the target, linearly filtered.
    static Scene Turned(uint32_t seed)
    {
        Scene scene(seed);
        scene.turned_ = true;
        return scene;
    }

    // A scene of turned pictures, linearly filtered, whose textures have
    // clear blocks or are rings, each drawn again and again (now and then
    // changed in between) as a title's circles are.
    static Scene TurnedOnClearTexels(uint32_t seed)
    {
        Scene scene(seed);
        scene.turned_ = true;
        scene.clearTexels_ = true;
        return scene;
    }

    // The same on textures of narrow clear and opaque stripes, whose
    // edges a turned row crosses every few dozen pixels.
    static Scene TurnedOnClearStripes(uint32_t seed)
    {
        Scene scene = TurnedOnClearTexels(seed);
        scene.stripes_ = true;
        return scene;
    }

    // A scene of small and turned triangles by the thousand, as particles
    // and sprites turned on the spot draw, on a target tall enough for
    // triangles of more rows than the device hands to the kernels at once.
    static Scene Small(uint32_t seed)
    {
        Scene scene(seed);
        scene.small_ = true;
        return scene;
    }

    // A scene of triangles in pairs that share an edge, as small as
    // Small's: convex, concave and crossed quads, pairs folded onto one side
    // of their edge, corners on pixel centres and halfway between, shared
    // edges level, upright or nearly level, up to a little over the rows
    // the device hands to the kernels at once.
    static Scene Pairs(uint32_t seed)
    {
        Scene scene = Small(seed);
        scene.pairs_ = true;
        return scene;
    }

    // Draws the scene on a fresh device and returns its frame.
    Image Render(GfxSystem* system, bool fast, const gfx::SpanKernelTable* kernels)
    {
        std::mt19937 rng = rng_;  // every rendering sees the same scene
        gfx::UseSpanKernels(kernels);
        // Layers are wide: the device looks clear texels up only along
        // spans of a few hundred pixels.
        const uint32_t width = small_ ? 203 : layers_ || turned_ ? 331 : 97;
        const uint32_t height = small_ ? 157 : 61;
        PresentParameters pp;
        pp.backBufferWidth = width;
        pp.backBufferHeight = height;
        pp.backBufferFormat = Pick(rng, {FMT_A8R8G8B8, FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_R5G6B5});
        GfxRef<GfxDevice> device;
        EXPECT_EQ(system->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING, &pp, device.Put()),
                  RESULT_OK);
        static_cast<gfx::DeviceImpl*>(device.Get())->SetFastPaths(fast);
        GfxRef<GfxSurface> back, depth;
        device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, back.Put());
        device->CreateDepthStencilSurface(width, height, FMT_D16, MULTISAMPLE_NONE, 0, false, depth.Put());
        device->SetDepthStencilSurface(depth.Get());
        device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, Random32(rng), Unit(rng), 0);
        device->SetFVF(kVertexFvf);
        device->BeginScene();
        if (untransformed_ || layers_ || turned_ || small_) {
            if (untransformed_)
                DrawUntransformed(device.Get(), rng);
            else if (pairs_)
                DrawPairs(device.Get(), width, height, rng);
            else if (small_)
                DrawSmall(device.Get(), width, height, rng);
            else if (turned_)
                DrawTurned(device.Get(), rng);
            else
                DrawLayers(device.Get(), back.Get(), rng);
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

    // ---- Layers ----

    // Texels in square blocks, each clear (alpha 0 throughout, any colour),
    // clear but for one texel, opaque, or random as sprite texels are.
    static std::vector<uint32_t> BlockTexels(std::mt19937& rng, uint32_t w, uint32_t h)
    {
        const uint32_t block = Pick<uint32_t>(rng, {5, 8, 16, 20, 32});
        const uint32_t across = (w + block - 1) / block, down = (h + block - 1) / block;
        std::vector<int> kinds(static_cast<size_t>(across) * down);
        for (int& k : kinds)
            k = Pick(rng, {0, 0, 0, 1, 2, 3});
        std::vector<uint32_t> texels(static_cast<size_t>(w) * h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const int kind = kinds[(y / block) * across + x / block];
                const uint32_t rgb = static_cast<uint32_t>(rng()) & 0xFFFFFF;
                texels[y * w + x] = kind == 0 || kind == 1 ? rgb : kind == 2 ? 0xFF000000u | rgb : Texel(rng);
            }
        for (uint32_t by = 0; by < down; ++by)  // the one texel of the almost clear blocks
            for (uint32_t bx = 0; bx < across; ++bx)
                if (kinds[by * across + bx] == 1) {
                    const uint32_t x = std::min(w - 1, bx * block + static_cast<uint32_t>(rng() % block));
                    const uint32_t y = std::min(h - 1, by * block + static_cast<uint32_t>(rng() % block));
                    texels[y * w + x] |= Pick<uint32_t>(rng, {0x01, 0x80, 0xFF}) << 24;
                }
        return texels;
    }

    static void WriteTexels(GfxTexture* t, const Rect& area, const std::vector<uint32_t>& texels, uint32_t w)
    {
        LockedRect l{};
        ASSERT_EQ(t->LockRect(0, &l, &area, 0), RESULT_OK);
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(l.bits) + (y - area.top) * l.pitch)[x - area.left] =
                    texels[y * w + x];
        t->UnlockRect(0);
    }

    static Rect SomeArea(std::mt19937& rng, uint32_t w, uint32_t h)
    {
        const int32_t l = static_cast<int32_t>(rng() % w), t = static_cast<int32_t>(rng() % h);
        return {l, t, l + 1 + static_cast<int32_t>(rng() % (w - l)), t + 1 + static_cast<int32_t>(rng() % (h - t))};
    }

    // Changes a layer by one of the ways a texture's texels change: a lock
    // of part of it, a copy from system memory, a colour fill, a stretched
    // copy or drawing into it as a render target.
    static void ChangeLayer(GfxDevice* d, GfxSurface* back, GfxTexture* t, bool target, std::mt19937& rng)
    {
        SurfaceDesc desc{};
        t->GetLevelDesc(0, &desc);
        const std::vector<uint32_t> texels = BlockTexels(rng, desc.width, desc.height);
        if (!target) {
            WriteTexels(t, SomeArea(rng, desc.width, desc.height), texels, desc.width);
            return;
        }
        GfxRef<GfxSurface> level;
        t->GetSurfaceLevel(0, level.Put());
        const Rect area = SomeArea(rng, desc.width, desc.height);
        switch (rng() % 4) {
        case 0: {
            GfxRef<GfxTexture> source;
            d->CreateTexture(desc.width, desc.height, 1, 0, FMT_A8R8G8B8, POOL_SYSTEMMEM, source.Put());
            WriteTexels(source.Get(), area, texels, desc.width);
            EXPECT_EQ(d->UpdateTexture(source.Get(), t), RESULT_OK);
            break;
        }
        case 1: EXPECT_EQ(d->ColorFill(level.Get(), &area, Chance(rng, 0.5) ? 0x00123456u : Random32(rng)), RESULT_OK); break;
        case 2: d->StretchRect(back, nullptr, level.Get(), &area, TEXF_POINT); break;
        default: {
            GfxRef<GfxTexture> sprite = MakeTexture(d, rng);
            d->SetTexture(0, sprite.Get());
            SetStates(d, rng);
            d->SetRenderTarget(0, level.Get());
            std::vector<Vertex> v;
            for (int i = 0; i < 3; ++i)
                AddPrimitive(&v, rng);
            d->DrawPrimitiveUP(PT_TRIANGLELIST, static_cast<uint32_t>(v.size() / 3), v.data(), sizeof(Vertex));
            d->SetRenderTarget(0, back);
            break;
        }
        }
    }

    // States as layers are drawn: mostly the alpha test passing alpha above
    // 0, blending by source alpha, texture times diffuse and point sampling.
    static void SetLayerStates(GfxDevice* d, std::mt19937& rng)
    {
        SetStates(d, rng);
        if (Chance(rng, 0.7)) {
            d->SetRenderState(RS_ALPHATESTENABLE, 1);
            d->SetRenderState(RS_ALPHAFUNC, Chance(rng, 0.8) ? CMP_GREATER : CMP_GREATEREQUAL);
            d->SetRenderState(RS_ALPHAREF, Pick<uint32_t>(rng, {0, 0, 1, 0x80}));
        }
        if (Chance(rng, 0.7)) {
            d->SetTextureStageState(0, TSS_COLOROP, Pick<uint32_t>(rng, {TOP_MODULATE, TOP_SELECTARG1}));
            d->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
            d->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
            d->SetTextureStageState(0, TSS_ALPHAOP, Pick<uint32_t>(rng, {TOP_MODULATE, TOP_SELECTARG1}));
            d->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
            d->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
        }
        for (uint32_t s : {SAMP_MAGFILTER, SAMP_MINFILTER})
            d->SetSamplerState(0, s, Chance(rng, 0.9) ? TEXF_POINT : TEXF_LINEAR);
    }

    // A quad over much of the target showing a stretch of the texture
    // magnified, one to one, minified or flipped; its diffuse alpha now
    // and then 0.
    static void AddLayerQuad(std::vector<Vertex>* out, uint32_t w, uint32_t h, std::mt19937& rng)
    {
        const float l = std::floor(Unit(rng) * 60 - 20) - 0.5f, t = std::floor(Unit(rng) * 40 - 15) - 0.5f;
        const float width = Pick<float>(rng, {31, 97, 255, 256, 300, 331, 360}), height = Pick<float>(rng, {3, 20, 61, 70});
        const float scale = Pick<float>(rng, {1, 0.5f, 0.8f, 1.6f, 1.6f, 2.0f, 3, -1});
        const float u0 = std::floor(Unit(rng) * w * 0.5f) / w, v0 = std::floor(Unit(rng) * h) / h;
        const float vScale = Chance(rng, 0.8) ? 0.0f : Pick<float>(rng, {0.5f, 1});
        const uint32_t color = Pick<uint32_t>(rng, {0xFFFFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x80FFFFFF, Random32(rng)});
        AppendQuad(out, {l, t, l + width, t + height, color, Chance(rng, 0.5) ? 0.5f : Unit(rng), u0, v0,
                         u0 + width * scale / w, v0 + height * vScale / h});
    }

    // Layers drawn batch after batch, as a stage's are frame after frame,
    // and changed now and then between the batches.
    void DrawLayers(GfxDevice* d, GfxSurface* back, std::mt19937& rng)
    {
        struct Layer {
            GfxRef<GfxTexture> texture;
            uint32_t w, h;
            bool target;
        };
        Layer layers[3];
        for (int k = 0; k < 3; ++k) {
            Layer& layer = layers[k];
            layer.w = Pick<uint32_t>(rng, {16, 40, 100, 130, 300, 520}), layer.h = Pick<uint32_t>(rng, {1, 8, 16, 33});
            layer.target = k == 2;
            d->CreateTexture(layer.w, layer.h, 1, layer.target ? USAGE_RENDERTARGET : 0, FMT_A8R8G8B8,
                             layer.target ? POOL_DEFAULT : POOL_MANAGED, layer.texture.Put());
            GfxRef<GfxSurface> level;
            layer.texture->GetSurfaceLevel(0, level.Put());
            if (layer.target)  // no depth buffer fits it: drawn into without one
                d->ColorFill(level.Get(), nullptr, 0);
            else
                WriteTexels(layer.texture.Get(), {0, 0, static_cast<int32_t>(layer.w), static_cast<int32_t>(layer.h)},
                            BlockTexels(rng, layer.w, layer.h), layer.w);
        }
        for (int batch = 0; batch < 12; ++batch) {
            Layer& layer = layers[rng() % 3];
            if (batch >= 3 && Chance(rng, 0.3))
                ChangeLayer(d, back, layer.texture.Get(), layer.target, rng);
            d->SetTexture(0, layer.texture.Get());
            SetLayerStates(d, rng);
            std::vector<Vertex> v;
            const int count = 1 + static_cast<int>(rng() % 3);
            for (int i = 0; i < count; ++i)
                AddLayerQuad(&v, layer.w, layer.h, rng);
            d->DrawPrimitiveUP(PT_TRIANGLELIST, static_cast<uint32_t>(v.size() / 3), v.data(), sizeof(Vertex));
        }
    }

    // ---- Turned pictures ----

    // A quad turned about its centre by any angle, showing the texture
    // magnified or minified and reaching past its edges (wrapped or clamped).
    static void AddTurnedQuad(std::vector<Vertex>* out, std::mt19937& rng)
    {
        const float cx = Unit(rng) * 331, cy = Unit(rng) * 61;
        const float halfW = Pick<float>(rng, {20, 90, 200, 400}), halfH = Pick<float>(rng, {10, 40, 150, 400});
        const float angle = Unit(rng) * 6.2831853f, c = std::cos(angle), s = std::sin(angle);
        const float texelsPerPixel = Pick<float>(rng, {0.25f, 0.6f, 1, 1.3f, 2.5f}) / 256;
        const float uc = Unit(rng) * 2 - 0.5f, vc = Unit(rng) * 2 - 0.5f;
        const uint32_t color = Pick<uint32_t>(rng, {0xFFFFFFFF, 0xFFFFFFFF, 0x80FFFFFF, Random32(rng)});
        const float z = Unit(rng);
        const auto corner = [&](float dx, float dy) {
            return Vertex{cx + dx * c - dy * s, cy + dx * s + dy * c, z, 1.0f, color, uc + dx * texelsPerPixel,
                          vc + dy * texelsPerPixel};
        };
        const Vertex tl = corner(-halfW, -halfH), tr = corner(halfW, -halfH), bl = corner(-halfW, halfH),
                     br = corner(halfW, halfH);
        out->insert(out->end(), {tl, tr, bl, bl, tr, br});
    }

    // Pictures turned over the target as a title's backdrop is, through the
    // layers' states with linear filtering.
    void DrawTurned(GfxDevice* d, std::mt19937& rng)
    {
        for (int batch = 0; batch < 4; ++batch) {
            const uint32_t w = Pick<uint32_t>(rng, {64, 256, 300, 512}), h = Pick<uint32_t>(rng, {32, 200, 256});
            GfxRef<GfxTexture> texture;
            d->CreateTexture(w, h, 1, 0, Pick(rng, {FMT_A8R8G8B8, FMT_A8R8G8B8, FMT_X8R8G8B8}), POOL_MANAGED,
                             texture.Put());
            const Rect whole{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
            if (clearTexels_) {
                WriteTexels(texture.Get(), whole, stripes_ ? StripeTexels(rng, w, h) : ClearTexels(rng, w, h), w);
            } else {
                std::vector<uint32_t> texels(static_cast<size_t>(w) * h);
                for (uint32_t& t : texels)
                    t = Texel(rng);
                WriteTexels(texture.Get(), whole, texels, w);
            }
            d->SetTexture(0, texture.Get());
            // The device keeps a texture's map of clear texels from its
            // second draw on, until the texture changes.
            const int draws = clearTexels_ ? 2 + static_cast<int>(rng() % 3) : 1;
            for (int draw = 0; draw < draws; ++draw) {
                if (draw >= 2 && Chance(rng, 0.4)) {
                    const int32_t x = static_cast<int32_t>(rng() % w), y = static_cast<int32_t>(rng() % h);
                    const Rect part{x, y, x + 1 + static_cast<int32_t>(rng() % (w - x)),
                                    y + 1 + static_cast<int32_t>(rng() % (h - y))};
                    WriteTexels(texture.Get(), part, stripes_ ? StripeTexels(rng, w, h) : ClearTexels(rng, w, h), w);
                }
                SetLayerStates(d, rng);
                d->SetRenderState(RS_CULLMODE, CULL_NONE);
                for (uint32_t s : {SAMP_MAGFILTER, SAMP_MINFILTER})
                    d->SetSamplerState(0, s, Chance(rng, 0.9) ? TEXF_LINEAR : TEXF_POINT);
                std::vector<Vertex> v;
                const int count = 1 + static_cast<int>(rng() % 2);
                for (int i = 0; i < count; ++i)
                    AddTurnedQuad(&v, rng);
                d->DrawPrimitiveUP(PT_TRIANGLELIST, static_cast<uint32_t>(v.size() / 3), v.data(), sizeof(Vertex));
            }
        }
    }

    // Texels with wide clear stretches: clear blocks as layers have, or a
    // ring (clear outside it and in its hole, now and then one texel of
    // the clear parts not quite clear).
    static std::vector<uint32_t> ClearTexels(std::mt19937& rng, uint32_t w, uint32_t h)
    {
        if (Chance(rng, 0.5))
            return BlockTexels(rng, w, h);
        const float cx = Unit(rng) * w, cy = Unit(rng) * h, outer = (0.3f + Unit(rng)) * std::max(w, h) / 2;
        const float inner = outer * Unit(rng) * 0.8f;
        std::vector<uint32_t> texels(static_cast<size_t>(w) * h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const float r = std::hypot(x - cx, y - cy);
                const uint32_t rgb = static_cast<uint32_t>(rng()) & 0xFFFFFF;
                texels[y * w + x] = r > outer || r < inner ? rgb : Chance(rng, 0.5) ? 0xFF000000u | rgb : Texel(rng);
            }
        if (Chance(rng, 0.3))
            texels[rng() % texels.size()] |= 0x01000000u;
        return texels;
    }

    // Clear stripes of 17 to 56 texels between stripes of 1 to 24 that are
    // opaque, partly seen through or clear but for one texel, across the
    // texture's columns or its rows.
    static std::vector<uint32_t> StripeTexels(std::mt19937& rng, uint32_t w, uint32_t h)
    {
        const bool columns = Chance(rng, 0.6);
        const uint32_t across = columns ? w : h;
        std::vector<int> kinds(across);  // 0 clear, 1 clear but one texel, 2 opaque, 3 any
        for (uint32_t at = 0; at < across;) {
            const bool clear = Chance(rng, 0.5);
            const uint32_t width = clear ? 17 + rng() % 40 : 1 + rng() % 24;
            const int kind = clear ? 0 : Pick(rng, {1, 2, 2, 3});
            for (uint32_t i = 0; i < width && at < across; ++i, ++at)
                kinds[at] = kind;
        }
        std::vector<uint32_t> texels(static_cast<size_t>(w) * h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const int kind = kinds[columns ? x : y];
                const uint32_t rgb = static_cast<uint32_t>(rng()) & 0xFFFFFF;
                texels[y * w + x] = kind <= 1 ? rgb : kind == 2 ? 0xFF000000u | rgb : Texel(rng);
            }
        for (uint32_t at = 0; at < across; ++at)
            if (kinds[at] == 1 && (at == 0 || kinds[at - 1] != 1)) {
                const uint32_t other = static_cast<uint32_t>(rng() % (columns ? h : w));
                texels[columns ? other * w + at : at * w + other] |= Pick<uint32_t>(rng, {0x01, 0x80, 0xFF}) << 24;
            }
        return texels;
    }

    // ---- Small and turned triangles ----

    // The states the game draws with, now and then any of SetStates':
    // texture times diffuse, point or linear sampling, blending by source
    // alpha (one alpha channel or separate), additive, or none, the alpha
    // test passing alpha above 0 or off, depth tested and written or off.
    static void SetGameStates(GfxDevice* d, std::mt19937& rng)
    {
        SetStates(d, rng);
        if (Chance(rng, 0.2))
            return;
        d->SetTextureStageState(0, TSS_COLOROP, Chance(rng, 0.85) ? TOP_MODULATE : TOP_SELECTARG1);
        d->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        d->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
        d->SetTextureStageState(0, TSS_ALPHAOP, Chance(rng, 0.85) ? TOP_MODULATE : TOP_SELECTARG1);
        d->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
        d->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
        struct Blend {
            bool enable;
            uint32_t src, dest, srcAlpha, destAlpha;
            bool separate;
        };
        static constexpr Blend kBlends[] = {
            {true, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 0, 0, false},
            {true, BLEND_SRCALPHA, BLEND_INVSRCALPHA, BLEND_ONE, BLEND_INVSRCALPHA, true},
            {true, BLEND_SRCALPHA, BLEND_ONE, 0, 0, false},
            {false, BLEND_ONE, BLEND_ZERO, 0, 0, false},
        };
        const Blend& b = kBlends[rng() % std::size(kBlends)];
        d->SetRenderState(RS_ALPHABLENDENABLE, b.enable);
        d->SetRenderState(RS_SRCBLEND, b.src);
        d->SetRenderState(RS_DESTBLEND, b.dest);
        d->SetRenderState(RS_SEPARATEALPHABLENDENABLE, b.separate);
        d->SetRenderState(RS_SRCBLENDALPHA, b.srcAlpha);
        d->SetRenderState(RS_DESTBLENDALPHA, b.destAlpha);
        d->SetRenderState(RS_BLENDOP, BLENDOP_ADD);
        d->SetRenderState(RS_ALPHATESTENABLE, Chance(rng, 0.5));
        d->SetRenderState(RS_ALPHAFUNC, CMP_GREATER);
        d->SetRenderState(RS_ALPHAREF, 0);
        const bool depth = Chance(rng, 0.5);
        d->SetRenderState(RS_ZENABLE, depth ? ZB_TRUE : ZB_FALSE);
        d->SetRenderState(RS_ZWRITEENABLE, depth);
        d->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
        d->SetRenderState(RS_CULLMODE, Pick<uint32_t>(rng, {CULL_NONE, CULL_NONE, CULL_CCW}));
        for (uint32_t s : {SAMP_MAGFILTER, SAMP_MINFILTER})
            d->SetSamplerState(0, s, Chance(rng, 0.8) ? TEXF_POINT : TEXF_LINEAR);
    }

    // A quad turned about its centre, as a particle is: any size from a
    // fraction of a pixel to dozens, any angle (often none or a right
    // angle), its texels magnified, one to one or minified, anywhere on or
    // across the target's edges; its triangles in the particle renderer's
    // order or the sprites'.
    static void AddSmallQuad(std::vector<Vertex>* out, float w, float h, std::mt19937& rng)
    {
        const float cx = Unit(rng) * (w + 40) - 20, cy = Unit(rng) * (h + 40) - 20;
        const float half = Pick<float>(rng, {0.3f, 0.5f, 1, 2, 3.5f, 8, 16, 16, 24, 40});
        const float angle = Pick<float>(rng, {0, 1.5707964f, Unit(rng) * 6.2831853f, Unit(rng) * 6.2831853f,
                                              Unit(rng) * 6.2831853f});
        const float c = std::cos(angle) * half, s = std::sin(angle) * half;
        const float texels = Pick<float>(rng, {8, 16, 32, 64, 100}) / 16;  // across the quad, in 16-texel units
        const float u0 = std::floor(Unit(rng) * 40 - 8) / 16, v0 = std::floor(Unit(rng) * 40 - 8) / 16;
        const uint32_t color = Pick<uint32_t>(rng, {0xFFFFFFFF, 0xFFFFFFFF, 0x80FFFFFF, 0x00FFFFFF, Random32(rng)});
        const float z = Unit(rng);
        const Vertex corner[4] = {
            {cx + (-c + s), cy + (-s - c), z, 1.0f, color, u0, v0},
            {cx + (c + s), cy + (s - c), z, 1.0f, color, u0 + texels, v0},
            {cx + (c - s), cy + (s + c), z, 1.0f, color, u0 + texels, v0 + texels},
            {cx + (-c - s), cy + (-s + c), z, 1.0f, color, u0, v0 + texels},
        };
        static constexpr int kParticleOrder[6] = {0, 1, 2, 2, 3, 0}, kSpriteOrder[6] = {0, 1, 3, 3, 1, 2};
        for (int i : Chance(rng, 0.5) ? kParticleOrder : kSpriteOrder)
            out->push_back(corner[i]);
    }

    // One triangle: within a pixel or two, degenerate (a line or a point),
    // a long sliver that misses pixel centres on some rows, or of any size;
    // now and then with values that differ from vertex to vertex (depth,
    // colour, rhw), which the fast paths leave to the generic one.
    static void AddSmallTriangle(std::vector<Vertex>* out, float w, float h, std::mt19937& rng)
    {
        const float x = Unit(rng) * (w + 20) - 10, y = Unit(rng) * (h + 20) - 10;
        const uint32_t color = Chance(rng, 0.6) ? 0xFFFFFFFF : Random32(rng);
        const float z = Unit(rng);
        Vertex v[3];
        for (Vertex& p : v)
            p = {x, y, z, 1.0f, color, Unit(rng) * 2 - 0.5f, Unit(rng) * 2 - 0.5f};
        switch (rng() % 4) {
        case 0:  // within a pixel or two
            for (Vertex& p : v)
                p.x += Unit(rng) * 2 - 1, p.y += Unit(rng) * 2 - 1;
            break;
        case 1: {  // degenerate: on one line, or two vertices the same
            const float dx = Unit(rng) * 30 - 15, dy = Unit(rng) * 30 - 15;
            v[1].x += dx, v[1].y += dy;
            const float t = Chance(rng, 0.5) ? Unit(rng) * 2 - 0.5f : 0.0f;
            v[2].x += dx * t, v[2].y += dy * t;
            break;
        }
        case 2: {  // a sliver up to 180 rows long
            const float dx = Unit(rng) * 60 - 30, dy = Unit(rng) * 180 - 90;
            v[1].x += dx, v[1].y += dy;
            v[2].x += dx + Unit(rng) * 1.5f - 0.75f, v[2].y += dy + Unit(rng) * 1.5f - 0.75f;
            break;
        }
        default:
            for (Vertex& p : v)
                p.x += Unit(rng) * 200 - 100, p.y += Unit(rng) * 200 - 100;
            break;
        }
        if (Chance(rng, 0.1))
            v[rng() % 3].diffuse = Random32(rng);
        if (Chance(rng, 0.1))
            v[rng() % 3].z = Unit(rng);
        if (Chance(rng, 0.05))
            v[rng() % 3].rhw = 0.5f + Unit(rng);
        out->insert(out->end(), v, v + 3);
    }

    void DrawSmall(GfxDevice* d, uint32_t w, uint32_t h, std::mt19937& rng)
    {
        for (int batch = 0; batch < 8; ++batch) {
            GfxRef<GfxTexture> texture = MakeTexture(d, rng);
            d->SetTexture(0, Chance(rng, 0.9) ? texture.Get() : nullptr);
            SetGameStates(d, rng);
            std::vector<Vertex> v;
            const int count = 20 + static_cast<int>(rng() % 200);
            for (int i = 0; i < count; ++i) {
                if (Chance(rng, 0.7))
                    AddSmallQuad(&v, static_cast<float>(w), static_cast<float>(h), rng);
                else
                    AddSmallTriangle(&v, static_cast<float>(w), static_cast<float>(h), rng);
            }
            d->DrawPrimitiveUP(PT_TRIANGLELIST, static_cast<uint32_t>(v.size() / 3), v.data(), sizeof(Vertex));
        }
    }

    // A corner of a pair: anywhere, on a pixel centre, or halfway between two.
    static float PairCoordinate(std::mt19937& rng, float at, float spread)
    {
        const float c = at + (Unit(rng) * 2 - 1) * spread;
        switch (rng() % 4) {
        case 0: return std::round(c);
        case 1: return std::round(c) + 0.5f;
        default: return c;
        }
    }

    // Two triangles sharing the edge p q, their third corners a and b on
    // either side of it (now and then on the same side), each in any of its
    // three rotations and either winding; texel coordinates of every corner
    // on their own (no one plane across the pair), now and then the shared
    // corners with other coordinates in the second triangle.
    static void AddPair(std::vector<Vertex>* out, float w, float h, std::mt19937& rng)
    {
        const float cx = Unit(rng) * (w + 40) - 20, cy = Unit(rng) * (h + 40) - 20;
        const float size = Pick<float>(rng, {0.7f, 2, 6, 14, 24, 31, 34, 40});
        const uint32_t color = Pick<uint32_t>(rng, {0xFFFFFFFF, 0xFFFFFFFF, 0x80FFFFFF, Random32(rng)});
        const float z = Unit(rng);
        const auto corner = [&](float x, float y) {
            const float span = Chance(rng, 0.8) ? 1.0f : 2.5f;
            return Vertex{x, y, z, 1.0f, color, Unit(rng) * span - (span - 1) / 2, Unit(rng) * span - (span - 1) / 2};
        };
        Vertex p = corner(PairCoordinate(rng, cx, size), PairCoordinate(rng, cy, size));
        Vertex q = corner(PairCoordinate(rng, cx, size), PairCoordinate(rng, cy, size));
        switch (rng() % 4) {
        case 0: q.y = p.y; break;  // level
        case 1: q.x = p.x; break;  // upright
        case 2: q.y = p.y + Pick<float>(rng, {-1, -0.5f, 0.25f, 1}) / 256 * Unit(rng); break;  // nearly level
        default: break;
        }
        Vertex a = corner(PairCoordinate(rng, cx, size), PairCoordinate(rng, cy, size));
        Vertex b = corner(PairCoordinate(rng, cx, size), PairCoordinate(rng, cy, size));
        // b onto the other side of the line p q, mostly.
        const float side = (q.x - p.x) * (a.y - p.y) - (q.y - p.y) * (a.x - p.x);
        const float other = (q.x - p.x) * (b.y - p.y) - (q.y - p.y) * (b.x - p.x);
        if ((side > 0) == (other > 0) && Chance(rng, 0.85))
            b.x = 2 * p.x - b.x + (q.x - p.x), b.y = 2 * p.y - b.y + (q.y - p.y);
        Vertex first[3] = {p, q, a}, second[3] = {q, p, b};
        if (Chance(rng, 0.2))
            second[0].u = Unit(rng), second[1].v = Unit(rng);
        if (Chance(rng, 0.3))
            std::swap(first[0], first[1]);
        if (Chance(rng, 0.3))
            std::swap(second[0], second[1]);
        for (Vertex* t : {first, second}) {
            std::rotate(t, t + rng() % 3, t + 3);
            out->insert(out->end(), t, t + 3);
        }
    }

    void DrawPairs(GfxDevice* d, uint32_t w, uint32_t h, std::mt19937& rng)
    {
        for (int batch = 0; batch < 8; ++batch) {
            GfxRef<GfxTexture> texture = MakeTexture(d, rng);
            d->SetTexture(0, Chance(rng, 0.9) ? texture.Get() : nullptr);
            SetGameStates(d, rng);
            d->SetSamplerState(0, SAMP_ADDRESSU, Chance(rng, 0.8) ? TADDRESS_WRAP : TADDRESS_CLAMP);
            d->SetSamplerState(0, SAMP_ADDRESSV, Chance(rng, 0.8) ? TADDRESS_WRAP : TADDRESS_CLAMP);
            std::vector<Vertex> v;
            const int count = 10 + static_cast<int>(rng() % 100);
            for (int i = 0; i < count; ++i)
                AddPair(&v, static_cast<float>(w), static_cast<float>(h), rng);
            if (Chance(rng, 0.25)) {
                // As a strip: each pair's shared edge is the middle of four vertices.
                for (size_t k = 0; k + 6 <= v.size(); k += 6) {
                    const Vertex strip[4] = {v[k + 2], v[k], v[k + 1], v[k + 5]};
                    d->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, strip, sizeof(Vertex));
                }
                continue;
            }
            d->DrawPrimitiveUP(PT_TRIANGLELIST, static_cast<uint32_t>(v.size() / 3), v.data(), sizeof(Vertex));
        }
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
    bool layers_ = false;
    bool turned_ = false;
    bool clearTexels_ = false;
    bool stripes_ = false;
    bool small_ = false;
    bool pairs_ = false;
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

// Layers whose textures have clear blocks, partly clear blocks and
// texels changed after the device mapped them, drawn again and again as a
// stage's layers are: the fast paths pass over pixels on clear texels,
// which must change no byte.
TEST(FastPaths, LayersWithClearTexelsGiveTheGenericPathsBytes)
{
    GfxRef<GfxSystem> system(CreateGfxSystem());
    for (uint32_t seed = 1; seed <= 300 && !HasFailure(); ++seed) {
        Scene scene = Scene::Layers(seed);
        RenderEveryWay(scene, system.Get(), seed);
    }
}

// Large pictures turned by any angle and linearly filtered, magnified and
// minified, wrapped and clamped, with the alpha test, blends and depth: the
// fast path filters their texels in tiles across bands of rows instead of
// row by row, which must change no byte.
TEST(FastPaths, TurnedFilteredPicturesGiveTheGenericPathsBytes)
{
    GfxRef<GfxSystem> system(CreateGfxSystem());
    for (uint32_t seed = 1; seed <= 120 && !HasFailure(); ++seed) {
        Scene scene = Scene::Turned(seed);
        RenderEveryWay(scene, system.Get(), seed);
    }
}

// Turned, linearly filtered pictures on textures with wide clear
// stretches, drawn again and again: the fast path passes over the parts
// of rows whose samples read only clear texels, which must change no byte,
// also after the texture changed.
TEST(FastPaths, TurnedPicturesOnClearTexelsGiveTheGenericPathsBytes)
{
    GfxRef<GfxSystem> system(CreateGfxSystem());
    for (uint32_t seed = 1; seed <= 200 && !HasFailure(); ++seed) {
        Scene scene = Scene::TurnedOnClearTexels(seed);
        RenderEveryWay(scene, system.Get(), seed);
    }
}

// Turned pictures on narrow clear stripes: the fast path passes over the
// clear parts of rows up to a few pixels from their edges, and shades
// short clear runs between filtered ones as texels of alpha 0, which must
// change no byte either.
TEST(FastPaths, TurnedPicturesOnClearStripesGiveTheGenericPathsBytes)
{
    GfxRef<GfxSystem> system(CreateGfxSystem());
    for (uint32_t seed = 1; seed <= 150 && !HasFailure(); ++seed) {
        Scene scene = Scene::TurnedOnClearStripes(seed);
        RenderEveryWay(scene, system.Get(), seed);
    }
}

// Thousands of small and turned triangles a scene: quads turned as
// particles are, from a fraction of a pixel to dozens across, across the
// target's edges; one-pixel, degenerate and sliver triangles; point and
// linear sampling; every blend and alpha test the game draws with; depth
// on and off. The device hands such triangles to the kernels whole, their
// values stepped from row to row, which must change no byte.
TEST(FastPaths, SmallAndTurnedTrianglesGiveTheGenericPathsBytes)
{
    GfxRef<GfxSystem> system(CreateGfxSystem());
    for (uint32_t seed = 1; seed <= 40 && !HasFailure(); ++seed) {
        Scene scene = Scene::Small(seed);
        RenderEveryWay(scene, system.Get(), seed);
    }
}

// Triangles in pairs sharing an edge, in every way two triangles can lie
// along one: the device scans a pair side by side as one shape, stepping
// the shared edge once and the edges' bounds in fixed point, and shades
// each row's registers as one stream, which must change no byte.
TEST(FastPaths, TrianglePairsSharingAnEdgeGiveTheGenericPathsBytes)
{
    GfxRef<GfxSystem> system(CreateGfxSystem());
    for (uint32_t seed = 1; seed <= 200 && !HasFailure(); ++seed) {
        Scene scene = Scene::Pairs(seed);
        RenderEveryWay(scene, system.Get(), seed);
    }
}

// The map of clear runs: which 16-texel runs of a row have alpha 0
// throughout, kept only for 32-bit buffers with alpha on top that were
// sampled twice since they last changed, and worked out again after a
// write.
TEST(FastPaths, ClearRunsFollowTheTexels)
{
    using gfx::PixelBuffer;
    PixelBuffer buffer(*gfx::FindLayout(FMT_A8R8G8B8), 1100, 3);  // 69 runs, the last of 12 texels
    const auto texels = [&](uint32_t y) { return reinterpret_cast<uint32_t*>(buffer.Row(y)); };
    for (uint32_t y = 0; y < 3; ++y)
        std::fill(texels(y), texels(y) + 1100, 0x00FFFFFFu);  // colour without alpha is clear
    texels(0)[17] = 0x01000000u;                               // run 1
    texels(0)[1099] = 0x80000000u;                             // run 68
    std::fill(texels(1), texels(1) + 1100, 0xFF000000u);
    texels(1)[64 * 16 + 3] = 0x00000000u;  // one clear texel keeps run 64 opaque
    EXPECT_EQ(buffer.ClearRuns(0), nullptr) << "not sampled yet";
    buffer.NoteSampled();
    EXPECT_EQ(buffer.ClearRuns(0), nullptr) << "sampled once";
    buffer.NoteSampled();
    const uint64_t* row0 = buffer.ClearRuns(0);
    ASSERT_NE(row0, nullptr);
    EXPECT_EQ(row0[0], ~uint64_t{0} & ~uint64_t{2});
    EXPECT_EQ(row0[1], uint64_t{0x0F});  // runs 64 to 67 clear, 68 not
    const uint64_t* row1 = buffer.ClearRuns(1);
    EXPECT_EQ(row1[0], 0u);
    EXPECT_EQ(row1[1], 0u);
    EXPECT_EQ(buffer.ClearRuns(2)[1], uint64_t{0x1F});
    EXPECT_EQ(buffer.ClearRuns(3), nullptr) << "past the last row";

    texels(2)[5] = 0xFF000000u;  // a write forgets the map until two more draws
    EXPECT_EQ(buffer.ClearRuns(2), nullptr);
    buffer.NoteSampled();
    buffer.NoteSampled();
    EXPECT_EQ(buffer.ClearRuns(2)[0], ~uint64_t{1});

    for (const Format format : {FMT_X8R8G8B8, FMT_A4R4G4B4, FMT_R5G6B5}) {
        PixelBuffer other(*gfx::FindLayout(format), 64, 2);
        other.NoteSampled();
        other.NoteSampled();
        EXPECT_EQ(other.ClearRuns(0), nullptr) << "format " << format;
    }
}

// The ways a texture's texels change after the device has mapped its
// clear runs.
enum class Change { Lock, ColorFill, UpdateTexture, StretchRect, Draw };

// A clear layer drawn twice (the device maps it), then made partly opaque
// by `change` and drawn once more below: the frame as the layer shows.
Image DrawChangedLayer(GfxSystem* system, bool fast, Change change)
{
    constexpr uint32_t kW = 320, kH = 16;  // wide enough for the device to look clear texels up
    PresentParameters pp;
    pp.backBufferWidth = kW;
    pp.backBufferHeight = 3 * kH;
    pp.backBufferFormat = FMT_A8R8G8B8;
    GfxRef<GfxDevice> d;
    EXPECT_EQ(system->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING, &pp, d.Put()), RESULT_OK);
    static_cast<gfx::DeviceImpl*>(d.Get())->SetFastPaths(fast);
    GfxRef<GfxSurface> back;
    d->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, back.Put());
    d->Clear(0, nullptr, CLEAR_TARGET, 0xFF204060u, 1.0f, 0);
    const Rect whole{0, 0, kW, kH}, part{8, 2, 40, 12};
    d->Clear(1, &part, CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);  // what the stretched copy takes
    const bool target = change != Change::Lock;
    GfxRef<GfxTexture> layer;
    d->CreateTexture(kW, kH, 1, target ? USAGE_RENDERTARGET : 0, FMT_A8R8G8B8, target ? POOL_DEFAULT : POOL_MANAGED,
                     layer.Put());
    GfxRef<GfxSurface> level;
    layer->GetSurfaceLevel(0, level.Put());
    const auto fill = [&](GfxTexture* t, const Rect& area, uint32_t argb) {
        LockedRect l{};
        ASSERT_EQ(t->LockRect(0, &l, &area, 0), RESULT_OK);
        for (int32_t y = 0; y < area.bottom - area.top; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(l.bits) + y * l.pitch), area.right - area.left,
                        argb);
        t->UnlockRect(0);
    };
    if (target)
        d->ColorFill(level.Get(), nullptr, 0x00FFFFFFu);
    else
        fill(layer.Get(), whole, 0x00FFFFFFu);
    d->SetFVF(kVertexFvf);
    d->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    d->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    d->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
    d->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    d->SetRenderState(RS_ALPHATESTENABLE, 1);
    d->SetRenderState(RS_ALPHAFUNC, CMP_GREATER);
    d->SetRenderState(RS_ALPHAREF, 0);
    d->SetRenderState(RS_ALPHABLENDENABLE, 1);
    d->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    const auto drawLayer = [&](float top) {
        d->SetTexture(0, layer.Get());
        std::vector<Vertex> v;
        AppendQuad(&v, {-0.5f, top - 0.5f, kW - 0.5f, top + kH - 0.5f});
        d->DrawPrimitiveUP(PT_TRIANGLELIST, 2, v.data(), sizeof(Vertex));
    };
    d->BeginScene();
    drawLayer(0);
    drawLayer(kH);
    switch (change) {
    case Change::Lock: fill(layer.Get(), part, 0xFF00FF00u); break;
    case Change::ColorFill: EXPECT_EQ(d->ColorFill(level.Get(), &part, 0xFF00FF00u), RESULT_OK); break;
    case Change::UpdateTexture: {
        GfxRef<GfxTexture> source;
        d->CreateTexture(kW, kH, 1, 0, FMT_A8R8G8B8, POOL_SYSTEMMEM, source.Put());
        fill(source.Get(), whole, 0x00FFFFFFu);
        fill(source.Get(), part, 0xFF00FF00u);
        EXPECT_EQ(d->UpdateTexture(source.Get(), layer.Get()), RESULT_OK);
        break;
    }
    case Change::StretchRect: EXPECT_EQ(d->StretchRect(back.Get(), &part, level.Get(), &part, TEXF_POINT), RESULT_OK); break;
    case Change::Draw: {
        d->SetRenderTarget(0, level.Get());
        d->SetTexture(0, nullptr);
        d->SetRenderState(RS_ALPHABLENDENABLE, 0);
        std::vector<Vertex> v;
        AppendQuad(&v, {8, 2, 40, 12, 0xFF00FF00u});
        d->DrawPrimitiveUP(PT_TRIANGLELIST, 2, v.data(), sizeof(Vertex));
        d->SetRenderTarget(0, back.Get());
        d->SetRenderState(RS_ALPHABLENDENABLE, 1);
        break;
    }
    }
    drawLayer(2 * kH);
    d->EndScene();
    return ReadSurface(d.Get(), back.Get());
}

// Every way of writing a texture makes the device forget what it knew of
// its clear texels: the new texels show in the fast paths as in the
// generic path.
TEST(FastPaths, ChangedTexelsShowAfterTheLayerWasMapped)
{
    GfxRef<GfxSystem> system(CreateGfxSystem());
    const std::pair<Change, const char*> changes[] = {{Change::Lock, "lock"},
                                                      {Change::ColorFill, "colour fill"},
                                                      {Change::UpdateTexture, "update from system memory"},
                                                      {Change::StretchRect, "stretched copy"},
                                                      {Change::Draw, "drawn into as a render target"}};
    for (const auto& [change, name] : changes) {
        const Image generic = DrawChangedLayer(system.Get(), false, change);
        ASSERT_NE(generic.At(20, 2 * 16 + 5), 0xFF204060u) << name << ": the change shows in the generic path";
        ASSERT_EQ(generic.At(20, 16 + 5), 0xFF204060u) << name << ": the clear layer left the target as it was";
        for (const gfx::SpanKernelTable* kernels : {&gfx::Sse2SpanKernels(), &gfx::Avx2SpanKernels()}) {
            if (kernels == &gfx::Avx2SpanKernels() && !__builtin_cpu_supports("avx2"))
                continue;
            gfx::UseSpanKernels(kernels);
            EXPECT_EQ(DrawChangedLayer(system.Get(), true, change).argb, generic.argb) << name;
            gfx::UseSpanKernels(nullptr);
        }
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

// The 256-bit filter against the per-channel weighting, sample by sample:
// runs of 1 to 40 samples (every tail length of its eight-sample steps)
// from random positions inside small textures with padded rows, stepping
// forward, backward, along one axis or not at all, magnified and
// minified. It must write exactly its samples and nothing past them.
TEST(FastPaths, WideFilterGivesThePerChannelBytes)
{
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2";
    const gfx::FilterKernel filter = gfx::Avx2SpanKernels().filter;
    ASSERT_NE(filter, nullptr);
    std::mt19937 rng(63);
    constexpr uint32_t kCanary = 0xDEADBEEFu;
    for (int round = 0; round < 4000 && !HasFailure(); ++round) {
        const int32_t width = 2 + static_cast<int32_t>(rng() % 70), height = 2 + static_cast<int32_t>(rng() % 70);
        const size_t pitchWords = static_cast<size_t>(width) + rng() % 5;
        std::vector<uint32_t> texels(pitchWords * static_cast<size_t>(height));
        for (uint32_t& t : texels)
            t = rng() % 4 == 0 ? (rng() % 2 ? 0xFFFFFFFFu : 0u) : static_cast<uint32_t>(rng());
        const int32_t count = 1 + static_cast<int32_t>(rng() % 40);
        // A sample at (u, v) reads the texels from (u, v) less half a texel
        // to one texel right and down, all inside the texture.
        const auto inside = [&](int32_t size) {
            const int64_t half = int64_t{1} << (gfx::kTexelBits - 1);
            return half + static_cast<int64_t>(rng() % (static_cast<uint64_t>(size - 1) << gfx::kTexelBits));
        };
        const auto steps = [&](int64_t from, int64_t to) { return count > 1 ? (to - from) / (count - 1) : 0; };
        int64_t u = inside(width), v = inside(height);
        int64_t du = steps(u, inside(width)), dv = steps(v, inside(height));
        switch (rng() % 4) {
        case 0: du = 0; break;
        case 1: dv = 0; break;
        case 2: du = dv = 0; break;
        default: break;
        }
        std::vector<uint32_t> out(static_cast<size_t>(count) + 8, kCanary);
        filter(reinterpret_cast<const uint8_t*>(texels.data()), pitchWords * 4, u, du, v, dv, count, out.data());
        const auto texel = [&](int64_t x, int64_t y) { return texels[static_cast<size_t>(y) * pitchWords + static_cast<size_t>(x)]; };
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t expected = gfx::SampleLinearWith(u + du * i, v + dv * i, texel);
            ASSERT_EQ(out[static_cast<size_t>(i)], expected) << "round " << round << " sample " << i << " of " << count;
        }
        for (size_t i = static_cast<size_t>(count); i < out.size(); ++i)
            ASSERT_EQ(out[i], kCanary) << "round " << round << ": written past the samples";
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
