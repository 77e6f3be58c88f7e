// The end of the game as a player meets it, on the sample data: the last
// battle resumed from a suspend file (made with mvsave) with the final boss
// one blow from defeat, the blow struck by input, the victory and the last
// talks passed with decide, the ending's first frames and its clear report;
// then the later phases, reached by setting the ending's state, the finale
// into the save menu, the clear save made by input, and the load menu that
// shows the cleared game and will not load it.
#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/battle/CMapCursor.h"
#include "game/camp/Ending.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/save/SaveFolder.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/ChapterTable.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/UnitCommands.h"
#include "platform/PlatInputInject.h"
#include "tests/harness/HarnessInput.h"
#include "tests/harness/SampleGame.h"
#include "tests/scenario/LastScreenOnFailure.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kKeyUp = 200, kKeyDown = 208, kKeyLeft = 203, kKeyRight = 205;
constexpr int kKeyDecide = 44;
constexpr int32_t kFinalBoss = 85;
constexpr int kResumeEntry = 1;

// Frames of the title's uncovering wipe and a little more: the menu at rest.
constexpr int kUncoverFrames = 28;

class EndingScenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::ResetInputInjection();
        ASSERT_TRUE(harness::SampleDataExists());
    }
    void TearDown() override
    {
        scenario::KeepLastScreenIfFailed(game_.get());
        harness::FinishGame(game_);
    }

    // Builds `text` (a dump-style save text of this folder) with mvsave into
    // the game's save folder as `file`, then boots and steps to the title
    // menu at rest.
    void BootWithSave(const std::string& text, const std::string& file)
    {
        game_ = std::make_unique<harness::Harness>(harness::kGameOnSampleData);
        std::filesystem::create_directories(SaveFolder());
        const std::string command = std::string(MV_MVSAVE) + " build " + MV_SCENARIO_DIR + "/" + text + " " +
                                    SaveFolder() + file;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        ASSERT_TRUE(game_->Boot());
        ASSERT_TRUE(StepUntil([] { return g_Scene == SCENE_TITLE; }, 20));
        Steps(kUncoverFrames);
    }

    std::string SaveFolder() const { return game_->DataHome() + "/Quorrin/Teshmirsave/"; }

    void Steps(int n) { ASSERT_TRUE(game_->Step(n)) << "the game ended in frame " << game_->FrameCount(); }

    // A key held for the frame that polls it, after a frame that saw it up.
    void Press(int key)
    {
        Steps(2);
        harness::PressKey(key);
        Steps(2);
        harness::ReleaseKey(key);
    }

    // Frames until `done` holds (checked before each), at most `limit`; with
    // `key`, that key is pressed every `every` frames meanwhile, as a player
    // going through texts would.
    bool StepUntil(const std::function<bool()>& done, int limit, int key = 0, int every = 12)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            if (key && i % every == 0)
                harness::PressKey(key);
            if (key && i % every == 2)
                harness::ReleaseKey(key);
            if (!game_->Step(1))
                return false;
        }
        if (key)
            harness::ReleaseKey(key);
        return done();
    }

    // The title menu's cursor moved to `entry` by the arrows, then decide.
    void ChooseTitleEntry(int entry)
    {
        while (g_TitleRecord.cursor != entry) {
            const int before = g_TitleRecord.cursor;
            Press(g_TitleRecord.cursor < entry ? kKeyDown : kKeyUp);
            ASSERT_NE(g_TitleRecord.cursor, before) << "the title's cursor does not move";
        }
        Press(kKeyDecide);
    }

    // The battle map's cursor walked onto (x, y) with the arrows.
    void MoveMapCursorTo(int32_t x, int32_t y)
    {
        for (int i = 0; i < 40 && (g_MapCursor.cellX != x || g_MapCursor.cellY != y); ++i)
            Press(g_MapCursor.cellX < x   ? kKeyRight
                  : g_MapCursor.cellX > x ? kKeyLeft
                  : g_MapCursor.cellY < y ? kKeyDown
                                          : kKeyUp);
        ASSERT_EQ(g_MapCursor.cellX, x);
        ASSERT_EQ(g_MapCursor.cellY, y);
    }

    // The command menu's cursor moved down to `command`, then decide.
    void ChooseCommand(const CPlayerCharacter& unit, int32_t command)
    {
        const int32_t* end = unit.menuCommands + unit.menuCount;
        const int32_t* at = std::find(static_cast<const int32_t*>(unit.menuCommands), end, command);
        ASSERT_NE(at, end) << "command " << command << " is not offered";
        for (int32_t i = 0; i < at - unit.menuCommands; ++i)
            Press(kKeyDown);
        Press(kKeyDecide);
    }

    bool MusicPlayed(const std::string& file) const
    {
        const auto& calls = game_->MusicCalls();
        return std::any_of(calls.begin(), calls.end(),
                           [&](const plat::MusicCall& c) { return c.text.find(file) != std::string::npos; });
    }

    size_t Requests(const std::string& image) const
    {
        return harness::DrawRecorder::OnTexture(game_->Draws().LastFrame(), image).size();
    }

    std::unique_ptr<harness::Harness> game_;
};

