// The render, texture-stage and sampler state caches, the switches built on
// them, textures on the stages and software vertex processing.
#include "engine/gfx/CBaseSurface.h"
#include "engine/gfx/Kesta3DInternal.h"

#include <algorithm>
#include <iterator>

using namespace plat;

namespace Kesta3D {
namespace {

// Caches the render, texture-stage and sampler states, so that a setter reaches the device only
// when a value changes and the full set can be sent again after a reset. The setters and the
// switches built on them go through WriteThrough. A new device needs InitRenderState first: it
// reads the device's values, writes the engine's defaults over them and keeps a snapshot of the
// stage and sampler values. SendCachedStates relies on that, since an entry never read or set
// holds only this marker.
constexpr uint32_t kUnread = 0xFFFFFFFF;
constexpr uint32_t kStages = kTextureStageCount;

// The states the caches cover: every state the device defines.
const RenderStateType kRenderStates[] = {
    RS_ZENABLE, RS_FILLMODE, RS_SHADEMODE, RS_ZWRITEENABLE, RS_ALPHATESTENABLE, RS_LASTPIXEL, RS_SRCBLEND,
    RS_DESTBLEND, RS_CULLMODE, RS_ZFUNC, RS_ALPHAREF, RS_ALPHAFUNC, RS_DITHERENABLE, RS_ALPHABLENDENABLE,
    RS_FOGENABLE, RS_SPECULARENABLE, RS_FOGCOLOR, RS_FOGTABLEMODE, RS_FOGSTART, RS_FOGEND, RS_FOGDENSITY,
    RS_RANGEFOGENABLE, RS_STENCILENABLE, RS_STENCILFAIL, RS_STENCILZFAIL, RS_STENCILPASS, RS_STENCILFUNC,
    RS_STENCILREF, RS_STENCILMASK, RS_STENCILWRITEMASK, RS_TEXTUREFACTOR, RS_WRAP0, RS_WRAP1, RS_WRAP2, RS_WRAP3,
    RS_WRAP4, RS_WRAP5, RS_WRAP6, RS_WRAP7, RS_CLIPPING, RS_LIGHTING, RS_AMBIENT, RS_FOGVERTEXMODE,
    RS_COLORVERTEX, RS_LOCALVIEWER, RS_NORMALIZENORMALS, RS_DIFFUSEMATERIALSOURCE, RS_SPECULARMATERIALSOURCE,
    RS_AMBIENTMATERIALSOURCE, RS_EMISSIVEMATERIALSOURCE, RS_VERTEXBLEND, RS_CLIPPLANEENABLE, RS_POINTSIZE,
    RS_POINTSIZE_MIN, RS_POINTSPRITEENABLE, RS_POINTSCALEENABLE, RS_POINTSCALE_A, RS_POINTSCALE_B,
    RS_POINTSCALE_C, RS_MULTISAMPLEANTIALIAS, RS_MULTISAMPLEMASK, RS_PATCHEDGESTYLE, RS_DEBUGMONITORTOKEN,
    RS_POINTSIZE_MAX, RS_INDEXEDVERTEXBLENDENABLE, RS_COLORWRITEENABLE, RS_TWEENFACTOR, RS_BLENDOP,
    RS_POSITIONDEGREE, RS_NORMALDEGREE, RS_SCISSORTESTENABLE, RS_SLOPESCALEDEPTHBIAS, RS_ANTIALIASEDLINEENABLE,
    RS_MINTESSELLATIONLEVEL, RS_MAXTESSELLATIONLEVEL, RS_ADAPTIVETESS_X, RS_ADAPTIVETESS_Y, RS_ADAPTIVETESS_Z,
    RS_ADAPTIVETESS_W, RS_ENABLEADAPTIVETESSELLATION, RS_TWOSIDEDSTENCILMODE, RS_CCW_STENCILFAIL,
    RS_CCW_STENCILZFAIL, RS_CCW_STENCILPASS, RS_CCW_STENCILFUNC, RS_COLORWRITEENABLE1, RS_COLORWRITEENABLE2,
    RS_COLORWRITEENABLE3, RS_BLENDFACTOR, RS_SRGBWRITEENABLE, RS_DEPTHBIAS, RS_WRAP8, RS_WRAP9, RS_WRAP10,
    RS_WRAP11, RS_WRAP12, RS_WRAP13, RS_WRAP14, RS_WRAP15, RS_SEPARATEALPHABLENDENABLE, RS_SRCBLENDALPHA,
    RS_DESTBLENDALPHA, RS_BLENDOPALPHA,
};
// Catches an entry lost from the list. Such a state could still be set, but would be neither read
// from a new device nor restored after a reset.
static_assert(std::size(kRenderStates) == 103, "every render state of the device");

const TextureStageStateType kStageStates[] = {
    TSS_COLOROP,      TSS_COLORARG1,     TSS_COLORARG2,      TSS_ALPHAOP,        TSS_ALPHAARG1,
    TSS_ALPHAARG2,    TSS_BUMPENVMAT00,  TSS_BUMPENVMAT01,   TSS_BUMPENVMAT10,   TSS_BUMPENVMAT11,
    TSS_TEXCOORDINDEX, TSS_BUMPENVLSCALE, TSS_BUMPENVLOFFSET, TSS_TEXTURETRANSFORMFLAGS, TSS_COLORARG0,
    TSS_ALPHAARG0,    TSS_RESULTARG,     TSS_CONSTANT,
};
static_assert(std::size(kStageStates) == 18, "every texture-stage state of the device");

const SamplerStateType kSamplerStates[] = {
    SAMP_ADDRESSU,     SAMP_ADDRESSV,    SAMP_ADDRESSW,     SAMP_BORDERCOLOR,  SAMP_MAGFILTER,
    SAMP_MINFILTER,    SAMP_MIPFILTER,   SAMP_MIPMAPLODBIAS, SAMP_MAXMIPLEVEL, SAMP_MAXANISOTROPY,
    SAMP_SRGBTEXTURE,  SAMP_ELEMENTINDEX, SAMP_DMAPOFFSET,
};
static_assert(std::size(kSamplerStates) == 13, "every sampler state of the device");

// Indexed by the device's own state numbers, which leaves slots no state uses. Those keep the
// marker, so code that talks to the device walks the state lists and not the array indexes.
struct StateCaches {
    uint32_t render[RS_COUNT];
    uint32_t stage[kStages][TSS_COUNT];
    uint32_t sampler[kStages][SAMP_COUNT];

