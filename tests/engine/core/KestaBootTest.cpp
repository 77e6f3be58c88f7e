// The boot on the headless platform with test hooks in place of the game's:
// its failure messages, the modules it starts and ends, the window
// procedure's messages through the pump, the input and sound call points,
// the order of the boot in the log, and the 3D modules' part in a reset.
#include "engine/core/CBaseList.h"
#include "engine/core/CDeviceObject.h"
#include "engine/core/Kesta.h"
#include "engine/core/KestaBoot.h"
#include "engine/core/KestaFEP.h"
#include "engine/core/KestaFiber.h"
#include "engine/core/KestaFrame.h"
#include "engine/core/KestaLog.h"
#include "engine/core/KestaMedia.h"
#include "engine/core/KestaMicroThread.h"
#include "engine/core/KestaModuleHooks.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx3d/CModelMgr.h"
#include "engine/gfx3d/KestaAnimation.h"
#include "engine/gfx3d/KestaField.h"
#include "engine/gfx3d/KestaModel.h"
#include "engine/gfx3d/KestaModelEx.h"
#include "engine/gfx3d/CShader.h"
#include "engine/gfx3d/KestaShaderFx.h"
#include "platform/PlatMessage.h"
#include "platform/PlatMessageBox.h"
#include "platform/PlatWindow.h"
#include "tests/support/ResetProbe.h"
#include "tests/support/TestFiles.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Time passes only when read (1 us) or slept on.
class TestClock final : public KestaClock {
public:
    // Values are in nanoseconds. Since a read itself moves time on, a loop that waits for a moment
    // ends even if it does not sleep.
    uint64_t Now() override { return now += 1000; }
    void Sleep(uint32_t ms) override
    {
        sleeps.push_back(ms);
        // Widened before multiplying: 5000 ms is 5,000,000,000 ns, which does not fit in 32 bits.
        now += uint64_t{ms} * 1000000;
    }
    uint64_t now = 1000000000;
    std::vector<uint32_t> sleeps;
};

// What one test wants the boot to run. The init function must be set, because TestInit calls it
// unchecked; main may stay empty.
struct Scenario {
    std::function<bool()> init;
    std::function<void()> main;
    bool mainCalled = false;
};

// The boot hooks take no arguments, so they find the current test's scenario here. Boot() sets it
// and TearDown clears it.
Scenario* g_scenario = nullptr;

bool TestInit() { return g_scenario->init(); }

void TestMain()
{
    // Set before the test's own code runs, so it holds even when a failed ASSERT leaves that code
    // early.
    g_scenario->mainCalled = true;
    if (g_scenario->main)
        g_scenario->main();
}

bool SmallWindow()
{
    Kesta::SetWindowTitle(u"Boot test");
    Kesta::SetScreenInfo(320, 240, true);
    return true;
}

