// The boot sequence, the window start-up with the auxiliary modules, the
// application start and the shutdown.
#include "engine/core/KestaBoot.h"

#include "engine/core/Kesta.h"
#include "engine/core/KestaCDDA.h"
#include "engine/core/KestaConsole.h"
#include "engine/core/KestaDebug.h"
#include "engine/core/KestaDialog.h"
#include "engine/core/KestaFEP.h"
#include "engine/core/KestaFiber.h"
#include "engine/core/KestaFrame.h"
#include "engine/core/KestaLog.h"
#include "engine/core/KestaMath.h"
#include "engine/core/KestaMedia.h"
#include "engine/core/KestaMicroThread.h"
#include "engine/core/KestaModuleHooks.h"
#include "engine/core/KestaMsgBox.h"
#include "engine/core/KestaNetwork.h"
#include "engine/core/KestaRunState.h"
#include "engine/file/KestaFile.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaCamera.h"
#include "engine/gfx/KestaFont.h"
#include "engine/gfx/KestaFontSprite.h"
#include "engine/gfx/KestaLight.h"
#include "engine/gfx/KestaLine2D.h"
#include "engine/gfx/KestaPoint2D.h"
#include "engine/gfx/KestaPrimitive2D.h"
#include "engine/gfx/KestaSheet.h"
#include "engine/gfx/KestaSimple.h"
#include "engine/gfx/KestaSprite.h"
#include "engine/gfx/KestaSurface.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/gfx3d/KestaAnimation.h"
#include "engine/gfx3d/KestaField.h"
#include "engine/gfx3d/KestaFontSprite3D.h"
#include "engine/gfx3d/KestaLine3D.h"
#include "engine/gfx3d/KestaModel.h"
#include "engine/gfx3d/KestaModelEx.h"
#include "engine/gfx3d/KestaPoint3D.h"
#include "engine/gfx3d/KestaPrimitive3D.h"
#include "engine/gfx3d/KestaShaderFx.h"
#include "engine/gfx3d/KestaSprite3D.h"
#include "engine/input/KestaInput.h"
#include "engine/sound/KestaSound.h"
#include "platform/PlatClock.h"
#include "platform/PlatDesktop.h"
#include "platform/PlatMessageBox.h"
#include "platform/PlatText.h"

