// The title scene through the headless harness with the game's real hooks:
// on the generated sample data (music, title call, the drawn menu and its
// golden frame, the cursor and the guide lines, each entry's decide) and
// without any data (the title still runs and quits; a confirmed load that
// becomes a new game; circles started near the 32-bit limits; the way back
// from the key configuration).
#include "tests/harness/FontGolden.h"
#include "tests/harness/Harness.h"
#include "tests/harness/HarnessInput.h"
#include "tests/harness/SampleGame.h"

#include "game/adv/ADVManager.h"
#include "game/battle/CBattleMap.h"
#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/GameShell.h"
#include "game/shell/KeyConfigManager.h"
#include "game/shell/KeyMap.h"
#include "game/shell/OptionsScreen.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"
#include "game/shell/VirtualButtons.h"
#include "game/shell/WipeManager.h"
#include "platform/BgmPlayerLibrary.h"
#include "platform/PlatModule.h"
#include "platform/PlatText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using harness::DrawRecord;
using harness::DrawRecorder;

constexpr int kKeyUp = 200, kKeyDown = 208, kKeyDecide = 44, kKeyCancel = 45;
// The uncovering wipe's last changing frame.
constexpr int kUncoverFrames = 26;

const KestaGameHooks kGame{&GameInit, &GameMain};

struct Guide {
    int x;
    const char* text;
};
const Guide kGuides[kTitleEntryCount] = {
    {450, "ゲームを始めます。通常のロードもここからです。"},
    {450, "マップの途中で中断したデータからはじめます。"},
    {470, "ゲームの基本的な設定を変更します"},
    {400, "絆会話を振り返ります…が、まだえらべません。"},
    {440, "ゲームを終了します。お疲れ様でした。"},
};

class TitleScene : public ::testing::Test {
protected:
    void SetUp() override { plat::ResetInputInjection(); }
    void TearDown() override
    {
        plat::ResetInputInjection();
        SetBgmLibraryFactory(nullptr);
        ResetGameShell();
    }

    // Boots and steps until the update check has handed over to the title.
    static void EnterTitle(harness::Harness& h)
    {
        ASSERT_TRUE(h.Boot());
        for (int i = 0; i < 10 && g_Scene != SCENE_TITLE; ++i)
            ASSERT_TRUE(h.Step(1));
        ASSERT_EQ(g_Scene, SCENE_TITLE);
    }
    // The same, and on until the uncovering wipe has ended.
    static void ReachTitle(harness::Harness& h)
    {
        EnterTitle(h);
        ASSERT_TRUE(h.Step(kUncoverFrames + 2));
    }

    // Lets the last key's release be polled, then holds a key until the
    // frame that polled it has run (that frame is the harness's last frame)
    // and lets it go: four frames.
    static void Press(harness::Harness& h, int key)
    {
        ASSERT_TRUE(h.Step(2));
        harness::PressKey(key);
        ASSERT_TRUE(h.Step(2));
        harness::ReleaseKey(key);
    }

    static int Plays(const harness::Harness& h, const std::string& file)
    {
        return static_cast<int>(std::count_if(h.SoundCalls().begin(), h.SoundCalls().end(), [&](const auto& c) {
            return c.op == plat::SoundCall::Play && c.file == file;
        }));
    }

    // The music calls as "call path" or "call", the library's own left out.
    static std::vector<std::string> PlayerCalls(const harness::Harness& h)
    {
        std::vector<std::string> calls;
        for (const plat::MusicCall& c : h.MusicCalls())
            if (c.player != 0)
                calls.push_back(c.text.empty() ? c.call : c.call + " " + c.text);
        return calls;
    }

    static std::vector<DrawRecord> LastFrame(harness::Harness& h) { return h.Draws().LastFrame(); }
};

class TitleSceneOnData : public TitleScene {
protected:
    void SetUp() override
    {
        TitleScene::SetUp();
        ASSERT_TRUE(harness::SampleDataExists());
    }
};

// ---- On the sample data --------------------------------------------------------------