class KestaBootTest : public ::testing::Test {
protected:
    // The environment is set before the engine is touched, and the engine is reset before it gets
    // this test's clock. A test that needs other settings replaces scenario.init afterwards.
    void SetUp() override
    {
        setenv("MIRAVETH_HEADLESS", "1", 1);
        std::string folder = (std::filesystem::temp_directory_path() / "mv_boot_XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so it needs the string's
        // own writable buffer.
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        tempFolder = folder;
        setenv("XDG_RUNTIME_DIR", tempFolder.c_str(), 1);
        Kesta::ResetEngine();
        Kesta::SetClock(&clock);
        plat::SetMessageBoxRecorder(&boxes);
        scenario.init = &SmallWindow;
    }

    void TearDown() override
    {
        // Comes first, while the clock and the message box record the engine was given still
        // exist. The folder is removed last, once the engine has let go of its files.
        Kesta::ResetEngine();
        plat::SetMessageBoxRecorder(nullptr);
        g_scenario = nullptr;
        std::filesystem::remove_all(tempFolder);
    }

    // Returns when the whole run is over, so whatever a test checks while the engine is up has to
    // go in scenario.main.
    int Boot()
    {
        g_scenario = &scenario;
        return Kesta::Boot(1, argv, {&TestInit, &TestMain});
    }

    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const plat::MessageBoxRecord& b : boxes)
            texts.push_back(b.caption + ": " + b.text);
        return texts;
    }

    // Lets the window events of the window's creation pass, so that a test
    // knows which message the next pump takes.
    static void Settle()
    {
        // A failed ASSERT leaves just this function; the calling test goes on.
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(Kesta::MainLoop(false));
    }

    // Pumps until the loop ends; the number of frames that ran.
    static int PumpUntilEnd(int limit = 100)
    {
        // The pump that returns false is not counted, so a request handled by the first pump gives
        // 0. The limit keeps a loop that does not end from hanging the test.
        int frames = 0;
        while (frames < limit && Kesta::MainLoop(false))
            ++frames;
        return frames;
    }

    TestClock clock;
    Scenario scenario;
    std::vector<plat::MessageBoxRecord> boxes;
    std::string tempFolder;
    char name[5] = "test";
    // A null ends the array as it does for a real main, with an argument count of 1.
    char* argv[2] = {name, nullptr};
};

// ---- Failures ---------------------------------------------------------------------

struct FailureCase {
    // One way for the boot to fail, with the boxes expected in order and whether the game's main
    // is still reached.
    const char* name;
    std::function<bool()> init;
    std::function<void()> before;  // before the boot
    std::vector<std::string> boxes;
    bool mainCalled;
};

class KestaBootFailure : public KestaBootTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(KestaBootFailure, ShowsItsMessagesAndEnds)
{
    const FailureCase& c = GetParam();
    scenario.init = c.init;
    // Matters just for the case that gets as far as main; its device fails inside this Start.
    scenario.main = [] { Kesta::Start(); };
    if (c.before)
        c.before();
    // A failed boot returns 0 as well, so the boxes and flags below are what tell the cases apart.
    EXPECT_EQ(Boot(), 0);
    EXPECT_EQ(BoxTexts(), c.boxes);
    for (const plat::MessageBoxRecord& b : boxes)
        EXPECT_EQ(b.flags, plat::MSGBOX_ICONERROR);
    EXPECT_EQ(scenario.mainCalled, c.mainCalled);
    EXPECT_FALSE(Kesta::IsStarted());
    EXPECT_EQ(Kesta::GetWindowHandle(), nullptr);
    EXPECT_EQ(KestaAnimation::GetSlotCount(), 0u) << "a start that failed at the window left a table";
}

// Several boxes in one case come from nested steps that each report the same failure, innermost
// first. The first three cases stop before main; the last one reaches it because the device is
// started by Kesta::Start, which main calls.
const FailureCase kFailures[] = {
    {"StartUpHookRefuses", [] { return false; }, nullptr, {"ERROR: ユーザー初期化に失敗"}, false},
    {"GraphicsSystemMissing", &SmallWindow, [] { Kesta3D::SetSystemFactory([]() -> plat::GfxSystem* { return nullptr; }); },
     {"Kesta3D: Direct3Dオブジェクトの生成に失敗\nDirectX9cが正しくインストールされているか\n確認して下さい",
      "Kesta3D: アダプターの初期化に失敗", "ERROR: ３Ｄシステムの初期化に失敗"},
     false},
    {"WindowCannotBeMade",
     [] {
         // The hook itself succeeds here; the zero size fails later, when the window is made.
         Kesta::SetScreenInfo(0, 0, true);
         return true;
     },
     nullptr, {"ERROR: ウィンドウ生成に失敗", "ERROR: DirectXの初期化に失敗"}, false},
    {"DeviceCannotStart",
     [] {
         // Full screen at a size no display mode has.
         Kesta::SetScreenInfo(1000, 700, false);
         return true;
     },
     nullptr, {"ERROR: ３Ｄシステムの起動に失敗"}, true},
};

