// The per-pixel work of the software device: depth test, texture sampling,
// the stage-0 combination, alpha test, blending and the write. The generic
// span runs it pixel by pixel from the states; the fast spans
// (GfxSpanFast.cpp) do the same arithmetic for the common state
// combinations, so both give the same bytes. Internal to the device.
#pragma once

#include "platform/GfxFormat.h"
#include "platform/GfxResources.h"
#include "platform/GfxSpanFast.h"
#include "platform/GfxTypes.h"

#include <cstdint>

namespace plat::gfx {

// Fixed-point units of the interpolated values.
constexpr int kSubPixelBits = 8;   // vertex positions: 1/256 pixel
constexpr int kTexelBits = 32;     // texture coordinates: 1/2^32 texel
constexpr int kDepthBits = 16;     // depth: 1/65536 of a 16-bit depth step
constexpr int kColorBits = 16;     // colour channels: 1/65536 of a step

// x * y / 255, rounded to nearest, for x and y in 0..255.
inline uint32_t Mul255(uint32_t x, uint32_t y)
{
    const uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

inline uint32_t Channel8(uint32_t argb, int ch) { return (argb >> (ch * 8)) & 0xFF; }
constexpr int kAlpha = 3;  // channels are numbered by their byte: b 0, g 1, r 2, a 3

inline bool Compare(uint32_t func, uint32_t a, uint32_t b)
{
    switch (func) {
    case CMP_NEVER: return false;
    case CMP_LESS: return a < b;
    case CMP_EQUAL: return a == b;
    case CMP_LESSEQUAL: return a <= b;
    case CMP_GREATER: return a > b;
    case CMP_NOTEQUAL: return a != b;
    case CMP_GREATEREQUAL: return a >= b;
    default: return true;
    }
}

// A fixed-point depth as a 16-bit depth value.
inline uint32_t DepthValue(int64_t z)
{
    const int64_t d = (z + (int64_t{1} << (kDepthBits - 1))) >> kDepthBits;
    return static_cast<uint32_t>(d < 0 ? 0 : d > 0xFFFF ? 0xFFFF : d);
}

// A fixed-point colour channel as 0..255.
inline uint32_t ColorValue(int64_t c)
{
    const int64_t v = (c + (int64_t{1} << (kColorBits - 1))) >> kColorBits;
    return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The texture of stage 0 as sampling needs it.
struct Sampler {
    const PixelBuffer* texture = nullptr;
    int32_t width = 0, height = 0;
    bool wrapU = true, wrapV = true;  // else clamp
    bool linear = false;              // chosen per primitive from the filters
};

inline int32_t Address(int64_t i, int32_t size, bool wrap)
{
    if (wrap) {
        if ((size & (size - 1)) == 0)
            return static_cast<int32_t>(i & (size - 1));
        const int64_t m = i % size;
        return static_cast<int32_t>(m < 0 ? m + size : m);
    }
    return static_cast<int32_t>(i < 0 ? 0 : i >= size ? size - 1 : i);
}

inline uint32_t FetchTexel(const Sampler& s, int64_t iu, int64_t iv)
{
    const PixelBuffer& t = *s.texture;
    const uint8_t* p = t.At(Address(iu, s.width, s.wrapU), Address(iv, s.height, s.wrapV));
    return UnpackArgb(t.Layout(), LoadPixel(t.Layout(), p));
}

// Four texels weighted by `fu` (toward the right pair) and `fv` (toward the
// lower pair), in 1/256 steps.
inline uint32_t Bilerp(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t fu, uint32_t fv)
{
    uint32_t out = 0;
    for (int ch = 0; ch < 4; ++ch) {
        const uint32_t top = Channel8(t00, ch) * (256 - fu) + Channel8(t10, ch) * fu;
        const uint32_t bottom = Channel8(t01, ch) * (256 - fu) + Channel8(t11, ch) * fu;
        out |= ((top * (256 - fv) + bottom * fv + 32768) >> 16) << (ch * 8);
    }
    return out;
}

// Bilerp's arithmetic two and four channels at a time: the channels spread
// over 16-bit fields for the products along u (at most 255 x 256), then
// over 32-bit fields for those along v. The same bytes as Bilerp.
inline uint64_t SpreadChannels(uint32_t argb)
{
    uint64_t x = argb;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    return (x | (x << 8)) & 0x00FF00FF00FF00FFull;  // b, g, r, a at bits 0, 16, 32, 48
}

inline uint32_t BilerpPacked(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t fu, uint32_t fv)
{
    constexpr uint64_t kEven = 0x0000FFFF0000FFFFull, kRound = 0x0000800000008000ull;
    const uint64_t top = SpreadChannels(t00) * (256 - fu) + SpreadChannels(t10) * fu;
    const uint64_t bottom = SpreadChannels(t01) * (256 - fu) + SpreadChannels(t11) * fu;
    const uint64_t br = ((top & kEven) * (256 - fv) + (bottom & kEven) * fv + kRound) >> 16;
    const uint64_t ga = (((top >> 16) & kEven) * (256 - fv) + ((bottom >> 16) & kEven) * fv + kRound) >> 16;
    return static_cast<uint32_t>((br & 0xFF) | (ga & 0xFF) << 8 | ((br >> 32) & 0xFF) << 16 | ((ga >> 32) & 0xFF) << 24);
}

// Linear filtering: the four texels around the point, each read by
// fetch(iu, iv) from unaddressed texel coordinates.
template <class Fetch>
inline uint32_t SampleLinearWith(int64_t u, int64_t v, const Fetch& fetch,
                                 uint32_t (*bilerp)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) = Bilerp)
{
    const int64_t half = int64_t{1} << (kTexelBits - 1);
    const int64_t us = u - half, vs = v - half;
    const int64_t iu = us >> kTexelBits, iv = vs >> kTexelBits;
    const uint32_t fu = static_cast<uint32_t>(us >> (kTexelBits - 8)) & 0xFF;
    const uint32_t fv = static_cast<uint32_t>(vs >> (kTexelBits - 8)) & 0xFF;
    return bilerp(fetch(iu, iv), fetch(iu + 1, iv), fetch(iu, iv + 1), fetch(iu + 1, iv + 1), fu, fv);
}

inline uint32_t SampleLinear(const Sampler& s, int64_t u, int64_t v)
{
    return SampleLinearWith(u, v, [&s](int64_t iu, int64_t iv) { return FetchTexel(s, iu, iv); });
}

inline uint32_t Sample(const Sampler& s, int64_t u, int64_t v)
{
    if (!s.texture)
        return 0xFFFFFFFF;  // an empty stage reads as opaque white
    if (s.linear)
        return SampleLinear(s, u, v);
    return FetchTexel(s, u >> kTexelBits, v >> kTexelBits);
}

// Stage 0 of the texture stages.
struct Stage {
    uint32_t colorOp, colorArg1, colorArg2;
    uint32_t alphaOp, alphaArg1, alphaArg2;
    uint32_t textureFactor, constant;
};

// What the stage arguments can read at one pixel.
struct StageInputs {
    uint32_t diffuse, specular, texel;
};

// Stage 0, whose CURRENT is the diffuse colour.
uint32_t CombineStage(const Stage& stage, const StageInputs& in);
// A later stage, whose CURRENT is the result of the stage before it.
uint32_t CombineStageAfter(const Stage& stage, const StageInputs& in, uint32_t current);

struct BlendState {
    bool enable;
    uint32_t op, src, dest;
    uint32_t opAlpha, srcAlpha, destAlpha;  // equal to the colour ones unless separate
};

uint32_t BlendPixel(const BlendState& blend, uint32_t src, uint32_t dst);

// What the fast spans take from the states (once per draw) and from the
// primitive (once per primitive).
struct FastStates {
    bool usable = false;
    SpanBlend blend = SpanBlend::None;
    uint32_t diffuseOr = 0;
    uint32_t depthFunc = CMP_ALWAYS;
    const SpanKernelTable* kernels = nullptr;
    SpanJob job{};  // everything but the span's own position, count and texels
};

// Stages 1 to 3: their states, their texture and their filters.
struct LaterStage {
    Stage stage{};
    Sampler sampler;
    bool minLinear = false, magLinear = false;
    bool usesTexture = false;
};

constexpr uint32_t kLaterStageCount = kTextureStageCount - 1;

// Everything a span needs to shade pixels.
struct Pipeline {
    PixelBuffer* target = nullptr;
    PixelBuffer* depth = nullptr;  // null: no depth buffer in use
    bool depthTest = false, depthWrite = false;
    uint32_t depthFunc = CMP_LESSEQUAL;
    bool alphaTest = false;
    uint32_t alphaFunc = CMP_ALWAYS, alphaRef = 0;
    BlendState blend{};
    Stage stage{};
    Sampler sampler;
    bool usesTexture = false, usesDiffuse = false, usesSpecular = false;
    FastStates fast;
    // Stages carried out: the first DISABLE ends the cascade. Stages beyond
    // 0 and fog make a draw "extended": it takes the per-pixel path with the
    // later stages' coordinates and the fog factor interpolated too.
    uint32_t stageCount = 1;
    LaterStage later[kLaterStageCount];
    bool fog = false;
    uint32_t fogColor = 0;
    bool Extended() const { return stageCount > 1 || fog; }
};

// Interpolated values at one pixel, in the fixed-point units above.
struct Fragment {
    int64_t z;
    int64_t u, v;
    uint32_t diffuse, specular;
};

// Works out which inputs the stage reads (usesTexture and the others).
void ResolveStageInputs(Pipeline* p);

// Shades one pixel at (x, y) of the target.
void ShadePixel(const Pipeline& p, const Fragment& f, int32_t x, int32_t y);

// The values an extended draw interpolates beyond a Fragment: the texel
// coordinates of stages 1 to 3 (u, v each) and the fog factor (as a colour
// channel: 255 keeps the colour, 0 is all fog colour).
enum LaterValue { kLaterU1, kLaterV1, kLaterFog = 2 * kLaterStageCount, kLaterValueCount };

// Shades one pixel of an extended draw.
void ShadePixelExtended(const Pipeline& p, const Fragment& f, const int64_t* later, int32_t x, int32_t y);

}  // namespace plat::gfx
