// The shell through the headless harness with the game's real hooks: the
// start-up and its restarts, the first scenes, keys and pads into the
// virtual buttons, the chapter flow's stores, a device loss in a talk scene,
// the save folder and the exit.
#include "tests/harness/Harness.h"
#include "tests/harness/HarnessInput.h"

#include "engine/core/Kesta.h"
#include "engine/core/KestaBoot.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaCamera.h"
#include "engine/gfx/KestaSprite.h"
#include "engine/sound/KestaSound.h"
#include "game/adv/ADVManager.h"
#include "game/field/CEffectSystem.h"
#include "game/shell/GameShell.h"
#include "game/shell/KeyMap.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"
#include "game/shell/WipeManager.h"
#include "platform/GfxDevice.h"
#include "platform/PlatMessage.h"
#include "platform/PlatProcess.h"
#include "tests/game/shell/RecordingTalkManagers.h"
#include "tests/game/shell/ShellFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Boots through GameInit and GameMain, where shelltest's fixture game has hooks of its own.
const KestaGameHooks kGame{&GameInit, &GameMain};
// Compared with the whole text of the box, line break included.
const char kSaveFolderBox[] = "セーブフォルダを作れませんでした。\nQuorrinまでご連絡ください。";

// Scene entries and device callbacks here are free functions and lambdas without captures, so they
// report their calls through this global. SetUp empties it for each test.
std::vector<std::string> g_calls;

harness::Options Arguments(std::vector<std::string> args)
{
    harness::Options options;
    options.arguments = std::move(args);
    return options;
}

harness::Options DataHome(const std::string& data)
{
    harness::Options options;
    options.dataHome = data;
    return options;
}

// Each test makes its own harness as a local, since several need options, files or input in place
// before the boot. By the time TearDown runs that harness has been destroyed, and what is left to
// reset is the injected input and the shell's global state.
class ShellScenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        // Injected keys and pads aren't part of a harness, so one left over from an earlier test
        // would count as held in this one.
        plat::ResetInputInjection();
    }
    void TearDown() override
    {
        plat::ResetInputInjection();
        ResetGameShell();
    }

    // Call it between making the harness, which supplies the data folder, and Boot, so that the
    // key map exists when the start-up looks for it.
    static void WriteKeyMap(const harness::Harness& h, const std::string& text)
    {
        const fs::path folder = fs::path(h.DataHome()) / "Quorrin" / "Teshmirsave";
        fs::create_directories(folder);
        // Binary mode writes the "\r\n" line ends of the text exactly as given.
        std::ofstream(folder / "KeyMap.ini", std::ios::binary) << text;
    }

    // Steps until the input injected now has reached PollInput: the refresh
    // of the pump the game waits in has already run, so the next pump's
    // refresh sees it and the frame after that polls it.
    static void StepToPoll(harness::Harness& h) { ASSERT_TRUE(h.Step(2)); }
};

// ---- Start-up and the first scenes ------------------------------------------------------

void RecordUpdateCheck()
{
    g_calls.push_back("update check");
    // Puts the table's own entries back over this recorder, so the last line calls the real update
    // check; without it that call would come back here without end. The title is replaced after
    // the reset, which would otherwise undo it.
    ResetSceneTable();
    g_SceneTable.scenes[SCENE_TITLE] = [] { g_calls.push_back("title"); };
    g_SceneTable.scenes[SCENE_UPDATE_CHECK]();
}