// The case names become parts of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, KestaBootFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A whole run ------------------------------------------------------------------

TEST_F(KestaBootTest, RunsTheGameBetweenStartAndShutdown)
{
    // The checks sit inside the hook because the window and the modules exist just while main
    // runs.
    scenario.main = [] {
        ASSERT_TRUE(Kesta::Start());
        plat::Window* window = Kesta::GetWindowHandle();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Width(), 320);
        EXPECT_EQ(std::string(SDL_GetWindowTitle(window->Native())), "Boot test");
        EXPECT_TRUE(Kesta::IsActive());
        EXPECT_TRUE(KestaFEP::IsEnabled());
        EXPECT_EQ(KestaAnimation::GetSlotCount(), KestaAnimation::kDefaultSlotCount);
        EXPECT_EQ(KestaModel::GetSlotCount(), KestaModel::kDefaultSlotCount);
        EXPECT_EQ(KestaField::GetSlotCount(), KestaField::kDefaultSlotCount);
        EXPECT_NE(KestaModelEx::GetManager(), nullptr);
        // Media and fibers stay off, as this test sets no option bits.
        EXPECT_EQ(KestaMedia::GetSlotCount(), 0u);
        EXPECT_FALSE(KestaFiber::IsStarted());
        EXPECT_TRUE(KestaMicroThread::IsAlive(KestaMicroThread::kMainEntry));
        // A ring of one: the main micro thread's successor is itself.
        EXPECT_EQ(KestaMicroThread::GetNext(KestaMicroThread::kMainEntry), KestaMicroThread::kMainEntry);
        EXPECT_FALSE(KestaMicroThread::IsAnyRunning());
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(Kesta::MainLoop(false));
        // Exit posts a request and returns. The window is still there until the next pump handles
        // the close, destroys it and returns false.
        Kesta::Exit();
        EXPECT_TRUE(Kesta::IsQuitRequested());
        EXPECT_NE(Kesta::GetWindowHandle(), nullptr) << "the close is only handled by the next pump";
        EXPECT_FALSE(Kesta::MainLoop(false));
        EXPECT_EQ(Kesta::GetWindowHandle(), nullptr);
        // A game that pumps again meets the quit message.
        EXPECT_FALSE(Kesta::MainLoop(false));
    };
    EXPECT_EQ(Boot(), 0);
    EXPECT_TRUE(scenario.mainCalled);
    // The streamed text is evaluated just on failure, so indexing the first box is not reached
    // when there are none.
    EXPECT_TRUE(boxes.empty()) << BoxTexts()[0];
    EXPECT_FALSE(Kesta::IsStarted());
    // The slot tables are empty again after the boot returns, which shows that shutdown ran after
    // main.
    EXPECT_EQ(KestaAnimation::GetSlotCount(), 0u);
    EXPECT_EQ(KestaModel::GetSlotCount(), 0u);
    EXPECT_EQ(KestaField::GetSlotCount(), 0u);
    EXPECT_EQ(KestaModelEx::GetManager(), nullptr);
    EXPECT_FALSE(KestaMicroThread::IsAlive(KestaMicroThread::kMainEntry));
    EXPECT_EQ(Kesta3D::GetDevice(), nullptr);
}

TEST_F(KestaBootTest, OptionBitsStartMediaAndFibers)
{
    scenario.init = [] {
        SmallWindow();
        Kesta::SetUseOption(Kesta::USE_MEDIA | Kesta::USE_FIBER | Kesta::USE_CDDA);
        return true;
    };
    // Main returns without asking for an exit or pumping once, and the modules are still expected
    // to be shut down.
    scenario.main = [] {
        ASSERT_TRUE(Kesta::Start());
        EXPECT_EQ(KestaMedia::GetSlotCount(), KestaMedia::kDefaultSlotCount);
        EXPECT_TRUE(KestaFiber::IsStarted());
    };
    Boot();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(KestaMedia::GetSlotCount(), 0u);
    EXPECT_FALSE(KestaFiber::IsStarted());
}

