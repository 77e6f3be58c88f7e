/*
 * Shades one pixel at a time from the states in a Pipeline and the values interpolated at that
 * pixel. ShadePixel and ShadePixelExtended test the depth first, then sample textures and combine
 * the stages, and hand the colour to WriteShaded for the alpha test, depth write, blend and store.
 * Colours travel as 32-bit ARGB words and are converted to the target's layout just around the
 * final load and store. ResolveStageInputs has to run once the stage and sampler are set and
 * before shading, since the usesTexture flag it leaves decides whether stage 0 is sampled.
 */
#include "platform/GfxShade.h"

namespace plat::gfx {

namespace {

// The product copies the alpha byte into all four bytes without carries: alpha 0x80 gives
// 0x80808080.
uint32_t ReplicateAlpha(uint32_t argb) { return (argb >> 24) * 0x01010101u; }

uint32_t Argument(const Stage& s, uint32_t arg, const StageInputs& in, uint32_t current)
{
    uint32_t v = 0;
    switch (arg & TA_SELECTMASK) {
    case TA_DIFFUSE: v = in.diffuse; break;
    case TA_CURRENT: v = current; break;
    case TA_TEXTURE: v = in.texel; break;
    case TA_TFACTOR: v = s.textureFactor; break;
    case TA_SPECULAR: v = in.specular; break;
    case TA_CONSTANT: v = s.constant; break;
    default: break;  // the temporary register starts at 0
    }
    // With both modifiers set, alpha 0x40 ends as 0xBF in every channel.
    if (arg & TA_COMPLEMENT)
        v = ~v;
    if (arg & TA_ALPHAREPLICATE)
        v = ReplicateAlpha(v);
    return v;
}

// Has to agree with Operate about which arguments an operation reads. Operations unknown to both
// count as reading two, because Operate multiplies them.
bool ReadsArg(uint32_t op, int which)
{
    switch (op) {
    case TOP_DISABLE: return false;
    case TOP_SELECTARG1: return which == 1;
    case TOP_SELECTARG2: return which == 2;
    default: return true;
    }
}

// Channel by channel, clamped at 255.
uint32_t AddChannels(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    for (int ch = 0; ch < 4; ++ch) {
        const uint32_t v = Channel8(a, ch) + Channel8(b, ch);
        // Clamped before the shift, so that a sum such as 200 + 100 becomes 255 and does not carry
        // into the next channel.
        out |= (v > 255 ? 255 : v) << (ch * 8);
    }
    return out;
}

// The operations the device carries out; any other is taken as MODULATE.
uint32_t Operate(uint32_t op, const Stage& s, uint32_t arg1, uint32_t arg2, const StageInputs& in, uint32_t current)
{
    switch (op) {
    case TOP_DISABLE: return current;
    case TOP_SELECTARG1: return Argument(s, arg1, in, current);
    case TOP_SELECTARG2: return Argument(s, arg2, in, current);
    case TOP_ADD: return AddChannels(Argument(s, arg1, in, current), Argument(s, arg2, in, current));
    default: break;
    }
    // 255 acts as one here: 255 x 77 stays 77, while 128 x 128 gives 64.
    const uint32_t a = Argument(s, arg1, in, current), b = Argument(s, arg2, in, current);
    uint32_t out = 0;
    for (int ch = 0; ch < 4; ++ch)
        out |= Mul255(Channel8(a, ch), Channel8(b, ch)) << (ch * 8);
    return out;
}

// A blend factor for one channel; the alpha channel reads alpha for colours.
// Factors the device does not have act as `fallback`.
uint32_t Factor(uint32_t factor, uint32_t src, uint32_t dst, int ch, uint32_t fallback)
{
    switch (factor) {
    case BLEND_ZERO: return 0;
    case BLEND_ONE: return 255;
    case BLEND_SRCCOLOR: return Channel8(src, ch);
    case BLEND_INVSRCCOLOR: return 255 - Channel8(src, ch);
    case BLEND_SRCALPHA: return Channel8(src, kAlpha);
    case BLEND_INVSRCALPHA: return 255 - Channel8(src, kAlpha);
    case BLEND_DESTALPHA: return Channel8(dst, kAlpha);
    case BLEND_INVDESTALPHA: return 255 - Channel8(dst, kAlpha);
    case BLEND_DESTCOLOR: return Channel8(dst, ch);
    case BLEND_INVDESTCOLOR: return 255 - Channel8(dst, ch);
    default: return fallback;
    }
}

// Operations other than the three the device has act as ADD.
uint32_t Apply(uint32_t op, uint32_t s, uint32_t d)
{
    switch (op) {
    // The values are unsigned, so a negative difference is caught before it could wrap.
    case BLENDOP_SUBTRACT: return s > d ? s - d : 0;
    case BLENDOP_REVSUBTRACT: return d > s ? d - s : 0;
    default: return s + d > 255 ? 255 : s + d;
    }
}

}  // namespace

uint32_t CombineStageAfter(const Stage& s, const StageInputs& in, uint32_t current)
{
    // A disabled colour operation passes the whole word on, alpha included, whatever the alpha
    // operation says. A disabled alpha operation alone passes on just the alpha, through Operate.
    if (s.colorOp == TOP_DISABLE)
        return current;
    const uint32_t color = Operate(s.colorOp, s, s.colorArg1, s.colorArg2, in, current);
    const uint32_t alpha = Operate(s.alphaOp, s, s.alphaArg1, s.alphaArg2, in, current);
    return (color & 0x00FFFFFF) | (alpha & 0xFF000000);
}

uint32_t CombineStage(const Stage& s, const StageInputs& in) { return CombineStageAfter(s, in, in.diffuse); }

uint32_t BlendPixel(const BlendState& b, uint32_t src, uint32_t dst)
{
    uint32_t out = 0;
    for (int ch = 0; ch < 4; ++ch) {
        const bool alpha = ch == kAlpha;
        // The fallbacks, 255 here and 0 for the destination, make unknown factors act as a plain
        // overwrite. With source alpha 128 and the SRCALPHA / INVSRCALPHA pair, 200 over 100 gives
        // 100 + 50 = 150.
        const uint32_t sf = Factor(alpha ? b.srcAlpha : b.src, src, dst, ch, 255);
        const uint32_t df = Factor(alpha ? b.destAlpha : b.dest, src, dst, ch, 0);
        const uint32_t v = Apply(alpha ? b.opAlpha : b.op, Mul255(Channel8(src, ch), sf), Mul255(Channel8(dst, ch), df));
        out |= v << (ch * 8);
    }
    return out;
}

void ResolveStageInputs(Pipeline* p)
{
    const Stage& s = p->stage;
    bool texture = false, diffuse = s.colorOp == TOP_DISABLE, specular = false;
    const auto note = [&](uint32_t op, uint32_t arg1, uint32_t arg2) {
        // A disabled operation yields CURRENT, which at stage 0 is the diffuse colour.
        if (op == TOP_DISABLE)
            diffuse = true;
        for (int which = 1; which <= 2; ++which) {
            if (!ReadsArg(op, which))
                continue;
            const uint32_t sel = (which == 1 ? arg1 : arg2) & TA_SELECTMASK;
            texture |= sel == TA_TEXTURE;
            diffuse |= sel == TA_DIFFUSE || sel == TA_CURRENT;
            specular |= sel == TA_SPECULAR;
        }
    };
    // Alpha arguments count only while the colour operation is on, as in CombineStageAfter.
    if (s.colorOp != TOP_DISABLE) {
        note(s.colorOp, s.colorArg1, s.colorArg2);
        note(s.alphaOp, s.alphaArg1, s.alphaArg2);
    }
    // Without a bound texture the shading functions use opaque white, the same value Sample gives
    // for an empty stage.
    p->usesTexture = texture && p->sampler.texture;
    p->usesDiffuse = diffuse;
    p->usesSpecular = specular;
}

namespace {

// Alpha test, depth write, blend and the write of a shaded colour.
inline void WriteShaded(const Pipeline& p, uint32_t color, uint8_t* depth, uint32_t z, uint32_t ux, uint32_t uy)
{
    // Comes before the depth write, so a rejected pixel leaves both buffers as they were.
    if (p.alphaTest && !Compare(p.alphaFunc, color >> 24, p.alphaRef))
        return;
    // Needs a depth buffer whenever depthWrite is set, whether or not the depth test is on.
    if (p.depthWrite)
        StorePixel(p.depth->Layout(), depth, z);
    const FormatLayout& layout = p.target->Layout();
    uint8_t* out = p.target->At(ux, uy);
    // The target is read back only when blending is on.
    const uint32_t result = p.blend.enable ? BlendPixel(p.blend, color, UnpackArgb(layout, LoadPixel(layout, out))) : color;
    StorePixel(layout, out, PackArgb(layout, result));
}

// Colour x f + fog colour x (1 - f) with f as 0..255; alpha is kept.
uint32_t ApplyFog(uint32_t color, uint32_t fogColor, uint32_t f)
{
    uint32_t out = color & 0xFF000000;
    // The two weights add up to 255, so the sum cannot pass 255 and needs no clamp.
    for (int ch = 0; ch < 3; ++ch)
        out |= (Mul255(Channel8(color, ch), f) + Mul255(Channel8(fogColor, ch), 255 - f)) << (ch * 8);
    return out;
}

// The stages, then fog, of an extended draw.
uint32_t ExtendedColor(const Pipeline& p, const Fragment& f, const int64_t* later)
{
    const uint32_t texel = p.usesTexture ? Sample(p.sampler, f.u, f.v) : 0xFFFFFFFF;
    uint32_t color = CombineStage(p.stage, {f.diffuse, f.specular, texel});
    for (uint32_t k = 1; k < p.stageCount; ++k) {
        const LaterStage& s = p.later[k - 1];
        // Stage k keeps its u and v at 2(k - 1): stage 1 at 0 and 1, stage 2 at 2 and 3. The fog
        // factor follows the last pair.
        const int64_t* uv = later + 2 * (k - 1);
        const uint32_t t = s.usesTexture ? Sample(s.sampler, uv[0], uv[1]) : 0xFFFFFFFF;
        color = CombineStageAfter(s.stage, {f.diffuse, f.specular, t}, color);
    }
    // ColorValue brings the interpolated factor into 0..255, the range ApplyFog relies on.
    if (p.fog)
        color = ApplyFog(color, p.fogColor, ColorValue(later[kLaterFog]));
    return color;
}

}  // namespace

void ShadePixelExtended(const Pipeline& p, const Fragment& f, const int64_t* later, int32_t x, int32_t y)
{
    const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
    uint8_t* depth = p.depth ? p.depth->At(ux, uy) : nullptr;
    const uint32_t z = DepthValue(f.z);
    // Tested before any sampling, so hidden pixels cost no texel reads. The new depth is stored
    // only later, once the alpha test has passed.
    if (p.depthTest && !Compare(p.depthFunc, z, LoadPixel(p.depth->Layout(), depth)))
        return;
    WriteShaded(p, ExtendedColor(p, f, later), depth, z, ux, uy);
}

// Runs stage 0 alone and ignores later stages and fog, so draws for which Extended() holds need
// ShadePixelExtended.
void ShadePixel(const Pipeline& p, const Fragment& f, int32_t x, int32_t y)
{
    const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
    uint8_t* depth = p.depth ? p.depth->At(ux, uy) : nullptr;
    const uint32_t z = DepthValue(f.z);
    if (p.depthTest && !Compare(p.depthFunc, z, LoadPixel(p.depth->Layout(), depth)))
        return;
    const uint32_t texel = p.usesTexture ? Sample(p.sampler, f.u, f.v) : 0xFFFFFFFF;
    WriteShaded(p, CombineStage(p.stage, {f.diffuse, f.specular, texel}), depth, z, ux, uy);
}

}  // namespace plat::gfx
