/*
 * Takes the program from start-up through the frame loop to its release. GameInit handles restarts
 * and fixes the configuration before the window exists; GameMain then starts the engine, loads
 * what the scenes share and repeats RunFrame until the loop ends. The release runs while the
 * engine is still up, since it hands surfaces, sprites, fonts and the camera back to it. The
 * device hooks can be called between frames, so they allow for an effect system that does not
 * exist.
 */
#include "game/shell/GameShell.h"

#include "engine/core/Kesta.h"
#include "engine/core/KestaBoot.h"
#include "engine/file/KestaFile.h"
#include "engine/gfx/CSurface.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaCamera.h"
#include "engine/gfx/KestaFontSprite.h"
#include "engine/gfx/KestaSurface.h"
#include "engine/sound/KestaSound.h"
#include "game/adv/ADVManager.h"
#include "game/camp/Ending.h"
#include "game/camp/StorySoFar.h"
#include "game/field/CEffectSystem.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/save/SaveFolder.h"
#include "game/save/SaveTrans.h"
#include "game/save/UpdateCheckScene.h"
#include "game/save/Updater.h"
#include "game/save/VersionCheck.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/HelpWindow.h"
#include "game/shell/KeyConfigManager.h"
#include "game/shell/KeyMap.h"
#include "game/shell/MapScroll.h"
#include "game/shell/OptionsScreen.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/StartupArguments.h"
#include "game/shell/TitleScene.h"
#include "game/shell/VirtualButtons.h"
#include "game/shell/WipeManager.h"
#include "platform/PlatProcess.h"
#include "platform/PlatText.h"

#include <cstdio>

CrashHandlerRegistration g_CrashHandler = nullptr;
int32_t g_Camera = -1;
CSurface* g_DepthSurface = nullptr;
int32_t g_PlayFrameCounter = 0;