// The lines of a clear report (CR LF ends), in its own Shift-JIS, which is
// what the literals here are compiled to.
std::vector<std::string> ReportLines(const std::string& path)
{
    const std::string text = testfiles::ReadWholeFile(path);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::string PlayTimeLine(int seconds)
{
    return std::to_string(seconds / 3600) + "時間　" + std::to_string(seconds / 60 % 60) + "分　" +
           std::to_string(seconds - 60 * (seconds / 60)) + "秒";
}

CEnemyCharacter* FinalBoss()
{
    for (CEnemyCharacter* unit : g_Field.enemies)
        if (unit && unit->unitId == kFinalBoss)
            return unit;
    return nullptr;
}

TEST_F(EndingScenario, TheFinalBlowRunsIntoTheEndingItsClearReportAndAClearSaveTheLoadMenuShows)
{
    BootWithSave("final_battle_suspend.txt", SaveSuspendFileName(0));
    ASSERT_EQ(g_SaveData.suspendChapter[0], kFinalChapter);

    // Resume: the resume menu on slot 0, its prompt opens on "no".
    ChooseTitleEntry(kResumeEntry);
    ASSERT_EQ(g_TitleState, TITLE_RESUME_MENU);
    Press(kKeyDecide);
    ASSERT_EQ(g_SaveData.promptOpen, 1);
    Press(kKeyLeft);
    Press(kKeyDecide);
    ASSERT_TRUE(StepUntil([] { return g_Scene == SCENE_BATTLE_MAP && g_BattleMap.subState == BMS_PLAYER_IDLE; }, 600));
    EXPECT_EQ(g_Chapter, kFinalChapter);
    EXPECT_FALSE(std::filesystem::exists(SaveFolder() + SaveSuspendFileName(0))) << "a resumed suspend file goes";
    CEnemyCharacter* boss = FinalBoss();
    ASSERT_NE(boss, nullptr);
    ASSERT_EQ(boss->hp, 1);

    // Unit 0 attacks the boss from where it stands.
    const CPlayerCharacter& hero = *g_Field.players[0];
    MoveMapCursorTo(hero.cellX, hero.cellY);
    Press(kKeyDecide);
    ASSERT_EQ(g_BattleMap.subState, BMS_MOVE_SELECT);
    Press(kKeyDecide);
    ASSERT_TRUE(StepUntil([] { return g_BattleMap.subState == BMS_COMMAND_MENU; }, 60));
    Steps(6);
    ChooseCommand(hero, CMD_ATTACK);
    ASSERT_EQ(g_BattleMap.subState, BMS_ATTACK);
    Steps(3);
    ASSERT_EQ(g_BattleScene.enemyUnit, boss->serial) << "the target window starts on the boss, the only foe in reach";
    const int playSecondsAtStart = g_SaveData.gamePlaySeconds;
    const size_t soundsBefore = game_->SoundCalls().size();
    Press(kKeyDecide);

    // The fight, the victory, the last talk and the two epilogue talks, all
    // passed with decide, until the ending starts.
    ASSERT_TRUE(StepUntil([] { return g_BattleMap.subState == BMS_STAGE_CLEAR || g_Scene != SCENE_BATTLE_MAP; }, 2000,
                          kKeyDecide));
    EXPECT_TRUE(boss->defeated);
    EXPECT_EQ(g_SaveData.chapterClearTurns[kFinalChapter], 1) << "won on the first turn";
    EXPECT_EQ(g_SaveData.chapterMvp[kFinalChapter], hero.unitId) << "the one who struck is the best unit";
    const std::vector<std::string> sounds = game_->SoundsPlayedSince(soundsBefore);
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "SE/stageclear.wav"), sounds.end()) << "the victory jingle";
    ASSERT_TRUE(StepUntil([] { return g_Scene == SCENE_ENDING; }, 20000, kKeyDecide))
        << "scene " << g_Scene << " step " << g_ChapterStep;
    EXPECT_EQ(g_Chapter, kEndingChapter);
    EXPECT_EQ(g_EndingState.phase, ENDING_STAFF_ROLL);
    const int playSeconds = g_SaveData.gamePlaySeconds;
    EXPECT_GE(playSeconds, playSecondsAtStart);

    // The clear report: the first clear is number 0; the records are the
    // save's and this battle's.
    const std::vector<std::string> report = ReportLines(SaveFolder() + "ClearData0.txt");
    ASSERT_GE(report.size(), 10u) << "no clear report in " << SaveFolder();
    EXPECT_EQ(report[0], "■Miraveth　戦績");
    EXPECT_EQ(report[3], "難易度：ノーマル");
    EXPECT_EQ(report.back(), PlayTimeLine(playSeconds));
    const auto has = [&report](const std::string& line) {
        return std::find(report.begin(), report.end(), line) != report.end();
    };
    EXPECT_TRUE(has("クリアターン数　22")) << "chapter 19's turns from the save";
    EXPECT_TRUE(has("クリアターン数　1")) << "the last battle's turn";
    EXPECT_TRUE(has("２０章　" + ChapterTitle(kFinalChapter)));
    EXPECT_EQ(g_SaveData.clearCount, 0) << "raised only when the finale ends";

    // The ending's first frames: its music and the staff roll's first panel.
    Steps(30);
    EXPECT_TRUE(MusicPlayed("talk_jouka.ogg"));
    EXPECT_EQ(Requests("staffroll_name01.png"), 1u);
    EXPECT_EQ(Requests("chapterresult.png"), 1u) << "the result frame of the background";

    // Later phases, reached by setting the ending's state: the first
    // epilogue page, then the last page's end into the finale.
    g_EndingState.phase = ENDING_EPILOGUE;
    g_EndingState.step = 0;
    g_EndingState.frame = 0;
    Steps(45);
    EXPECT_EQ(g_EndingState.fadeAlpha, 255);
    EXPECT_GT(Requests("gojitudan.png"), 0u);
    EXPECT_GT(Requests("gojitudan_chara.png"), 0u);
    g_EndingState.step = 15;
    g_EndingState.frame = 1085;
    ASSERT_TRUE(StepUntil([] { return g_EndingState.phase == ENDING_FINALE; }, 10));
    Steps(3);
    EXPECT_TRUE(MusicPlayed("finale.ogg"));

    // The finale's end: the clear count raised, the save menu.
    const int clears = g_SaveData.clearCount;
    g_EndingState.frame = 8590;
    ASSERT_TRUE(StepUntil([] { return g_EndingState.phase == ENDING_SAVE; }, 15));
    EXPECT_EQ(g_SaveData.clearCount, clears + 1);
    Steps(40);

    // Decide saves the cleared game into the slot under the cursor and
    // returns to the title.
    const int slot = g_SaveData.page * 12 + g_SaveData.cursor;
    const std::string slotFile = SaveFolder() + SaveSlotFileName(slot);
    EXPECT_FALSE(std::filesystem::exists(slotFile));
    Press(kKeyDecide);
    ASSERT_TRUE(StepUntil([] { return g_Scene == SCENE_TITLE; }, 10));
    EXPECT_TRUE(std::filesystem::exists(slotFile));
    EXPECT_EQ(g_Chapter, 0);
    EXPECT_EQ(g_StoryFlowActive, 0);

    // The load menu shows the slot as a cleared game and does not load it.
    Steps(kUncoverFrames);
    ChooseTitleEntry(0);
    ASSERT_EQ(g_TitleState, TITLE_LOAD_MENU);
    Steps(20);
    EXPECT_GT(g_SaveData.slotChapter[slot], kFinalChapter);
    EXPECT_EQ(g_SaveData.slotDifficulty[slot], 1);
    const std::vector<std::string> texts =
        harness::DrawRecorder::Texts(harness::DrawRecorder::FontStrings(game_->Draws().LastFrame()));
    EXPECT_EQ(ChapterTitle(g_SaveData.slotChapter[slot]), "クリアデータ");
    EXPECT_NE(std::find(texts.begin(), texts.end(), ChapterTitle(g_SaveData.slotChapter[slot])), texts.end())
        << "the box shows the cleared game";
    ASSERT_EQ(g_SaveData.page * 12 + g_SaveData.cursor, slot) << "the load menu opens on the slot just saved";
    Press(kKeyDecide);
    Steps(30);
    EXPECT_EQ(g_Scene, SCENE_TITLE);
    EXPECT_EQ(g_TitleState, TITLE_LOAD_MENU) << "a cleared game is shown but not loaded";
}

}  // namespace