    void Unread()
    {
        std::fill(std::begin(render), std::end(render), kUnread);
        for (uint32_t s = 0; s < kStages; ++s) {
            std::fill(std::begin(stage[s]), std::end(stage[s]), kUnread);
            std::fill(std::begin(sampler[s]), std::end(sampler[s]), kUnread);
        }
    }
};

StateCaches MakeUnread()
{
    StateCaches c;
    c.Unread();
    return c;
}

// Filled with the marker during static initialization, so the first setter call finds no value
// that looks already set.
StateCaches g_caches = MakeUnread();
// What GetFilterEnable reports. It is kept beside the sampler states and not derived from them, so
// setting a filter through SetSamplerState does not change it.
bool g_filter = false;
KestaRenderState g_defaultState{};
void (*g_setTexelOffset)(float) = nullptr;

struct BlendSetting {
    BlendOp op;
    Blend source;
    Blend destination;
};

const BlendSetting kBlendTypes[] = {
    /* BLEND_OPAQUE */ {BLENDOP_ADD, BLEND_ONE, BLEND_ZERO},
    /* BLEND_ALPHA */ {BLENDOP_ADD, BLEND_SRCALPHA, BLEND_INVSRCALPHA},
    /* BLEND_ADD */ {BLENDOP_ADD, BLEND_SRCALPHA, BLEND_ONE},
    /* BLEND_SUB */ {BLENDOP_REVSUBTRACT, BLEND_SRCALPHA, BLEND_ONE},
    /* BLEND_SUB_ALPHA */ {BLENDOP_REVSUBTRACT, BLEND_SRCALPHA, BLEND_ONE},
    /* BLEND_SUB_ONE */ {BLENDOP_REVSUBTRACT, BLEND_ONE, BLEND_ONE},
    /* BLEND_MULTIPLY */ {BLENDOP_ADD, BLEND_ZERO, BLEND_SRCCOLOR},
    /* BLEND_SCREEN */ {BLENDOP_ADD, BLEND_INVDESTCOLOR, BLEND_ONE},
};

// Takes the value into the cache and hands it to `send` unless the cache
// already holds it.
template <class Send>
void WriteThrough(uint32_t& cached, uint32_t value, Send send)
{
    if (cached == value)
        return;
    // Stored even when there is no device. Such a value lasts only until InitRenderState, where
    // ReadCaches overwrites the cache with the new device's states.
    cached = value;
    if (GfxDevice* device = GetDevice())
        send(device);
}

void ReadCaches(GfxDevice* device)
{
    // Drops what an earlier device left behind before the new one's values come in.
    g_caches.Unread();
    for (RenderStateType s : kRenderStates)
        device->GetRenderState(s, &g_caches.render[s]);
    for (uint32_t i = 0; i < kStages; ++i) {
        for (TextureStageStateType s : kStageStates)
            device->GetTextureStageState(i, s, &g_caches.stage[i][s]);
        for (SamplerStateType s : kSamplerStates)
            device->GetSamplerState(i, s, &g_caches.sampler[i][s]);
    }
}

void SetEngineStageDefaults(uint32_t stage)
{
    SetSamplerState(stage, SAMP_ADDRESSU, TADDRESS_WRAP);
    SetSamplerState(stage, SAMP_ADDRESSV, TADDRESS_WRAP);
    SetSamplerState(stage, SAMP_MAGFILTER, TEXF_LINEAR);
    SetSamplerState(stage, SAMP_MINFILTER, TEXF_LINEAR);
    SetSamplerState(stage, SAMP_MIPFILTER, TEXF_LINEAR);
    // Taken from the capability record, so the request stays within what the hardware reports.
    SetSamplerState(stage, SAMP_MAXANISOTROPY, detail::Caps().maxAnisotropy);
    // Stage 0 multiplies the texture by the current color, which on the first stage is the diffuse
    // color. A disabled color operation ends the chain, so stage 1 and above add nothing until
    // they are switched on.
    const uint32_t op = stage == 0 ? TOP_MODULATE : TOP_DISABLE;
    SetTextureStageState(stage, TSS_COLOROP, op);
    SetTextureStageState(stage, TSS_ALPHAOP, op);
    SetTextureStageState(stage, TSS_COLORARG1, TA_TEXTURE);
    SetTextureStageState(stage, TSS_ALPHAARG1, TA_TEXTURE);
    SetTextureStageState(stage, TSS_COLORARG2, TA_CURRENT);
    SetTextureStageState(stage, TSS_ALPHAARG2, TA_CURRENT);
}

void KeepDefaultState()
{
    KestaRenderState& d = g_defaultState;
    // Copies each table as one flat run, which requires the arrays in KestaRenderState to have the
    // same dimensions as the caches.
    std::copy(&g_caches.sampler[0][0], &g_caches.sampler[0][0] + kStages * SAMP_COUNT, &d.samplerStates[0][0]);
    std::copy(&g_caches.stage[0][0], &g_caches.stage[0][0] + kStages * TSS_COUNT, &d.textureStageStates[0][0]);
    d.blendType = BLEND_OPAQUE;
    d.alphaTest = d.filter = d.zTest = d.zWrite = 1;
}

}  // namespace

namespace detail {

// Goes around WriteThrough on purpose. After a reset the device is back at its own defaults while
// the cache still holds the wanted values: with lighting cached as 0, SetRenderState(RS_LIGHTING,
// 0) would see no change and leave the device's lighting on.
void SendCachedStates()
{
    GfxDevice* device = GetDevice();
    if (!device)
        return;
    for (RenderStateType s : kRenderStates)
        device->SetRenderState(s, g_caches.render[s]);
    for (uint32_t i = 0; i < kStages; ++i)
        for (TextureStageStateType s : kStageStates)
            device->SetTextureStageState(i, s, g_caches.stage[i][s]);
    for (uint32_t i = 0; i < kStages; ++i)
        for (SamplerStateType s : kSamplerStates)
            device->SetSamplerState(i, s, g_caches.sampler[i][s]);
}

// Also forgets the texel-offset callback, so it has to be registered again after Reset.
void ResetStates()
{
    g_caches.Unread();
    g_filter = false;
    g_defaultState = KestaRenderState{};
    g_setTexelOffset = nullptr;
}

}  // namespace detail

void SetRenderState(uint32_t state, uint32_t value)
{
    // The state number indexes the cache directly, so one out of range is ignored before it can
    // touch the array.
    if (state >= RS_COUNT)
        return;
    WriteThrough(g_caches.render[state], value, [&](GfxDevice* d) { d->SetRenderState(state, value); });
}

void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value)
{
    if (stage >= kStages || state >= TSS_COUNT)
        return;
    WriteThrough(g_caches.stage[stage][state], value,
                 [&](GfxDevice* d) { d->SetTextureStageState(stage, state, value); });
}

void SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value)
{
    if (sampler >= kStages || state >= SAMP_COUNT)
        return;
    WriteThrough(g_caches.sampler[sampler][state], value,
                 [&](GfxDevice* d) { d->SetSamplerState(sampler, state, value); });
}

// Sets only the operation and the two factors; whether blending happens at all is
// RS_ALPHABLENDENABLE. An unknown code changes nothing.
void SetBlendingType(int32_t code)
{
    if (code < 0 || code >= static_cast<int32_t>(std::size(kBlendTypes)))
        return;
    const BlendSetting& b = kBlendTypes[code];
    SetRenderState(RS_BLENDOP, b.op);
    SetRenderState(RS_SRCBLEND, b.source);
    SetRenderState(RS_DESTBLEND, b.destination);
}

void SetAlphaTestEnable(bool on)
{
    // Blending is switched on in both cases; the argument decides only about the alpha test.
    SetRenderState(RS_ALPHABLENDENABLE, 1);
    if (!on) {
        SetRenderState(RS_ALPHATESTENABLE, 0);
        return;
    }
    SetRenderState(RS_ALPHATESTENABLE, 1);
    // With reference 0 this drops only fully transparent pixels: alpha 0 fails, alpha 1 of 255
    // passes.
    SetRenderState(RS_ALPHAFUNC, CMP_GREATER);
    SetRenderState(RS_ALPHAREF, 0);
}

