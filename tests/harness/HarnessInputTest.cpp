// Input through the harness: injected keys and pads reach the game's engine,
// sessions replay to a golden frame, checks report what they found, and a
// recorded run replays to the same picture.
#include "engine/core/Kesta.h"
#include "engine/core/KestaBoot.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/input/KestaInput.h"
#include "game/shell/GameShell.h"
#include "tests/harness/Harness.h"
#include "tests/harness/HarnessInput.h"
#include "tests/harness/InputSession.h"
#include "tests/harness/SessionReplay.h"
#include "tests/platform/GfxTestSupport.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

constexpr int kZ = 0x2C;

// ---- A game that shows its input ---------------------------------------------------------
// 64 x 48 pixels in six rows of 8: keys Z X C V and the arrows held (white
// cells); pad 0's X and Y axes (red and green bars); its hat (a blue cell
// per 45 degrees); its buttons 0-7 (yellow cells); the key presses so far
// (a cyan bar two pixels a press).

int g_framesToRun = -1;  // -1: until the end is asked for

// Fills a strip 8 pixels high by clearing a rectangle. A width of zero or less draws nothing,
// which is how an empty bar is shown.
void Fill(int left, int top, int width, uint32_t colour)
{
    const plat::Rect rect{left, top, left + width, top + 8};
    if (width > 0)
        Kesta3D::Clear(plat::CLEAR_TARGET, colour, 1.0f, 0, &rect);
}

void DrawPanel(int presses)
{
    // The grey background differs from the black of a released key or button, so a missing pad's
    // rows can be told from a pad with nothing pressed.
    Kesta3D::Clear(plat::CLEAR_TARGET, 0xFF404040, 1.0f, 0, nullptr);
    const int keys[8] = {0x2C, 0x2D, 0x2E, 0x2F, 0xC8, 0xD0, 0xCB, 0xCD};
    for (int i = 0; i < 8; ++i)
        Fill(i * 8, 0, 7, KestaInput::GetKeyData(keys[i]) ? 0xFFFFFFFF : 0xFF000000);
    KestaPadState pad;
    if (KestaInput::GetJoystickData(0, &pad)) {
        // Maps -65535..65535 onto 0..63 pixels. A centred axis gives 65535 * 64 / 131071 = 31, and
        // 9000 gives 74535 * 64 / 131071 = 36.
        Fill(0, 8, (pad.axes[0] + 65535) * 64 / 131071, 0xFFFF0000);
        Fill(0, 16, (pad.axes[1] + 65535) * 64 / 131071, 0xFF00FF00);
        // A negative direction lights no cell. Otherwise the direction is in whole degrees: 270 /
        // 45 * 8 puts the cell at x = 48.
        if (pad.pov[0] >= 0)
            Fill(pad.pov[0] / 45 * 8, 24, 7, 0xFF0000FF);
        for (int b = 0; b < 8; ++b)
            Fill(b * 8, 32, 7, pad.buttons[b] ? 0xFFFFFF00 : 0xFF000000);
    }
    // The count is never reset during a run, so this bar shows key presses that began and ended
    // between two pictures. It fills the 64 pixels at 32 presses.
    Fill(0, 40, presses * 2, 0xFF00FFFF);
}

bool PanelInit()
{
    Kesta::SetWindowTitle(u"Input panel");
    Kesta::SetScreenInfo(64, 48, true);
    Kesta::SetFrameRate(60);
    // The panel has to go on running when its window is not the active one.
    Kesta::SetSleepWhenInactive(false);
    Kesta::SetUseOption(Kesta::USE_INPUT);
    return true;
}

void PanelMain()
{
    if (!Kesta::Start())
        return;
    int presses = 0;
    for (int frame = 0; Kesta::MainLoop(false); ++frame) {
        // The counter starts at 0, so -1 never matches. Exit does not leave the loop at once: the
        // rest of this frame is still drawn.
        if (frame == g_framesToRun)
            Kesta::Exit();
        // Every event of the frame, not only up to the first release.
        int key = 0;
        for (int i = 0; i < KestaInput::kKeyBufferSize; ++i)
            if (KestaInput::GetKeyBuffer(&key))
                ++presses;
        Kesta3D::BeginScene();
        DrawPanel(presses);
        Kesta3D::EndScene();
        Kesta3D::Refresh();
    }
}

const KestaGameHooks kPanel{&PanelInit, &PanelMain};
const KestaGameHooks kGame{&GameInit, &GameMain};

class HarnessInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global outlives a test, and one test sets it to 3, so it is put back before each.
        g_framesToRun = -1;
        // The process id keeps test processes running side by side out of each other's folders.
        folder = std::filesystem::temp_directory_path() / ("mv_harness_input_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // When the text does not parse, the test is marked failed and an empty session is returned, as
    // ParseSession leaves its output alone on failure.
    static harness::InputSession Parse(const std::string& text)
    {
        harness::InputSession session;
        std::string error;
        EXPECT_TRUE(harness::ParseSession(text, &session, &error)) << error;
        return session;
    }

    harness::ReplayOptions Options() const
    {
        harness::ReplayOptions options;
        options.screenshotDir = folder.string();
        return options;
    }

    std::filesystem::path folder;
};

TEST_F(HarnessInput, TheGameReadsInjectedKeysAndPadsThroughItsEngine)
{
    {
        // The inner scope destroys the first harness before the second is made, so the second run
        // shows that neither the key nor the missing pad carries over.
        harness::Harness h(kGame);
        ASSERT_TRUE(h.Boot());
        // With a null state the call only tells whether the pad is there.
        EXPECT_FALSE(KestaInput::GetJoystickData(0, nullptr)) << "no pad";
        harness::PressKey(kZ);
        ASSERT_TRUE(h.Step(1));
        EXPECT_TRUE(KestaInput::GetKeyData(kZ));
        EXPECT_EQ(h.Finish(), 0);
    }
    harness::Harness h(kGame);
    // The pad has to be attached before Boot, when the engine opens its pads. The first one
    // attached gets number 0.
    ASSERT_EQ(harness::AttachPad(), 0);
    ASSERT_TRUE(h.Boot());
    EXPECT_FALSE(KestaInput::GetKeyData(kZ)) << "a new run starts with every key up";
    harness::SetPadButton(0, 2, true);
    ASSERT_TRUE(h.Step(1));
    KestaPadState pad;
    ASSERT_TRUE(KestaInput::GetJoystickData(0, &pad));
    EXPECT_EQ(pad.buttons[2], 1);
    // The neighbouring button is checked too, to catch a press that lands on the wrong index.
    EXPECT_EQ(pad.buttons[1], 0);
    EXPECT_EQ(h.Finish(), 0);
}

TEST_F(HarnessInput, ASessionReplaysToItsGoldenFrame)
{
    // The session's own checks are reported through the result's failures, while its single
    // screenshot is compared with the golden picture below.
    const std::string text = testfiles::ReadWholeFile(std::string(MV_SESSION_DIR) + "/panel.txt");
    ASSERT_FALSE(text.empty());
    const harness::ReplayResult result = harness::Replay(kPanel, Parse(text), Options());
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.frames, 9u);
    for (const std::string& failure : result.failures)
        ADD_FAILURE() << failure;
    ASSERT_EQ(result.screenshots.size(), 1u);
    EXPECT_TRUE(gfxtest::MatchesGoldenFile(result.screenshots[0], "replay_panel"));
}

TEST_F(HarnessInput, ChecksThatDoNotHoldAreReportedWithTheirLine)
{
    harness::ReplayOptions options = Options();
    std::vector<std::string> asked;
    // The callback is asked only about checks the replay does not know itself, here \"score\" and
    // \"level\". It returns true when the check holds and otherwise fills in the reason.
    options.check = [&](const harness::SessionEvent& e, std::string* failure) {
        asked.push_back(e.words[0]);
        if (e.words[0] == "score")
            return true;
        *failure = "the game has no " + e.words[0];
        return false;
    };
    const harness::InputSession session = Parse(
        "pad buttons 2\n"
        "2 key down Z\n"
        "3 check key Z up\n"
        "3 check pad 0 button 1 down\n"
        "3 check pad 1 connected\n"
        "3 check mouse 0 0\n"
        "4 check score 10\n"
        "4 check level 3\n");
    const harness::ReplayResult result = harness::Replay(kPanel, session, options);
    EXPECT_TRUE(result.completed);
    ASSERT_EQ(result.failures.size(), 4u);
    EXPECT_EQ(result.failures[0], "line 3 (3 check key Z up): found down");
    EXPECT_EQ(result.failures[1], "line 4 (3 check pad 0 button 1 down): found 0");
    EXPECT_EQ(result.failures[2], "line 5 (3 check pad 1 connected): found absent");
    EXPECT_EQ(result.failures[3], "line 8 (4 check level 3): the game has no level");
    EXPECT_EQ(asked, (std::vector<std::string>{"score", "level"}));

    options.check = nullptr;
    // Without a callback an unknown check counts as a failure, so a misspelt check can't pass
    // unnoticed.
    const harness::ReplayResult unknown = harness::Replay(kPanel, Parse("2 check score 10\n"), options);
    ASSERT_EQ(unknown.failures.size(), 1u);
    EXPECT_EQ(unknown.failures[0], "line 1 (2 check score 10): no such check");
}

