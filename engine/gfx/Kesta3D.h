// Kesta3D: the engine's graphics device module. It describes the adapter,
// creates the one device and its back buffer, keeps every render,
// texture-stage and sampler state in a value cache, brackets scenes, presents
// each frame, and brings the device and every module's device resources back
// after a loss. It also holds the format codes and the lookups every resource
// creator uses. Main thread only.
#pragma once

#include "engine/gfx/KestaDeviceCaps.h"
#include "platform/GfxDevice.h"

#include <cstdint>
#include <functional>

class CBaseSurface;
class IKestaDevice;

namespace plat {
class Window;
}

// The engine's format code, passed instead of a device format.
enum KestaFormat : int32_t {
    FORMAT_DIRECT = 0,
    FORMAT_DEPTH16 = 1,
    FORMAT_DEPTH32 = 2,
    FORMAT_DEPTHSTENCIL = 3,
    FORMAT_DXT1 = 4,
    FORMAT_DXT3 = 5,
    FORMAT_DXT5 = 6,
    FORMAT_BACKBUFFER = 7,
    FORMAT_TARGET16 = 8,
    FORMAT_TARGET32 = 9,
    FORMAT_TARGETFLOAT = 10,
    FORMAT_ALPHAONLY = 11,
    FORMAT_TEXTURE32 = 12,
    FORMAT_TEXTURE16 = 13,
    FORMAT_TEXTURE = 14,
    FORMAT_TEXTURE_COMPRESSED = 15,
};

// A list of formats the adapter supports, in the order they were found.
struct KestaFormatList {
    static constexpr uint32_t kCapacity = 256;
    uint32_t count = 0;
    plat::Format formats[kCapacity] = {};

    bool Contains(plat::Format format) const;
    // Appends unless full; returns whether it was added.
    bool Add(plat::Format format);
};

// What the adapter description found: the supported formats and the modes
// the back-buffer format follows.
struct KestaAdapterFormats {
    KestaFormatList texture;
    KestaFormatList renderTarget;
    KestaFormatList depthStencil;
    plat::DisplayMode desktopMode;
    plat::DisplayMode mode16;
    plat::DisplayMode mode32;
    bool fullColor = false;
};

// The codes of Kesta3D::SetBlendingType.
enum KestaBlendType : int32_t {
    BLEND_OPAQUE = 0,
    BLEND_ALPHA = 1,
    BLEND_ADD = 2,
    BLEND_SUB = 3,
    BLEND_SUB_ALPHA = 4,
    BLEND_SUB_ONE = 5,
    BLEND_MULTIPLY = 6,
    BLEND_SCREEN = 7,
};

// A complete set of the switchable states; the 3D materials start from the
// engine's default set.
struct KestaRenderState {
    uint32_t samplerStates[plat::kTextureStageCount][plat::SAMP_COUNT];
    uint32_t textureStageStates[plat::kTextureStageCount][plat::TSS_COUNT];
    int32_t blendType;
    uint8_t alphaTest;
    uint8_t filter;
    uint8_t zTest;
    uint8_t zWrite;
};

// A source rectangle of a copy, in pixels; right and bottom are exclusive.
struct KestaSourceRect {
    uint32_t left, top, right, bottom;
};

using KestaDeviceCallback = void (*)();

// The engine modules that own device resources, in the order a device reset
// has them release and rebuild those resources.
enum class KestaDeviceModule : uint32_t {
    Texture,
    Surface,
    Sprite2D,
    Sprite3D,
    Primitive2D,
    Primitive3D,
    Line2D,
    Line3D,
    Point2D,
    Point3D,
    Model,
    Field,
    QuadDrawer,
    ShaderFx,
    Dialog,
    Count
};

namespace Kesta3D {

// ---- Adapter and device ----

// Creates the graphics system and describes the adapter in the log; shows a
// box and returns false when the system cannot be created.
bool Initialize();
// CreateDirect3D, LogAdapterInfo and LogDeviceCaps; only the first can fail.
bool InitAdapter();
bool CreateDirect3D();
// Adapter identity, desktop mode, the mode table, the full-screen modes and
// the supported format lists, into the log and the format tables.
bool LogAdapterInfo();
// Fills the capability record from the adapter and logs it.
bool LogDeviceCaps();
// Full screen uses the 32-bit mode instead of the 16-bit one.
void SetFullColorMode(bool fullColor = true);
// Builds one record of present parameters for the configured screen size.
plat::PresentParameters& GetPresentParameters(plat::PresentParameters& out, plat::Window* window, bool windowed,
                                              bool fullColor);
// 0 mixed, 1 software vertex processing, 2 the reference device.
int32_t GetFirstDeviceChoice();
// Creates the device for `window` (null: frames are only kept) with the
// state caches; false when no kind of device can be created.
bool Start(plat::Window* window, bool windowed);
// Releases the back buffer, the query, the device and the system.
void Finalize();

// The device, null before Start and after Finalize.
plat::GfxDevice* GetDevice();
// The device as the object managers hold it: their references count on the
// device itself, so it outlives Finalize while a manager still holds it.
IKestaDevice* GetManagerDevice();
// The window the device presents into, null when it has none.
plat::Window* GetFocusWindow();
void GetDeviceCaps(KestaDeviceCaps* out);
// Texture memory left, in megabytes.
uint32_t GetAvailableTextureMemory();
// Whether vertex shaders of this version must run in software.
bool IsSoftwareVertexShader(uint32_t major, uint32_t minor);
// Direct access to the back buffer's pixels. A second lock before the unlock
// hands out the same values as the first.
bool LockBackBuffer(void** bits, int32_t* pitch, plat::Format* format, uint32_t* width, uint32_t* height);
void UnlockBackBuffer();

// ---- Scenes and frames ----

// Scene brackets nest: only the outermost pair reaches the device.
bool BeginScene();
void EndScene();
// Clears `rect`, or the whole viewport when null. Flags are plat::CLEAR_* bits.
bool Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil, const plat::Rect* rect);
// Ends the frame: presents (into `windowOverride` when given) and brings a
// lost device back once it can be reset.
void Refresh(plat::Window* windowOverride = nullptr);
void SetCallbackDeviceLost(KestaDeviceCallback callback);
void SetCallbackDeviceReset(KestaDeviceCallback callback);
// The registered hooks (null when none); for tests.
KestaDeviceCallback GetCallbackDeviceLost();
KestaDeviceCallback GetCallbackDeviceReset();
// Called when presenting reports an internal driver error: the application
// has to end.
void SetCallbackDriverError(KestaDeviceCallback callback);
// Resets the device (unless forced, only when it reports that it needs it):
// every module's lost handler, the game's lost hook, the reset, every
// module's reset handler, the game's reset hook, then the cached states.
// A reset that fails leaves the device lost with the modules released; later
// calls retry the reset alone until it succeeds.
void ResetDevice(bool force);
// Whether a failed reset is waiting to be retried.
bool IsResetPending();
// Switches the device window between a window and desktop full screen and
// resets the device for the new presentation.
void SwitchScreenMode(bool windowed);
// Where a module hands in its lost and reset handlers when it starts (null
// takes them out). Modules without handlers are skipped.
void SetDeviceHandlers(KestaDeviceModule module, KestaDeviceCallback onLost, KestaDeviceCallback onReset);
// The texture manager's texel offset setter, which filtering changes reset to 0.
void SetCallbackTexelOffset(void (*setTexelOffset)(float));

