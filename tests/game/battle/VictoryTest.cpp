// Victory and defeat by chapter, the tests' timing, and the stage clear's
// records.
#include "tests/game/battle/BattleWorld.h"

#include "game/battle/EnemyPhase.h"
#include "game/field/EventKinds.h"

namespace {

using battletest::BattleWorld;

// Each test builds a small field, changes one thing on it and looks at the sub-state one frame
// later. Calm makes the field from nothing, so a table test can call it per row without a win or a
// loss carrying over; FrameIn then runs the single frame in a chosen sub-state.
class VictoryDefeat : public BattleWorld {
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        MakePlayers();
    }

    // A chapter's field where nothing is won or lost yet: units 0 and 1 on
    // the map, one living enemy, a food store.
    void Calm(int32_t chapter)
    {
        ResetWorld();
        MakePlayers();
        g_Chapter = chapter;
        PutPlayer(0, 1, 1);
        PutPlayer(1, 2, 1);
        // Id 3 is none of the boss ids used in the cases (72, 27, 85), so a boss rule cannot be
        // met until Win changes the id.
        PutEnemy(5, 5)->unitId = 3;
        // Chapter 11 is lost without a standing food store, so the calm field needs one.
        PutEvent(8, 8, EVENT_FOOD_STORE);
        steps.clear();
    }

    // Forces the sub-state and restarts its frame count, so the outcome of an earlier call does
    // not matter. Getting the same value back means the frame neither won, lost nor moved on.
    static int32_t FrameIn(int32_t state)
    {
        g_BattleMap.subState = state;
        g_BattleMap.stateFrames = 0;
        Frame();
        return g_BattleMap.subState;
    }
};

enum WinSetup { ROUT, BOSS, WITHDRAW, TURN_EIGHT };

// Expects a field fresh from Calm, where enemies[0] is the sole enemy. ROUT and BOSS both bring it
// down; they differ in its id, which ROUT leaves at 3.
void Win(WinSetup setup, int32_t bossId)
{
    switch (setup) {
    case ROUT: g_Field.enemies[0]->defeated = 1; break;
    case BOSS: g_Field.enemies[0]->unitId = bossId; g_Field.enemies[0]->defeated = 1; break;
    case WITHDRAW:
        // Units that never were on the map keep their presence; after Calm this touches units 0
        // and 1.
        for (CPlayerCharacter* unit : g_Field.players)
            if (unit->mapPresence == PRESENCE_ON_MAP)
                unit->mapPresence = PRESENCE_WITHDRAWN;
        break;
    case TURN_EIGHT: g_TurnCount = 8; break;
    }
}