TEST_F(HarnessInput, InputOfFrameZeroIsThereWhenTheGameStarts)
{
    // The replay runs no further than the session's last event, so a check on frame 1 makes a run
    // of one frame.
    const harness::ReplayResult result = harness::Replay(kPanel, Parse("0 key down Z\n1 check key Z down\n"), Options());
    EXPECT_TRUE(result.Passed()) << (result.failures.empty() ? "" : result.failures[0]);
    EXPECT_EQ(result.frames, 1u);
}

TEST_F(HarnessInput, AGameThatEndsEarlyLeavesTheReplayIncomplete)
{
    // The game leaves its loop long before frame 20, so the session's only check is never reached.
    g_framesToRun = 3;
    const harness::ReplayResult result = harness::Replay(kPanel, Parse("20 check key Z up\n"), Options());
    EXPECT_FALSE(result.completed);
    EXPECT_FALSE(result.Passed());
    ASSERT_EQ(result.failures.size(), 1u);
    // rfind with position 0 tests for a prefix. The frame number is left open.
    EXPECT_EQ(result.failures[0].rfind("the program ended in frame ", 0), 0u) << result.failures[0];
}

TEST_F(HarnessInput, ARecordedRunReplaysToTheSamePicture)
{
    const std::string sessionPath = (folder / "recorded.txt").string();
    const std::string recordedShot = (folder / "recorded.png").string();
    {
        harness::Options options;
        options.recordPath = sessionPath;
        harness::Harness h(kPanel, options);
        plat::VirtualPadDesc desc;
        // The double space is deliberate: the session format separates words by white space, so
        // the name comes back with a single space.
        desc.name = "Recorded  pad";
        // A second hat lets the events below use index 1, which a pad with one hat would not have.
        desc.hats = 2;
        harness::AttachPad(desc);
        ASSERT_TRUE(h.Boot());
        // The boot leaves the frame count at 1, so input given now is recorded under frame 1. The
        // steps of 2, 3 and 1 then move the count to 3, 6 and 7.
        harness::PressKey(kZ);
        harness::SetPadAxis(0, 0, 9000);
        ASSERT_TRUE(h.Step(2));
        harness::ReleaseKey(kZ);
        // X goes down and up within one pause. Both events must be kept in this order for the
        // replay to count the press.
        harness::PressKey(0x2D);
        harness::ReleaseKey(0x2D);
        harness::SetPadHat(0, 1, 27000);
        harness::SetPadButton(0, 7, true);
        ASSERT_TRUE(h.Step(3));
        harness::SetPadHat(0, 1, plat::kHatCentred);
        ASSERT_TRUE(h.Step(1));
        ASSERT_EQ(h.FrameCount(), 7u);
        ASSERT_TRUE(h.SaveScreenshot(recordedShot));
        EXPECT_EQ(h.Finish(), 0);
    }
    harness::InputSession session = Parse(testfiles::ReadWholeFile(sessionPath));
    ASSERT_EQ(session.pads.size(), 1u);
    EXPECT_EQ(session.pads[0].name, "Recorded pad");
    EXPECT_EQ(session.pads[0].hats, 2);
    std::vector<std::string> events;
    // Comparing the events as text checks the recorded values and the formatter together.
    for (const harness::SessionEvent& e : session.events)
        events.push_back(harness::FormatEvent(e));
    EXPECT_EQ(events, (std::vector<std::string>{
                          "1 key down Z",
                          "1 pad 0 axis 0 9000",
                          "3 key up Z",
                          "3 key down X",
                          "3 key up X",
                          "3 pad 0 hat 1 27000",
                          "3 pad 0 button 7 down",
                          "6 pad 0 hat 1 centre",
                      }));

    harness::SessionEvent shot;
    // The recorded picture was taken at frame count 7, so the replay must take its own at the same
    // frame. As no recorded event is later than frame 6, adding this one at the end keeps the
    // events sorted.
    shot.frame = 7;
    shot.action = harness::SessionAction::Screenshot;
    shot.words = {"replayed.png"};
    session.events.push_back(shot);
    const harness::ReplayResult result = harness::Replay(kPanel, session, Options());
    ASSERT_TRUE(result.Passed());
    ASSERT_EQ(result.screenshots.size(), 1u);
    // The two PNG files are compared whole, byte for byte.
    EXPECT_EQ(testfiles::ReadWholeFile(result.screenshots[0]), testfiles::ReadWholeFile(recordedShot));
}

}  // namespace
