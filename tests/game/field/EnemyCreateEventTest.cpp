// The reinforcement point driven through whole turn ends: its scripts'
// spawn sequences per difficulty and flag, the placement record of the
// enemies, the point held by a unit, the hold while the view moves, the
// cells of scripts 38 and 21, and bad values from the stage file.
#include "FieldTestWorld.h"

#include "ClassName.h"
#include "EventRunner.h"
#include "game/field/CEventEnemyCreate.h"
#include "game/shell/MapScroll.h"
#include "game/unit/CBaseItem.h"


namespace {

using eventrunner::TurnEnd;

// Resolves the pool index in the unit's first item slot to the item's number; -1 when the pool
// yields no item for that slot.
int32_t FirstItemNumber(const CEnemyCharacter& unit)
{
    const CBaseItem* item = g_ItemPool.EnemyItem(unit.items[0]);
    return item ? item->number : -1;
}

// Gives each test players, zeroed stage flags and a settled view. Turn ends then go through
// eventrunner, which marks the events of the TURN_END hook and steps them frame by frame until
// none is pending or running. The world lives in globals, so a test that goes on with a fresh one
// calls ResetWorld, AllocateEffects and MakePlayers before it places the next point.
class EnemyCreateEventTest : public FieldTestWorld {
protected:
    void SetUp() override
    {
        FieldTestWorld::SetUp();
        ResetMapScroll();
        // With a settled view the hold after a spawn ends at its minimum of 20 frames; unsettled,
        // it would run to 60.
        g_MapScroll.settled = 1;
        MakePlayers();
        std::fill(std::begin(g_StageFlags), std::end(g_StageFlags), 0);
    }

    void TearDown() override
    {
        // RunPhase reads the last talk through ADVMapManager::getInstance(), so a turn end touches
        // the talk manager even when no talk is asked.
        DestroyTalkManagers();
        FieldTestWorld::TearDown();
    }

    // value is the script number and travels through the placement's float state. param11 lands in
    // value1; in the table below script 11 spawns with 4 and stays silent with 0.
    static CEventBaseObject* PlacePoint(int32_t value, int32_t x = 5, int32_t y = 5, float param11 = 0.0f)
    {
        return eventrunner::PlaceEvent(EVENT_REINFORCEMENT, x, y, value, param11);
    }

    // Turn ends 1..count (g_TurnCount follows); after each the new enemies
    // are taken off the map so that the point stays free. Returns, per turn
    // end, how many enemies came.
    static std::vector<int> SpawnsOverTurnEnds(int count)
    {
        std::vector<int> out;
        for (int turn = 1; turn <= count; ++turn) {
            // RunPhase hands g_TurnCount to MarkHook, which compares it with the turn of events
            // bound to one; events with turn 0 run at any turn end.
            g_TurnCount = turn;
            // Defeated enemies stay in the list, so it only grows and the difference in size is
            // what this turn end added.
            const size_t before = g_Field.enemies.size();
            TurnEnd();
            out.push_back(static_cast<int>(g_Field.enemies.size() - before));
            // Without this the enemy just made would still stand on the point and hold it at the
            // next turn end.
            for (CEnemyCharacter* enemy : g_Field.enemies)
                enemy->defeated = 1;
        }
        return out;
    }

    // The turn ends (1-based) at which something came.
    static std::vector<int> SpawnTurns(const std::vector<int>& spawns)
    {
        // Index i is turn end i + 1, so spawns of {0, 1, 1} become {2, 3}. How many came at once
        // is dropped.
        std::vector<int> out;
        for (size_t i = 0; i < spawns.size(); ++i)
            if (spawns[i] > 0)
                out.push_back(static_cast<int>(i) + 1);
        return out;
    }
};

TEST_F(EnemyCreateEventTest, ConstructionAndRearm)
{
    CEventBaseObject* point = PlacePoint(2);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->counter, 0);
    EXPECT_EQ(point->step, 0);
    // The hook is what lets MarkHook and RunHookStep pick the point; with perFrame at 0,
    // PerFrameUpdates passes it over, so it is not updated twice in a frame.
    EXPECT_EQ(point->phaseHook, TURN_END);
    EXPECT_EQ(point->spriteU, 300);
    EXPECT_EQ(point->spriteV, 0);
    EXPECT_EQ(point->visible, 1);
    EXPECT_EQ(point->perFrame, 0);
    // A leftover from an earlier hold. MarkHook calls Rearm at the start of a phase, so the frame
    // count has to return to zero there.
    point->frames = 33;
    point->Rearm();
    EXPECT_EQ(point->frames, 0);
}