// ---- States ----
// Every state goes through a value cache: a value equal to the cached one
// makes no device call. Numbers outside the caches are ignored.

void SetRenderState(uint32_t state, uint32_t value);
void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
void SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value);
// A KestaBlendType; other codes change nothing.
void SetBlendingType(int32_t code);
// On drops pixels whose alpha is 0.
void SetAlphaTestEnable(bool on);
// Bilinear (on) or point (off) filtering on the four samplers.
void SetFilterEnable(bool on);
bool GetFilterEnable();
void SetZBufferEnable(bool on);
void SetZWriteEnable(bool on);
void ApplyRenderState(const KestaRenderState& state);
void GetDefaultRenderState(KestaRenderState* out);
void GetFog(float* start, float* end, uint32_t* color);
// Binds the texture's device texture to a stage 0 to 3; null unbinds.
void SetTexture(uint32_t stage, CBaseSurface* texture);
void SetSoftwareVertexProcessing(uint32_t major, uint32_t minor);
// The engine's initial states, read back from the device into the caches.
void InitRenderState();
// Puts the kept viewport, targets, camera and every cached state back on the
// device and clears the target to transparent black.
void ResetRenderState();

// ---- Viewport and targets ----

// From left, top, right, bottom; null is the whole screen.
void SetViewport(const plat::Rect* rect);
// Clips a copy's destination to the viewport and shrinks the source in
// proportion; false when nothing of the destination is left.
bool ClipRectToViewport(plat::Rect* destination, KestaSourceRect* source);
// A render-target texture or surface becomes render target 0 and the
// viewport covers it; null returns to the back buffer.
bool SetRenderTargetTexture(CBaseSurface* texture);
bool SetRenderTargetSurface(CBaseSurface* surface);
CBaseSurface* GetRenderTargetTexture();
CBaseSurface* GetRenderTargetSurface();
// Null takes the depth-stencil surface away.
bool SetDepthStencilSurface(CBaseSurface* surface);
bool RestoreBackBufferTarget();
// Z test and Z write follow whether the depth surface covers the target.
void UpdateDepthTest();
// Hand the pseudo-perspective and the zoom to every 2D sprite, triangle
// list, line list and point list that exists (objects made later start
// with both off).
void Set2DPerspective(bool on, float centerX, float centerY, float strength);
void Set2DZoom(bool on, float centerX, float centerY, float scale);

// ---- Tests ----
// Where the graphics system comes from (null: the platform's own).
void SetSystemFactory(std::function<plat::GfxSystem*()> factory);
// Back to the state of a fresh process: everything released, caches,
// handlers, hooks, flags and tables cleared.
void Reset();

// ---- Formats ----

// The adapter's format tables (filled when the adapter is described).
KestaAdapterFormats& AdapterFormats();

// The first supported device format for an engine format code; FORMAT_DIRECT
// returns `format` unchanged. FMT_UNKNOWN when nothing fits.
plat::Format GetFormat(int32_t code, plat::Format format = plat::FMT_UNKNOWN);

// The format's name ("A8R8G8B8"). The text lives in one buffer that the next
// call overwrites; when `out` is given the text is also copied there.
const char* GetFormatName(plat::Format format, char* out = nullptr);

// The Japanese description of a device result code, in one buffer that the
// next call overwrites.
const char* GetErrorString(plat::Result result);

// ---- Camera and transforms ----
// The active camera slot is kept so that a device reset applies it again;
// the last matrix of each transform state is kept for reading back.

// Records `slot` as the active camera and applies it (KestaCamera::Apply).
// -1, or any number that is not a camera slot, changes nothing.
void SetCamera(int32_t slot);
// The recorded camera slot, -1 when none.
int32_t GetCamera();
// Sets the matrix of a transform state on the device (when there is one).
void SetTransform(plat::TransformState state, const plat::Matrix& matrix);
// The last matrix set for `state`; false when none has been.
bool GetTransform(plat::TransformState state, plat::Matrix* out);
// Forgets the camera and the transforms; used by tests.
void ResetTransforms();

}  // namespace Kesta3D
