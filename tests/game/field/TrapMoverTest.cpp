// The arrow's flight at the turn end, and the spring and slippery floor
// through the forced-move queue and the battle map's forced-move state.
#include "TrapTestWorld.h"

#include "game/unit/FieldCells.h"

#include <algorithm>
#include <iterator>

namespace {

class TrapMovers : public TrapTestWorld {
protected:
    // Battle-map frames with the forced-move step while the map is in it.
    static void FramesUntilSettled(int limit = 200)
    {
        for (int i = 0; i < limit; ++i) {
            Frame();
            if (g_BattleMap.subState == BMS_FORCED_MOVE)
                g_Field.UpdateForcedMoves();
        }
    }
};

TEST_F(TrapMovers, PlayerAimedArrowStopsAtTheWallWithOneBurst)
{
    auto* arrow = TrapAs<CTrap_Arrow>(2, 2, TRAP_TARGETS_PLAYERS, 6);
    ASSERT_NE(arrow, nullptr);
    PutObject(5, 2, 100);
    CPlayerCharacter& behind = Ally(1, 10, 2);
    const int frames = RunAtTurnEnd(*arrow);
    EXPECT_EQ(arrow->state, TRAP_SPENT);
    EXPECT_EQ(arrow->arrowCellX, 5);
    EXPECT_EQ(behind.hp, 40);
    EXPECT_EQ(arrow->turnsLeft, 2);
    EXPECT_EQ(arrow->range, 30);
    EXPECT_EQ(arrow->phase, 0);  // reset after the shot
    // 60 frames of aiming, then three cells of ten frames each.
    EXPECT_EQ(frames, 1 + 60 + 30);
    const std::vector<FieldEffect> bursts = Effects(FX_TRAP_BURST);
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0].x, 5 * 60 + 30.0f);
    EXPECT_EQ(g_MapCursor.cellX, 5);
}

TEST_F(TrapMovers, UnitOnTheArrowsOwnCellIsHitAtOnceWhateverItsSide)
{
    enum Who { PLAYER, ENEMY, OTHER };
    for (Who who : {PLAYER, ENEMY, OTHER}) {
        ResetWorld();
        SetUp();
        auto* arrow = TrapAs<CTrap_Arrow>(2, 2, TRAP_TARGETS_ENEMIES, 2);
        CEnemyCharacter& target = Enemy(2, 9);
        CBaseCharacter& onCell = who == PLAYER  ? static_cast<CBaseCharacter&>(Ally(1, 2, 2, 40, 3))
                                 : who == ENEMY ? static_cast<CBaseCharacter&>(Enemy(2, 2, 40, 3))
                                                : Other(2, 2, 40, 3);
        onCell.flying = 1;
        RunAtTurnEnd(*arrow);
        EXPECT_EQ(onCell.hp, 40 - 2 * (8 - 3)) << who;  // doubled against a flyer
        EXPECT_EQ(target.hp, 40) << who;
        EXPECT_EQ(arrow->turnsLeft, 2) << who;
        const std::vector<FieldEffect> bursts = Effects(FX_TRAP_BURST);
        ASSERT_EQ(bursts.size(), 1u) << who;
        EXPECT_EQ(bursts[0].y, 2 * 60 + 30.0f);
        EXPECT_EQ(Count(who == ENEMY ? FX_NEWS_PLAYER : FX_NEWS_ENEMY, 144.0f), 1) << who;
        EXPECT_EQ(arrow->hintPanel, 1);
    }
}

