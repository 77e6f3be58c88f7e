// The adapter of the software device: what it says about itself and the
// factory of the device. The answers are fixed so that every machine, with or
// without a display, describes the same adapter.
#include "platform/GfxDeviceImpl.h"
#include "platform/GfxResources.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace plat::gfx {

namespace {

// Describes one fixed adapter from constant tables and creates the software device on it. A caller
// gets the system object from CreateGfxSystem, may ask it about modes, formats and capabilities,
// and then calls CreateDevice. The system class adds no fields of its own, so its queries can come
// in any order. The answers come from the free functions at the end, which are visible outside
// this file too, so a change there alters both what is reported and what other callers accept.
// Adapter 0 is the one valid index.
constexpr uint32_t kMaxTextureSize = 4096;

struct ModeSize {
    uint32_t width, height;
};

// The modes every display format offers, at 60 Hz.
constexpr ModeSize kModeSizes[] = {{640, 480},   {800, 600},   {1024, 768},  {1280, 720},
                                   {1280, 768},  {1280, 800},  {1280, 1024}, {1360, 768},
                                   {1366, 768},  {1600, 900},  {1920, 1080}};
constexpr uint32_t kRefreshRate = 60;
constexpr Format kModeFormats[] = {FMT_X8R8G8B8, FMT_R5G6B5};

// Narrower than IsDisplayFormat: FMT_X1R5G5B5 passes there but has no modes here.
bool HasModes(Format format)
{
    return std::find(std::begin(kModeFormats), std::end(kModeFormats), format) != std::end(kModeFormats);
}

// DEVTYPE_SW is refused, although the renderer itself runs in software.
bool IsDeviceType(DeviceType type) { return type == DEVTYPE_HAL || type == DEVTYPE_REF; }

class SystemImpl final : public Counted<GfxSystem> {
public:
    uint32_t GetAdapterCount() override { return 1; }

    Result GetAdapterIdentifier(uint32_t adapter, uint32_t /*flags*/, AdapterIdentifier* identifier) override
    {
        if (adapter != 0 || !identifier)
            return GFXERR_INVALIDCALL;
        identifier->driver = "mv_soft";
        identifier->description = "Miraveth software renderer";
        identifier->deviceName = "DISPLAY1";
        // High and low part together read as version 1.0.0.1.
        identifier->driverVersionHigh = (1u << 16) | 0u;
        identifier->driverVersionLow = (0u << 16) | 1u;
        identifier->vendorId = 0;
        identifier->deviceId = 0;
        identifier->whqlLevel = 0;
        return RESULT_OK;
    }

    Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) override
    {
        if (adapter != 0 || !mode)
            return GFXERR_INVALIDCALL;
        *mode = DesktopMode();
        return RESULT_OK;
    }

    uint32_t GetAdapterModeCount(uint32_t adapter, Format format) override
    {
        // There is no result code to return here, so a wrong adapter or format counts 0 modes; a
        // good pair counts 11.
        return adapter == 0 && HasModes(format) ? static_cast<uint32_t>(std::size(kModeSizes)) : 0;
    }

    Result EnumAdapterModes(uint32_t adapter, Format format, uint32_t index, DisplayMode* mode) override
    {
        if (adapter != 0 || !mode || !HasModes(format))
            return GFXERR_INVALIDCALL;
        // Valid indices are 0 to 10; the first one past the list fails, which also ends a loop
        // that runs until an error.
        if (index >= std::size(kModeSizes))
            return GFXERR_INVALIDCALL;
        *mode = {kModeSizes[index].width, kModeSizes[index].height, kRefreshRate, format};
        return RESULT_OK;
    }