TEST_F(EnemyCreateEventTest, ScriptSequencesByDifficultyFlagAndParameter)
{
    struct Case {
        int32_t value;
        int difficulty;
        int32_t flag;  // -1: none set
        float param11;
        std::vector<int> turns;  // turn ends that spawn, out of 24
        int32_t firstType;
    };
    // Rows that differ in one column show what a script depends on: script 1 is silent without
    // flag 2, script 10 starts at turn end 3 instead of 5 on difficulty 2, and 25, -4 and 41 bring
    // nothing. firstType goes unread where turns is empty.
    const Case cases[] = {
        {0, 1, -1, 0, {2, 3}, 1},
        {1, 1, 2, 0, {1, 2, 3}, 4},
        {1, 1, -1, 0, {}, 0},
        {2, 2, -1, 0, {1, 2, 3}, 1},
        {7, 1, -1, 0, {5, 7, 9}, 26},
        {9, 1, -1, 0, {1, 2}, 26},
        {9, 2, -1, 0, {1, 2, 4, 5}, 26},
        {10, 1, -1, 0, {5}, 14},
        {10, 2, -1, 0, {3, 4, 5}, 14},
        {11, 1, -1, 4, {4}, 14},
        {11, 1, -1, 0, {}, 0},
        {18, 1, 40, 0, {1, 2, 3, 4}, 24},
        {18, 1, 39, 0, {}, 0},
        {19, 1, 39, 0, {1, 2, 3, 10, 11}, 21},
        {19, 2, 39, 0, {1, 2, 3, 10, 11, 22, 23}, 21},
        {24, 1, 53, 0, {1, 2, 3, 4, 5}, 28},
        {35, 2, -1, 0, {1, 2, 4, 6}, 23},
        {38, 1, -1, 0, {5, 6, 7, 8, 9}, 16},
        {39, 1, 40, 0, {1, 2, 3, 4, 5, 6}, 24},
        {25, 1, -1, 0, {}, 0},
        {-4, 1, -1, 0, {}, 0},
        {41, 1, 40, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "script " << c.value << " difficulty " << c.difficulty);
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        // A flag left from the row before would spoil the next one: script 1 runs first with flag
        // 2 and then without it, expecting no enemy.
        std::fill(std::begin(g_StageFlags), std::end(g_StageFlags), 0);
        g_SaveData.difficulty = c.difficulty;
        if (c.flag >= 0)
            g_StageFlags[c.flag] = 1;
        PlacePoint(c.value, 5, 5, c.param11);
        // 24 turn ends reach past the latest wave in the table, script 19 at 22 and 23 on
        // difficulty 2.
        EXPECT_EQ(SpawnTurns(SpawnsOverTurnEnds(24)), c.turns);
        if (!c.turns.empty()) {
            ASSERT_FALSE(g_Field.enemies.empty());
            // The list keeps its defeated enemies, so the front entry is still the first one
            // spawned.
            EXPECT_EQ(g_Field.enemies[0]->unitId, c.firstType);
        }
    }
}

TEST_F(EnemyCreateEventTest, ScriptOneMakesTheMagicianOnThePointThreeTimes)
{
    g_StageFlags[2] = 1;
    PlacePoint(1, 6, 7);
    // Eight turn ends, five more than the waves, show that the script stops after its third.
    const std::vector<int> spawns = SpawnsOverTurnEnds(8);
    EXPECT_EQ(spawns, (std::vector<int>{1, 1, 1, 0, 0, 0, 0, 0}));
    ASSERT_EQ(g_Field.enemies.size(), 3u);
    for (const CEnemyCharacter* unit : g_Field.enemies) {
        EXPECT_EQ(ClassName(*unit), "CEnemy_Narazumono_Magic01");
        EXPECT_EQ(FirstItemNumber(*unit), 35);
        EXPECT_EQ(unit->level, 5);
        // Three units can share the cell because SpawnsOverTurnEnds marks each one defeated before
        // the next wave.
        EXPECT_EQ(unit->cellX, 6);
        EXPECT_EQ(unit->cellY, 7);
    }
}

