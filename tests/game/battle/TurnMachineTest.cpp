// The turn machine over a stage: the stage start, the sub-state course of
// a whole turn with and without a third faction, the soft reset, the game
// over and the stage clear.
#include "tests/game/battle/BattleWorld.h"

#include "game/shell/BgmPlayerList.h"
#include "game/unit/PlayerBonds.h"

namespace {

using battletest::BattleWorld;
using battletest::StateRun;
using stagetest::Map;
using stagetest::Place;

// Placed at (10, 2) this id gives g_Field.enemies one entry at the stage start, while 120 gives
// g_Field.others one, which decides whether the third faction gets a phase.
constexpr int32_t kEnemyType = 4;
constexpr int32_t kOtherType = 120;

class TurnMachine : public BattleWorld {};

// Eight start cells (300-307) on a 12 x 10 map, with `extra` placements.
CStageModel StageWithStartCells(std::vector<CObjectChip> extra, int32_t startCells)
{
    // Start cell i lies at (i, 9), in the bottom row of the 10 high map, so startCells must stay
    // within the 12 columns. With 0 the map has no start cell and the party stays off it.
    CStageModel s;
    CMapModel m = Map(0, 12, 10);
    for (int32_t i = 0; i < startCells; ++i)
        m.objects.push_back(Place(300 + i, i, 9));
    for (const CObjectChip& c : extra)
        m.objects.push_back(c);
    s.maps.push_back(m);
    return s;
}

TEST_F(TurnMachine, StageStartPutsChapterThreesUnitsOnTheirStartCells)
{
    // Leftovers of an earlier stage, each set to a value the start must replace; without them the
    // checks below could pass on a fresh world.
    g_BattleMap.subState = BMS_ENEMY_AI;
    g_BattleMap.returnToTitle = 1;
    g_StageFlags[42] = 1;
    g_PlayerActionCount = 3;
    g_TurnCount = 9;
    cWipeManagerObj.WipeSet(cWipeManager::LeftFeed_white);
    StartChapter(3, StageWithStartCells({Place(kEnemyType, 10, 2, {1}, 1.0f)}, 8));

    for (int32_t id : {0, 1, 7}) {
        SCOPED_TRACE(id);
        const CPlayerCharacter& unit = Player(id);
        EXPECT_EQ(unit.mapPresence, PRESENCE_ON_MAP);
        EXPECT_EQ(unit.cellY, 9);
        EXPECT_LT(unit.cellX, 8);
    }
    // Eight start cells take units 0 to 7 by column, so unit 7 stands on the last one.
    EXPECT_EQ(Player(7).cellX, 7);
    EXPECT_EQ(g_BattleMap.subState, BMS_TURN_START);
    EXPECT_EQ(g_BattleMap.returnToTitle, 0);
    EXPECT_EQ(g_StageFlags[42], 0);
    EXPECT_EQ(g_PlayerActionCount, 0);
    EXPECT_EQ(g_TurnCount, 1);
    EXPECT_EQ(cWipeManagerObj.pattern, cWipeManager::None_White);
    // The cursor starts on unit 0.
    EXPECT_EQ(g_MapCursor.cellX, Player(0).cellX);
    EXPECT_EQ(g_MapCursor.cellY, 9);
}

// One turn of chapter 3 with one enemy and nobody of the party on the map.
TEST_F(TurnMachine, OneTurnWithoutHooksOrThirdFaction)
{
    StartChapter(3, StageWithStartCells({Place(kEnemyType, 10, 2, {1}, 1.0f)}, 0));
    ASSERT_EQ(g_Field.enemies.size(), 1u);
    std::vector<int32_t> turns;
    // The run begins in BMS_TURN_START as well, so the size test keeps the loop from ending on
    // that first entry and from reading back() of an empty list. The limit of 1000 frames turns a
    // stuck state into a failure.
    while (steps.size() < 2 || steps.back() != BMS_TURN_START) {
        ASSERT_LT(steps.size(), 1000u);
        Frame();
        turns.push_back(g_TurnCount);
    }
    const std::vector<StateRun> runs = Runs();
    // With no third faction the course goes from 61 straight to 69. No button is pressed, so state
    // 10 is left without input when nobody of the party is on the map.
    EXPECT_EQ(StatesOf(runs), (std::vector<int32_t>{0, 1, 8, 9, 10, 53, 54, 58, 60, 61, 69, 70, 71, 72, 77, 0}));
    EXPECT_EQ(runs[2], (StateRun{8, 65}));
    EXPECT_EQ(runs[7], (StateRun{58, 90}));
    // The turn rises in the frame of 77 and in no other.
    const size_t nextTurn = steps.size() - 2;
    ASSERT_EQ(steps[nextTurn], BMS_NEXT_TURN);
    for (size_t i = 0; i < turns.size(); ++i)
        EXPECT_EQ(turns[i], i < nextTurn ? 1 : 2) << "frame " << i;
}

TEST_F(TurnMachine, ADefeatedThirdFactionStillHasItsPhase)
{
    StartChapter(3, StageWithStartCells({Place(kEnemyType, 10, 2, {1}, 1.0f), Place(kOtherType, 9, 2, {}, 1.0f)}, 0));
    ASSERT_EQ(g_Field.others.size(), 1u);
    // The unit is marked defeated but stays in the list, and that is enough for states 62 to 68 to
    // run.
    g_Field.others[0]->defeated = 1;
    ASSERT_TRUE(RunUntil(BMS_TURN_END_TRAPS));
    const std::vector<StateRun> runs = Runs();
    const std::vector<int32_t> states = StatesOf(runs);
    const auto at = std::find(states.begin(), states.end(), BMS_ENEMY_PHASE_END);
    ASSERT_NE(at, states.end());
    EXPECT_EQ(std::vector<int32_t>(at, states.end()), (std::vector<int32_t>{61, 62, 66, 67, 68, 69}));
    // Two runs after 61 comes 66, the third faction's counterpart to the 90 frames of state 58.
    EXPECT_EQ(runs[static_cast<size_t>(at - states.begin()) + 2], (StateRun{66, 90}));
}

TEST_F(TurnMachine, TheTurnCursorGoesToTheFirstUnitOnTheMapUnlessKept)
{
    for (int32_t keep : {0, 1}) {
        SCOPED_TRACE(keep);
        ResetWorld();
        MakePlayers();
        // Unit 4 is the lowest id on the map, so the cursor goes to (6, 3) and not to unit 9,
        // though that one is nearer the old cell. With 60 pixels a cell, row 3 gives pixelY 180
        // and the kept row 1 gives 60.
        PutPlayer(4, 6, 3);
        PutPlayer(9, 2, 2);
        g_MapCursor.SetCell(1, 1);
        g_BattleMap.keepCursorAtTurnStart = keep;
        Frame();
        EXPECT_EQ(g_MapCursor.cellX, keep ? 1 : 6);
        EXPECT_EQ(g_MapCursor.pixelY, keep ? 60.0f : 180.0f);
        EXPECT_EQ(g_BattleMap.subState, BMS_TURN_START_EVENTS);
        EXPECT_EQ(g_PhaseBanner.stripX, 1280.0f);
        EXPECT_EQ(g_PhaseBanner.spinA, 16384);
    }
}

TEST_F(TurnMachine, SoftResetButtonsWorkUpToTheCommandMenu)
{
    constexpr uint16_t kCombo = INPUT_BUTTON8 | INPUT_BUTTON1 | INPUT_BUTTON2;
    struct Case {
        int32_t state;
        uint16_t buttons;
        bool toTitle;
    };
    // States 14 and 15 are the two sides of the limit. The fourth case drops button 8 in a state
    // that allows the reset, so the state alone does not trigger it.
    for (const Case c : {Case{14, kCombo, true}, Case{0, kCombo, true}, Case{15, kCombo, false},
                         Case{14, INPUT_BUTTON1 | INPUT_BUTTON2, false}, Case{60, kCombo, false}}) {
        SCOPED_TRACE(c.state);
        ResetWorld();
        g_Scene = SCENE_BATTLE_MAP;
        g_Chapter = 3;
        g_ChapterStep = 6;
        g_StoryFlowActive = 1;
        g_BattleMap.subState = c.state;
        Frame(c.buttons);
        EXPECT_EQ(g_Scene, c.toTitle ? SCENE_TITLE : SCENE_BATTLE_MAP);
        EXPECT_EQ(g_Chapter, c.toTitle ? 0 : 3);
        EXPECT_EQ(g_StoryFlowActive, c.toTitle ? 0 : 1);
        EXPECT_EQ(g_BattleMap.returnToTitle, c.toTitle ? 1 : 0);
    }
}

TEST_F(TurnMachine, GameOverWaitsThenLeavesForTheTitle)
{
    MakePlayers();
    g_Chapter = 3;
    GameOver();
    EXPECT_EQ(g_BattleMap.subState, BMS_GAME_OVER);
    EXPECT_EQ(g_BattleMap.resultSlideA, -300);
    EXPECT_EQ(g_BattleMap.resultSlideB, 1300);
    EXPECT_EQ(g_BgmPlayers.currentId, BGM_GAMEOVER);
    // Frames 1 to 149 ignore both buttons; the press in frame 150 is the first to count.
    for (int i = 1; i < 150; ++i) {
        Frame(i % 2 ? INPUT_BUTTON1 : INPUT_BUTTON2);
        ASSERT_EQ(g_BattleMap.subState, BMS_GAME_OVER) << "frame " << i;
    }
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(g_BattleMap.subState, BMS_LEAVING);
    EXPECT_EQ(cWipeManagerObj.pattern, cWipeManager::LeftFeed_white);
    // The wipe runs for 59 frames with the scene unchanged, and the 60th switches to the title and
    // clears the story progress.
    for (int i = 1; i < 60; ++i) {
        Frame(INPUT_BUTTON1);
        ASSERT_EQ(g_Scene, SCENE_BATTLE_MAP) << "frame " << i;
    }
    Frame();
    EXPECT_EQ(g_Scene, SCENE_TITLE);
    EXPECT_EQ(g_Chapter, 0);
    EXPECT_EQ(g_ChapterStep, 0);
    EXPECT_EQ(g_StoryFlowActive, 0);
    EXPECT_EQ(g_SaveData.menuMode, SAVEMENU_LOAD);
}

TEST_F(TurnMachine, StageClearFinishesOnceAfterFrameSixty)
{
    MakePlayers();
    PutPlayer(0, 1, 1);
    PutPlayer(3, 2, 1);
    // A withdrawn unit still counts as having sortied, so its pairs with 0 and 3 are expected
    // below.
    PutPlayer(5, 3, 1).mapPresence = PRESENCE_WITHDRAWN;
    PutEnemy(5, 5)->defeated = 1;
    PutEvent(4, 4, 200);
    g_Chapter = 3;
    // Starting from zero means a 1 below comes from this stage alone.
    ClearPairSortieCounts();
    StageClear();
    g_BattleMap.subState = BMS_STAGE_CLEAR;
    Frames(9);
    Frame(INPUT_BUTTON2);  // frame 10 skips to 60
    EXPECT_EQ(g_BattleMap.stateFrames, 60);
    EXPECT_EQ(g_ChapterStepDone, 0);
    Frame(INPUT_BUTTON1);  // frame 61
    EXPECT_EQ(g_ChapterStepDone, 1);
    EXPECT_TRUE(g_Field.enemies.empty());
    EXPECT_TRUE(g_Field.events.empty());
    // Further presses after the finish must not count the pairs again; a second finish would make
    // the counts 2.
    for (int i = 0; i < 5; ++i)
        Frame(INPUT_BUTTON1);
    EXPECT_EQ(g_PairSortieCount[0][3], 1);
    EXPECT_EQ(g_PairSortieCount[0][5], 1);
    EXPECT_EQ(g_PairSortieCount[3][5], 1);
    EXPECT_EQ(g_PairSortieCount[0][1], 0);
}

TEST_F(TurnMachine, StageClearPressesAtFrameSixtyDoNothing)
{
    MakePlayers();
    g_Chapter = 3;
    StageClear();
    g_BattleMap.subState = BMS_STAGE_CLEAR;
    Frames(59);
    Frame(INPUT_BUTTON1);  // frame 60: neither a skip nor the finish
    EXPECT_EQ(g_BattleMap.stateFrames, 60);
    EXPECT_EQ(g_ChapterStepDone, 0);
    Frame();
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(g_ChapterStepDone, 1);
}

TEST_F(TurnMachine, ThePlayerBannerLastsSixtyFiveFrames)
{
    MakePlayers();
    g_Field.statusUnit = 5;
    g_Field.statusFrame = 7;
    g_BattleMap.subState = BMS_PLAYER_BANNER;
    // The status fields keep their values through frame 64 and are cleared in the 65th, together
    // with the change of state, so the status step starts from unit 0 and frame 0.
    Frames(64);
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_BANNER);
    EXPECT_EQ(g_Field.statusUnit, 5);
    Frame();
    EXPECT_EQ(g_BattleMap.subState, BMS_TURN_START_STATUS);
    EXPECT_EQ(g_BattleMap.stateFrames, 0);
    EXPECT_EQ(g_Field.statusUnit, 0);
    EXPECT_EQ(g_Field.statusFrame, 0);
}

}  // namespace