// ---- Input and sound call points ----------------------------------------------------

struct HookCounts {
    // How often each hook was called, and what it saw.
    int inputStart = 0, inputEnd = 0, refresh = 0, soundStart = 0, soundEnd = 0;
    int left = 0, right = 0, middle = 0;
    std::vector<int16_t> wheel;
    // What the input start hook answers; a test sets it to false to make the start fail.
    bool inputStartResult = true;
    size_t sleepsAtRefresh = 0;
};

// The hook lambdas capture nothing, so the counts and the clock are reached through globals that
// SetUp renews for each test.
HookCounts g_hooks;
TestClock* g_hookClock = nullptr;

void InstallCountingHooks()
{
    KestaInputHooks input;
    input.initialize = [] {
        ++g_hooks.inputStart;
        return g_hooks.inputStartResult;
    };
    input.finalize = [] { ++g_hooks.inputEnd; };
    input.refresh = [] {
        ++g_hooks.refresh;
        // Notes how many sleeps had happened by the time of the refresh, which lets a test tell
        // whether the frame wait came before it.
        g_hooks.sleepsAtRefresh = g_hookClock->sleeps.size();
    };
    input.onLeftDoubleClick = [] { ++g_hooks.left; };
    input.onRightDoubleClick = [] { ++g_hooks.right; };
    input.onMiddleDoubleClick = [] { ++g_hooks.middle; };
    input.onMouseWheel = [](int16_t delta) { g_hooks.wheel.push_back(delta); };
    Kesta::SetInputHooks(input);
    KestaSoundHooks sound;
    sound.initialize = [] {
        ++g_hooks.soundStart;
        return false;  // ignored: the game runs on without sound
    };
    sound.finalize = [] { ++g_hooks.soundEnd; };
    Kesta::SetSoundHooks(sound);
}

class KestaBootHooks : public KestaBootTest {
protected:
    void SetUp() override
    {
        // The base goes first because it resets the engine; the hooks are then installed into the
        // fresh one.
        KestaBootTest::SetUp();
        // Globals outlive a test, so the counts are cleared here.
        g_hooks = HookCounts();
        g_hookClock = &clock;
        InstallCountingHooks();
    }
};

TEST_F(KestaBootHooks, InputAndSoundStartAndEndByOptionAndInputRefreshesEveryFrame)
{
    scenario.init = [] {
        SmallWindow();
        // A frame lasts about 16.7 ms at this rate. With 5 ms of work added below, some 11 ms are
        // left to sleep.
        Kesta::SetFrameRate(60);
        Kesta::SetUseOption(Kesta::USE_INPUT | Kesta::USE_SOUND);
        return true;
    };
    scenario.main = [this] {
        ASSERT_TRUE(Kesta::Start());
        EXPECT_EQ(g_hooks.inputStart, 1);
        EXPECT_EQ(g_hooks.soundStart, 1);
        Kesta::MainLoop(false);
        clock.now += 5000000;  // 5 ms of work, then the frame wait sleeps
        Kesta::MainLoop(false);
        EXPECT_EQ(g_hooks.refresh, 2);
        // If the refresh ran before the wait, the sleeps of that frame would be missing from the
        // number it noted.
        EXPECT_EQ(g_hooks.sleepsAtRefresh, clock.sleeps.size()) << "the refresh follows the frame wait";
        EXPECT_FALSE(clock.sleeps.empty());
        plat::PostMessage(plat::MSG_LBUTTONDBLCLK);
        plat::PostMessage(plat::MSG_RBUTTONDBLCLK);
        plat::PostMessage(plat::MSG_MBUTTONDBLCLK);
        // The wheel distance is the signed upper half of the low 32 bits: 0xFF10 is 65296, and
        // 65296 - 65536 = -240.
        plat::PostMessage(plat::MSG_MOUSEWHEEL, uint64_t{0xFF10} << 16);  // -240
        // Four posted messages need four pumps, since one message is taken per frame.
        for (int i = 0; i < 4; ++i)
            Kesta::MainLoop(false);
        Kesta::Exit();
        PumpUntilEnd();
    };
    Boot();
    EXPECT_EQ(g_hooks.left, 1);
    EXPECT_EQ(g_hooks.right, 1);
    EXPECT_EQ(g_hooks.middle, 1);
    EXPECT_EQ(g_hooks.wheel, std::vector<int16_t>{-240});
    EXPECT_EQ(g_hooks.inputEnd, 1);
    // Sound is ended once even though its start hook returned false.
    EXPECT_EQ(g_hooks.soundEnd, 1);
}