TEST_F(EnemyCreateEventTest, PlacementRecordCarriesTheScriptAndThePointsWords)
{
    CEventBaseObject* point = PlacePoint(40, 3, 4);
    // The point's words all differ, so a value copied into the wrong enemy field shows up below.
    point->stageWord0 = 5;
    point->stageWord1 = 6;
    point->stageWord2 = 7;
    point->flagIndex = 11;
    point->stageWord14 = 12;
    point->stageWord15 = 13;
    // A turn end that is not held raises the counter by one, so starting at 29 makes this the
    // thirtieth without running the others.
    point->counter = 29;
    g_TurnCount = 30;
    TurnEnd();
    ASSERT_EQ(g_Field.enemies.size(), 1u);
    const CEnemyCharacter& unit = *g_Field.enemies[0];
    EXPECT_EQ(ClassName(unit), "CEnemy_Narazumono_Priest03");
    EXPECT_EQ(FirstItemNumber(unit), 56);
    EXPECT_EQ(unit.items[1], -1);
    EXPECT_EQ(unit.level, 19);
    EXPECT_EQ(unit.aiMode, 8);   // the script's, not the point's 5
    EXPECT_EQ(unit.aiParam, 1);
    // The script sets aiMode and aiTrigger1, while stageWord1, stageWord2, flagIndex and
    // stageWord15 pass through as 6, 7, 11 and 13.
    EXPECT_EQ(unit.aiMode1, 6);
    EXPECT_EQ(unit.aiMode2, 7);
    EXPECT_EQ(unit.aiParam2, 11);
    EXPECT_EQ(unit.aiTrigger1, 40);  // script 40 marks its enemies
    EXPECT_EQ(unit.aiTrigger2, 13);
    EXPECT_EQ(unit.actionState, 0);
    EXPECT_EQ(unit.aiSwitchTurn, 0);
    EXPECT_EQ(unit.pixelX, FieldPixel(3));

    // A script "from the event" takes the point's own mode and second word.
    ResetWorld();
    g_Field.AllocateEffects();
    MakePlayers();
    point = PlacePoint(2, 3, 4);
    point->stageWord0 = 5;
    point->stageWord14 = 12;
    TurnEnd();
    ASSERT_EQ(g_Field.enemies.size(), 1u);
    EXPECT_EQ(g_Field.enemies[0]->aiMode, 5);
    EXPECT_EQ(g_Field.enemies[0]->aiTrigger1, 12);
}

TEST_F(EnemyCreateEventTest, SpawnAnnouncesAndPointsTheCursor)
{
    PlacePoint(2, 8, 9);
    // Parked away from the point, so that the cursor's move to (8, 9) can be seen; at 60 pixels a
    // cell that is (480, 540).
    g_MapCursor.SetCell(0, 0);
    TurnEnd();
    const std::vector<FieldEffect> effects = ActiveEffects();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].kind, FX_NEWS_ENEMY);
    EXPECT_EQ(effects[0].value, 501.0f);
    EXPECT_EQ(g_MapCursor.cellX, 8);
    EXPECT_EQ(g_MapCursor.cellY, 9);
    EXPECT_EQ(g_MapCursor.pixelX, 480.0f);
    EXPECT_EQ(g_MapCursor.pixelY, 540.0f);
}

