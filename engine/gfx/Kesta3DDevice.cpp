// The device: its creation with the fallbacks, the present parameters kept
// for resets, the back buffer and the event query, and its release.
#include "engine/core/IKestaDevice.h"
#include "engine/core/Kesta.h"
#include "engine/core/KestaLog.h"
#include "engine/gfx/Kesta3DInternal.h"

#include <iterator>

using namespace plat;

namespace Kesta3D {
namespace {

using namespace detail;

// The device as the object managers hold it. Their references count on the
// device itself; the holder lets go of the device when the last one goes.
class ManagerDevice final : public IKestaDevice {
public:
    // Takes no reference of its own: Start calls it with the reference that CreateDevice returned,
    // and Finalize gives that one back through Release.
    void Attach(GfxDevice* device, Window* window)
    {
        m_device = device;
        m_window = window;
    }
    uint32_t AddRef() override { return m_device ? m_device->AddRef() : 0; }
    uint32_t Release() override
    {
        if (!m_device)
            return 0;
        // The count is the device's own, so it covers Kesta3D's reference and those of the
        // managers together. Only at zero are the pointers cleared; until then a manager that lets
        // go after Finalize still reaches the device through this holder.
        const uint32_t left = m_device->Release();
        if (left == 0)
            Attach(nullptr, nullptr);
        return left;
    }
    void* GetFocusWindow() override { return m_window; }

private:
    GfxDevice* m_device = nullptr;
    Window* m_window = nullptr;
};

struct DeviceAttempt {
    DeviceType type;
    uint32_t behavior;
    const char* logLine;
};

// Ordered from the preferred device to the last resort. GetFirstDeviceChoice returns an index into
// this table, so adding or moving a row means changing its numbers as well.
const DeviceAttempt kAttempts[] = {
    {DEVTYPE_HAL, CREATE_MIXED_VERTEXPROCESSING | CREATE_MULTITHREADED,
     "　　　Direct3Dデバイスを [ D3DDEVTYPE_HAL ] [ D3DCREATE_MIXED_VERTEXPROCESSING ] で生成"},
    {DEVTYPE_HAL, CREATE_SOFTWARE_VERTEXPROCESSING | CREATE_MULTITHREADED,
     "　　　Direct3Dデバイスを [ D3DDEVTYPE_HAL ] [ D3DCREATE_SOFTWARE_VERTEXPROCESSING ] で生成"},
    {DEVTYPE_REF, CREATE_SOFTWARE_VERTEXPROCESSING | CREATE_MULTITHREADED,
     "　　　Direct3Dデバイスを [ D3DDEVTYPE_REF ] [ D3DCREATE_SOFTWARE_VERTEXPROCESSING ] で生成"},
};

// Kesta3D's own reference; the managers hold theirs through the holder.
GfxDevice* g_device = nullptr;
ManagerDevice g_managerDevice;
GfxRef<GfxSurface> g_backBuffer;
GfxRef<GfxQuery> g_query;
PresentParameters g_windowedParams;
PresentParameters g_fullScreenParams;

// What the first lock of the back buffer handed out, given again to a
// second lock before the unlock.
struct BackBufferLock {
    // True from a successful LockRect until UnlockBackBuffer; rect and desc are handed out only
    // while it is set.
    bool locked = false;
    LockedRect rect{};
    SurfaceDesc desc{};
};
BackBufferLock g_lock;

bool CreateDevice(Window* window, PresentParameters* params)
{
    LogBold("　Direct3Dデバイスの生成");
    Result result = GFXERR_NOTAVAILABLE;
    // Starts at the first row the hardware can serve and falls through to the rest. With
    // rasterization but no hardware TnL the choice is 1, so HAL with software vertex processing is
    // tried, then REF.
    for (size_t i = static_cast<size_t>(GetFirstDeviceChoice()); i < std::size(kAttempts); ++i) {
        const DeviceAttempt& a = kAttempts[i];
        result = System()->CreateDevice(0, a.type, window, a.behavior, params, &g_device);
        if (Succeeded(result)) {
            LogLine("%s", a.logLine);
            return true;
        }
    }
    // Start refuses to run while g_device is set, so a failed creation has to leave it null for
    // another try to be possible.
    g_device = nullptr;
    LogRed("　　　エラー：デバイスの作成に失敗 [ %s ]", GetErrorString(result));
    LogRed("　　　　　　：DirectX側のエラーで無い場合は他のソフトがビデオカードを占有してる可能性があります。");
    return false;
}

// Replaces the capability record with what the created device reports. If the query fails the
// earlier record stays, and the limits are logged from that.
void ReadDeviceCaps()
{
    DeviceCaps caps;
    if (Succeeded(g_device->GetDeviceCaps(&caps)))
        FillCaps(caps);
    LogBold("　現在のデバイス情報を取得");
    LogDeviceLimits();
}

}  // namespace

namespace detail {

PresentParameters& CurrentPresentParameters()
{
    int32_t width = 0, height = 0;
    bool windowed = true;
    Kesta::GetScreenInfo(&width, &height, &windowed);
    // Both records get the size, so a later switch between window and full screen already finds
    // the current one. The result refers to the kept record itself, which ResetDevice passes to
    // the device.
    for (PresentParameters* p : {&g_windowedParams, &g_fullScreenParams}) {
        p->backBufferWidth = static_cast<uint32_t>(width);
        p->backBufferHeight = static_cast<uint32_t>(height);
    }
    return windowed ? g_windowedParams : g_fullScreenParams;
}

GfxSurface* BackBuffer() { return g_backBuffer.Get(); }

void TakeBackBuffer()
{
    // The old reference goes first, so without a device the back buffer ends up empty instead of
    // stale.
    g_backBuffer.Reset();
    if (g_device)
        g_device->GetRenderTarget(0, g_backBuffer.Put());
}

// Called before a device reset, because Direct3D 9 refuses to reset while a reference to the back
// buffer is still held.
void ReleaseBackBuffer() { g_backBuffer.Reset(); }

GfxQuery* Query() { return g_query.Get(); }

void CreateQuery()
{
    g_query.Reset();
    // Without a device the call counts as failed and is logged. An empty query is allowed
    // afterwards: FlushCommands then returns without waiting.
    const Result result = g_device ? g_device->CreateQuery(QUERYTYPE_EVENT, g_query.Put()) : GFXERR_INVALIDCALL;
    if (Failed(result))
        LogRed("　　　エラー：クエリの作成に失敗 [ %s ]", GetErrorString(result));
}

void ReleaseQuery() { g_query.Reset(); }

// Brings the module back to its state before Start. The surface and the query are let go before
// the device, and the present parameters are cleared too, which Finalize does not do.
void ResetDeviceModule()
{
    g_lock = BackBufferLock();
    g_backBuffer.Reset();
    g_query.Reset();
    if (g_device)
        g_managerDevice.Release();
    g_device = nullptr;
    g_windowedParams = PresentParameters();
    g_fullScreenParams = PresentParameters();
}

}  // namespace detail

PresentParameters& GetPresentParameters(PresentParameters& out, Window* window, bool windowed, bool fullColor)
{
    const KestaAdapterFormats& a = AdapterFormats();
    int32_t width = 0, height = 0;
    Kesta::GetScreenInfo(&width, &height, nullptr);
    out = PresentParameters();
    out.backBufferWidth = static_cast<uint32_t>(width);
    out.backBufferHeight = static_cast<uint32_t>(height);
    // A window has to match the desktop's format, while full screen takes the 32-bit or the 16-bit
    // mode. BackBufferFormat in the format code makes the same choice, so the two must change
    // together.
    out.backBufferFormat = windowed ? a.desktopMode.format : (fullColor ? a.mode32.format : a.mode16.format);
    out.backBufferCount = 1;
    out.multiSampleType = MULTISAMPLE_NONE;
    out.multiSampleQuality = 0;
    out.swapEffect = SWAPEFFECT_DISCARD;
    out.deviceWindow = window;
    out.windowed = windowed;
    out.enableAutoDepthStencil = false;
    out.autoDepthStencilFormat = a.depthStencil.count > 0 ? a.depthStencil.formats[0] : FMT_UNKNOWN;
    // LockBackBuffer depends on this flag. Direct3D 9 does not allow it together with
    // multisampling, so multiSampleType has to stay at none.
    out.flags = PRESENTFLAG_LOCKABLE_BACKBUFFER;
    // Zero is required for a window and means the default rate in full screen.
    out.fullScreenRefreshRate = 0;
    out.presentationInterval = Kesta::GetVSync() ? PRESENT_INTERVAL_DEFAULT : PRESENT_INTERVAL_IMMEDIATE;
    return out;
}

// Returns 2 without hardware rasterization, 0 with hardware TnL as well, and 1 with rasterization
// alone.
int32_t GetFirstDeviceChoice()
{
    const KestaDeviceCaps& caps = Caps();
    if (!caps.hardwareRasterization)
        return 2;
    return caps.hardwareTnL ? 0 : 1;
}

bool Start(Window* window, bool windowed)
{
    KestaLog::PrintTitle("Kesta3Dクラスの起動");
    if (!System() || g_device)
        return false;
    // Both records are filled whichever mode starts, since SwitchScreenMode later resets the
    // device with the other one.
    GetPresentParameters(g_windowedParams, window, true, false);
    GetPresentParameters(g_fullScreenParams, window, false, AdapterFormats().fullColor);
    if (!CreateDevice(window, windowed ? &g_windowedParams : &g_fullScreenParams))
        return false;
    // From here on the holder's Release is the way to give up g_device; its reference count is
    // shared with the managers.
    g_managerDevice.Attach(g_device, window);
    CreateQuery();
    LogBold("　推定残テクスチャメモリ容量 <%dMB>", static_cast<int>(GetAvailableTextureMemory()));
    TakeBackBuffer();
    // Has to come before ResetRenderState, which sends the cached states: until InitRenderState
    // has read them from the device they hold only the unread marker.
    InitRenderState();
    ResetRenderState();
    ReadDeviceCaps();
    return true;
}

void Finalize()
{
    KestaLog::PrintTitle("Kesta3Dクラスの解放");
    g_lock = BackBufferLock();
    g_backBuffer.Reset();
    if (g_query) {
        g_query.Reset();
        LogLine("Direct3Dクエリを解放");
    }
    if (g_device) {
        // Cleared before the release, so GetDevice already reports no device while the reference
        // is given up. The holder has its own pointer and does not need this one.
        g_device = nullptr;
        g_managerDevice.Release();
        LogLine("Direct3Dデバイスを解放");
    }
    if (System()) {
        ReleaseSystem();
        LogLine("Direct3Dオブジェクトを解放");
    }
}

GfxDevice* GetDevice() { return g_device; }

IKestaDevice* GetManagerDevice() { return g_device ? &g_managerDevice : nullptr; }

Window* GetFocusWindow() { return g_device ? g_windowedParams.deviceWindow : nullptr; }

// The shift turns bytes into whole megabytes: 268435456 >> 20 is 256.
uint32_t GetAvailableTextureMemory() { return g_device ? g_device->GetAvailableTextureMem() >> 20 : 0; }

// True without hardware TnL whatever the version, otherwise only when the requested version is
// above the device's.
bool IsSoftwareVertexShader(uint32_t major, uint32_t minor)
{
    const KestaDeviceCaps& caps = Caps();
    return !caps.hardwareTnL || VertexShaderVersion(major, minor) > caps.vertexShaderVersion;
}

// Only the first call locks the surface; further calls before the unlock return the same bits and
// pitch. The outputs are written only on success.
bool LockBackBuffer(void** bits, int32_t* pitch, Format* format, uint32_t* width, uint32_t* height)
{
    if (!g_lock.locked) {
        GfxRef<GfxSurface> surface;
        if (!g_device || Failed(g_device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, surface.Put())) ||
            Failed(surface->GetDesc(&g_lock.desc)))
            return false;
        g_lock.locked = Succeeded(surface->LockRect(&g_lock.rect, nullptr, 0));
        if (!g_lock.locked)
            return false;
    }
    *format = g_lock.desc.format;
    *width = g_lock.desc.width;
    *height = g_lock.desc.height;
    *bits = g_lock.rect.bits;
    *pitch = g_lock.rect.pitch;
    return true;
}

// Locks are not counted: one unlock ends the lock however often LockBackBuffer was called, and
// further unlocks do nothing. The surface is fetched again because the lock keeps no reference to
// it.
void UnlockBackBuffer()
{
    if (!g_lock.locked)
        return;
    GfxRef<GfxSurface> surface;
    if (g_device && Succeeded(g_device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, surface.Put())))
        surface->UnlockRect();
    g_lock = BackBufferLock();
}

}  // namespace Kesta3D