namespace Kesta {

namespace detail {

// Made on the first call and never moved, so references to it stay valid; ResetEngine assigns
// fresh values into the same object.
RunState& Run()
{
    static RunState run;
    return run;
}

}  // namespace detail

namespace {

using detail::Run;
using detail::RunState;

// The text goes through "%s", so a percent sign in it is not read as a format.
void ShowError(const char* text) { MsgBox(plat::MSGBOX_ICONERROR, "ERROR", "%s", text); }

// With option bits 35 (1 + 2 + 32), USE_FIBER (32) passes and USE_CDDA (16) does not.
bool HasOption(uint32_t option) { return option == 0 || (GetUseOption() & option) != 0; }

// A module that Startup starts, in order; a failure shows its message (when
// it has one) and fails the start-up.
struct ModuleStart {
    bool (*start)();
    const char* failure;
    uint32_t option;  // 0: always
};

// Fits an initializer that needs the window into the table's argument-free form. The handle is
// read when called, so CreateMainWindow must have run before.
bool StartFEP() { return KestaFEP::Initialize(Run().windowHandle); }

const ModuleStart kStartupModules[] = {
    {&StartFEP, "ＦＥＰクラス初期化の初期化に失敗\nメモリの割り当て量が少ないかもしれません", 0},
    {&KestaAnimation::Initialize, "アニメーションクラスの初期化に失敗\nメモリの割り当て量が少ないかもしれません", 0},
    {&KestaNetwork::Initialize, "ネットワーククラスの初期化に失敗", 0},
    {&KestaMicroThread::Initialize, "マイクロスレッドの初期化に失敗", 0},
    {&KestaFiber::Initialize, "ファイバーの初期化に失敗", USE_FIBER},
    {&KestaCDDA::Initialize, "CDDAクラスの初期化に失敗\nメモリの割り当て量が少ないかもしれません", USE_CDDA},
    {&KestaCamera::Initialize, nullptr, 0},
    {&KestaLight::Initialize, nullptr, 0},
    {&KestaModel::Initialize, nullptr, 0},
    {&KestaField::Initialize, nullptr, 0},
};

bool StartModules()
{
    for (const ModuleStart& m : kStartupModules) {
        // A module whose option is off counts as passed, and its start function is not called.
        if (!HasOption(m.option) || m.start())
            continue;
        if (m.failure)
            ShowError(m.failure);
        return false;
    }
    return true;
}

bool CreateMainWindow()
{
    int32_t width = 0, height = 0;
    bool windowed = true;
    GetScreenInfo(&width, &height, &windowed);
    RunState& run = Run();
    run.window = plat::Window::Create(plat::Utf16ToUtf8(GetWindowTitle()), width, height);
    if (!run.window)
        return false;
    if (!windowed)
        run.window->SetFullScreen(true);
    // Set before the messages below, so that GetWindowHandle already answers while they are
    // handled.
    run.windowHandle = run.window.get();
    // Both messages are handed straight to WindowProc, not queued, so they have been handled by
    // the time this function returns.
    WindowProc({plat::MSG_CREATE, 0, 0});
    // A window that is shown is activated at once.
    WindowProc({plat::MSG_ACTIVATEAPP, 1, 0});
    return true;
}

// Only one process runs under a window title. A lock that cannot be made at
// all refuses nothing.
bool AcquireSingleInstance()
{
    std::unique_ptr<plat::InstanceLock> lock;
    const auto outcome = plat::InstanceLock::Acquire(plat::Utf16ToUtf8(GetWindowTitle()), &lock);
    // Kept in the run state until CleanUp resets it; left in the local, the lock would be
    // destroyed on return.
    Run().instanceLock = std::move(lock);
    return outcome != plat::InstanceLock::Outcome::HeldElsewhere;
}

// The end of every boot but a refused start-up hook's.
void CleanUp()
{
    // Fail comes here from different boot steps, the earliest before a window or the 3D system
    // exists, so each call must bear running without its start. The 3D system ends while the
    // window still stands.
    Kesta3D::Finalize();
    KestaFile::Finalize();
    KestaConsole::Close();
    KestaLog::Close();
    plat::KeepDisplayAwake(false);
    RunState& run = Run();
    // The plain pointer is cleared before the window it points to is destroyed, so GetWindowHandle
    // returns null from then on.
    run.windowHandle = nullptr;
    run.window.reset();
    run.instanceLock.reset();
}

// A failed boot step: its message, then the clean-up.
int Fail(const char* message)
{
    ShowError(message);
    CleanUp();
    // The same value as after a full run, so the caller cannot tell a failed boot by it.
    return 0;
}

bool StartOptionalModules()
{
    if (HasOption(USE_MEDIA) && !KestaMedia::Initialize())
        return false;
    const KestaSoundHooks& sound = GetSoundHooks();
    if (HasOption(USE_SOUND) && sound.initialize)
        sound.initialize();  // the game runs on without sound
    const KestaInputHooks& input = GetInputHooks();
    // False only when input is wanted, has an initialize hook and that hook fails. A missing hook
    // counts as success.
    return !(HasOption(USE_INPUT) && input.initialize && !input.initialize());
}

// Tests the same option bits as the start did, so they must not change in between, or a running
// module would be left open or an unstarted one ended. Fibers and CDDA were started by
// StartModules, the others by StartOptionalModules.
void EndOptionalModules()
{
    if (HasOption(USE_FIBER))
        KestaFiber::Finalize();
    if (HasOption(USE_CDDA))
        KestaCDDA::Finalize();
    if (HasOption(USE_INPUT) && GetInputHooks().finalize)
        GetInputHooks().finalize();
    if (HasOption(USE_SOUND) && GetSoundHooks().finalize)
        GetSoundHooks().finalize();
    if (HasOption(USE_MEDIA))
        KestaMedia::Finalize();
}

// The image sheets, the quad drawer, the fonts and the 2D drawers' managers,
// in the engine's start order, then the 2D settings at the centre of the
// screen, off (no object exists to take them).
bool Start2DManagers()
{
    // The || chain stops at the first failure, so the managers after it are not started.
    if (!KestaSheet::Initialize() || !KestaSimple::Initialize() || !KestaFont::Initialize())
        return false;
    // Each 3D drawer right after its 2D twin.
    if (!KestaPoint2D::Initialize() || !KestaPoint3D::Initialize() || !KestaLine2D::Initialize() ||
        !KestaLine3D::Initialize() || !KestaPrimitive2D::Initialize() || !KestaPrimitive3D::Initialize() ||
        !KestaSprite::Initialize() || !KestaSprite3D::Initialize() || !KestaFontSprite::Initialize() ||
        !KestaFontSprite3D::Initialize())
        return false;
    int32_t width = 0, height = 0;
    GetScreenInfo(&width, &height, nullptr);
    // The halves are integer divisions: 640 by 480 gives the centre 320, 240, and an odd width
    // rounds down.
    Kesta3D::Set2DZoom(false, static_cast<float>(width / 2), static_cast<float>(height / 2), 1.0f);
    Kesta3D::Set2DPerspective(false, static_cast<float>(width / 2), static_cast<float>(height / 2), 100.0f);
    return true;
}

}  // namespace

int Boot(int argc, char** argv, const KestaGameHooks& game)
{
    RunState& run = Run();
    run.argc = argc;
    run.argv = argv;
    // The title and screen size are defaults, set before gameInit so that the hook can replace
    // them.
    SetWindowTitle(kEngineBanner);
    SetScreenInfo(640, 480, false);
    run.quitRequested = false;
    SetProgramFolder(plat::ExecutableFolder());
    ResetCurrentDirectory();
    if (!KestaFile::Initialize())
        return Fail("ファイルシステムの初期化に失敗");
    KestaSound::ConnectMusicLibrary();
    // A missing gameInit hook is treated like one that refuses.
    if (!game.gameInit || !game.gameInit()) {
        ShowError("ユーザー初期化に失敗");
        return 0;
    }
    KestaLog::Open();
    if (KestaLog::IsOpen())
        KestaConsole::Open();
    if (!Kesta3D::Initialize())
        return Fail("３Ｄシステムの初期化に失敗");
    // The lock is named after the window title, so this has to wait until gameInit has had its
    // chance to set one. Programs that keep the engine banner share a single lock.
    if (!AcquireSingleInstance())
        return Fail("２重起動は許可されてません");
    if (!Startup())
        return Fail("DirectXの初期化に失敗");
    // Boot does not call Start itself. If nothing has called it by the time gameMain returns, the
    // Shutdown below does nothing.
    if (game.gameMain)
        game.gameMain();
    Shutdown();
    KestaLog::NewLine();
    CleanUp();
    return 0;
}

int GetArgc() { return Run().argc; }
char** GetArgv() { return Run().argv; }

bool Startup()
{
    KestaLog::PrintBlue("Library Version");
    KestaLog::NewLine();
    KestaLog::Print("　　　[ %s ]", plat::Utf16ToCp932(kEngineBanner).c_str());
    KestaLog::NewLine();
    if (!CreateMainWindow()) {
        ShowError("ウィンドウ生成に失敗");
        return false;
    }
    // Stays in force until CleanUp turns it off.
    plat::KeepDisplayAwake(true);
    return StartModules();
}

bool Start()
{
    RunState& run = Run();
    // Set before anything can fail, so that Shutdown does its full work even after a start that
    // stopped halfway. The finalizers it calls must therefore accept modules that never started.
    run.started = true;
    // Installed before the 3D start, so that a driver error during the start already leads to
    // Exit.
    Kesta3D::SetCallbackDriverError(&Exit);
    bool windowed = true;
    GetScreenInfo(nullptr, nullptr, &windowed);
    if (!Kesta3D::Start(run.windowHandle, windowed)) {
        ShowError("３Ｄシステムの起動に失敗");
        return false;
    }
    // The object managers, each created by its handle module: surfaces,
    // textures, then (Start2DManagers) image sheets, the quad drawer, fonts,
    // points, lines, primitives, sprites and font sprites.
    if (!KestaSurface::Initialize() || !KestaTexture::Initialize())
        return false;
    if (!Start2DManagers())
        return false;
    if (!KestaShaderFx::Initialize() || !KestaModelEx::Initialize())
        return false;
    if (!StartOptionalModules() || !KestaDialog::Initialize(run.windowHandle))
        return false;
    KestaLog::PrintTitle("アプリケーション開始");
    KestaLog::NewLine();
    KestaMicroThread::StartMain();
    // The clock time is multiplied by the tick count, so runs begun in the same second can still
    // differ. A tick count of 0 gives seed 0 whatever the time.
    KestaMath::SetRandSeed(static_cast<uint32_t>(plat::CalendarSeconds()) * GetTickMs());
    // Frame timing and the keep-alive time begin here, after the modules have started.
    ResetFrameTiming();
    run.keepAliveMs = GetTickMs();
    return true;
}

void Shutdown()
{
    RunState& run = Run();
    // Makes a second call harmless, as well as the one from Boot when Start never ran.
    if (!run.started)
        return;
    run.started = false;
    // The window still exists at this point, so the cursor can be let go; CleanUp destroys the
    // window later.
    if (run.cursorClipped)
        SetClipCursor(false);
    // The micro threads end before the modules, so none of them runs on into a module that is
    // already closed.
    KestaMicroThread::EndAll();
    KestaMicroThread::Finalize();
    EndOptionalModules();
    KestaDialog::Finalize();
    KestaDebug::Close();
    KestaSimple::Finalize();
    KestaField::Finalize();
    KestaModelEx::Finalize();
    KestaModel::Finalize();
    KestaCamera::Finalize();
    // The object managers end here through their handle modules, with the
    // shader effects between the 3D primitives and the 3D font sprites.
    // The 3D font sprites hold 3D sprites: they go first, so that none
    // releases a sprite its manager has already destroyed.
    KestaFontSprite3D::Finalize();
    KestaSprite3D::Finalize();
    KestaPoint2D::Finalize();
    KestaPoint3D::Finalize();
    KestaLine2D::Finalize();
    KestaLine3D::Finalize();
    KestaPrimitive3D::Finalize();
    KestaShaderFx::Finalize();
    KestaFontSprite::Finalize();
    KestaFont::Finalize();
    KestaSprite::Finalize();
    KestaPrimitive2D::Finalize();
    KestaSheet::Finalize();
    // Textures and surfaces were the first managers to start, and they go after the sprites, fonts
    // and sheets.
    KestaTexture::Finalize();
    KestaSurface::Finalize();
    KestaNetwork::Finalize();
    KestaFEP::Finalize();
    KestaAnimation::Finalize();
}

// Asks for the opposite of the current mode: windowed becomes full screen and back.
void ChangeScreenMode() { Kesta3D::SwitchScreenMode(!IsWindowed()); }

void SetClipCursor(bool clip)
{
    RunState& run = Run();
    // Recorded even without a window, in which case nothing is confined.
    run.cursorClipped = clip;
    if (run.windowHandle)
        run.windowHandle->ConfineCursor(clip);
}

// Null until CreateMainWindow has run and again after CleanUp.
plat::Window* GetWindowHandle() { return Run().windowHandle; }
bool IsActive() { return Run().active; }
bool IsStarted() { return Run().started; }
bool IsQuitRequested() { return Run().quitRequested; }
void SetFrameHook(void (*hook)()) { Run().frameHook = hook; }

// Puts the whole engine back to its state before Boot within the same process. Unlike Shutdown it
// does not look at the started flag, so it also runs on an engine that never started or has
// already shut down.
void ResetEngine()
{
    KestaLog::Reset();
    KestaFontSprite::Finalize();
    KestaFont::Finalize();
    // As in Shutdown, the 3D font sprites go before the 3D sprites they hold.
    KestaFontSprite3D::Finalize();
    KestaSprite3D::Finalize();
    KestaLine3D::Finalize();
    KestaPoint3D::Finalize();
    KestaPrimitive3D::Finalize();
    KestaLine2D::Finalize();
    KestaPoint2D::Finalize();
    KestaSprite::Finalize();
    KestaPrimitive2D::Finalize();
    KestaSheet::Finalize();
    KestaSimple::Finalize();
    KestaTexture::Finalize();
    KestaSurface::Finalize();
    KestaShaderFx::Finalize();
    KestaModelEx::Finalize();
    KestaField::Finalize();
    KestaModel::Finalize();
    KestaAnimation::Finalize();
    KestaMedia::Finalize();
    KestaFiber::Finalize();
    KestaMicroThread::Finalize();
    KestaSound::Reset();
    KestaFEP::Reset();
    KestaNetwork::Reset();
    KestaConsole::Close();
    KestaCamera::Reset();
    KestaLight::Initialize();
    Kesta3D::Reset();
    KestaFile::Finalize();
    // Replacing the run state also destroys the window and the instance lock it owns, so this
    // follows the reset of the 3D system.
    Run() = detail::RunState();
    // Cleared once the window is gone, so that messages left from this run do not reach the next
    // one.
    plat::ClearMessages();
    ResetConfig();
    ResetFrameTiming();
    SetClock(nullptr);
    KestaInput::Reset();
    // Puts the engine's own input and sound hooks back in place of any that were set since.
    SetInputHooks(KestaInput::ModuleHooks());
    SetSoundHooks(KestaSound::ModuleHooks());
    KestaMath::ResetRand();
}

}  // namespace Kesta
