// Scenes, clearing, the end of each frame and bringing a lost device back:
// the modules' and the game's handlers around the reset, then the cached
// states replayed.
#include "engine/core/Kesta.h"
#include "engine/core/KestaMsgBox.h"
#include "engine/gfx/Kesta3DInternal.h"
#include "platform/PlatClock.h"
#include "platform/PlatMessageBox.h"
#include "platform/PlatWindow.h"

using namespace plat;

namespace Kesta3D {
namespace {

// While the device stays lost, each frame waits this long before the next.
constexpr uint32_t kLostFrameSleepMs = 10;

struct DeviceHandlers {
    KestaDeviceCallback onLost = nullptr;
    KestaDeviceCallback onReset = nullptr;
};

uint32_t g_sceneDepth = 0;
KestaDeviceCallback g_onDeviceLost = nullptr;
KestaDeviceCallback g_onDeviceReset = nullptr;
KestaDeviceCallback g_onDriverError = nullptr;
DeviceHandlers g_handlers[static_cast<size_t>(KestaDeviceModule::Count)];
// A reset failed after the modules had released their resources; the next
// attempts only retry the reset.
bool g_resetPending = false;

void Call(KestaDeviceCallback callback)
{
    if (callback)
        callback();
}

template <class Member>
void CallModules(Member which)
{
    for (const DeviceHandlers& h : g_handlers)
        Call(h.*which);
}

// Waits until the device has carried out every command issued so far.
void FlushCommands()
{
    GfxQuery* query = detail::Query();
    if (!Kesta::GetVSync() || !query)
        return;
    query->Issue(ISSUE_END);
    while (query->GetData(nullptr, 0, GETDATA_FLUSH) == RESULT_FALSE) {
    }
}

void ReleaseDeviceResources()
{
    detail::ReleaseQuery();
    CallModules(&DeviceHandlers::onLost);
    detail::ReleaseBackBuffer();
    Call(g_onDeviceLost);
}

void RebuildDeviceResources()
{
    detail::TakeBackBuffer();
    detail::CreateQuery();
    CallModules(&DeviceHandlers::onReset);
    Call(g_onDeviceReset);
    ResetRenderState();
}

}  // namespace

namespace detail {

void ResetScenes()
{
    g_sceneDepth = 0;
    g_onDeviceLost = g_onDeviceReset = g_onDriverError = nullptr;
    for (DeviceHandlers& h : g_handlers)
        h = DeviceHandlers();
    g_resetPending = false;
}

}  // namespace detail

bool BeginScene()
{
    GfxDevice* device = GetDevice();
    bool begun = true;
    if (g_sceneDepth == 0 && device)
        begun = Succeeded(device->BeginScene());
    ++g_sceneDepth;
    return begun;
}

void EndScene()
{
    // An unmatched end would wrap the count and keep every later scene from
    // reaching the device.
    if (g_sceneDepth == 0)
        return;
    if (--g_sceneDepth == 0)
        if (GfxDevice* device = GetDevice())
            device->EndScene();
}

bool Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil, const Rect* rect)
{
    GfxDevice* device = GetDevice();
    return device && Succeeded(device->Clear(rect ? 1 : 0, rect, flags, color, z, stencil));
}

void Refresh(Window* windowOverride)
{
    GfxDevice* device = GetDevice();
    if (!device)
        return;
    FlushCommands();
    const Result presented = device->Present(windowOverride);
    if (presented == GFXERR_DRIVERINTERNALERROR) {
        Call(g_onDriverError);
        return;
    }
    if (presented != GFXERR_DEVICELOST)
        return;
    const Result level = device->TestCooperativeLevel();
    if (level == GFXERR_DEVICELOST)
        SleepMs(kLostFrameSleepMs);
    else if (level == GFXERR_DEVICENOTRESET)
        ResetDevice(false);
}

void SetCallbackDeviceLost(KestaDeviceCallback callback) { g_onDeviceLost = callback; }

void SetCallbackDeviceReset(KestaDeviceCallback callback) { g_onDeviceReset = callback; }

KestaDeviceCallback GetCallbackDeviceLost() { return g_onDeviceLost; }

KestaDeviceCallback GetCallbackDeviceReset() { return g_onDeviceReset; }

void SetCallbackDriverError(KestaDeviceCallback callback) { g_onDriverError = callback; }

void SetDeviceHandlers(KestaDeviceModule module, KestaDeviceCallback onLost, KestaDeviceCallback onReset)
{
    const auto index = static_cast<size_t>(module);
    if (index < static_cast<size_t>(KestaDeviceModule::Count))
        g_handlers[index] = {onLost, onReset};
}

void ResetDevice(bool force)
{
    GfxDevice* device = GetDevice();
    if (!device || (!force && device->TestCooperativeLevel() == RESULT_OK))
        return;
    PresentParameters& params = detail::CurrentPresentParameters();
    if (!g_resetPending)
        ReleaseDeviceResources();
    if (Failed(device->Reset(&params))) {
        // Rebuilding on a device that was not reset would fail module by
        // module; stay lost and let later frames retry the reset alone.
        if (!g_resetPending)
            Kesta::MsgBox(MSGBOX_ICONERROR, "ERROR", "デバイスの復帰に失敗");
        g_resetPending = true;
        return;
    }
    g_resetPending = false;
    RebuildDeviceResources();
}

bool IsResetPending() { return g_resetPending; }

void SwitchScreenMode(bool windowed)
{
    Window* window = GetFocusWindow();
    Kesta::SetWindowed(windowed);
    if (!windowed && window)
        window->SetFullScreen(true);
    ResetDevice(true);
    if (windowed && window)
        window->SetFullScreen(false);
}

void ResetRenderState()
{
    detail::ReplayTargets();
    detail::ReplayCamera();
    detail::SendCachedStates();
    Clear(CLEAR_TARGET, 0x00000000, 1.0f, 0, nullptr);
}

void Reset()
{
    detail::ResetDeviceModule();
    detail::ResetAdapter();
    detail::ResetStates();
    detail::ResetTargets();
    detail::ResetScenes();
    ResetTransforms();
}

}  // namespace Kesta3D