namespace {

constexpr int32_t kScreenWidth = 1280;
constexpr int32_t kScreenHeight = 720;
constexpr int kFramesPerPlaySecond = 60;
// Every loader fills slots below this; the exit releases exactly these.
constexpr int kLoadedSpriteSlots = 110;
constexpr int kLoadedFontEntries = 7;

constexpr float kFieldOfView = 1.0471976f;  // 60 degrees
constexpr float kNearPlane = 1.0f;
constexpr float kFarPlane = 1000.0f;
constexpr float kAspect = 1.7777778f;  // 16:9

// Tells GameInit whether to continue in this process or to stop because a restarted copy takes
// over.
enum class StartOutcome { GoOn, Ended };

// After a restart was started: this process ends. When the start failed,
// the game runs on in this process instead of vanishing without a trace.
StartOutcome EndAfterRestart(bool started)
{
    if (!started) {
        plat::ConsolePrintTo(stderr, "miraveth: the program could not be started again; it runs on here\n");
        return StartOutcome::GoOn;
    }
    plat::EndProcess(0);
    return StartOutcome::Ended;  // only when a test hook took the end
}

// The waits and restarts that come before the engine configuration.
StartOutcome WaitAndRestart()
{
    const StartupArguments args = ParseStartupArguments(Kesta::GetArgc(), Kesta::GetArgv());
    // The wait comes before the updater is replaced, so a predecessor has ended before this
    // process touches that file.
    if (args.hasPid)
        plat::WaitForProcessEnd(args.pid);
    // Goes into the restart arguments so the new process can wait for this one to end.
    const int64_t self = plat::CurrentProcessId();
    // ReplacePendingUpdater is evaluated as an argument, so the replacement is tried at each
    // start, even without the update argument.
    switch (ChooseRestart(ReplacePendingUpdater(), args.update)) {
    case RestartChoice::None:
        break;
    case RestartChoice::RestartForUpdate:
        return EndAfterRestart(plat::SpawnSelfDetached(RestartArguments(self, true)));
    case RestartChoice::Relaunch:
        return EndAfterRestart(LaunchUnelevated(RestartArguments(self, false)));
    case RestartChoice::GoOnWithoutUpdate:
        plat::ConsolePrintTo(stderr, "miraveth: the updater could not be replaced; the game starts without it\n");
        break;
    }
    return StartOutcome::GoOn;
}

void ConfigureEngine()
{
    Kesta::SetWindowTitle(u"Miraveth　ver1.20");
    Kesta::SetScreenInfo(kScreenWidth, kScreenHeight, true);
    Kesta::SetFrameRate(60);
    Kesta3D::SetFullColorMode();
    Kesta::SetSleepWhenInactive(false);
    Kesta::SetVSync(true);
    Kesta::SetFrameTimingMode(0);
    Kesta::SetShowCursor();
    // Slot 0 is searched before slot 1, so a file present in both sets is taken from data2.
    KestaFile::SetPackFile(0, "data2", "data2.bin");
    KestaFile::SetPackFile(1, "data", "data.bin");
    Kesta::SetUseOption(Kesta::USE_INPUT | Kesta::USE_SOUND);
    KestaSound::SetDllPath(".");
}

// The camera is rebuilt each frame, so a transform that a scene leaves on g_Camera does not carry
// over to the next. It stands at z -50 and looks along +z through the origin.
void SetFrameCamera()
{
    KestaCamera::TransformReset(g_Camera);
    KestaCamera::LookAt(g_Camera, CVector3(0.0f, 0.0f, -50.0f), CVector3(0.0f, 0.0f, 50.0f), nullptr);
    KestaCamera::TransformUpdate(g_Camera);
    Kesta3D::SetCamera(g_Camera);
}

// Input is polled before the dispatch so that the scene reacts to this frame's buttons. Scenes
// open and close their own render passes, so the clear and the refresh stay outside them.
void RunFrame()
{
    Kesta3D::Clear(plat::CLEAR_TARGET | plat::CLEAR_ZBUFFER, kOpaqueWhite, 1.0f, 0, nullptr);
    PollInput();
    AdvancePlayTime();
    SetFrameCamera();
    DispatchScene();
    Kesta3D::Refresh();
}

void ReleaseFontEntries()
{
    // The table's size is checked too, because the table has no entries until GameInit assigns it.
    for (int entry = 0; entry < kLoadedFontEntries && entry < static_cast<int>(g_FontTable.size()); ++entry) {
        if (g_FontTable[entry]) {
            KestaFontSprite::Release(g_FontTable[entry]);
            // Cleared so that a later release does not free the same font again.
            g_FontTable[entry] = nullptr;
        }
        plat::ConsolePrint("【releaseFontSprite】\n");
    }
}

// What holds engine textures without being an engine object.
void ReleaseTalkAndEffects()
{
    // Both releases start with this, while the sprites and the engine objects still exist.
    DestroyEffectSystem();
    DestroyTalkManagers();
}

// The rest of what the run holds, in the end's order.
void ReleaseHoldings()
{
    KestaSurface::Release(g_DepthSurface);
    g_DepthSurface = nullptr;
    DestroyStageObjects();
    DestroyPlayersAndItems();
    // Goes over the whole range without asking which slots this run loaded.
    for (int slot = 0; slot < kLoadedSpriteSlots; ++slot)
        releaseSprite(slot);
    ReleaseBgmPlayerDll();
    ReleaseFontEntries();
    KestaCamera::Release(g_Camera);
    FinishVersionCheck();
    RemoveCrashDumpHandler(g_CrashHandler);
    g_CrashHandler = nullptr;
}

// The end of the run, in this order.
void ReleaseGame()
{
    ReleaseTalkAndEffects();
    // The global save is written before ReleaseHoldings destroys the players and items.
    g_SaveData.WriteGlobal();
    ReleaseHoldings();
}

}  // namespace

// Needs a started engine, as it creates a surface and a camera. Each call overwrites
// g_DepthSurface and g_Camera without releasing the old ones, so it belongs once in a run.
void SetRenderDefaults()
{
    Kesta3D::SetAlphaTestEnable(true);
    Kesta3D::SetFilterEnable(false);
    Kesta3D::SetBlendingType(BLEND_ALPHA);
    Kesta3D::SetZBufferEnable(true);
    g_DepthSurface = KestaSurface::CreateDepthStencil(kScreenWidth, kScreenHeight, FORMAT_DEPTH16);
    Kesta3D::SetDepthStencilSurface(g_DepthSurface);
    g_Camera = KestaCamera::Create();
    KestaCamera::CreateProjection(g_Camera, kFieldOfView, kNearPlane, kFarPlane, kAspect);
    Kesta3D::SetRenderState(plat::RS_ZENABLE, 1);
    Kesta3D::SetRenderState(plat::RS_ZWRITEENABLE, 1);
    Kesta3D::SetRenderState(plat::RS_CULLMODE, plat::CULL_CCW);
}

