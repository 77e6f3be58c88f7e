// The scripted scenes driven in the battle map's order: the camera-and-talk
// scenes through enemy phases, the per-frame scenes frame by frame with
// their stand-alone talks answered a frame later; conditions, steps, talks
// asked, and the enemies of the waves with their cells and classes.
#include "FieldTestWorld.h"

#include "ClassName.h"
#include "EventRunner.h"
#include "game/field/CEvent_Special.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterTable.h"
#include "game/shell/MapScroll.h"

#include <set>
#include <utility>

namespace {

using eventrunner::EnemyPhaseStart;
using eventrunner::LastTalk;
using eventrunner::PhaseResult;

using Cell = std::pair<int32_t, int32_t>;

// The fixture clears the globals that scenes read or write, so one test can't start another's
// scene: the stage flags, the music id and the victory text of entry 15. A test places scenes
// whose value picks what they do, drives them by enemy phases or by Frames, and reads their step,
// runState and gone.
class SpecialEventTest : public FieldTestWorld {
protected:
    void SetUp() override
    {
        FieldTestWorld::SetUp();
        ResetMapScroll();
        MakePlayers();
        std::fill(std::begin(g_StageFlags), std::end(g_StageFlags), 0);
        g_BgmPlayers.currentId = 0;
        g_VictoryConditions[15].clear();
    }

    void TearDown() override
    {
        DestroyTalkManagers();
        g_BgmPlayers.currentId = 0;
        g_VictoryConditions[15].clear();
        FieldTestWorld::TearDown();
    }

    // The flag index defaults to 0, and SetUp leaves flag 0 cleared. Some scenes wait for the flag
    // at this index, others for fixed ones such as 33 or 50 to 52, whatever index is given here.
    static CEventBaseObject* PlaceScene(int32_t value, int32_t x = 8, int32_t y = 8, int32_t flagIndex = 0)
    {
        return eventrunner::PlaceEvent(EVENT_SCRIPTED, x, y, value, 0.0f, flagIndex);
    }

    static CEnemyCharacter* PutEnemyOf(int32_t unitId, int32_t x, int32_t y)
    {
        CEnemyCharacter* enemy = PutEnemy(x, y);
        enemy->unitId = unitId;
        // Mode 9 is a marker: a scene that changes an enemy's mode leaves another value, and an
        // enemy it didn't touch still holds 9.
        enemy->aiMode = 9;
        return enemy;
    }

    // Frames of the per-frame updates in the player phase (sub-state 10);
    // a stand-alone talk returns in the frame after it began. Returns the
    // talks asked.
    static std::vector<int32_t> Frames(int count)
    {
        std::vector<int32_t> talks;
        // The talk known before the first frame is the baseline, so an older one isn't reported
        // again. A talk is noticed by its changed id only; the same id asked twice in a row would
        // be listed once.
        int32_t last = LastTalk();
        for (int i = 0; i < count; ++i) {
            // The state is put back before the updates run, so in the frame after a talk began the
            // scene can already ask for its next one. A test that sets returnState to the talk
            // state itself keeps the talk running.
            if (g_BattleMap.subState == eventrunner::kStandaloneTalk)
                g_BattleMap.subState = g_BattleMap.returnState;
            eventrunner::PerFrameUpdates();
            if (LastTalk() != last) {
                last = LastTalk();
                talks.push_back(last);
            }
        }
        return talks;
    }

    // Starting at `from` leaves out the enemies before that index. As a set merges equal cells, it
    // is smaller than the enemy list when two enemies share a cell.
    static std::set<Cell> EnemyCells(size_t from = 0)
    {
        std::set<Cell> cells;
        for (size_t i = from; i < g_Field.enemies.size(); ++i)
            cells.insert({g_Field.enemies[i]->cellX, g_Field.enemies[i]->cellY});
        return cells;
    }

