/*
 * Drives the game from boot to the title's panels and filters what the harness recorded there. The
 * ways in build on each other: ReachTitle must have run before OpenOptions, and OpenKeyConfig goes
 * through OpenOptions itself. They check the game's global state after each stage, but a failed
 * ASSERT leaves only the helper it stands in, so the calling test runs on unless it checks for the
 * failure.
 */
#include "tests/game/shell/TitlePanels.h"

#include "tests/harness/FontGolden.h"
#include "tests/harness/SampleGame.h"

#include "game/shell/GameShell.h"
#include "game/shell/KeyMap.h"
#include "game/shell/OptionsScreen.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"

#include <cstdlib>
#include <filesystem>

namespace titlepanels {

namespace {

// The uncovering wipe's last changing frame.
constexpr int kUncoverFrames = 26;

}  // namespace

void TitlePanelTest::SetUp()
{
    plat::ResetInputInjection();
    ASSERT_TRUE(harness::SampleDataExists());
}

void TitlePanelTest::TearDown()
{
    plat::ResetInputInjection();
    ResetGameShell();
}

void TitlePanelTest::ReachTitle(harness::Harness& h)
{
    ASSERT_TRUE(h.Boot());
    // Steps singly to stop on the title's first frame, so the 28 frames below count from there.
    for (int i = 0; i < 10 && g_Scene != SCENE_TITLE; ++i)
        ASSERT_TRUE(h.Step(1));
    ASSERT_EQ(g_Scene, SCENE_TITLE);
    ASSERT_TRUE(h.Step(kUncoverFrames + 2));
}

void TitlePanelTest::OpenOptions(harness::Harness& h)
{
    // Sets the cursor directly instead of pressing down twice; the title must be showing its menu.
    g_TitleRecord.cursor = 2;
    Press(h, kKeyDecide);
    ASSERT_EQ(g_TitleState, TITLE_OPTIONS);
}

void TitlePanelTest::OpenKeyConfig(harness::Harness& h)
{
    OpenOptions(h);
    // Opening the options puts the row at 0, so three presses reach row 3.
    for (int i = 0; i < 3; ++i)
        Press(h, kKeyDown);
    ASSERT_EQ(g_OptionsRow, 3);
    Press(h, kKeyDecide);
    ASSERT_EQ(g_TitleState, TITLE_KEY_CONFIG);
    ASSERT_TRUE(h.Step(2));
}

void TitlePanelTest::Press(harness::Harness& h, int key)
{
    // Without these frames a second press of the same key could look like one long hold. The
    // release at the end is likewise seen only once the caller steps again.
    ASSERT_TRUE(h.Step(2));
    harness::PressKey(key);
    ASSERT_TRUE(h.Step(2));
    harness::ReleaseKey(key);
}

std::vector<plat::SoundCall> TitlePanelTest::Calls(const harness::Harness& h, const std::string& file)
{
    std::vector<plat::SoundCall> calls;
    for (const plat::SoundCall& c : h.SoundCalls())
        if (c.file == file)
            calls.push_back(c);
    return calls;
}

std::vector<harness::DrawRecord> TitlePanelTest::LastFrame(harness::Harness& h) { return h.Draws().LastFrame(); }

std::vector<harness::DrawRecord> TitlePanelTest::Requests(const std::vector<harness::DrawRecord>& frame,
                                                          const std::string& file)
{
    std::vector<harness::DrawRecord> requests;
    for (const harness::DrawRecord& r : harness::DrawRecorder::OnTexture(frame, file))
        if (r.IsRequest())
            requests.push_back(r);
    return requests;
}

void TitlePanelTest::KeepKeyMapSeed(const std::string& name)
{
    // Only the exact value "1" writes; otherwise an ordinary run leaves the seeds untouched.
    const char* update = std::getenv("MV_UPDATE_SEEDS");
    if (!update || std::string(update) != "1")
        return;
    const std::string dir = std::string(MV_SEED_DIR) + "/fuzz_keymap";
    std::filesystem::create_directories(dir);
    // Throws if the key map has not been saved yet, so call this after a save.
    std::filesystem::copy_file(KeyMapPath(), dir + "/" + name, std::filesystem::copy_options::overwrite_existing);
}

::testing::AssertionResult TitlePanelTest::MatchesGolden(const std::string& name)
{
    return harness::FrameMatchesFontGolden(name);
}

}  // namespace titlepanels