TEST_F(ShellScenario, TheFirstSceneIsTheUpdateCheckWhichHandsOverToTheTitle)
{
    harness::Harness h(kGame);
    ASSERT_TRUE(h.Boot());
    // Boot returns before a scene has run, so the entry can still be exchanged for the recorder.
    EXPECT_EQ(g_Scene, SCENE_UPDATE_CHECK);
    g_SceneTable.scenes[SCENE_UPDATE_CHECK] = &RecordUpdateCheck;
    ASSERT_TRUE(h.Step(3));
    // Of the three frames the first runs the check, which moves the scene on to the title, and the
    // second and third run the title. A hand-over within the same frame would have given a third
    // "title".
    EXPECT_EQ(g_calls, (std::vector<std::string>{"update check", "title", "title"}));
    EXPECT_EQ(g_Scene, SCENE_TITLE);

    // What the start-up prepared for the run.
    EXPECT_EQ(g_SpriteTable.size(), 250u);
    EXPECT_EQ(g_FontTable.size(), 10u);
    EXPECT_GE(g_Camera, 0);
    EXPECT_EQ(Kesta3D::GetCamera(), g_Camera);
    EXPECT_NE(g_DepthSurface, nullptr);
    EXPECT_EQ(Kesta3D::GetCallbackDeviceLost(), &OnDeviceLost);
    EXPECT_EQ(Kesta3D::GetCallbackDeviceReset(), &OnDeviceReset);
    ASSERT_NE(g_EffectSystem, nullptr);
    EXPECT_EQ(g_EffectSystem->centerX, 640.0f);
    // The centre of a 1280 x 720 picture.
    EXPECT_EQ(g_EffectSystem->centerY, 360.0f);
    ASSERT_NE(g_ADVManager, nullptr);
    ASSERT_NE(g_ADVMapManager, nullptr);
    const uint8_t* keys = g_ADVManager->keyConfig().keys;
    // No key map was written for this run, so the talk manager must have received the defaults.
    EXPECT_TRUE(std::equal(keys, keys + kKeyMapKeyCount, kDefaultKeys));
    EXPECT_EQ(g_ADVMapManager->keyConfig().padButtons[4], kDefaultPadButtons[4]);
    EXPECT_TRUE(fs::is_directory(fs::path(h.DataHome()) / "Quorrin" / "Teshmirsave"));
    EXPECT_STREQ(KestaSound::GetDllPath(), ".\\Ovika.dll");
    EXPECT_EQ(KestaSound::GetSlotCount(), 200u);

    plat::PostMessage(plat::MSG_CLOSE);
    // The close message ends the main loop, so the step reports that the game no longer runs,
    // while Finish still gives the normal exit code.
    EXPECT_FALSE(h.Step(1));
    EXPECT_EQ(h.Finish(), 0);
    EXPECT_TRUE(h.MessageBoxes().empty());
}