TEST_F(TitleSceneOnData, TheTitleOpensOnItsMusicAndMenuAndCallsItsNameOnce)
{
    harness::Harness h(harness::kGameOnSampleData);
    ReachTitle(h);
    // The update check hands over with two resets; the second asks for the
    // track already playing.
    EXPECT_EQ(PlayerCalls(h), (std::vector<std::string>{"CreateSoundPlayer BGM/title.ogg", "SetVolume", "PlayLoop"}));
    EXPECT_EQ(g_BgmPlayers.currentId, BGM_TITLE);
    EXPECT_EQ(Plays(h, "nalation/titlecall.wav"), 1);

    const std::vector<DrawRecord> frame = LastFrame(h);
    // The backdrop of the menu, the bars, both circles turning by their
    // angles about their centres, and the menu sheet: band, five entries,
    // three pieces of artwork.
    EXPECT_EQ(DrawRecorder::OnTexture(frame, "titlebg2.png").size(), 1u);
    EXPECT_TRUE(DrawRecorder::OnTexture(frame, "titlebg.png").empty());
    EXPECT_EQ(DrawRecorder::OnTexture(frame, "jougebar.png").size(), 2u);
    const struct {
        const char* file;
        int32_t angle;
    } circles[] = {{"titlecircle_o.png", g_TitleRecord.outerAngle}, {"titlecircle_i.png", g_TitleRecord.innerAngle}};
    for (const auto& circle : circles) {
        const std::vector<DrawRecord> drawn = DrawRecorder::OnTexture(frame, circle.file);
        ASSERT_EQ(drawn.size(), 1u) << circle.file;
        EXPECT_EQ(drawn[0].angle, circle.angle) << circle.file;
        EXPECT_EQ(drawn[0].dest.x, -54.0f);
        EXPECT_EQ(drawn[0].dest.w, 728.0f);
    }
    const std::vector<DrawRecord> menu = DrawRecorder::OnTexture(frame, "title_system.png");
    ASSERT_EQ(menu.size(), 9u);
    EXPECT_EQ(menu[0].dest.y, 290.0f) << "the band on the first entry";
    EXPECT_EQ(menu[0].color, 0xFFFFFFFFu) << "faded in";

    const std::vector<DrawRecord> lines = DrawRecorder::FontStrings(frame);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].TextureFile(), "font_black20.zot");
    EXPECT_EQ(lines[0].text, kGuides[0].text);
    EXPECT_EQ(lines[0].dest.x, 450.0f);
    EXPECT_EQ(lines[0].dest.y, 622.0f);
    EXPECT_EQ(lines[0].z, 32767.0f);
    // The wipe is queued last.
    const std::vector<std::string> order = DrawRecorder::RenderOrder(frame, false);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), "wipe.png");

    EXPECT_TRUE(harness::FrameMatchesFontGolden("title_menu"));

    // A later return to the title neither calls again nor restarts the music.
    ResetTitle();
    ASSERT_TRUE(h.Step(30));
    EXPECT_EQ(Plays(h, "nalation/titlecall.wav"), 1);
    EXPECT_EQ(PlayerCalls(h).size(), 3u);
    EXPECT_EQ(h.Finish(), 0);
}

TEST_F(TitleSceneOnData, TheCursorWrapsBothWaysAndEachEntryShowsItsGuideLine)
{
    harness::Harness h(harness::kGameOnSampleData);
    ReachTitle(h);
    h.ClearAudio();
    // Up from the first entry, down from the last, then down through them all.
    const struct {
        int key;
        int32_t cursor;
    } moves[] = {{kKeyUp, 4}, {kKeyDown, 0}, {kKeyDown, 1}, {kKeyDown, 2}, {kKeyDown, 3}, {kKeyUp, 2}};
    int focusSounds = 0;
    for (const auto& move : moves) {
        Press(h, move.key);
        ++focusSounds;
        EXPECT_EQ(g_TitleRecord.cursor, move.cursor);
        const std::vector<DrawRecord> frame = LastFrame(h);
        const std::vector<DrawRecord> menu = DrawRecorder::OnTexture(frame, "title_system.png");
        ASSERT_FALSE(menu.empty());
        EXPECT_EQ(menu[0].dest.y, 290.0f + 51.0f * move.cursor) << move.cursor;
        EXPECT_EQ(menu[0].color >> 24, 50u) << "the band fades in again";
        const std::vector<DrawRecord> lines = DrawRecorder::FontStrings(frame, "font_black20.zot");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, kGuides[move.cursor].text) << move.cursor;
        EXPECT_EQ(lines[0].dest.x, static_cast<float>(kGuides[move.cursor].x)) << move.cursor;
    }
    EXPECT_EQ(Plays(h, "SE/title_focus.wav"), focusSounds);
    // Entry 4's line, reached by moving.
    Press(h, kKeyDown);
    Press(h, kKeyDown);
    const std::vector<DrawRecord> lines = DrawRecorder::FontStrings(LastFrame(h));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, kGuides[4].text);
    EXPECT_EQ(h.Finish(), 0);
}