TEST_F(EnemyCreateEventTest, UnitOnThePointEndsTheTurnEndUncounted)
{
    CEventBaseObject* point = PlacePoint(2);
    PutPlayer(3, 5, 5);
    g_TurnCount = 1;
    const eventrunner::PhaseResult blocked = TurnEnd();
    // A held point finishes in its first Update, without the hold that follows a spawn, so the
    // runner moves on after one frame.
    EXPECT_EQ(blocked.frames, 1);
    EXPECT_EQ(point->runState, EVENT_FINISHED);
    EXPECT_EQ(point->counter, 0);
    EXPECT_TRUE(g_Field.enemies.empty());
    // The waves come one turn end later than without the unit.
    Player(3).mapPresence = PRESENCE_OFF_MAP;
    // The waves still come at the first three of these turn ends: the blocked one used none of
    // them up. The counter then rests at 3 although five ran.
    const std::vector<int> later = SpawnsOverTurnEnds(5);
    EXPECT_EQ(SpawnTurns(later), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(point->counter, 3);

    // An enemy on the point holds it as well.
    ResetWorld();
    g_Field.AllocateEffects();
    MakePlayers();
    point = PlacePoint(2);
    PutEnemy(5, 5);
    TurnEnd();
    EXPECT_EQ(point->counter, 0);
    // The one enemy is the unit put there by hand; the point added none.
    EXPECT_EQ(g_Field.enemies.size(), 1u);
}

TEST_F(EnemyCreateEventTest, HoldAfterASpawnWaitsForTheViewBetween20And60Frames)
{
    struct Case {
        int settleAt;  // frame after the spawn from which the view is settled; -1 never
        int frames;    // frames the turn end takes in all (the spawn frame included)
    };
    // The spawn takes one frame and the hold 20 to 60 more. Settled from the start gives 1 + 20 =
    // 21; never settled, or settled only at 70, gives 1 + 60 = 61.
    const Case cases[] = {{0, 21}, {35, 36}, {-1, 61}, {70, 61}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settleAt);
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        CEventBaseObject* point = PlacePoint(2);
        // The phase is driven by hand because TurnEnd offers no way to change the view between
        // frames. State, marking and the order within a frame follow RunPhase.
        g_BattleMap.subState = eventrunner::kTurnEndRun;
        ASSERT_TRUE(eventrunner::MarkHook(TURN_END, 1));
        int frame = 0;
        bool goesOn = true;
        // The cap of 200 turns a hold that never ends into a wrong frame count instead of a hang.
        while (goesOn && frame < 200) {
            // Frame 0 is the spawn frame. With settleAt 35, the step at frame 35 is the first to
            // see a settled view and ends the phase, and the increment after it gives 36.
            g_MapScroll.settled = c.settleAt >= 0 && frame >= c.settleAt ? 1 : 0;
            eventrunner::PerFrameUpdates();
            goesOn = eventrunner::RunHookStep(TURN_END);
            ++frame;
        }
        EXPECT_EQ(frame, c.frames);
        // Back at step 0 the point can spawn again at the next turn end; the single enemy below
        // shows that the held frames spawned nothing more.
        EXPECT_EQ(point->step, 0);
        EXPECT_EQ(point->runState, EVENT_FINISHED);
        EXPECT_EQ(g_Field.enemies.size(), 1u);
    }
}

TEST_F(EnemyCreateEventTest, ScriptThirtyEightTestsThePointAndTheCellBelow)
{
    struct Case {
        int32_t x, y;
        bool blockPoint;
        bool unitBelow;
        int expectedY;  // -1: no enemy
    };
    // A free point takes the enemy itself, a blocked one passes it to y + 1, and if that is taken
    // or outside the map no enemy comes.
    const Case cases[] = {
        {5, 5, false, false, 5},
        {5, 5, true, false, 6},
        {5, 5, true, true, -1},
        {5, 19, true, false, -1},  // the row below lies off the map
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << c.blockPoint << c.unitBelow);
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        CEventBaseObject* point = PlacePoint(38, c.x, c.y);
        // Script 38 has its first wave at turn end 5, and this turn end raises the counter to
        // that.
        point->counter = 4;
        // A door blocks the cell but does not hold the point. A unit there would end the turn end
        // uncounted, and the counter would stay at 4.
        if (c.blockPoint)
            PutEvent(c.x, c.y, EVENT_DOOR, true);
        if (c.unitBelow)
            PutPlayer(2, c.x, c.y + 1);
        const eventrunner::PhaseResult result = TurnEnd();
        if (c.expectedY < 0) {
            EXPECT_TRUE(g_Field.enemies.empty());
            EXPECT_EQ(result.frames, 1);  // the turn end goes on at once
            EXPECT_EQ(point->step, 0);
            EXPECT_TRUE(ActiveEffects().empty());
        } else {
            ASSERT_EQ(g_Field.enemies.size(), 1u);
            EXPECT_EQ(g_Field.enemies[0]->cellX, c.x);
            EXPECT_EQ(g_Field.enemies[0]->cellY, c.expectedY);
        }
        // The count goes up even when no cell was free, so that wave is lost and not put off.
        EXPECT_EQ(point->counter, 5);
    }
}