TEST_F(KestaBootHooks, WithoutTheOptionBitsOnlyTheRefreshRuns)
{
    scenario.main = [] {
        ASSERT_TRUE(Kesta::Start());
        Kesta::MainLoop(false);
    };
    Boot();
    // The counts do not go below zero, so a sum of 0 means that none of the four hooks ran.
    EXPECT_EQ(g_hooks.inputStart + g_hooks.inputEnd + g_hooks.soundStart + g_hooks.soundEnd, 0);
    // The refresh hook does not depend on the input option: one pump gives one call.
    EXPECT_EQ(g_hooks.refresh, 1);
}

TEST_F(KestaBootHooks, InputThatCannotStartFailsTheStartAndShutdownStillRuns)
{
    g_hooks.inputStartResult = false;
    scenario.init = [] {
        SmallWindow();
        Kesta::SetUseOption(Kesta::USE_INPUT);
        return true;
    };
    // Starts as true, so the check fails if main is not reached as well as if Start succeeds.
    bool started = true;
    scenario.main = [&started] { started = Kesta::Start(); };
    Boot();
    EXPECT_FALSE(started);
    EXPECT_TRUE(boxes.empty());
    // The end hook runs although the start hook failed, so an input module has to cope with being
    // ended after a failed start.
    EXPECT_EQ(g_hooks.inputEnd, 1);
    EXPECT_EQ(KestaAnimation::GetSlotCount(), 0u);
}

// ---- Window messages through the pump ----------------------------------------------

void PushKey(SDL_Keycode key, uint16_t mod)
{
    // Zeroed first, so the fields left unset have a known value.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    // SDL copies the event into its queue, so the local may go out of scope.
    SDL_PushEvent(&e);
}

void PushWindowEvent(uint8_t event)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
}

struct EndingCase {
    const char* name;
    void (*request)();
    int framesBefore;  // frames the pump still runs
};

class KestaBootEnding : public KestaBootTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(KestaBootEnding, EndsTheLoopAtThePumpThatHandlesTheRequest)
{
    // -1 tells a main that was not reached apart from a loop that ended with 0 frames.
    int frames = -1;
    scenario.main = [&frames] {
        ASSERT_TRUE(Kesta::Start());
        // Takes the window's creation events out of the queue, so the count that follows covers
        // just the request.
        Settle();
        GetParam().request();
        frames = PumpUntilEnd();
    };
    Boot();
    EXPECT_EQ(frames, GetParam().framesBefore);
    EXPECT_TRUE(boxes.empty());
}

// A 0 means that the first pump after the request already returns false.
const EndingCase kEndings[] = {
    {"Exit", [] { Kesta::Exit(); }, 0},
    // Alt+F4 asks for the end; the close it posts is taken by the next pump.
    {"AltF4", [] { PushKey(SDLK_F4, KMOD_LALT); }, 1},
    {"CloseButton", [] { PushWindowEvent(SDL_WINDOWEVENT_CLOSE); }, 0},
    {"TerminationSignal",
     [] {
         SDL_Event e{};
         e.type = SDL_QUIT;
         SDL_PushEvent(&e);
     },
     0},
};