TEST_F(TitleSceneOnData, DecideOnEachEntryDoesWhatItsRowSays)
{
    harness::Harness h(harness::kGameOnSampleData);
    ReachTitle(h);
    const struct {
        int32_t entry;
        int32_t state;     // after decide
        int32_t menuMode;  // after decide
    } rows[] = {
        {0, TITLE_LOAD_MENU, SAVEMENU_LOAD},
        {1, TITLE_RESUME_MENU, SAVEMENU_RESUME},
        {2, TITLE_OPTIONS, SAVEMENU_LOAD},
        {3, TITLE_MENU, SAVEMENU_LOAD},
    };
    for (const auto& row : rows) {
        g_SaveData.cursor = 13;
        g_SaveData.busy = 1;
        g_OptionsRow = 3;
        g_KeyConfigManager.menuRow = 2;
        ResetTitle();
        g_TitleRecord.cursor = row.entry;
        ASSERT_TRUE(h.Step(10));
        h.ClearAudio();
        Press(h, kKeyDecide);
        EXPECT_EQ(g_TitleState, row.state) << row.entry;
        EXPECT_EQ(g_SaveData.menuMode, row.menuMode) << row.entry;
        EXPECT_EQ(Plays(h, "SE/title_focusdecide.wav"), row.entry == 3 ? 0 : 1) << row.entry;
        if (row.state == TITLE_MENU) {
            EXPECT_EQ(g_TitleStateFrames, 14) << "no change of state";
            continue;
        }
        EXPECT_EQ(g_TitleStateFrames, 0) << row.entry;
        // Only the resume menu takes the slot grid off the page's buttons.
        EXPECT_EQ(g_SaveData.cursor, row.entry == 1 ? 0 : 13) << row.entry;
        EXPECT_EQ(g_SaveData.busy, 0) << row.entry;
        EXPECT_EQ(g_OptionsRow, row.entry == 2 ? 0 : 3) << row.entry;
        EXPECT_EQ(g_KeyConfigManager.menuRow, row.entry == 2 ? 0 : 2) << row.entry;
        // Every panel goes back to the menu on cancel.
        ASSERT_TRUE(h.Step(3));
        Press(h, kKeyCancel);
        EXPECT_EQ(g_TitleState, TITLE_MENU) << row.entry;
        EXPECT_EQ(g_TitleStateFrames, 0) << row.entry;
        EXPECT_EQ(Plays(h, "SE/focus_cancel.wav"), 1) << row.entry;
    }
    EXPECT_EQ(h.Finish(), 0);
}

TEST_F(TitleSceneOnData, TheOptionsAndTheExitWaitThreeFramesOfTheMenuAndTheLoadMenusDoNot)
{
    harness::Harness h(harness::kGameOnSampleData);
    ReachTitle(h);
    g_InputTrigger = INPUT_BUTTON1;
    for (int32_t entry : {2, 4}) {
        g_TitleRecord.cursor = entry;
        g_TitleStateFrames = 2;
        UpdateTitleMenu();
        EXPECT_EQ(g_TitleState, TITLE_MENU) << entry;
        EXPECT_EQ(g_TitleStateFrames, 2) << entry;
    }
    for (int32_t entry : {0, 1}) {
        g_TitleRecord.cursor = entry;
        g_TitleState = TITLE_MENU;
        g_TitleStateFrames = 0;
        UpdateTitleMenu();
        EXPECT_NE(g_TitleState, TITLE_MENU) << entry;
    }
    g_TitleRecord.cursor = 2;
    g_TitleState = TITLE_MENU;
    g_TitleStateFrames = 3;
    UpdateTitleMenu();
    EXPECT_EQ(g_TitleState, TITLE_OPTIONS);
    g_InputTrigger = 0;

    // The exit, through the keys: ignored while the guard holds, then the end.
    g_TitleState = TITLE_MENU;
    g_TitleRecord.cursor = 4;
    g_TitleStateFrames = -3;  // the decide arrives at 1
    Press(h, kKeyDecide);
    ASSERT_TRUE(h.Step(2));
    EXPECT_TRUE(h.IsRunning());
    harness::PressKey(kKeyDecide);
    EXPECT_FALSE(h.Step(4));
    EXPECT_EQ(h.Finish(), 0);
}

// ---- Without data --------------------------------------------------------------------

