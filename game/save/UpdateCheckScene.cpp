/*
 * Runs the update prompt as a small state machine, one step per frame. UpdateVersionCheckScene
 * does the set-up on its first call, passes the frame to the function for g_UpdatePromptState and
 * then draws. The waiting state takes its answer from the version-check worker through
 * g_VersionCheckDone and g_RemoteVersion, and leads to the prompt or to the title. A yes starts a
 * wipe, and StartUpdater runs after a fixed number of frames; if that fails, the game goes on to
 * the title. Waiting and starting share one frame counter, so it is cleared between them.
 */
#include "game/save/UpdateCheckScene.h"

#include "engine/core/Kesta.h"
#include "engine/core/KestaBoot.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaSprite.h"
#include "engine/input/KestaInput.h"
#include "engine/sound/KestaSound.h"
#include "game/save/Updater.h"
#include "game/save/VersionCheck.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/TitleScene.h"
#include "game/shell/VirtualButtons.h"
#include "game/shell/WipeManager.h"
#include "platform/PlatText.h"

#include <fcntl.h>
#include <unistd.h>

int g_UpdatePromptState = 0;
int g_UpdatePromptChoice = 0;
int g_UpdatePromptFrames = 0;
uint8_t g_UpdateNeedsElevation = 0;
uint8_t g_UpdateSceneStarted = 0;

namespace {

constexpr int kSlotBackdrop = 0;
constexpr int kSlotPrompt = 10;   // "img/system/update.png"
constexpr int kSlotBars = 59;
constexpr int kSlotWipe = 86;
constexpr float kUpdatePanelDepth = 32862.0f;
constexpr float kHighlightDepth = 32777.0f;
constexpr KestaColor kOpaque = 0xFFFFFFFF;

const KestaRect kBackdrop = {0, 0, 1280, 720};
const KestaRect kPanelSource = {0, 324, 344, 162};
const KestaRect kPanelDest = {460, 300, 344, 162};
// Source and destination of the highlight of each answer (0 yes, 1 no).
const KestaRect kAnswerSource[2] = {{344, 0, 118, 32}, {462, 0, 118, 32}};
const KestaRect kAnswerDest[2] = {{512, 386, 118, 32}, {647, 386, 118, 32}};

// DrawVersionCheckScene begins, ends and renders just these slots, in this order, so a sprite
// added to the scene must be listed here too.
const int kSceneSlots[] = {kSlotBackdrop, kSlotPrompt, kSlotBars, kSlotWipe};

// The scene id changes at once, but the current frame still ends by drawing this scene.
void ToTitle()
{
    ResetTitle();
    g_Scene = SCENE_TITLE;
}

// Gives null for a slot beyond the table, so a short table is not read past its end.
CSprite2D* Sprite(int slot)
{
    return slot < static_cast<int>(g_SpriteTable.size()) ? g_SpriteTable[slot].sprite : nullptr;
}

// The worker has ended (or none was started); its thread is then joined.
bool WorkerDone()
{
    // The acquire load pairs with the release store at the end of VersionCheckThreadMain, so the
    // version stored before it is visible here. Testing the flag first keeps the join below from
    // stalling a frame on a running request.
    if (g_VersionCheckThread.joinable() && !g_VersionCheckDone.load(std::memory_order_acquire))
        return false;
    if (g_VersionCheckThread.joinable())
        g_VersionCheckThread.join();
    return true;
}

void UpdateWaiting()
{
    // Asked before the time limit, so a worker that has ended is joined even on the frame that
    // gives up. Frames 1 to 180 can accept a result; the 181st goes to the title regardless.
    const bool done = WorkerDone();
    if (++g_UpdatePromptFrames > kUpdateWaitFrames) {
        ToTitle();
        return;
    }
    if (!done)
        return;
    // Compared as unsigned numbers, so a version of 0 is never newer.
    if (static_cast<uint64_t>(g_RemoteVersion.load()) > static_cast<uint64_t>(g_LocalVersion)) {
        g_UpdatePromptState = 1;
        // UpdateStarting counts in the same variable and needs it to begin at 0.
        g_UpdatePromptFrames = 0;
    } else {
        ToTitle();
    }
}

void UpdatePrompt()
{
    // With two answers either direction flips the choice, and both pressed in one frame flip it
    // once.
    if (g_InputTrigger & (INPUT_RIGHT | INPUT_LEFT))
        g_UpdatePromptChoice ^= 1;
    const bool decide = (g_InputTrigger & INPUT_BUTTON1) || KestaInput::GetKeyData(kKeyZ) ||
                        KestaInput::GetKeyData(kKeyEnter);
    if (!decide)
        return;
    if (g_UpdatePromptChoice != 0) {
        ToTitle();
        return;
    }
    cWipeManagerObj.WipeSet(cWipeManager::LeftFeed_white);
    g_UpdatePromptState = 2;
    KestaSound::Play(g_SeTitleFocusdecide, 0);
}

void UpdateStarting()
{
    // The test for equality makes the start happen once, on frame 60; later frames only count on,
    // so a scene still running after Kesta::Exit starts no second updater.
    if (++g_UpdatePromptFrames != kUpdaterStartFrames)
        return;
    const int32_t result = StartUpdater();
    if (result == 0) {
        Kesta::Exit();
        return;
    }
    // Ending now would leave the player with neither the update nor the game.
    plat::ConsolePrintTo(stderr, "miraveth: the updater could not be started (error 0x%08X); the game goes on\n",
                         static_cast<uint32_t>(result));
    ToTitle();
}

}  // namespace