    static int CountEffects(int32_t kind)
    {
        int n = 0;
        for (const FieldEffect& e : ActiveEffects())
            n += e.kind == kind ? 1 : 0;
        return n;
    }
};

TEST_F(SpecialEventTest, ConstructionIsInvisiblePerFrameWithTheEnemyHook)
{
    CEventBaseObject* scene = PlaceScene(4);
    ASSERT_NE(scene, nullptr);
    // These are the values before any update. The first per-frame call can change them: the camera
    // scenes clear perFrame, and scene 8 moves its hook to the player phase.
    EXPECT_EQ(scene->perFrame, 1);
    EXPECT_EQ(scene->phaseHook, ENEMY_PHASE_START);
    EXPECT_EQ(scene->visible, 0);
}

TEST_F(SpecialEventTest, CameraScenesWaitTalkAndAct)
{
    struct Case {
        int32_t value;
        Cell camera;
        int32_t talk;
    };
    // Each row has the scene's value, the cell the cursor must end on and the talk asked. Scenes 9
    // and 11 go to (4, 12), where the standing enemy 76 is put below.
    const Case cases[] = {{0, {6, 1}, 19}, {9, {4, 12}, 83}, {10, {16, 17}, 19}, {11, {4, 12}, 83}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // SetUp runs once for the whole test, so each case clears the world and makes its effects,
        // players and flags again.
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        std::fill(std::begin(g_StageFlags), std::end(g_StageFlags), 0);
        CEventBaseObject* scene = PlaceScene(c.value, 8, 8, 7);
        CEnemyCharacter* leaving = PutEnemyOf(72, 2, 2);
        // The defeated 76 comes before the standing one in the list. A scene that took the first
        // match without looking at `defeated` would send the cursor to (3, 3) instead of (4, 12).
        PutEnemyOf(76, 3, 3)->defeated = 1;
        CEnemyCharacter* watched = PutEnemyOf(76, 4, 12);
        CEnemyCharacter* other = PutEnemyOf(5, 9, 9);

        // The first frame's per-frame call hands the scene to the enemy phase.
        eventrunner::PerFrameUpdates();
        EXPECT_EQ(scene->perFrame, 0);
        EXPECT_EQ(scene->phaseHook, ENEMY_PHASE_START);
        // Without its flag the scene gives the phase back at once.
        PhaseResult idle = EnemyPhaseStart();
        EXPECT_EQ(idle.frames, 1);
        EXPECT_EQ(scene->runState, EVENT_IDLE);
        EXPECT_TRUE(idle.talks.empty());

        g_StageFlags[7] = 1;
        // From here the phase is stepped by hand, one hook call at a time, to see each step. The
        // sub-state is set and the scene marked for the hook first, as the single calls are made
        // outside EnemyPhaseStart.
        g_BattleMap.subState = eventrunner::kEnemyRun;
        ASSERT_TRUE(eventrunner::MarkHook(ENEMY_PHASE_START, g_TurnCount));
        eventrunner::RunHookStep(ENEMY_PHASE_START);
        EXPECT_EQ(scene->step, 1);
        EXPECT_EQ(scene->runState, EVENT_RUNNING);
        // The wait is counted in calls: the first one entered step 1, these 59 leave it there, the
        // 61st moves on to step 2 and the 62nd asks for the talk.
        for (int i = 0; i < 59; ++i)
            eventrunner::RunHookStep(ENEMY_PHASE_START);
        EXPECT_EQ(scene->step, 1);
        eventrunner::RunHookStep(ENEMY_PHASE_START);
        EXPECT_EQ(scene->step, 2);
        eventrunner::RunHookStep(ENEMY_PHASE_START);
        EXPECT_EQ(LastTalk(), c.talk);
        EXPECT_EQ(g_BattleMap.subState, eventrunner::kEnemyTalk);
        EXPECT_EQ(g_BattleMap.mapTalkKind, 2);

        // The talk ends; the runner calls the scene again until it is done.
        PhaseResult rest = eventrunner::RunPhase(ENEMY_PHASE_START, eventrunner::kEnemyRun,
                                                 eventrunner::kEnemyTalk);
        EXPECT_EQ(scene->gone, 1);
        EXPECT_EQ(scene->runState, EVENT_FINISHED);
        EXPECT_EQ(g_BattleMap.subState, eventrunner::kEnemyRun);
        // Only talks asked after RunPhase began are in its result; the one seen above isn't among
        // them.
        EXPECT_TRUE(rest.talks.empty());
        EXPECT_EQ(g_MapCursor.cellX, c.camera.first);
        EXPECT_EQ(g_MapCursor.cellY, c.camera.second);
        // A cell is 60 pixels wide, so column 6 gives 360.
        EXPECT_EQ(g_MapCursor.pixelX, c.camera.first * 60.0f);
        // Scenes 0 and 10 take unit 72 off the stage by marking it defeated; 9 and 11 leave it
        // alone.
        const bool leaves = c.value == 0 || c.value == 10;
        EXPECT_EQ(leaving->defeated, leaves ? 1 : 0);
        EXPECT_EQ(watched->defeated, 0);
        // Scene 11 sets the mode of unit 5 to 0 as well as that of the watched 76, so its order
        // isn't limited to the watched kind.
        EXPECT_EQ(other->aiMode, c.value == 11 ? 0 : 9);
        EXPECT_EQ(watched->aiMode, c.value == 11 ? 0 : 9);
    }
}

TEST_F(SpecialEventTest, WatchScenesWithoutTheirEnemyFinishWithoutATalk)
{
    for (int32_t value : {9, 11}) {
        SCOPED_TRACE(value);
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        g_StageFlags[3] = 1;
        CEventBaseObject* scene = PlaceScene(value, 8, 8, 3);
        // A defeated 76 counts as no 76 at all: the scene ends in its first frame although its
        // flag is set.
        PutEnemyOf(76, 3, 3)->defeated = 1;
        const PhaseResult result = EnemyPhaseStart();
        EXPECT_EQ(result.frames, 1);
        EXPECT_TRUE(result.talks.empty());
        EXPECT_EQ(scene->gone, 1);
    }
}

TEST_F(SpecialEventTest, LeaveWaveTestsItsCellsAndAnnouncesEachEnemy)
{
    g_StageFlags[4] = 1;
    PlaceScene(10, 8, 8, 4);
    PutPlayer(0, 17, 17);  // one cell of the wave is taken: that enemy is skipped
    const PhaseResult result = EnemyPhaseStart();
    EXPECT_EQ(result.talks, (std::vector<int32_t>{19}));
    // With the player on (17, 17) three enemies remain, and there is one news effect for each
    // enemy that was really created.
    EXPECT_EQ(EnemyCells(), (std::set<Cell>{{0, 17}, {1, 17}, {16, 17}}));
    EXPECT_EQ(CountEffects(FX_NEWS_ENEMY), 3);
    for (const CEnemyCharacter* enemy : g_Field.enemies) {
        EXPECT_EQ(enemy->aiParam, 1);
        // The enemy in column 0 is of type 1, the two others are of type 10.
        EXPECT_EQ(enemy->unitId, enemy->cellX == 0 ? 1 : 10);
    }
}

TEST_F(SpecialEventTest, GuardiansComeInTheTenthEnemyPhase)
{
    CEventBaseObject* scene = PlaceScene(12);
    eventrunner::PerFrameUpdates();  // the first frame's call is counted
    for (int phase = 1; phase <= 9; ++phase) {
        SCOPED_TRACE(phase);
        const PhaseResult result = EnemyPhaseStart();
        EXPECT_TRUE(result.talks.empty());
        // The per-frame call above made the counter 1, so phase 1 leaves it at 2 and phase 9 at
        // 10. The tenth phase finds 10 there and brings the guardians.
        EXPECT_EQ(scene->counter, phase + 1);
    }
    EXPECT_TRUE(g_Field.enemies.empty());
    const PhaseResult tenth = EnemyPhaseStart();
    EXPECT_EQ(tenth.talks, (std::vector<int32_t>{93}));
    EXPECT_EQ(g_MapCursor.cellX, 15);
    EXPECT_EQ(g_MapCursor.cellY, 13);
    ASSERT_EQ(g_Field.enemies.size(), 2u);
    EXPECT_EQ(ClassName(*g_Field.enemies[0]), "CBoss_Gardian01");
    EXPECT_EQ(ClassName(*g_Field.enemies[1]), "CBoss_Gardian02");
    EXPECT_EQ(EnemyCells(), (std::set<Cell>{{14, 13}, {15, 13}}));
    EXPECT_EQ(g_Field.enemies[0]->level, 22);
    EXPECT_EQ(scene->gone, 1);
}

TEST_F(SpecialEventTest, GuardiansSearchDownThenRight)
{
    struct Case {
        std::vector<Cell> taken;
        std::set<Cell> expected;
    };
    // A guardian tries its own cell and the two below it, then goes right along the last row two
    // columns at a time. With (15, 13) to (15, 15) and (17, 15) taken the one that starts at (15,
    // 13) lands on (19, 15); with that taken too it isn't created, and the other one still comes.
    const Case cases[] = {
        {{{14, 13}}, {{14, 14}, {15, 13}}},
        {{{14, 13}, {14, 14}, {15, 13}}, {{14, 15}, {15, 14}}},
        {{{14, 13}, {14, 14}, {14, 15}}, {{16, 15}, {15, 13}}},
        {{{15, 13}, {15, 14}, {15, 15}, {17, 15}}, {{14, 13}, {19, 15}}},
        {{{15, 13}, {15, 14}, {15, 15}, {17, 15}, {19, 15}}, {{14, 13}}},
    };
    for (const Case& c : cases) {
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        CEventBaseObject* scene = PlaceScene(12);
        // Ten is what nine enemy phases leave in the counter, so the next phase creates the
        // guardians at once.
        scene->counter = 10;
        int id = 0;
        for (const Cell& cell : c.taken)
            PutPlayer(id++, cell.first, cell.second);
        EnemyPhaseStart();
        EXPECT_EQ(EnemyCells(), c.expected);
    }
}

TEST_F(SpecialEventTest, StairwayGuardLosesTheGameThreeCallsAfterAnEnemyArrives)
{
    CEventBaseObject* scene = PlaceScene(1, 6, 6);
    g_BattleMap.subState = 10;
    Frames(3);
    EXPECT_EQ(scene->step, 0);
    EXPECT_EQ(scene->runState, EVENT_IDLE);
    PutEnemyOf(5, 6, 7);  // below: not the cell that counts
    Frames(3);
    EXPECT_EQ(scene->step, 0);
    // The cell that counts is the one above the scene, with y one lower: (6, 5) for a scene on (6,
    // 6).
    PutEnemyOf(5, 6, 5);
    Frames(1);
    // The call that sees the enemy sets step 1, the second one still doesn't end the game, and the
    // third does.
    EXPECT_EQ(scene->step, 1);
    Frames(1);
    EXPECT_NE(g_BattleMap.subState, BMS_GAME_OVER);
    Frames(1);
    EXPECT_EQ(g_BattleMap.subState, BMS_GAME_OVER);
    EXPECT_EQ(scene->runState, EVENT_FINISHED);
}

TEST_F(SpecialEventTest, TwoTalkScenesCreateTheirWaveBetweenTheTalks)
{
    struct Case {
        int32_t value;
        size_t enemies;
    };
    for (const Case& c : {Case{2, 12}, Case{13, 25}}) {
        SCOPED_TRACE(c.value);
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        std::fill(std::begin(g_StageFlags), std::end(g_StageFlags), 0);
        g_BgmPlayers.currentId = 0;
        CEventBaseObject* scene = PlaceScene(c.value);
        g_BattleMap.subState = 10;
        EXPECT_TRUE(Frames(5).empty());
        EXPECT_EQ(scene->runState, EVENT_IDLE);
        // The scene waits for flag 33 to be set and doesn't need it to be 1: here it is 2, in the
        // tests below 1.
        g_StageFlags[33] = 2;
        EXPECT_EQ(Frames(1), (std::vector<int32_t>{111}));
        EXPECT_EQ(g_BattleMap.subState, eventrunner::kStandaloneTalk);
        EXPECT_EQ(g_BattleMap.returnState, 10);
        // The first talk comes alone. The wave, the music and talk 112 all follow in the next
        // frame, after Frames has ended talk 111.
        EXPECT_TRUE(g_Field.enemies.empty());
        EXPECT_EQ(Frames(1), (std::vector<int32_t>{112}));
        EXPECT_EQ(g_Field.enemies.size(), c.enemies);
        EXPECT_EQ(g_BgmPlayers.currentId, BGM_EVENT_HORROR);
        Frames(2);
        EXPECT_EQ(g_BattleMap.subState, 10);
        EXPECT_EQ(scene->gone, 1);
        EXPECT_EQ(scene->runState, EVENT_FINISHED);
    }
}

TEST_F(SpecialEventTest, WaveTakesTheAlternativeCellAndSeesItsOwnEnemies)
{
    // Wave 13: (1, 2) taken sends its enemy to (1, 3), which is the next
    // enemy's own cell: that one must move on to its alternative (1, 4).
    g_StageFlags[33] = 1;
    PlaceScene(13);
    PutPlayer(0, 1, 2);
    PutPlayer(1, 3, 15);
    PutPlayer(2, 3, 14);  // both cells of this one taken: skipped
    g_BattleMap.subState = 10;
    // The first frame asks for talk 111 and the second creates the wave, so two frames are enough.
    Frames(2);
    std::set<Cell> cells = EnemyCells();
    EXPECT_EQ(cells.size(), g_Field.enemies.size());  // no two on one cell
    // The whole wave is 25; only the enemy with both (3, 15) and (3, 14) taken is lost.
    EXPECT_EQ(g_Field.enemies.size(), 24u);
    EXPECT_TRUE(cells.count({1, 3}));
    EXPECT_TRUE(cells.count({1, 4}));
    EXPECT_FALSE(cells.count({1, 2}));
    // The guards with the bomb item carry both items.
    int withTwo = 0;
    for (const CEnemyCharacter* enemy : g_Field.enemies)
        withTwo += enemy->unitId == 24 && enemy->items[1] >= 0 ? 1 : 0;
    EXPECT_EQ(withTwo, 4);
}

TEST_F(SpecialEventTest, HorrorMusicIsNotRestarted)
{
    // The horror music is already the current one, and the scene must still go on to its wave of
    // 12.
    g_BgmPlayers.currentId = BGM_EVENT_HORROR;
    g_StageFlags[33] = 1;
    PlaceScene(2);
    g_BattleMap.subState = 10;
    Frames(3);
    EXPECT_EQ(g_BgmPlayers.currentId, BGM_EVENT_HORROR);
    EXPECT_EQ(g_Field.enemies.size(), 12u);
}

TEST_F(SpecialEventTest, EscapeSceneByDifficulty)
{
    for (int difficulty : {1, 2}) {
        SCOPED_TRACE(difficulty);
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        std::fill(std::begin(g_StageFlags), std::end(g_StageFlags), 0);
        g_VictoryConditions[15].clear();
        g_SaveData.difficulty = difficulty;
        CEventBaseObject* scene = PlaceScene(3);
        CEventBaseObject* exitPoint = PutEvent(2, 2, EVENT_WITHDRAWAL);
        // A value of 1 stands for the exit as it is before the scene; the scene must set it to 0
        // and make the exit visible.
        exitPoint->value = 1;
        g_BattleMap.subState = 10;
        Frames(3);
        EXPECT_EQ(scene->runState, EVENT_IDLE);
        g_StageFlags[50] = 1;
        // Two frames after flag 50 the scene is at step 3 with no enemy yet; the third frame
        // creates the wave, 17 enemies at difficulty 2 and 7 at difficulty 1.
        Frames(2);
        EXPECT_EQ(scene->step, 3);
        EXPECT_TRUE(g_Field.enemies.empty());
        Frames(1);
        EXPECT_EQ(g_Field.enemies.size(), difficulty == 2 ? 17u : 7u);
        // The whole wave gets a single news effect, unlike scene 10, which shows one for each
        // enemy.
        EXPECT_EQ(CountEffects(FX_NEWS_ENEMY), 1);
        EXPECT_EQ(exitPoint->value, 0);
        EXPECT_EQ(exitPoint->visible, 1);
        Frames(2);
        EXPECT_EQ(scene->runState, EVENT_FINISHED);
        EXPECT_EQ(g_VictoryConditions[15], "全員の離脱");
        // The finished scene still runs in each frame and writes its text again, so a text put
        // there by something else lasts only until the next frame.
        g_VictoryConditions[15] = "other";
        Frames(1);
        EXPECT_EQ(g_VictoryConditions[15], "全員の離脱");
    }
}

TEST_F(SpecialEventTest, VillainsHousesAndUnknownScenesNeverHoldTheEnemyPhase)
{
    // Scene 4 needs the enemies 81, 82 and 83 all on the stage and defeated; a missing one doesn't
    // count as defeated.
    CEventBaseObject* villains = PlaceScene(4);
    CEventBaseObject* houses = PlaceScene(5);
    CEventBaseObject* unknown = PlaceScene(14);
    CEventBaseObject* negative = PlaceScene(-2);
    CEventBaseObject* house = PutEvent(3, 3, EVENT_HOUSE);
    CEventBaseObject* exitPoint = PutEvent(4, 4, EVENT_WITHDRAWAL);
    exitPoint->value = 1;
    CEnemyCharacter* a = PutEnemyOf(81, 1, 1);
    CEnemyCharacter* b = PutEnemyOf(82, 1, 2);
    a->defeated = 1;
    b->defeated = 1;
    const PhaseResult first = EnemyPhaseStart();
    EXPECT_LE(first.frames, 5);
    EXPECT_EQ(villains->gone, 0);  // enemy 83 is not on this stage
    EXPECT_EQ(houses->gone, 0);
    EXPECT_EQ(g_StageFlags[23], 0);
    // Values that name no scene, above the range or negative, finish at once, so the enemy phase
    // can't get stuck on them.
    EXPECT_EQ(unknown->runState, EVENT_FINISHED);
    EXPECT_EQ(negative->runState, EVENT_FINISHED);

    PutEnemyOf(83, 1, 3);
    Frames(1);
    EXPECT_EQ(villains->gone, 0);  // 83 still stands
    // The last enemy in the list is the 83 just put there. With the house finished too, a single
    // frame ends both scenes, sets flag 23 and opens the exit.
    g_Field.enemies.back()->defeated = 1;
    house->runState = EVENT_FINISHED;
    Frames(1);
    EXPECT_EQ(villains->gone, 1);
    EXPECT_EQ(g_StageFlags[23], 1);
    EXPECT_EQ(houses->gone, 1);
    EXPECT_EQ(exitPoint->value, 0);
    EXPECT_EQ(exitPoint->visible, 1);
}

TEST_F(SpecialEventTest, CircleSceneOpensTheBarrierAndBringsItsWave)
{
    CEventBaseObject* scene = PlaceScene(6);
    CEventBaseObject* barrier = PlaceScene(7, 11, 5);
    g_BattleMap.subState = 10;
    Frames(2);
    EXPECT_EQ(barrier->blocks, 1);
    EXPECT_EQ(barrier->visible, 1);
    g_Field.RebuildLayers();
    EXPECT_FALSE(g_Field.IsCellFree(11, 5));
    // Two of the three flags 50, 51 and 52 don't start the scene; it needs all of them.
    g_StageFlags[50] = g_StageFlags[51] = 1;
    Frames(2);
    EXPECT_EQ(scene->step, 0);
    g_StageFlags[52] = 1;
    Frames(1);
    // Flag 53 tells that the barrier is open, and scene 8 counts its phases only once it is set.
    EXPECT_EQ(g_StageFlags[53], 1);
    EXPECT_EQ(g_MapCursor.cellX, 11);
    EXPECT_EQ(g_MapCursor.cellY, 1);
    EXPECT_EQ(barrier->gone, 1);
    // After the barrier opens there are sixty frames without a talk, and the next one asks for
    // talk 191.
    EXPECT_TRUE(Frames(60).empty());
    EXPECT_EQ(Frames(1), (std::vector<int32_t>{191}));
    EXPECT_EQ(g_BattleMap.mapTalkKind, 2);
    EXPECT_EQ(g_BattleMap.subState, eventrunner::kStandaloneTalk);
    EXPECT_TRUE(g_Field.enemies.empty());
    // With returnState equal to the talk state, the copy in Frames changes nothing. The wave must
    // come all the same, so it can't depend on the talk having ended.
    g_BattleMap.returnState = eventrunner::kStandaloneTalk;  // the talk still runs
    Frames(1);
    EXPECT_EQ(g_Field.enemies.size(), 10u);
    // Row 3 the front line, row 2 the casters that keep their reach, the
    // priest in the middle of row 2.
    for (const CEnemyCharacter* enemy : g_Field.enemies) {
        SCOPED_TRACE(testing::Message() << enemy->cellX << "," << enemy->cellY);
        const bool middle = enemy->cellX == 11;
        // In row 3, column 11 has type 31 and the others 28; in row 2, column 11 has the priest,
        // type 9, and the others are casters of type 22, the only ones with mode 1.
        const int32_t type = enemy->cellY == 3 ? (middle ? 31 : 28) : (middle ? 9 : 22);
        EXPECT_EQ(enemy->unitId, type);
        EXPECT_EQ(enemy->aiMode, type == 22 ? 1 : 0);
        EXPECT_EQ(enemy->level, type == 9 ? 29 : 27);
    }
    Frames(1);
    EXPECT_EQ(scene->gone, 1);
}

TEST_F(SpecialEventTest, BarrierIsDrawnOneCellHigherWithoutTexts)
{
    CEventBaseObject* barrier = PlaceScene(7, 4, 5);
    barrier->Update();
    barrier->Draw();
    EXPECT_TRUE(barrier->name.empty());
    // With 60 pixels a cell and 180 added, cell (4, 5) gives 420 and 480.
    EXPECT_EQ(barrier->screenX, 4 * 60 + 180.0f);
    EXPECT_EQ(barrier->screenY, 5 * 60 + 180.0f);
    // The enemy phase passes it by.
    EXPECT_EQ(EnemyPhaseStart().frames, 1);
}

TEST_F(SpecialEventTest, StirSceneCountsPlayerPhasesOnceTheBarrierIsOpen)
{
    CEventBaseObject* scene = PlaceScene(8);
    CEnemyCharacter* stirred = PutEnemyOf(85, 2, 2);
    CEnemyCharacter* other = PutEnemyOf(84, 3, 3);
    eventrunner::PerFrameUpdates();
    EXPECT_EQ(scene->phaseHook, PLAYER_PHASE_START);
    auto playerPhase = [] {
        return eventrunner::RunPhase(PLAYER_PHASE_START, eventrunner::kPlayerRun, 3);
    };
    // Until flag 53 is set a player phase costs one frame and isn't counted, so the counter is
    // still 0 after three of them.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(playerPhase().frames, 1);
    EXPECT_EQ(scene->counter, 0);
    g_StageFlags[53] = 1;
    for (int i = 1; i <= 6; ++i)
        playerPhase();
    // After six counted phases enemy 85 is still in its old mode. The seventh sets it to 0 and
    // ends the scene, and enemy 84 keeps its mode.
    EXPECT_EQ(scene->counter, 6);
    EXPECT_EQ(stirred->aiMode, 9);
    playerPhase();
    EXPECT_EQ(stirred->aiMode, 0);
    EXPECT_EQ(other->aiMode, 9);
    EXPECT_EQ(scene->gone, 1);
}

TEST_F(SpecialEventTest, BadFlagIndexNeverHolds)
{
    for (int32_t flagIndex : {-1, 100, 5000}) {
        SCOPED_TRACE(flagIndex);
        CEventBaseObject* scene = PlaceScene(0, 8, 8, flagIndex);
        // With every flag set, a flag index that was clamped or wrapped into the table would start
        // the scene. An index outside it must count as a flag that is never set.
        std::fill(std::begin(g_StageFlags), std::end(g_StageFlags), 1);
        EXPECT_EQ(EnemyPhaseStart().frames, 1);
        EXPECT_EQ(scene->step, 0);
        // The world isn't reset between these cases, so the scene is marked gone to keep it out of
        // the next case's phase.
        scene->gone = 1;
    }
}

}  // namespace