// Switches magnification and minification on all stages and leaves the mip filter alone. The texel
// offset goes back to zero whether the filter is turned on or off.
void SetFilterEnable(bool on)
{
    if (g_setTexelOffset)
        g_setTexelOffset(0.0f);
    const uint32_t filter = on ? TEXF_LINEAR : TEXF_POINT;
    for (uint32_t s = 0; s < kStages; ++s) {
        SetSamplerState(s, SAMP_MAGFILTER, filter);
        SetSamplerState(s, SAMP_MINFILTER, filter);
    }
    g_filter = on;
}

bool GetFilterEnable() { return g_filter; }

void SetZBufferEnable(bool on) { SetRenderState(RS_ZENABLE, on ? ZB_TRUE : ZB_FALSE); }

void SetZWriteEnable(bool on) { SetRenderState(RS_ZWRITEENABLE, on ? 1 : 0); }

void ApplyRenderState(const KestaRenderState& state)
{
    SetBlendingType(state.blendType);
    SetFilterEnable(state.filter != 0);
    SetAlphaTestEnable(state.alphaTest != 0);
    SetZBufferEnable(state.zTest != 0);
    SetZWriteEnable(state.zWrite != 0);
    // Written after the switches, so the stage and sampler values in the record win over the
    // filter that SetFilterEnable has just set.
    for (uint32_t i = 0; i < kStages; ++i) {
        for (TextureStageStateType s : kStageStates)
            SetTextureStageState(i, s, state.textureStageStates[i][s]);
        for (SamplerStateType s : kSamplerStates)
            SetSamplerState(i, s, state.samplerStates[i][s]);
    }
}

// Hands out the snapshot taken by InitRenderState; before that, and after Reset, it is all zeros.
void GetDefaultRenderState(KestaRenderState* out)
{
    if (out)
        *out = g_defaultState;
}

// Nothing sets the fog; it stays at zero.
void GetFog(float* start, float* end, uint32_t* color)
{
    if (start)
        *start = 0.0f;
    if (end)
        *end = 0.0f;
    if (color)
        *color = 0;
}

void SetCallbackTexelOffset(void (*setTexelOffset)(float)) { g_setTexelOffset = setTexelOffset; }

// Textures are not cached, so SendCachedStates does not bring them back after a reset. A null
// texture empties the stage, and without a device the call is dropped.
void SetTexture(uint32_t stage, CBaseSurface* texture)
{
    GfxDevice* device = GetDevice();
    if (stage >= kStages || !device)
        return;
    GfxRef<GfxTexture> bound(texture ? texture->GetTexture() : nullptr);
    device->SetTexture(stage, bound.Get());
}

// Direct3D 9 allows this switch on a device made with mixed vertex processing, the first choice in
// kAttempts. Call it with the shader's version before drawing with that shader.
void SetSoftwareVertexProcessing(uint32_t major, uint32_t minor)
{
    if (GfxDevice* device = GetDevice())
        device->SetSoftwareVertexProcessing(IsSoftwareVertexShader(major, minor));
}

void InitRenderState()
{
    GfxDevice* device = GetDevice();
    if (!device)
        return;
    detail::InitTargets();
    detail::ForgetCamera();
    // Must come before the setters below. They compare with the cache, so it has to show what the
    // device really holds for the right calls to be sent or skipped.
    ReadCaches(device);
    SetRenderState(RS_LIGHTING, 0);
    SetRenderState(RS_ZENABLE, ZB_FALSE);
    SetRenderState(RS_ZWRITEENABLE, 0);
    SetRenderState(RS_ALPHABLENDENABLE, 1);
    SetRenderState(RS_ALPHATESTENABLE, 0);
    SetRenderState(RS_CULLMODE, CULL_NONE);
    for (uint32_t s = 0; s < kStages; ++s)
        SetEngineStageDefaults(s);
    // SetEngineStageDefaults writes linear filters without going through SetFilterEnable, so the
    // flag is brought into line by hand.
    g_filter = true;
    // Comes last so that the snapshot holds the engine's stage and sampler defaults and not the
    // device's.
    KeepDefaultState();
}

}  // namespace Kesta3D