TEST_F(TitleScene, OverAnEmptyDataFolderTheTitleStillRunsMovesAndQuits)
{
    harness::Harness h(kGame);
    testing::internal::CaptureStdout();
    ReachTitle(h);
    // Lines for people are UTF-8; the literals here are Shift-JIS.
    const std::string out = testing::internal::GetCapturedStdout();
    for (const char* file : {"img/system/title/titlebg.png", "img/system/title/title_system.png",
                             "img/system/ending/chapterresult.png"})
        EXPECT_NE(out.find(std::string("filename: ") + file + "\n\n" + plat::Cp932ToUtf8("【 ! loadSprite Failed】")),
                  std::string::npos)
            << file;
    EXPECT_NE(out.find(plat::Cp932ToUtf8("【 ! BgmPlayer Failed】 filename: BGM/title.ogg")), std::string::npos);
    EXPECT_EQ(PlayerCalls(h), (std::vector<std::string>{"CreateSoundPlayer BGM/title.ogg", "SetVolume", "PlayLoop"}));
    EXPECT_TRUE(h.MessageBoxes().empty());
    for (int i = 0; i < 4; ++i)
        Press(h, kKeyDown);
    EXPECT_EQ(g_TitleRecord.cursor, 4);
    ASSERT_TRUE(h.Step(2));
    harness::PressKey(kKeyDecide);
    EXPECT_FALSE(h.Step(4));
    EXPECT_EQ(h.Finish(), 0);
}

bool FailToStart() { return false; }

TEST_F(TitleScene, AMusicLibraryThatCannotStartShowsItsBoxOnceAndTheTitleStillRuns)
{
    static std::vector<plat::ModuleExport> exports(plat::kBgmPlayerExports,
                                                   plat::kBgmPlayerExports + plat::kBgmPlayerExportCount);
    for (plat::ModuleExport& e : exports)
        if (std::string(e.name) == "XAudio2LibInit")
            e.proc = plat::AsModuleProc<plat::BgmLibInitProc>(&FailToStart);
    static const BgmLibraryTable table{exports.data(), exports.size()};
    SetBgmLibraryFactory([] { return &table; });
    harness::Harness h(kGame);
    ReachTitle(h);
    ASSERT_EQ(h.MessageBoxes().size(), 1u);
    EXPECT_EQ(h.MessageBoxes()[0].caption, "エラー");
    EXPECT_EQ(h.MessageBoxes()[0].flags, plat::MSGBOX_ICONERROR);
    // The library is still used; its players stay silent.
    EXPECT_EQ(PlayerCalls(h), (std::vector<std::string>{"CreateSoundPlayer BGM/title.ogg", "SetVolume", "PlayLoop"}));
    Press(h, kKeyDown);
    EXPECT_EQ(g_TitleRecord.cursor, 1);
    EXPECT_EQ(h.Finish(), 0);
    EXPECT_EQ(h.MessageBoxes().size(), 1u);
}

TEST_F(TitleScene, AConfirmedLoadWaitsSixtyFramesAndLeavesTheTitleAsANewGame)
{
    harness::Harness h(kGame);
    ReachTitle(h);
    g_Chapter = 7;
    g_ChapterStep = 3;
    g_ChapterStepDone = 1;
    g_SaveData.difficulty = 2;
    g_BattleMap.money = 5;
    g_SaveData.loadFromSuspend = 1;
    Press(h, kKeyDecide);
    ASSERT_EQ(g_TitleState, TITLE_LOAD_MENU);
    ASSERT_TRUE(h.Step(3));
    Press(h, kKeyDecide);
    EXPECT_EQ(g_SaveData.busy, 1);
    EXPECT_EQ(g_TitleStateFrames, 0);
    EXPECT_EQ(cWipeManagerObj.pattern, cWipeManager::LeftFeed_white);
    // Further presses change nothing while the load waits.
    ASSERT_TRUE(h.Step(2));
    Press(h, kKeyCancel);
    EXPECT_EQ(g_TitleState, TITLE_LOAD_MENU);
    ASSERT_TRUE(h.Step(59 - g_TitleStateFrames));
    EXPECT_EQ(g_TitleStateFrames, 59);
    EXPECT_EQ(g_StoryFlowActive, 0);
    EXPECT_EQ(g_Chapter, 7);

    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(g_StoryFlowActive, 1);
    EXPECT_EQ(g_Chapter, 0);
    EXPECT_EQ(g_ChapterStep, 0);
    EXPECT_EQ(g_ChapterStepDone, 0);
    EXPECT_EQ(g_SaveData.difficulty, 1);
    EXPECT_EQ(g_SaveData.slot, 0);
    EXPECT_EQ(g_SaveData.loadFromSuspend, 0);
    EXPECT_EQ(g_SaveData.slotDifficulty[0], 1);
    EXPECT_EQ(g_BattleMap.money, 1000);
    // The story flow takes over in the next frame; the story so far
    // uncovers from white.
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(g_Scene, SCENE_STORY_SO_FAR);
    EXPECT_EQ(cWipeManagerObj.pattern, cWipeManager::None_White);
    EXPECT_EQ(h.Finish(), 0);
}