TEST_F(ShellScenario, TheExitReleasesInItsOrderAndSaysSoOnStandardOutput)
{
    harness::Harness h(kGame);
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(h.Step(2));
    // A slot in use, and one past those the exit releases.
    g_SpriteTable[109].sprite = KestaSprite::Create(4, 1, false);
    g_SpriteTable[110].sprite = KestaSprite::Create(4, 1, false);
    ASSERT_NE(g_SpriteTable[109].sprite, nullptr);
    // Capturing starts after the steps, so what is counted below comes from the exit alone.
    testing::internal::CaptureStdout();
    EXPECT_EQ(h.Finish(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string sprite = u8"【releaseSprite】\n", font = u8"【releaseFontSprite】\n";
    // firstFont starts at npos, the largest value, so that std::min takes the first match;
    // lastSprite is simply overwritten until the final match.
    size_t sprites = 0, fonts = 0, lastSprite = 0, firstFont = std::string::npos;
    for (size_t at = out.find(sprite); at != std::string::npos; at = out.find(sprite, at + 1), ++sprites)
        lastSprite = at;
    for (size_t at = out.find(font); at != std::string::npos; at = out.find(font, at + 1), ++fonts)
        firstFont = std::min(firstFont, at);
    // Slots 0 to 109 make 110 lines. The two sprites made above sit on either side of that limit:
    // 109 must be released and 110 must not.
    EXPECT_EQ(sprites, 110u);
    EXPECT_EQ(fonts, 7u);
    // The last sprite line standing before the first font line shows that the sprites were
    // released first, without comparing each pair.
    EXPECT_LT(lastSprite, firstFont);
    EXPECT_EQ(g_EffectSystem, nullptr);
    EXPECT_EQ(g_ADVManager, nullptr);
    EXPECT_EQ(g_ADVMapManager, nullptr);
    EXPECT_EQ(g_DepthSurface, nullptr);
    EXPECT_EQ(g_SpriteTable[109].sprite, nullptr);
    EXPECT_NE(g_SpriteTable[110].sprite, nullptr);  // left to the engine's shutdown
    // The global save was written on the way out.
    EXPECT_TRUE(fs::exists(fs::path(h.DataHome()) / "Quorrin" / "Teshmirsave" / "globalsave.dat"));
}

TEST_F(ShellScenario, UpdateStartsTheProgramAgainAndEndsBeforeAWindow)
{
    harness::Harness h(kGame, Arguments({"-update"}));
    // The program ends by choice before there is a window: Boot reports that no game is running,
    // yet the exit code is 0.
    EXPECT_FALSE(h.Boot());
    EXPECT_EQ(h.Finish(), 0);
    ASSERT_EQ(h.Spawns().size(), 1u);
    // The new program gets this process's id, so it can hold its own start until this one has
    // ended. "-update" isn't passed on; with it the new program would start yet another.
    EXPECT_EQ(h.Spawns()[0], (std::vector<std::string>{"-pid", std::to_string(getpid())}));
    EXPECT_TRUE(h.MessageBoxes().empty());
    // It ended before the save folder is made.
    EXPECT_FALSE(fs::exists(fs::path(h.DataHome()) / "Quorrin"));
}

TEST_F(ShellScenario, AFailedStartOfTheProgramLeavesTheGameRunningHere)
{
    harness::Options options = Arguments({"-update"});
    // Makes the harness report the start of the program as failed. The attempt is still listed in
    // Spawns.
    options.spawnsStart = false;
    harness::Harness h(kGame, options);
    testing::internal::CaptureStderr();
    // The result is kept and asserted only after the capture has ended, because a fatal assertion
    // in between would leave standard error captured.
    const bool booted = h.Boot();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(booted);
    EXPECT_EQ(h.Spawns().size(), 1u);
    EXPECT_NE(err.find("could not be started again"), std::string::npos) << err;
    EXPECT_TRUE(h.Step(2));
    EXPECT_EQ(h.Finish(), 0);
}

TEST_F(ShellScenario, APidThatNamesNothingToWaitForStartsAtOnce)
{
    // The process itself, for which waiting would never end; 0 and a negative number, which
    // address process groups rather than a process in POSIX calls; trailing letters; an empty
    // text; and a number too large for 32 bits.
    for (const std::string& pid : {std::to_string(getpid()), std::string("0"), std::string("-3"),
                                   std::string("12a"), std::string(""), std::string("99999999999")}) {
        // The second "-pid" is the last argument and has no value behind it, so the reading of the
        // arguments must cope with a missing one.
        harness::Harness h(kGame, Arguments({"-pid", pid, "-pid"}));
        ASSERT_TRUE(h.Boot()) << pid;
        EXPECT_TRUE(h.Spawns().empty());
        EXPECT_EQ(h.Finish(), 0);
    }
}

TEST_F(ShellScenario, APidOfARunningProcessHoldsTheStartUntilItEnds)
{
    // Forked before the harness exists, so the child carries no running game with it.
    const pid_t sleeper = fork();
    // The child sleeps until a signal ends it. _exit leaves without the exit handlers and stream
    // flushing it inherited from the test program.
    if (sleeper == 0) {
        pause();
        _exit(0);
    }
    harness::Harness h(kGame, Arguments({"-pid", std::to_string(sleeper)}));
    // Boot blocks while it waits for the process, so it runs on another thread and this one can
    // watch it and end the sleeper.
    auto booted = std::async(std::launch::async, [&] { return h.Boot(); });
    // Half a second without a result, together with the missing window, shows that the start is
    // being held.
    EXPECT_EQ(booted.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    EXPECT_EQ(Kesta::GetWindowHandle(), nullptr);
    kill(sleeper, SIGKILL);
    // A killed child keeps its process id until its parent has collected it, so without this call
    // the id would still name a process.
    waitpid(sleeper, nullptr, 0);
    // The limit only bounds a failing run; a start that goes on returns as soon as the boot is
    // done.
    ASSERT_EQ(booted.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(booted.get());
    EXPECT_NE(Kesta::GetWindowHandle(), nullptr);
    EXPECT_EQ(h.Finish(), 0);
}

// ---- The save folder --------------------------------------------------------------------

TEST_F(ShellScenario, ASaveFolderThatCannotBeMadeShowsItsBoxAndTheGameGoesOn)
{
    // A file where the maker folder or the save folder should be.
    for (const char* blocker : {"Quorrin", "Quorrin/Teshmirsave"}) {
        harness::Harness h(kGame);
        const fs::path file = fs::path(h.DataHome()) / blocker;
        // For the first blocker the parent is the data folder itself. For the second this makes
        // the maker folder, so that only the save folder's place is taken by a file.
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
        ASSERT_TRUE(h.Boot()) << blocker;
        // The boxes don't end the game: it still runs five frames.
        EXPECT_TRUE(h.Step(5));
        // Once for each of the start-up's two calls.
        ASSERT_EQ(h.MessageBoxes().size(), 2u) << blocker;
        for (const plat::MessageBoxRecord& box : h.MessageBoxes()) {
            EXPECT_EQ(box.caption, "エラー");
            EXPECT_EQ(box.text, kSaveFolderBox);
            EXPECT_EQ(box.flags, 0u);
        }
        EXPECT_EQ(h.Finish(), 0);
    }
}

TEST_F(ShellScenario, AReadOnlyDataFolderShowsTheBox)
{
    testfiles::TempFolder place("mv_shell_data");
    const std::string readOnly = place / "readonly";
    fs::create_directory(readOnly);
    // Readable and enterable but not writable, so the folder is found and making a folder inside
    // it fails.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    // A superuser isn't bound by the permission bits; for such a user the folder could be made and
    // no box would appear.
    if (access(readOnly.c_str(), W_OK) == 0)
        GTEST_SKIP() << "this user writes into read-only folders";
    harness::Harness h(kGame, DataHome(readOnly));
    ASSERT_TRUE(h.Boot());
    EXPECT_TRUE(h.Step(2));
    ASSERT_EQ(h.MessageBoxes().size(), 2u);
    EXPECT_EQ(h.MessageBoxes()[0].text, kSaveFolderBox);
    EXPECT_EQ(h.Finish(), 0);
}

TEST_F(ShellScenario, WithoutAUsableDataFolderTheSaveFolderIsUnderTheProgramFolder)
{
    const char* home = std::getenv("HOME");
    // Copied before unsetenv, since the pointer from getenv needn't stay valid once the
    // environment changes.
    const std::string savedHome = home ? home : "";
    // With HOME set, an empty data folder could still lead to a folder below the home folder.
    unsetenv("HOME");
    testfiles::TempFolder place("mv_shell_data");
    const std::string plainFile = place / "file";
    std::ofstream(plainFile) << "x";
    const fs::path local = fs::path(plat::ExecutableFolder()) / "save";
    // Remembered so that the clean-up below removes only a folder this test caused, and not one
    // that was already beside the program.
    const bool existed = fs::exists(local);
    // Unset (empty) with no home, and a plain file, which is no folder.
    for (const std::string& data : {std::string(), plainFile}) {
        harness::Harness h(kGame, DataHome(data));
        ASSERT_TRUE(h.Boot()) << data;
        EXPECT_TRUE(fs::is_directory(local)) << data;
        EXPECT_TRUE(h.MessageBoxes().empty()) << data;
        EXPECT_EQ(h.Finish(), 0);
        if (!existed)
            fs::remove_all(local);
    }
    // A HOME that was unset at the start stays unset.
    if (home)
        setenv("HOME", savedHome.c_str(), 1);
}

// ---- Keys and pads into the virtual buttons -----------------------------------------

TEST_F(ShellScenario, WithoutAKeyMapAndAPadEachDefaultKeyRaisesItsOwnBit)
{
    // The position is the bit: keys[0] raises bit 0, which is INPUT_UP, and keys[4], the code 44,
    // raises 1 << 4 = 16.
    const uint8_t keys[] = {200, 208, 203, 205, 44, 45, 46, 47, 30, 31, 57, 1};
    // Held before the first frame: a press on that frame.
    harness::PressKey(keys[0]);
    harness::Harness h(kGame);
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(g_InputTrigger, INPUT_UP);
    EXPECT_EQ(g_KeyboardFlag, 1);
    // Released and polled before the loop, or INPUT_UP would still be among the current buttons
    // when the next key is checked.
    harness::ReleaseKey(keys[0]);
    StepToPoll(h);
    // Starts at 1 because key 0 was checked on the first frame. Each round also polls the release,
    // so just one key is down at a time and an exact comparison shows that no other bit was
    // raised.
    for (int i = 1; i < 12; ++i) {
        harness::PressKey(keys[i]);
        StepToPoll(h);
        EXPECT_EQ(g_InputTrigger, 1u << i) << int(keys[i]);
        EXPECT_EQ(g_InputCurrent, 1u << i) << int(keys[i]);
        harness::ReleaseKey(keys[i]);
        StepToPoll(h);
        EXPECT_EQ(g_InputRelease, 1u << i) << int(keys[i]);
    }
    EXPECT_EQ(h.Finish(), 0);
}

TEST_F(ShellScenario, AStoredConnectedPadDrivesTheButtonsBesideTheKeyboard)
{
    plat::VirtualPadDesc desc;
    desc.buttons = 16;
    // Attached before the boot, so the stored pad number finds a connected pad at start-up.
    const int pad = harness::AttachPad(desc);
    ASSERT_EQ(pad, 0);
    harness::Harness h(kGame);
    WriteKeyMap(h, "[CONTROLLER]\r\nPAD=0\r\n");
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(h.Step(1));
    // 0 while a stored pad is in use; the tests without one expect 1.
    EXPECT_EQ(g_KeyboardFlag, 0);

    // Pad buttons 4 and 5 are left out, so the pad's number and the virtual button part ways
    // there: pad button 6 is at k = 4 and raises INPUT_BUTTON1 << 4.
    const int buttons[] = {0, 1, 2, 3, 6, 7, 8, 9};
    for (int k = 0; k < 8; ++k) {
        harness::SetPadButton(pad, buttons[k], true);
        StepToPoll(h);
        EXPECT_EQ(g_InputTrigger, INPUT_BUTTON1 << k) << buttons[k];
        harness::SetPadButton(pad, buttons[k], false);
        StepToPoll(h);
    }
    // Z and pad button 0 together are one press of button 1.
    harness::PressKey(44);
    harness::SetPadButton(pad, 0, true);
    StepToPoll(h);
    EXPECT_EQ(g_InputTrigger, INPUT_BUTTON1);
    harness::ReleaseKey(44);
    StepToPoll(h);
    // Keyboard and pad are joined before the changes are worked out: with the key up and the pad
    // button still down, the button stays held and no release is reported. The release comes only
    // when the pad lets go as well.
    EXPECT_EQ(g_InputHold, INPUT_BUTTON1);
    EXPECT_EQ(g_InputRelease, 0);
    harness::SetPadButton(pad, 0, false);
    StepToPoll(h);
    EXPECT_EQ(g_InputRelease, INPUT_BUTTON1);

    // Hat angles in hundredths of a degree. 4500 is 45 degrees and gives up and right together,
    // 27000 is 270 degrees and gives left, and 3000 lies between the directions and gives nothing,
    // like a centred hat.
    const struct {
        uint32_t hundredths;
        uint16_t current;
    } hats[] = {{4500, INPUT_UP | INPUT_RIGHT}, {3000, 0}, {27000, INPUT_LEFT}, {plat::kHatCentred, 0}};
    for (const auto& hat : hats) {
        harness::SetPadHat(pad, 0, hat.hundredths);
        StepToPoll(h);
        EXPECT_EQ(g_InputCurrent, hat.current) << hat.hundredths;
    }
    EXPECT_EQ(h.Finish(), 0);
}

TEST_F(ShellScenario, AStoredPadThatIsNotConnectedLeavesTheKeyboardAlone)
{
    plat::VirtualPadDesc desc;
    desc.buttons = 16;
    // A pad number with nothing attached to it, a negative one, and 200 stored for both entries,
    // far above the one pad there is.
    for (const char* stored : {"PAD=1", "PAD=-1", "PAD=200\r\nPAD_1=200"}) {
        // Only pad 0 is connected (the harness detaches pads at its end).
        const int pad = harness::AttachPad(desc);
        ASSERT_EQ(pad, 0);
        harness::Harness h(kGame);
        WriteKeyMap(h, std::string("[CONTROLLER]\r\n") + stored + "\r\n");
        ASSERT_TRUE(h.Boot()) << stored;
        EXPECT_EQ(g_KeyboardFlag, 1) << stored;
        // The pad is there and pressed but isn't the stored one, so its button must not reach the
        // virtual buttons.
        harness::SetPadButton(pad, 0, true);
        StepToPoll(h);
        EXPECT_EQ(g_InputCurrent, 0) << stored;
        harness::PressKey(44);
        StepToPoll(h);
        EXPECT_EQ(g_InputTrigger, INPUT_BUTTON1) << stored;
        // Key and pad button are let go before the round ends, so the next boot doesn't start with
        // one held.
        harness::ReleaseKey(44);
        harness::SetPadButton(pad, 0, false);
        EXPECT_EQ(h.Finish(), 0);
    }
}

// ---- The dispatcher in the frame loop -------------------------------------------------

TEST_F(ShellScenario, AChapterFlowStoreRunsInTheSameFrameAndASceneStoreInTheNext)
{
    harness::Harness h(kGame);
    ASSERT_TRUE(h.Boot());
    // One frame lets the start-up's first scene hand over to the title, the scene the flow below
    // waits for.
    ASSERT_TRUE(h.Step(1));
    // Stores a scene only while the title is current. In the second frame it is called again but
    // changes nothing, which leaves the card's own store in force.
    g_SceneTable.chapterFlow = [] {
        g_calls.push_back("flow");
        if (g_Scene == SCENE_TITLE)
            g_Scene = SCENE_CHAPTER_TITLE;
    };
    g_SceneTable.scenes[SCENE_CHAPTER_TITLE] = [] {
        g_calls.push_back("card");
        g_Scene = SCENE_STORY_SO_FAR;
    };
    g_SceneTable.scenes[SCENE_STORY_SO_FAR] = [] { g_calls.push_back("story"); };
    // Switches the chapter flow on, so the dispatcher calls it ahead of the scene.
    g_StoryFlowActive = 1;
    ASSERT_TRUE(h.Step(1));
    // The scene is looked up after the flow has run, so the flow's store takes effect at once. The
    // card stores its successor while it is already running, so "story" has to wait for the next
    // frame.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"flow", "card"}));
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"flow", "card", "flow", "story"}));
    EXPECT_EQ(h.Finish(), 0);
}

void DrawRedSquare()
{
    // Right and bottom are exclusive, so pixels 100 to 109 turn red. A clear limited to a
    // rectangle needs no texture or sprite.
    const plat::Rect square{100, 100, 110, 110};
    Kesta3D::Clear(plat::CLEAR_TARGET, 0xFFFF0000, 1.0f, 0, &square);
}

uint32_t PixelAt(int x, int y) { return shelltest::BackBufferPixel(x, y); }

// Notes the call and then does the game's own work, so the loss is handled as usual while it is
// being counted.
void RecordLost()
{
    g_calls.push_back("lost");
    OnDeviceLost();
}

void RecordReset()
{
    g_calls.push_back("reset");
    OnDeviceReset();
}

TEST_F(ShellScenario, ATalkSceneUpdatesThroughADeviceLossAndDrawsAgainAfterTheReset)
{
    harness::Harness h(kGame);
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(h.Step(2));
    // The game's callbacks are checked before they are replaced, since the recorders call these
    // two functions directly.
    ASSERT_EQ(Kesta3D::GetCallbackDeviceLost(), &OnDeviceLost);
    ASSERT_EQ(Kesta3D::GetCallbackDeviceReset(), &OnDeviceReset);
    Kesta3D::SetCallbackDeviceLost(&RecordLost);
    Kesta3D::SetCallbackDeviceReset(&RecordReset);
    {
        // In a block of its own, so the recording managers are gone before g_ADVMapManager is
        // deleted below.
        RecordingTalkManagers talk;
        talk.adv->onDraw = &DrawRedSquare;
        g_Scene = SCENE_TALK;
        // No overlay over the talk's square.
        cWipeManagerObj.WipeSet(cWipeManager::Blank);
        // Lost for two presents; the third frame's present resets the device.
        Kesta3D::GetDevice()->ForceLoss(2);
        for (int frame = 1; frame <= 3; ++frame) {
            // Emptied each round, so the count below is for one frame: the talk must update
            // exactly once even while nothing can be drawn.
            talk.calls.clear();
            ASSERT_TRUE(h.Step(1));
            EXPECT_EQ(std::count(talk.calls.begin(), talk.calls.end(), "adv update"), 1) << frame;
            // Frames before the reset leave the last picture; the reset
            // itself clears the back buffer to black.
            EXPECT_EQ(PixelAt(105, 105), frame < 3 ? 0xFFFFFFFFu : 0xFF000000u) << "nothing drawn in frame " << frame;
        }
        EXPECT_EQ(g_calls, (std::vector<std::string>{"lost", "reset"}));
        // The first frame after the reset draws again: red inside the square, and the frame's
        // white clear at (50, 50) outside it.
        ASSERT_TRUE(h.Step(1));
        EXPECT_EQ(PixelAt(105, 105), 0xFFFF0000u);
        EXPECT_EQ(PixelAt(50, 50), 0xFFFFFFFFu);
        // Still one loss and one reset, so the frame after the reset didn't trigger either
        // callback again.
        EXPECT_EQ(g_calls.size(), 2u);
    }
    // The reset made both talk managers again when one was missing.
    delete g_ADVMapManager;
    // Cleared after the delete, because OnDeviceReset has to find the manager missing and must not
    // meet a pointer to a deleted one.
    g_ADVMapManager = nullptr;
    // Called directly, without a real device loss, to check only that a missing manager is made
    // again.
    OnDeviceReset();
    EXPECT_NE(g_ADVMapManager, nullptr);
    EXPECT_EQ(h.Finish(), 0);
}

TEST_F(ShellScenario, AFailedSceneBeginSkipsTheDrawingButNotTheFinishedCheck)
{
    harness::Harness h(kGame);
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(h.Step(2));
    plat::GfxDevice* device = Kesta3D::GetDevice();
    {
        RecordingTalkManagers talk;
        // A finished talk makes the scene move on, which shows whether the check after the drawing
        // was reached.
        talk.adv->finished = true;
        g_Scene = SCENE_PREPARATION_TALK;
        // A scene already open on the device makes the engine's begin fail.
        ASSERT_TRUE(plat::Succeeded(device->BeginScene()));
        ASSERT_TRUE(h.Step(1));
        // The update and the finished check follow each other with no draw call between them, and
        // the scene still changes to the preparation.
        EXPECT_EQ(talk.calls, (std::vector<std::string>{"adv update", "adv finished?"}));
        EXPECT_EQ(g_Scene, SCENE_PREPARATION);
        // The scene count came back to 0: the next begin reaches the device.
        EXPECT_TRUE(Kesta3D::BeginScene());
        // The device refuses a second begin, which proves that the engine's begin just before
        // really opened a scene on it and didn't merely raise a count.
        EXPECT_FALSE(plat::Succeeded(device->BeginScene()));
        // Balances the successful engine begin, so the game finishes with no scene open.
        Kesta3D::EndScene();
    }
    EXPECT_EQ(h.Finish(), 0);
}

}  // namespace