bool CanWriteFile(const char16_t* name)
{
    const std::u16string folder = GetExeFolder();
    const std::string path = plat::Utf16ToUtf8(folder + u"/" + name);
    // An existing file is judged by its own permission, whatever the folder allows. AT_EACCESS
    // asks for the effective user, the one a real write would use.
    if (access(path.c_str(), F_OK) == 0)
        return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
    // Missing: it could be made where the folder can be written.
    return faccessat(AT_FDCWD, plat::Utf16ToUtf8(folder).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

void InitVersionCheckScene()
{
    g_UpdatePromptState = 0;
    if (g_NoUpdateUrl) {
        ToTitle();
        return;
    }
    if (!CanWriteFile(u"UpdateURL.dat") || !CanWriteFile(u"Version.dat"))
        g_UpdateNeedsElevation = 1;
}

void UpdateVersionCheckScene()
{
    if (!g_UpdateSceneStarted) {
        InitVersionCheckScene();
        g_UpdateSceneStarted = 1;
    }
    if (g_UpdatePromptState == 0)
        UpdateWaiting();
    // Not an else of the waiting test: when waiting ends in state 1, the prompt already takes
    // input in the same frame. A yes given here reaches UpdateStarting on the next frame.
    if (g_UpdatePromptState == 1)
        UpdatePrompt();
    else if (g_UpdatePromptState == 2)
        UpdateStarting();
    DrawVersionCheckScene();
}

void DrawVersionCheckScene()
{
    // All slots are begun before the first draw and ended after the last; only then are they
    // rendered, and only if BeginScene succeeded.
    for (int slot : kSceneSlots)
        KestaSprite::Begin(Sprite(slot));
    KestaSprite::DrawSquare(Sprite(kSlotBackdrop), kBackdrop, kUpdatePanelDepth, &kBackdrop, kOpaque, 1, false);
    KestaSprite::DrawSquare(Sprite(kSlotPrompt), kPanelDest, kUpdatePanelDepth, &kPanelSource, kOpaque, 1, false);
    // Any choice other than 0 counts as no, which also keeps the index inside the two-entry
    // tables.
    const int answer = g_UpdatePromptChoice == 0 ? 0 : 1;
    KestaSprite::DrawSquare(Sprite(kSlotPrompt), kAnswerDest[answer], kHighlightDepth, &kAnswerSource[answer],
                            kOpaque, 1, false);
    DrawScreenBars();
    cWipeManagerObj.Draw();
    for (int slot : kSceneSlots)
        KestaSprite::End(Sprite(slot));
    if (Kesta3D::BeginScene()) {
        Kesta3D::SetBlendingType(BLEND_ALPHA);
        for (int slot : kSceneSlots)
            KestaSprite::Rendering(Sprite(slot));
        Kesta3D::EndScene();
    }
}

// The worker and its results are left alone; ResetVersionCheck clears those.
void ResetUpdateCheckScene()
{
    g_UpdatePromptState = 0;
    g_UpdatePromptChoice = 0;
    g_UpdatePromptFrames = 0;
    g_UpdateNeedsElevation = 0;
    g_UpdateSceneStarted = 0;
}