TEST_F(TitleScene, AConfirmedResumeReadsTheSuspendFile)
{
    harness::Harness h(kGame);
    ReachTitle(h);
    g_TitleRecord.cursor = 1;
    Press(h, kKeyDecide);
    ASSERT_EQ(g_TitleState, TITLE_RESUME_MENU);
    // The least resume menu offers no slot: confirm as the full one will.
    g_SaveData.busy = 1;
    g_TitleStateFrames = 0;
    ASSERT_TRUE(h.Step(59));
    EXPECT_EQ(g_StoryFlowActive, 0);
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(g_SaveData.loadFromSuspend, 1);
    EXPECT_EQ(g_StoryFlowActive, 1);
    EXPECT_EQ(h.Finish(), 0);
}

TEST_F(TitleScene, TheCirclesKeepTurningFromAnglesNearTheLimits)
{
    harness::Harness h(kGame);
    ReachTitle(h);
    const struct {
        int32_t outer, inner;
    } starts[] = {{INT32_MAX - 3, INT32_MIN + 3}, {INT32_MIN, INT32_MAX}, {65535, 0}};
    for (const auto& start : starts) {
        g_TitleRecord.outerAngle = start.outer;
        g_TitleRecord.innerAngle = start.inner;
        ASSERT_TRUE(h.Step(3));
        // The same turn as unbounded counting, within one turn.
        EXPECT_EQ(g_TitleRecord.outerAngle, static_cast<int32_t>((static_cast<uint32_t>(start.outer) + 42u) & 0xFFFFu));
        EXPECT_EQ(g_TitleRecord.innerAngle, static_cast<int32_t>((static_cast<uint32_t>(start.inner) - 66u) & 0xFFFFu));
    }
    EXPECT_EQ(h.Finish(), 0);
}

TEST_F(TitleScene, TheTitleCallWaitsForTheTenthFrameOfTheFirstState)
{
    harness::Harness h(kGame);
    EnterTitle(h);
    ASSERT_TRUE(h.Step(9 - g_TitleStateFrames));
    EXPECT_EQ(g_TitleRecord.titleCallPlayed, 0);
    // The frame of the call skips the panels: a finished key configuration
    // waits for the next frame.
    g_TitleState = TITLE_KEY_CONFIG;
    g_KeyConfigManager.finished = 1;
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(g_TitleRecord.titleCallPlayed, 1);
    EXPECT_EQ(g_KeyConfigManager.finished, 1);
    EXPECT_EQ(g_TitleStateFrames, 10);
    EXPECT_EQ(h.Finish(), 0);
}

TEST_F(TitleScene, AFinishedKeyConfigurationRestartsAndHandsTheKeyMapToBothTalkManagers)
{
    harness::Harness h(kGame);
    ReachTitle(h);
    g_TitleState = TITLE_KEY_CONFIG;
    g_KeyConfigManager.frameCounter = 40;
    g_KeyConfigManager.loaded = 1;
    ASSERT_TRUE(h.Step(2));
    EXPECT_EQ(g_KeyConfigManager.loaded, 1) << "not finished: nothing restarts";
    EXPECT_GT(g_TitleStateFrames, 2);
    g_KeyboardKeyMap[4] = 57;
    g_PadButtonMap[0] = 9;
    g_KeyConfigManager.finished = 1;
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(g_KeyConfigManager.finished, 0);
    EXPECT_EQ(g_KeyConfigManager.loaded, 0);
    EXPECT_EQ(g_KeyConfigManager.frameCounter, 0);
    EXPECT_EQ(g_TitleStateFrames, 0);
    ASSERT_NE(g_ADVManager, nullptr);
    ASSERT_NE(g_ADVMapManager, nullptr);
    for (const ADVKeyConfig* taken : {&g_ADVManager->keyConfig(), &g_ADVMapManager->keyConfig()}) {
        EXPECT_EQ(taken->keys[4], 57);
        EXPECT_EQ(taken->padButtons[0], 9);
    }
    EXPECT_EQ(h.Finish(), 0);
}

}  // namespace