    Result CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                             ResourceType resourceType, Format checkFormat) override
    {
        if (adapter != 0 || !IsDeviceType(type) || !IsDisplayFormat(adapterFormat))
            return GFXERR_INVALIDCALL;
        // Bad arguments give GFXERR_INVALIDCALL above; a well-formed question whose answer is no
        // gives GFXERR_NOTAVAILABLE, so callers can tell them apart.
        return IsFormatUsable(usage, resourceType, checkFormat) ? RESULT_OK : GFXERR_NOTAVAILABLE;
    }

    Result GetDeviceCaps(uint32_t adapter, DeviceType type, DeviceCaps* caps) override
    {
        if (adapter != 0 || !IsDeviceType(type) || !caps)
            return GFXERR_INVALIDCALL;
        *caps = SoftwareCaps(type);
        return RESULT_OK;
    }

    Result CreateDevice(uint32_t adapter, DeviceType type, Window* focusWindow, uint32_t behaviorFlags,
                        PresentParameters* params, GfxDevice** device) override
    {
        const uint32_t vertexProcessing = behaviorFlags & (CREATE_SOFTWARE_VERTEXPROCESSING |
                                                           CREATE_HARDWARE_VERTEXPROCESSING |
                                                           CREATE_MIXED_VERTEXPROCESSING);
        // Exactly one of the three bits must be set. 0x40 & 0x3F is 0 and passes; 0x60 & 0x5F
        // leaves 0x40 and is refused.
        const bool oneProcessing = vertexProcessing != 0 && (vertexProcessing & (vertexProcessing - 1)) == 0;
        if (adapter != 0 || !IsDeviceType(type) || !oneProcessing || !params || !device)
            return GFXERR_INVALIDCALL;
        // The checks work on a copy, so a failed call leaves the caller's parameters as they were;
        // the adjusted ones are written back only after the device exists.
        PresentParameters checked = *params;
        // A window named in the parameters wins over the focus window; with neither, the pointer
        // stays null.
        if (!checked.deviceWindow)
            checked.deviceWindow = focusWindow;
        if (!DeviceImpl::CheckPresentParameters(&checked))
            return GFXERR_INVALIDCALL;
        try {
            *device = new DeviceImpl(type, checked);
        } catch (const std::bad_alloc&) {
            // Only running out of memory becomes a result code; any other exception from the
            // constructor passes on to the caller.
            return GFXERR_OUTOFVIDEOMEMORY;
        }
        *params = checked;
        return RESULT_OK;
    }
};

}  // namespace