TEST_F(TrapMovers, ArrowRangeEdgeAndDirections)
{
    struct Case {
        int32_t x, y, direction, difficulty, side;
        int32_t targetX, targetY;
        int32_t damage;     // -1: no shot
        int32_t endX, endY; // where the shot ended
    };
    const Case cases[] = {
        {0, 5, 6, 1, TRAP_TARGETS_ENEMIES, 8, 5, 8 - 2, 8, 5},    // eight cells: hit
        {0, 5, 6, 1, TRAP_TARGETS_ENEMIES, 9, 5, 0, 8, 5},        // beyond the range
        {0, 5, 6, 2, TRAP_TARGETS_PLAYERS, 19, 5, 15 - 2, 19, 5}, // 30 cells, hard
        {5, 19, 2, 1, TRAP_TARGETS_ENEMIES, 5, 19, -1, 0, 0},     // edge, nothing in line
        {5, 5, 5, 1, TRAP_TARGETS_ENEMIES, 5, 9, -1, 0, 0},       // no such direction
        {5, 5, 0, 1, TRAP_TARGETS_ENEMIES, 5, 9, 8 - 2, 5, 9},    // 0 flies down
        {5, 5, 8, 1, TRAP_TARGETS_ENEMIES, 5, 17, -1, 0, 0},      // wrong way
        {19, 5, 6, 1, TRAP_TARGETS_PLAYERS, 0, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        ResetWorld();
        SetUp();
        g_SaveData.difficulty = c.difficulty;
        auto* arrow = TrapAs<CTrap_Arrow>(c.x, c.y, c.side, c.direction);
        CBaseCharacter& target = c.side == TRAP_TARGETS_ENEMIES ? static_cast<CBaseCharacter&>(Enemy(c.targetX, c.targetY, 40, 2))
                                                                : Ally(1, c.targetX, c.targetY, 40, 2);
        RunAtTurnEnd(*arrow);
        const int n = static_cast<int>(&c - cases);
        EXPECT_EQ(arrow->state, TRAP_SPENT) << n;
        EXPECT_EQ(40 - target.hp, std::max(c.damage, 0)) << n;
        EXPECT_EQ(arrow->turnsLeft, c.damage < 0 ? 3 : 2) << n;
        if (c.damage >= 0) {
            ASSERT_EQ(Effects(FX_TRAP_BURST).size(), 1u) << n;
            EXPECT_EQ(arrow->arrowCellX, c.endX) << n;
            EXPECT_EQ(arrow->arrowCellY, c.endY) << n;
        } else {
            EXPECT_EQ(Effects(FX_TRAP_BURST).size(), 0u) << n;
        }
    }
}

TEST_F(TrapMovers, ArrowWithItsLastShotIsRemoved)
{
    auto* arrow = TrapAs<CTrap_Arrow>(2, 2, TRAP_TARGETS_ENEMIES, 6);
    Enemy(4, 2);
    arrow->turnsLeft = 1;
    RunAtTurnEnd(*arrow);
    EXPECT_EQ(arrow->removed, 1);
    // A count a save left at 0 ends with its shot too.
    auto* worn = TrapAs<CTrap_Arrow>(2, 4, TRAP_TARGETS_ENEMIES, 6);
    Enemy(4, 4);
    worn->turnsLeft = 0;
    RunAtTurnEnd(*worn);
    EXPECT_EQ(worn->removed, 1);
}

TEST_F(TrapMovers, SpringFacingAWallUsesAThrowAndEndsTheEnemysAction)
{
    auto* spring = TrapAs<CTrap_Maruta>(5, 5, TRAP_TARGETS_ENEMIES, 6);
    PutObject(6, 5, 100);
    CEnemyCharacter& enemy = Enemy(5, 5);
    g_BattleMap.subState = BMS_ENEMY_AI;
    g_Field.enemyAiUnit = 0;
    Frame();
    EXPECT_EQ(spring->state, TRAP_PENDING);
    EXPECT_EQ(g_Field.forcedMoveUnits[0], 0);
    Frame();
    EXPECT_EQ(spring->state, TRAP_SPENT);
    EXPECT_EQ(spring->turnsLeft, 1);
    EXPECT_EQ(enemy.actionState, ACTION_DONE);
    EXPECT_EQ(enemy.cellX, 5);
    EXPECT_EQ(g_BattleMap.subState, BMS_ENEMY_AI);
    EXPECT_EQ(g_Field.forcedMoveUnits[0], -1);  // nothing left in the queue
}

TEST_F(TrapMovers, SpringThrowsThroughTheForcedMoveStateAndReturns)
{
    auto* spring = TrapAs<CTrap_Maruta>(5, 5, TRAP_TARGETS_ENEMIES, 6);
    CEnemyCharacter& enemy = Enemy(5, 5);
    enemy.level = 10;
    g_BattleMap.subState = BMS_ENEMY_AI;
    Frame();
    EXPECT_EQ(Player(0).exp, 20);
    Frame();
    EXPECT_EQ(spring->state, TRAP_SPRUNG);
    EXPECT_EQ(spring->pushCells, 5);
    Frame();
    EXPECT_EQ(g_BattleMap.subState, BMS_FORCED_MOVE);
    EXPECT_EQ(g_BattleMap.returnState, BMS_ENEMY_AI);
    FramesUntilSettled();
    EXPECT_EQ(enemy.cellX, 10);
    EXPECT_EQ(g_BattleMap.subState, BMS_ENEMY_AI);
    EXPECT_EQ(spring->state, TRAP_ARMED);
    EXPECT_EQ(spring->turnsLeft, 1);
}

// A unit caught halfway along its walk stops there: the steps it had left
// would otherwise be walked on from the cell the throw leaves it on, onto
// whoever stands at their end (two units on one cell). A walk already over
// (the command menu) keeps its path as it is.
TEST_F(TrapMovers, AWalkCaughtByASpringOrSlipperyFloorEndsWhereTheThrowLeavesTheUnit)
{
    struct Case {
        bool spring;
        int32_t state;
        bool walkCut;
    };
    const Case cases[] = {{true, BMS_MOVE_WALK, true},
                          {false, BMS_MOVE_WALK, true},
                          {true, BMS_COMMAND_MENU, false}};
    for (const Case& c : cases) {
        ResetWorld();
        SetUp();
        CTrapBaseObject* trap = c.spring ? static_cast<CTrapBaseObject*>(TrapAs<CTrap_Maruta>(5, 5, TRAP_TARGETS_PLAYERS, 2))
                                         : TrapAs<CTrap_Slip>(5, 5, TRAP_TARGETS_PLAYERS);
        ASSERT_NE(trap, nullptr);
        // Walked right onto the trap, two more steps right to go, where a
        // second unit would stand after the throw down.
        CPlayerCharacter& walker = Ally(2, 5, 5);
        g_Field.selectedUnit = 2;
        const int32_t path[] = {DIR_RIGHT, DIR_RIGHT, DIR_RIGHT, DIR_NONE};
        std::copy(std::begin(path), std::end(path), g_MapCursor.path);
        g_MapCursor.pathIndex = 1;
        g_BattleMap.subState = c.state;
        FramesUntilSettled();
        EXPECT_EQ(walker.cellX, 5) << (&c - cases);
        EXPECT_GT(walker.cellY, 5) << (&c - cases);  // thrown down
        EXPECT_EQ(g_BattleMap.subState, c.state) << (&c - cases);
        const bool cut = g_MapCursor.path[1] == DIR_NONE && g_MapCursor.path[2] == DIR_NONE;
        EXPECT_EQ(cut, c.walkCut) << (&c - cases);
        EXPECT_EQ(g_MapCursor.path[0], DIR_RIGHT) << (&c - cases);  // the steps taken stay
    }
}

TEST_F(TrapMovers, SpringBreaksAfterABreakersThrow)
{
    auto* spring = TrapAs<CTrap_Maruta>(5, 5, TRAP_TARGETS_ENEMIES, 2);
    CEnemyCharacter& enemy = Enemy(5, 5);
    enemy.trapBreaker[1] = 1;
    FramesUntilSettled();
    EXPECT_EQ(enemy.cellY, 10);
    EXPECT_EQ(spring->removed, 1);
    EXPECT_EQ(Count(FX_NEWS_ENEMY, 500.0f), 1);
}

TEST_F(TrapMovers, SideThreeSpringMovesEachEntryOfItsOwnSideOnly)
{
    auto* spring = TrapAs<CTrap_Maruta>(5, 5, TRAP_TARGETS_BOTH, 6);
    // Player 0's entry must not move enemy 0 nor pay for its level.
    CEnemyCharacter& bystander = Enemy(1, 1);
    bystander.level = 30;
    CPlayerCharacter& unit = Ally(0, 5, 5);
    FramesUntilSettled();
    EXPECT_EQ(unit.cellX, 10);
    EXPECT_EQ(bystander.cellX, 1);
    EXPECT_EQ(Player(0).exp, 0);  // a player entry gives no experience
    EXPECT_EQ(unit.canUndoMove, 0);
    EXPECT_EQ(spring->state, TRAP_SPENT);  // side 3 never re-arms
}

TEST_F(TrapMovers, FullQueueLeavesTheUnitButSpendsTheThrow)
{
    auto* spring = TrapAs<CTrap_Maruta>(5, 5, TRAP_TARGETS_ENEMIES, 6);
    for (int i = 0; i < kForcedMoveSlots; ++i) {
        g_Field.forcedMoveUnits[i] = 7;
        g_Field.forcedMoveSides[i] = FORCED_MOVE_PLAYER + 5;  // busy, of no side
    }
    CEnemyCharacter& enemy = Enemy(5, 5);
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(spring->turnsLeft, 1);
    EXPECT_EQ(g_BattleMap.subState, BMS_FORCED_MOVE);
    EXPECT_EQ(enemy.pushSteps, 0);
}

TEST_F(TrapMovers, SlipperyFloorSlidesTheWayTheEnemyWalked)
{
    auto* floor = TrapAs<CTrap_Slip>(5, 5, TRAP_TARGETS_ENEMIES);
    CEnemyCharacter& enemy = Enemy(5, 5);
    g_MapCursor.path[0] = 6;
    g_MapCursor.path[1] = 8;
    g_MapCursor.pathIndex = 2;
    g_BattleMap.subState = BMS_ENEMY_AI;
    FramesUntilSettled();
    EXPECT_EQ(floor->slideDirection, 8);
    EXPECT_EQ(enemy.cellY, 2);
    EXPECT_EQ(g_BattleMap.subState, BMS_ENEMY_AI);
}

TEST_F(TrapMovers, SlipperyFloorDirectionSources)
{
    struct Case {
        int32_t pushDir, walkDir, pathIndex, pathStep, before, expected;
    };
    const Case cases[] = {
        {4, 6, 1, 8, 2, 4},   // the forced move first
        {0, 6, 1, 8, 2, 6},   // then the scripted walk
        {0, 0, 1, 8, 2, 8},   // then the last step of the path
        {0, 0, 0, 8, 4, 4},   // no step before the path's start: kept
        {0, 0, 25, 8, 6, 6},  // an index beyond the path: kept
    };
    for (const Case& c : cases) {
        ResetWorld();
        SetUp();
        auto* floor = TrapAs<CTrap_Slip>(5, 5, TRAP_TARGETS_ENEMIES);
        floor->slideDirection = c.before;
        CEnemyCharacter& enemy = Enemy(5, 5);
        enemy.pushDir = c.pushDir;
        enemy.walkDir = c.walkDir;
        g_MapCursor.path[0] = c.pathStep;
        g_MapCursor.pathIndex = c.pathIndex;
        Frame();
        EXPECT_EQ(floor->slideDirection, c.expected) << (&c - cases);
    }
}

TEST_F(TrapMovers, SlipperyFloorSlidesPlayersTheStoredWayAndIgnoresFlyingEnemies)
{
    auto* floor = TrapAs<CTrap_Slip>(5, 5, TRAP_TARGETS_BOTH);
    CEnemyCharacter& flyer = Enemy(5, 5);
    flyer.flying = 1;
    Frame();
    EXPECT_EQ(floor->state, TRAP_ARMED);
    flyer.SetCell(1, 1);
    CPlayerCharacter& unit = Ally(2, 5, 5);
    unit.flying = 1;
    FramesUntilSettled();
    EXPECT_EQ(unit.cellX, 5);
    EXPECT_EQ(unit.cellY, 8);  // three cells down
}

}  // namespace