TEST_F(VictoryDefeat, EachChaptersVictoryRule)
{
    struct Case {
        int32_t chapter;
        WinSetup setup;
        int32_t bossId;
        bool wins;
    };
    std::vector<Case> cases;
    // The -3 shows that a chapter number below the real ones falls under the rout rule too.
    for (int32_t c : {0, 3, 4, 6, 9, 11, 13, 16, 19, 25, -3})
        cases.push_back({c, ROUT, 0, true});
    for (int32_t c : {1, 14, 18})
        cases.push_back({c, ROUT, 0, false});
    cases.push_back({2, BOSS, 72, true});
    // 27 is the boss of chapter 5; felling it in chapter 2 wins nothing. The same goes for 72 in
    // chapter 20.
    cases.push_back({2, BOSS, 27, false});
    cases.push_back({2, ROUT, 0, false});
    cases.push_back({5, BOSS, 27, true});
    cases.push_back({20, BOSS, 85, true});
    cases.push_back({20, BOSS, 72, false});
    for (int32_t c : {7, 10, 12, 15, 17})
        cases.push_back({c, WITHDRAW, 0, true});
    cases.push_back({3, WITHDRAW, 0, false});
    cases.push_back({8, TURN_EIGHT, 0, true});
    // Comes right after the case that set the turn count to 8, so it also needs Calm to bring the
    // count down again.
    cases.push_back({8, ROUT, 0, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chapter " << c.chapter << " setup " << c.setup << " boss " << c.bossId);
        Calm(c.chapter);
        // First a frame with nothing done, so that a clear further down can come only from Win.
        EXPECT_EQ(FrameIn(BMS_PLAYER_IDLE), BMS_PLAYER_IDLE);
        Win(c.setup, c.bossId);
        // The rout counts only back in 10 or at the enemy phase's end.
        if (c.setup == ROUT && c.wins) {
            EXPECT_EQ(FrameIn(BMS_COMMAND_MENU), BMS_COMMAND_MENU);
        }
        EXPECT_EQ(FrameIn(BMS_PLAYER_IDLE), c.wins ? BMS_STAGE_CLEAR : BMS_PLAYER_IDLE);
    }
}

TEST_F(VictoryDefeat, NoVictoryDuringFightsOrFromSixtyEightOn)
{
    struct Case {
        int32_t state;
        int32_t enemyStep;
        int32_t otherStep;
        bool runs;
    };
    // The step that matters depends on the state: 60 is held by enemy steps 6 to 10 and free at 5
    // and 11, while 67 is held by the other side's steps 6 and 9, free at 10, and ignores an enemy
    // step of 8. From 68 up the rows give false, below zero true.
    const Case cases[] = {
        {10, 0, 0, true},  {41, 0, 0, true},  {42, 0, 0, false}, {46, 0, 0, false}, {47, 0, 0, true},
        {60, 5, 0, true},  {60, 6, 0, false}, {60, 10, 0, false}, {60, 11, 0, true}, {52, 8, 0, false},
        {61, 8, 0, true},  {67, 0, 6, false}, {67, 0, 9, false}, {67, 0, 10, true}, {67, 8, 0, true},
        {68, 0, 0, false}, {79, 0, 0, false}, {-5, 0, 0, true},  {300, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        g_Field.enemyAiStep = c.enemyStep;
        g_Field.otherAiStep = c.otherStep;
        EXPECT_EQ(VictoryTestRuns(c.state), c.runs);
    }
}

// Chapter 2 with the boss already down: the enemy machine's fight holds the
// clear, which comes in the first frame after it.
TEST_F(VictoryDefeat, ABossFallingInTheEnemyPhaseClearsAfterItsFight)
{
    Calm(2);
    g_Field.enemies[0]->unitId = 72;
    g_Field.enemies[0]->defeated = 1;
    talks.hold = true;
    ADVMapManager::getInstance()->playTalk(11, -1);
    for (int32_t step = kEnemyFightStepFirst; step <= kEnemyFightStepLast; ++step) {
        g_Field.enemyAiStep = step;
        EXPECT_FALSE(VictoryTestRuns(BMS_ENEMY_AI)) << step;
    }
    // The player's fight talk holds open: no clear; after it, the clear.
    g_BattleMap.subState = BMS_FIGHT_TALK;
    Frames(10);
    EXPECT_EQ(g_BattleMap.subState, BMS_FIGHT_TALK);
    talks.hold = false;
    // Takes back the last fight step that the loop left behind, before the frames run on.
    g_Field.enemyAiStep = 0;
    ASSERT_TRUE(RunUntil(BMS_STAGE_CLEAR, 20));
    // The fight and its after-talk check ran first; the frame that left 45
    // for 47 cleared.
    EXPECT_EQ(StatesOf(Runs()), (std::vector<int32_t>{44, 43, 42, 45, 80}));
    EXPECT_EQ(g_SaveData.chapterClearTurns[2], 1);
}

TEST_F(VictoryDefeat, EachChaptersDefeatRule)
{
    struct Case {
        int32_t chapter;
        std::vector<int32_t> fallen;
        bool loses;
    };
    // Unit 1 is not vital everywhere: its fall loses chapters 0, 13, 18, 40 and -1 but not 1, 5,
    // 11 or 12. The last row fells the nine units this test has on the map, which is what loses
    // chapter 11.
    const Case cases[] = {
        {1, {4}, true},  {1, {1}, false}, {2, {6}, true},   {3, {7}, true},   {5, {1}, false},
        {6, {10}, true}, {7, {11}, true}, {8, {9}, true},   {12, {5}, true},  {12, {1}, false},
        {18, {0}, true}, {18, {1}, true}, {18, {2}, false}, {0, {1}, true},   {13, {1}, true},
        {20, {0}, false}, {40, {1}, true}, {-1, {1}, true}, {11, {1}, false}, {11, {0, 1, 4, 5, 6, 7, 9, 10, 11}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chapter " << c.chapter);
        Calm(c.chapter);
        for (int32_t id : {4, 5, 6, 7, 9, 10, 11})
            PutPlayer(id, id, 4);
        for (int32_t id : c.fallen)
            Player(id).defeated = 1;
        // A walk that is not cut short by defeat ends in the command menu within this one frame,
        // so both outcomes leave the state.
        EXPECT_EQ(FrameIn(BMS_MOVE_WALK), c.loses ? BMS_GAME_OVER : BMS_COMMAND_MENU);
    }
}

TEST_F(VictoryDefeat, ChapterElevenIsLostWithItsFoodStoresOrItsArmy)
{
    Calm(11);
    EXPECT_EQ(FrameIn(BMS_PLAYER_IDLE), BMS_PLAYER_IDLE);
    // Calm places a single event, so index 0 is the food store.
    g_Field.events[0]->gone = 1;
    EXPECT_EQ(FrameIn(BMS_PLAYER_IDLE), BMS_GAME_OVER);

    Calm(11);
    for (CPlayerCharacter* unit : g_Field.players)
        unit->mapPresence = PRESENCE_OFF_MAP;
    EXPECT_EQ(FrameIn(BMS_PLAYER_IDLE), BMS_GAME_OVER);

    Calm(11);
    // The list holds plain pointers: the units are deleted first and the list emptied at once,
    // before a frame could read them. A party with nobody in it counts as a lost army.
    for (CPlayerCharacter* unit : g_Field.players)
        delete unit;
    g_Field.players.clear();
    EXPECT_EQ(FrameIn(BMS_PLAYER_IDLE), BMS_GAME_OVER);
}

TEST_F(VictoryDefeat, TheClearRecordsTurnsBestUnitAndBonus)
{
    struct Case {
        int32_t chapter;
        std::vector<std::pair<int32_t, int32_t>> scores;  // unit, score
        int32_t mvp;
        int32_t bonus;
    };
    // Units 4 and 6 tie at 9 and the lower index wins, although unit 4 has withdrawn. With no
    // scores the best unit is 0 as well, but its count stays, unlike in the third row where unit 0
    // earned it.
    const Case cases[] = {
        {3, {{2, 5}, {4, 9}, {6, 9}}, 4, 0},
        {3, {}, 0, 0},
        {6, {{0, 1}}, 0, 1000},
        {11, {{1, 3}}, 1, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chapter);
        Calm(c.chapter);
        PutPlayer(2, 3, 3);
        PutPlayer(4, 4, 3).mapPresence = PRESENCE_WITHDRAWN;
        PutPlayer(6, 5, 3);
        PutPlayer(8, 6, 3).defeated = 1;
        Player(8).stageScore = 50;   // defeated: not counted
        Player(12).stageScore = 60;  // off the map: not counted
        for (auto [id, score] : c.scores)
            Player(id).stageScore = score;
        // The field is the same in each case, so the chapter alone decides the bonus. It has two
        // standing pickups of value 4, one of value 3 and one gone; with the store from Calm, two
        // food stores stand and one is gone.
        PutEvent(1, 8, EVENT_PICKUP)->value = 4;
        PutEvent(2, 8, EVENT_PICKUP)->value = 4;
        PutEvent(3, 8, EVENT_PICKUP)->value = 3;
        CEventBaseObject* gone = PutEvent(4, 8, EVENT_PICKUP);
        gone->value = 4;
        gone->gone = 1;
        PutEvent(5, 8, EVENT_FOOD_STORE)->gone = 1;
        PutEvent(6, 8, EVENT_FOOD_STORE);
        g_BattleMap.money = 100;
        g_TurnCount = 7;
        const int32_t before = Player(c.mvp).mvpCount;
        StageClear();
        EXPECT_EQ(g_BattleMap.mvpUnit, c.mvp);
        EXPECT_EQ(Player(c.mvp).mvpCount, before + (c.scores.empty() ? 0 : 1));
        EXPECT_EQ(g_BattleMap.money, 100 + c.bonus);
        EXPECT_EQ(g_SaveData.chapterClearTurns[c.chapter], 7);
        EXPECT_EQ(g_SaveData.chapterMvp[c.chapter], c.mvp);
    }
}

TEST_F(VictoryDefeat, AChapterOutsideTheRecordsWritesNone)
{
    g_SaveData.InitStatic();
    // One below the first record, then 30 and a huge number, where an unchecked index would write
    // outside the arrays. The best unit is still chosen; only the records are left alone.
    for (int32_t chapter : {-1, 30, 1 << 30}) {
        Calm(chapter);
        Player(0).stageScore = 4;
        g_TurnCount = 5;
        StageClear();
        EXPECT_EQ(g_BattleMap.mvpUnit, 0);
    }
    for (int i = 0; i < kSaveChapterCount; ++i) {
        EXPECT_EQ(g_SaveData.chapterClearTurns[i], 0) << i;
        EXPECT_EQ(g_SaveData.chapterMvp[i], 0) << i;
    }
}

}  // namespace