INSTANTIATE_TEST_SUITE_P(Requests, KestaBootEnding, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KestaBootTest, AltEnterSwitchesToFullScreenAndBack)
{
    scenario.init = [] {
        // Going full screen needs a size the display has a mode for, which is why the small
        // default window is not used here.
        Kesta::SetScreenInfo(1280, 720, true);
        return true;
    };
    scenario.main = [] {
        ASSERT_TRUE(Kesta::Start());
        Settle();
        // The right Alt is used on the way in and the left one on the way back, so both keys are
        // covered.
        PushKey(SDLK_RETURN, KMOD_RALT);
        ASSERT_TRUE(Kesta::MainLoop(false));
        EXPECT_FALSE(Kesta::IsWindowed());
        EXPECT_TRUE(Kesta::GetWindowHandle()->IsFullScreen());
        // The device reset is finished within the same pump as the switch, not left for the next
        // frame.
        EXPECT_FALSE(Kesta3D::IsResetPending());
        Settle();  // the switch's own window events
        PushKey(SDLK_RETURN, KMOD_LALT);
        ASSERT_TRUE(Kesta::MainLoop(false));
        EXPECT_TRUE(Kesta::IsWindowed());
        EXPECT_FALSE(Kesta::GetWindowHandle()->IsFullScreen());
        Settle();
        // Enter without Alt only types a character.
        PushKey(SDLK_RETURN, KMOD_NONE);
        ASSERT_TRUE(Kesta::MainLoop(false));
        EXPECT_TRUE(Kesta::IsWindowed());
    };
    Boot();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(KestaBootTest, TypedTextReachesCharacterEntryAsShiftJis)
{
    scenario.main = [] {
        ASSERT_TRUE(Kesta::Start());
        Settle();
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The bound keeps the text within SDL's fixed array. In UTF-8 it is 4 bytes, one for the
        // letter and three for the kana, and the engine turns it into 3 character messages.
        std::snprintf(e.text.text, sizeof e.text.text, "%s", u8"aあ");
        SDL_PushEvent(&e);
        // One message per frame: 'a', then the two bytes of the kana.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(Kesta::MainLoop(false));
        // The two messages for the kana have been joined back into one character, and the text
        // reads as UTF-8 again.
        EXPECT_EQ(std::string(KestaFEP::GetText()), "aあ");
    };
    Boot();
}

TEST_F(KestaBootTest, InactiveWindowSleepsUntilActiveWhenAskedTo)
{
    scenario.init = [] {
        SmallWindow();
        Kesta::SetSleepWhenInactive(true);
        return true;
    };
    scenario.main = [this] {
        ASSERT_TRUE(Kesta::Start());
        Settle();
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        // Queued together with the loss, so the wait for an active window can end inside a single
        // MainLoop call.
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        // Drops the sleeps recorded while settling, so the count covers one call.
        clock.sleeps.clear();
        ASSERT_TRUE(Kesta::MainLoop(false));
        // Other waits may be recorded too, so just the 50 ms sleeps of the inactive wait are
        // counted.
        EXPECT_EQ(std::count(clock.sleeps.begin(), clock.sleeps.end(), 50u), 1);
        EXPECT_TRUE(Kesta::IsActive());

        // SDL hands out events pushed after its last poll from the next poll on.
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        clock.sleeps.clear();
        // The loss may arrive with the first or the second pump. Passing true skips the wait,
        // which matters because no event that would make the window active again is queued.
        for (int i = 0; i < 2 && Kesta::IsActive(); ++i)
            ASSERT_TRUE(Kesta::MainLoop(true));
        EXPECT_FALSE(Kesta::IsActive());
        EXPECT_EQ(std::count(clock.sleeps.begin(), clock.sleeps.end(), 50u), 0) << "skipped on request";
    };
    Boot();
}

// ---- The boot in the log -------------------------------------------------------------

TEST_F(KestaBootTest, LogShowsTheBootInOrder)
{
    // Captured by reference in the init hook, so it must live until Boot returns.
    const std::string logPath = tempFolder + "/boot.html";
    scenario.init = [&logPath] {
        SmallWindow();
        KestaLog::SetFileName(logPath);
        return true;
    };
    scenario.main = [] {
        ASSERT_TRUE(Kesta::Start());
        // The two calls give one success line, for 5, and one error line, for 40, which the list
        // below looks for.
        KestaMicroThread::Exit(5);
        KestaMicroThread::Exit(40);
        Kesta::MainLoop(false);
        Kesta::Exit();
        PumpUntilEnd();
    };
    Boot();
    // Read after the boot returns, because the closing tag is written at the end of the run.
    const std::string log = testfiles::ReadWholeFile(logPath);
    // Fragments in the order they must appear; other text may stand between them.
    const char* inOrder[] = {
        "Kesta3Dクラスの初期化",
        "Library Version",
        "Kesta for \"DirectX 9.0c\" - Release 35.58",
        "Kesta3Dクラスの起動",
        "アプリケーション開始",
        "KestaMicroThread::メインマイクロスレッドの起動",
        "　[32] -> [32]",
        " : [05] : <B><FONT color=\"GREEN\">Success!",
        " : [40] : <B><FONT color=\"RED\">Error",
        "アプリケーション終了",
        "KestaMicroThread::全マイクロスレッドの終了",
        "Kesta3Dクラスの解放",
        "</HTML>",
    };
    size_t at = 0;
    for (const char* line : inOrder) {
        // Each search starts where the last match was found, so a line that appears just earlier
        // in the log counts as missing.
        const size_t found = log.find(line, at);
        // Must stop the test here, as the position would be useless for the next search.
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line;
        at = found;
    }
}

// ---- The 3D modules in a device reset ------------------------------------------------


// An effect that records its device loss, reset and deletion.
class ShaderProbe final : public CShader {
public:
    // The events vector must outlive the engine run, since the destructor writes to it during
    // shutdown.
    ShaderProbe(std::vector<std::string>* events, std::string name) : m_events(events), m_name(std::move(name)) {}
    ~ShaderProbe() override { m_events->push_back("deleted " + m_name); }
    void OnLostDevice() override { m_events->push_back("lost " + m_name); }
    void OnResetDevice() override { m_events->push_back("reset " + m_name); }

private:
    std::vector<std::string>* m_events;
    std::string m_name;
};

TEST_F(KestaBootTest, ModelsAndEffectsTakePartInADeviceResetAndEndWithTheEngine)
{
    std::vector<std::string> events;
    scenario.main = [&events] {
        ASSERT_TRUE(Kesta::Start());
        // Not deleted by the test: the manager it is given owns it, and the effect list takes over
        // the probes inserted below.
        new ResetProbe(KestaModelEx::GetManager(), &events, "model");
        for (const char* name : {"effect 1", "effect 2"})
            KestaShaderFx::GetEffectList().InsertTail(new ShaderProbe(&events, name));
        Kesta3D::ResetDevice(true);
        // Models come before effects both when the device is lost and when it is reset, and the
        // effects keep their list order.
        EXPECT_EQ(events, (std::vector<std::string>{"lost model", "lost effect 1", "lost effect 2", "reset model",
                                                     "reset effect 1", "reset effect 2"}));
        // Leaves just the deletions at shutdown for the check after the boot.
        events.clear();
    };
    Boot();
    // Sorted so that the check does not depend on which module is shut down first.
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"deleted effect 1", "deleted effect 2", "deleted model"}));
    EXPECT_EQ(KestaShaderFx::GetEffectList().GetCount(), 0u);
}

}  // namespace