// Fields not assigned here keep the zero defaults of DeviceCaps, so stencil operations and active
// lights are reported as absent.
DeviceCaps SoftwareCaps(DeviceType type)
{
    DeviceCaps c;
    c.deviceType = type;
    c.devCaps = DEVCAPS_HWTRANSFORMANDLIGHT | DEVCAPS_HWRASTERIZATION;
    c.primitiveMiscCaps = PMISCCAPS_MASKZ | PMISCCAPS_CULLNONE | PMISCCAPS_CULLCW | PMISCCAPS_CULLCCW |
                          PMISCCAPS_BLENDOP | PMISCCAPS_SEPARATEALPHABLEND;
    c.rasterCaps = PRASTERCAPS_ZTEST;
    c.zCmpCaps = c.alphaCmpCaps = PCMPCAPS_NEVER | PCMPCAPS_LESS | PCMPCAPS_EQUAL | PCMPCAPS_LESSEQUAL |
                                  PCMPCAPS_GREATER | PCMPCAPS_NOTEQUAL | PCMPCAPS_GREATEREQUAL | PCMPCAPS_ALWAYS;
    c.srcBlendCaps = c.destBlendCaps = PBLENDCAPS_ZERO | PBLENDCAPS_ONE | PBLENDCAPS_SRCCOLOR |
                                       PBLENDCAPS_INVSRCCOLOR | PBLENDCAPS_SRCALPHA | PBLENDCAPS_INVSRCALPHA |
                                       PBLENDCAPS_DESTALPHA | PBLENDCAPS_INVDESTALPHA | PBLENDCAPS_DESTCOLOR |
                                       PBLENDCAPS_INVDESTCOLOR;
    // The power-of-two and square-only bits are restrictions, so leaving them out says that
    // textures may have other shapes.
    c.textureCaps = PTEXTURECAPS_PERSPECTIVE | PTEXTURECAPS_ALPHA;
    c.textureFilterCaps =
        PTFILTERCAPS_MINFPOINT | PTFILTERCAPS_MINFLINEAR | PTFILTERCAPS_MAGFPOINT | PTFILTERCAPS_MAGFLINEAR;
    c.textureAddressCaps = PTADDRESSCAPS_WRAP | PTADDRESSCAPS_CLAMP | PTADDRESSCAPS_INDEPENDENTUV;
    c.maxTextureWidth = c.maxTextureHeight = kMaxTextureSize;
    c.maxTextureRepeat = kMaxTextureSize;
    c.maxTextureAspectRatio = kMaxTextureSize;
    c.maxAnisotropy = 1;
    c.maxVertexW = 1.0e10f;
    c.guardBandLeft = c.guardBandTop = -32768.0f;
    c.guardBandRight = c.guardBandBottom = 32768.0f;
    c.maxTextureBlendStages = c.maxSimultaneousTextures = kTextureStageCount;
    c.maxPointSize = 1.0f;
    c.maxPrimitiveCount = 0xFFFFF;
    c.maxVertexIndex = 0xFFFFFF;
    c.maxStreams = 1;
    c.vertexShaderVersion = VertexShaderVersion(2, 0);
    c.pixelShaderVersion = PixelShaderVersion(2, 0);
    c.maxVertexShaderConst = 256;
    c.numSimultaneousRTs = 1;
    c.vs20StaticFlowControlDepth = 1;
    return c;
}

// This size and format are also in the mode tables, so IsFullScreenMode accepts the desktop mode;
// keep them in step.
DisplayMode DesktopMode() { return {1920, 1080, kRefreshRate, FMT_X8R8G8B8}; }

bool IsDisplayFormat(Format format) { return format == FMT_X8R8G8B8 || format == FMT_R5G6B5 || format == FMT_X1R5G5B5; }

bool IsFormatUsable(uint32_t usage, ResourceType type, Format format)
{
    constexpr uint32_t kKnown = USAGE_RENDERTARGET | USAGE_DEPTHSTENCIL | USAGE_DYNAMIC | USAGE_WRITEONLY;
    const bool target = (usage & USAGE_RENDERTARGET) != 0, depth = (usage & USAGE_DEPTHSTENCIL) != 0;
    // An unlisted usage bit such as USAGE_AUTOGENMIPMAP refuses the format outright, and a
    // resource cannot be both colour target and depth buffer.
    if ((usage & ~kKnown) != 0 || (target && depth))
        return false;
    if (type == RTYPE_SURFACE)
        return depth ? IsDepthFormat(format) : IsColorFormat(format);
    // Depth usage is accepted for surfaces but not for textures.
    if (type == RTYPE_TEXTURE)
        return !depth && IsColorFormat(format);
    return false;
}

bool IsFullScreenMode(uint32_t width, uint32_t height, Format format, uint32_t refreshRate)
{
    // A size must match a table entry exactly; a refresh rate of 0 means no preference, so 1280 x
    // 720 passes at 0 or 60 but not at 75.
    const auto sameSize = [&](const ModeSize& m) { return m.width == width && m.height == height; };
    return HasModes(format) && (refreshRate == 0 || refreshRate == kRefreshRate) &&
           std::any_of(std::begin(kModeSizes), std::end(kModeSizes), sameSize);
}

uint32_t MaxSurfaceSize() { return kMaxTextureSize; }

}  // namespace plat::gfx

namespace plat {

GfxSystem* CreateGfxSystem()
{
    // The caller gets null instead of an exception when memory runs out.
    try {
        return new gfx::SystemImpl();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace plat