bool GameInit()
{
    // Installed first so that a crash during the wait or a restart is covered as well.
    g_CrashHandler = InstallCrashDumpHandler();
    if (WaitAndRestart() == StartOutcome::Ended)
        return false;
    ConfigureEngine();
    CreateSaveFolder();
    // Gives both tables their full size before a loader indexes them, and drops entries left from
    // an earlier boot in the same process.
    g_SpriteTable.assign(kSpriteTableSize, SpritePair{});
    g_FontTable.assign(kFontTableSize, nullptr);
    g_Camera = -1;
    KestaSound::SetMaxCount(200);
    CreateSaveFolder();
    ReadLocalVersion();
    ReadUpdateUrl();
    BuildSaveScrambleTables();
    Kesta3D::SetCallbackDeviceLost(&OnDeviceLost);
    Kesta3D::SetCallbackDeviceReset(&OnDeviceReset);
    return true;
}

void GameMain()
{
    // Without an engine there is nothing loaded to release; only the version check and the crash
    // handler are ended here.
    if (!Kesta::Start()) {
        FinishVersionCheck();
        RemoveCrashDumpHandler(g_CrashHandler);
        g_CrashHandler = nullptr;
        return;
    }
    SetRenderDefaults();
    InitBgmPlayerDll();
    LoadSharedResources();
    // The effects' centre is half of 1280 x 720. The camera update is left out when the effect
    // system has no renderer.
    if (g_EffectSystem) {
        g_EffectSystem->centerX = 640.0f;
        g_EffectSystem->centerY = 360.0f;
        if (g_EffectSystem->renderer)
            g_EffectSystem->UpdateCamera();
    }
    // The key map is loaded first because both talk managers then apply the key configuration; the
    // other way round they would miss the loaded keys.
    LoadKeyMap();
    ADVManager::getInstance()->applyKeyConfig();
    ADVMapManager::getInstance()->applyKeyConfig();
    while (Kesta::MainLoop(false))
        RunFrame();
    ReleaseGame();
}

// Follows ReleaseGame's order but leaves out the global save, so a run that broke off does not
// overwrite it.
void ReleaseAfterProcessEnd()
{
    ReleaseTalkAndEffects();
    ReleaseHoldings();
}

void OnDeviceLost()
{
    // A device can be lost before the effects are created or after they are destroyed.
    if (g_EffectSystem)
        g_EffectSystem->OnLostDevice();
}

void OnDeviceReset()
{
    if (g_EffectSystem)
        g_EffectSystem->OnResetDevice();
    // Both talk managers exist after a reset; their pictures are painted
    // again inside the next frame's scene.
    ADVManager::getInstance()->restoreDrawObjects();
    ADVMapManager::getInstance()->restoreDrawObjects();
}

void AdvancePlayTime()
{
    // The 60th call makes the second and sets the counter back to 0. Both totals share this
    // counter: a game begun when it stands at 59 gets its first second on the next frame.
    if (++g_PlayFrameCounter < kFramesPerPlaySecond)
        return;
    g_PlayFrameCounter = 0;
    // Each total is tested before it is raised, so it stops at the limit and one that is full does
    // not hold up the other.
    if (g_SaveData.totalPlaySeconds < kMaxPlaySeconds)
        ++g_SaveData.totalPlaySeconds;
    if (g_Scene != SCENE_TITLE && g_SaveData.gamePlaySeconds < kMaxPlaySeconds)
        ++g_SaveData.gamePlaySeconds;
}

// Forgets g_Camera, g_DepthSurface and g_CrashHandler without releasing them, so the run has to be
// released beforehand, by GameMain's end or by ReleaseAfterProcessEnd. The talk managers and the
// effect system are destroyed here, ahead of the shared resources.
void ResetGameShell()
{
    ResetSceneDispatcher();
    ResetChapterFlow();
    ResetVirtualButtons();
    ResetKeyMap();
    ResetMapScroll();
    InitHelpWindow();
    ResetBgmPlayerDll();
    ResetTitleScene();
    ResetOptionsScreen();
    ResetKeyConfigManager();
    DestroyTalkManagers();
    DestroyEffectSystem();
    ResetSharedResources();
    ResetWipeManager();
    ResetStorySoFar();
    ResetEnding();
    g_CrashHandler = nullptr;
    g_Camera = -1;
    g_DepthSurface = nullptr;
    g_PlayFrameCounter = 0;
    g_SaveData.InitStatic();
    ResetVersionCheck();
    ResetUpdateCheckScene();
}