TEST_F(EnemyCreateEventTest, ScriptTwentyOneOnHardAddsThePairOnFreeCells)
{
    g_SaveData.difficulty = 2;
    g_StageFlags[50] = 1;
    CEventBaseObject* point = PlacePoint(21, 6, 6);
    // The turn end raises this to 8, where the script brings its own enemy, type 30, and also the
    // pair at (1, 18) and (11, 18).
    point->counter = 7;
    TurnEnd();
    ASSERT_EQ(g_Field.enemies.size(), 3u);
    EXPECT_EQ(g_Field.enemies[0]->unitId, 30);
    EXPECT_EQ(g_Field.enemies[1]->unitId, 28);
    EXPECT_EQ(g_Field.enemies[1]->cellX, 1);
    EXPECT_EQ(g_Field.enemies[1]->cellY, 18);
    EXPECT_EQ(g_Field.enemies[2]->cellX, 11);
    EXPECT_EQ(g_Field.enemies[2]->cellY, 18);
    EXPECT_EQ(ActiveEffects().size(), 2u);  // one announcement per row

    // A taken cell of the pair is skipped.
    ResetWorld();
    g_Field.AllocateEffects();
    MakePlayers();
    g_SaveData.difficulty = 2;
    g_StageFlags[50] = 1;
    point = PlacePoint(21, 6, 6);
    // At count 5 the pair comes without the type 30 enemy. With (1, 18) taken, one unit is left,
    // the one at (11, 18).
    point->counter = 4;
    PutPlayer(0, 1, 18);
    TurnEnd();
    ASSERT_EQ(g_Field.enemies.size(), 1u);
    EXPECT_EQ(g_Field.enemies[0]->cellX, 11);
}

TEST_F(EnemyCreateEventTest, PointOffTheMapOrWithBadFlagsPlacesNothing)
{
    PlacePoint(2, 25, 3);
    PlacePoint(2, -1, 4);
    PlacePoint(2, 150, 150);
    // Script 18 waits for stage flag 40, which stays clear here, so this point brings nothing
    // although its cell is on the map.
    CEventBaseObject* flagged = PlacePoint(18, 4, 4);
    flagged->flagIndex = 1000;  // copied into enemies only; never indexes the flags
    for (int turn = 1; turn <= 4; ++turn) {
        g_TurnCount = turn;
        const eventrunner::PhaseResult result = TurnEnd();
        // Zero frames would mean that no event was marked, one that the points finished at once;
        // more would mean that a point had entered the hold after a spawn.
        EXPECT_LE(result.frames, 1);
    }
    EXPECT_TRUE(g_Field.enemies.empty());
}

TEST_F(EnemyCreateEventTest, OnlyTheStairwayScriptsAreDrawn)
{
    // The stairway scripts come first, then four values that must keep the plain name, an empty
    // description and screenX 0; 99 has no script at all.
    for (int32_t value : {1, 18, 19, 30, 39, 40, 0, 2, 38, 99}) {
        SCOPED_TRACE(value);
        CEventBaseObject* point = PlacePoint(value, 2, 2);
        point->Draw();
        const bool shown = value == 1 || value == 18 || value == 19 || value == 30 || value == 39 || value == 40;
        EXPECT_EQ(point->name, shown ? "怪しい階段" : "イベント");
        EXPECT_EQ(point->description, shown ? "何か出るかも？注意！" : "");
        EXPECT_EQ(point->screenX, shown ? 300.0f : 0.0f);
    }
}

}  // namespace
