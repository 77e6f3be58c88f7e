// The player phase frame by frame on the real battle map: the cursor's key
// repeat and its clamp, hover and selection, the path with its extra costs,
// retreats and walls, cancel and undo, the walk at both speeds, the jump to
// the next unit, the menus of the free cursor and the AI walk.
#include "tests/game/battle/PlayerPhaseWorld.h"

#include "game/camp/Preparation.h"
#include "game/field/CMapBaseObject.h"
#include "game/shell/VirtualButtons.h"

#include <cstdlib>
#include <random>

namespace {

using battletest::PlayerPhaseWorld;

class PlayerPhase : public PlayerPhaseWorld {};

// The frames (counted from the press) in which holding a direction moves
// the cursor, by cursor speed.
TEST_F(PlayerPhase, HeldDirectionRepeatsByCursorSpeed)
{
    struct Case {
        int32_t speed;
        std::vector<int> moves;
    };
    const Case cases[] = {
        {0, {0, 22, 30, 38}},
        {1, {0, 12, 16, 20, 24, 28, 32, 36}},
        {2, {0, 10, 13, 16, 19, 22, 25, 28, 31, 34, 37}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        ResetVirtualButtons();
        g_MapMaxY = 99;
        g_MapCursor = CMapCursor();
        g_BattleMap.cursorSpeed = c.speed;
        std::vector<int> moves;
        for (int frame = 0; frame < 40; ++frame) {
            const int32_t before = g_MapCursor.cellY;
            SetInputMasks(INPUT_DOWN);
            UpdateMapCursorInput();
            if (g_MapCursor.cellY != before)
                moves.push_back(frame);
        }
        EXPECT_EQ(moves, c.moves);
        // Letting go for a frame ends the repeat: the next press moves once.
        SetInputMasks(0);
        UpdateMapCursorInput();
        SetInputMasks(0);
        UpdateMapCursorInput();
        EXPECT_EQ(g_MapCursor.repeating, 0);
    }
}

TEST_F(PlayerPhase, CursorStaysOnTheMap)
{
    struct Case {
        int32_t x, y;
        uint16_t press;
        int32_t toX, toY;
    };
    const Case cases[] = {
        {0, 0, INPUT_UP | INPUT_LEFT, 0, 0},
        {19, 19, INPUT_DOWN | INPUT_RIGHT, 19, 19},
        {5, 5, INPUT_DOWN | INPUT_RIGHT, 6, 6},
        {5, 5, INPUT_DOWN | INPUT_UP, 5, 5},
    };
    for (const Case& c : cases) {
        ResetVirtualButtons();
        g_MapCursor.SetCell(c.x, c.y);
        SetInputMasks(c.press);
        UpdateMapCursorInput();
        EXPECT_EQ(g_MapCursor.cellX, c.toX);
        EXPECT_EQ(g_MapCursor.cellY, c.toY);
    }
    // A 1 x 1 map keeps the cursor on its one cell.
    g_MapMaxX = g_MapMaxY = 0;
    g_MapCursor.SetCell(0, 0);
    Step(INPUT_DOWN | INPUT_RIGHT);
    EXPECT_EQ(g_MapCursor.cellX, 0);
    EXPECT_EQ(g_MapCursor.cellY, 0);
}

TEST_F(PlayerPhase, SelectionHoverAndStatus)
{
    CPlayerCharacter& ready = Unit(2, 5, 5);
    CPlayerCharacter& done = Unit(3, 7, 5);
    done.actionState = ACTION_DONE;
    CPlayerCharacter& held = Unit(6, 9, 5);
    held.trapHold = TRAP_HOLD_LEGHOLD;
    held.menuCursor = 3;
    held.rangeShown = 1;
    CEnemyCharacter* enemy = PutEnemy(11, 5);

    // A unit that has acted: decide does nothing.
    Select(done);
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    EXPECT_EQ(g_MapCursor.hoverActed, 1);
    EXPECT_EQ(done.rangeShown, 0);

    // A ready unit: the move choice, its range shown, the path on its cell.
    Select(ready);
    EXPECT_EQ(g_BattleMap.subState, BMS_MOVE_SELECT);
    EXPECT_EQ(g_Field.selectedUnit, 2);
    EXPECT_EQ(g_MapCursor.actingUnit, 2);
    EXPECT_EQ(g_BattleScene.playerUnit, 2);
    EXPECT_EQ(ready.rangeShown, 1);
    EXPECT_EQ(g_MapCursor.movePoints, 5);
    EXPECT_EQ(g_MapCursor.startX, 5);
    EXPECT_EQ(g_MapCursor.stepsLeft, 0);
    Press(INPUT_BUTTON2);
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    EXPECT_EQ(ready.rangeShown, 0);

    // A unit held by a trap: straight to its command menu.
    Select(held);
    EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
    EXPECT_EQ(held.menuCursor, 0);
    EXPECT_EQ(held.rangeShown, 0);

    // Button 3 on any unit opens the status view; cancel closes it.
    struct Target {
        int32_t x, y;
    };
    for (const Target t : {Target{5, 5}, Target{7, 5}, Target{11, 5}}) {
        g_BattleMap.subState = BMS_PLAYER_IDLE;
        g_MapCursor.SetCell(t.x, t.y);
        Press(INPUT_BUTTON3);
        EXPECT_EQ(g_BattleMap.subState, BMS_UNIT_STATUS) << t.x;
    }
    Press(INPUT_BUTTON2);
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);

    // Decide on an enemy toggles its range.
    g_MapCursor.SetCell(11, 5);
    Press(INPUT_BUTTON1);
    EXPECT_EQ(enemy->rangeShown, 1);
    EXPECT_EQ(g_MapCursor.hoverEnemy, 0);
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
}

TEST_F(PlayerPhase, FreeCursorMenus)
{
    Unit(0, 2, 2);
    struct Case {
        const char* what;
        uint16_t press;
        int32_t frames;  // state frames before the press
        int32_t state;
    };
    const Case cases[] = {
        {"decide on an empty cell opens the system menu", INPUT_BUTTON1, 10, BMS_SYSTEM_MENU},
        {"but not in the state's first frame", INPUT_BUTTON1, 0, BMS_PLAYER_IDLE},
        {"button 6 the minimap", INPUT_BUTTON6, 10, BMS_MINIMAP},
        {"button 8 the sub menu", INPUT_BUTTON8, 10, BMS_SUB_MENU},
        {"button 8 with decide down does nothing", INPUT_BUTTON8 | INPUT_BUTTON1, 0, BMS_PLAYER_IDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetVirtualButtons();
        g_BattleMap.subState = BMS_PLAYER_IDLE;
        g_BattleMap.stateFrames = c.frames;
        g_BattleMap.subMenuRow = 2;
        g_MapCursor.SetCell(10, 10);
        Step(c.press);
        EXPECT_EQ(g_BattleMap.subState, c.state);
        if (c.state == BMS_SUB_MENU) {
            EXPECT_EQ(g_BattleMap.subMenuRow, 0);
        }
    }
    // Button 4 toggles the enemy ranges; cancel on an empty cell jumps to
    // the first ready unit.
    g_BattleMap.subState = BMS_PLAYER_IDLE;
    g_BattleMap.stateFrames = 10;
    Press(INPUT_BUTTON4);
    EXPECT_EQ(g_MapCursor.showEnemyRanges, 1);
    Press(INPUT_BUTTON2);
    EXPECT_EQ(g_MapCursor.cellX, 2);
    EXPECT_EQ(g_MapCursor.cellY, 2);
}

TEST_F(PlayerPhase, JumpToNextUnitWrapsWithinItsSide)
{
    Unit(1, 1, 1);
    Unit(4, 4, 1).actionState = ACTION_DONE;
    Unit(6, 6, 1);
    Unit(9, 9, 1);
    PutEnemy(1, 10);
    PutEnemy(2, 10)->defeated = 1;
    PutEnemy(3, 10);
    struct Case {
        int32_t x, y, toX, toY;
    };
    const Case cases[] = {
        {1, 1, 6, 1},   // skips the unit that has acted
        {9, 1, 1, 1},   // wraps
        {1, 10, 3, 10}, // skips the defeated enemy
        {3, 10, 1, 10},
        {15, 15, 1, 1}, // on nothing: the first ready unit
    };
    for (const Case& c : cases) {
        g_BattleMap.subState = BMS_PLAYER_IDLE;
        g_MapCursor.SetCell(c.x, c.y);
        Press(INPUT_BUTTON5);
        EXPECT_EQ(g_MapCursor.cellX, c.toX) << c.x << "," << c.y;
        EXPECT_EQ(g_MapCursor.cellY, c.toY) << c.x << "," << c.y;
    }
}

TEST_F(PlayerPhase, PathPaysForGrassAndRefundsOnRetreat)
{
    CPlayerCharacter& unit = Unit(0, 5, 5, 5);
    PutObject(6, 5, MAP_OBJECT_GRASS);
    Select(unit);
    Walk({INPUT_RIGHT, INPUT_RIGHT, INPUT_RIGHT, INPUT_RIGHT});
    EXPECT_EQ(PathCodes(), (std::vector<int32_t>{6, 6, 6, 6}));
    EXPECT_EQ(g_MapCursor.movePoints, 4);
    Press(INPUT_RIGHT);  // 4 + 1 = 5 used: the fifth step is refused
    EXPECT_EQ(g_MapCursor.stepsLeft, 4);
    EXPECT_EQ(g_MapCursor.cellX, 9);
    // Back to the grass and off it again: its cost comes back.
    Walk({INPUT_LEFT, INPUT_LEFT, INPUT_LEFT});
    EXPECT_EQ(g_MapCursor.cellX, 6);
    EXPECT_EQ(g_MapCursor.movePoints, 4);
    Press(INPUT_LEFT);
    EXPECT_EQ(g_MapCursor.stepsLeft, 0);
    EXPECT_EQ(g_MapCursor.movePoints, 5);

    // With the allowance spent on grass last, the retreat still refunds.
    PutObject(5, 8, MAP_OBJECT_GRASS);
    Walk({INPUT_DOWN, INPUT_DOWN, INPUT_DOWN});
    EXPECT_EQ(g_MapCursor.movePoints, 4);
    Press(INPUT_DOWN);  // 4 - 0 > 3
    EXPECT_EQ(g_MapCursor.stepsLeft, 4);
    Press(INPUT_DOWN);
    EXPECT_EQ(g_MapCursor.stepsLeft, 4);
    Walk({INPUT_UP, INPUT_UP});
    EXPECT_EQ(g_MapCursor.cellY, 7);
    EXPECT_EQ(g_MapCursor.movePoints, 5);
}

TEST_F(PlayerPhase, WallsHolesAndFlyers)
{
    PutObject(6, 5, MAP_OBJECT_WALL);
    PutObject(6, 7, MAP_OBJECT_HIGH_WALL);
    PutObject(6, 9, MAP_OBJECT_HOLE);
    PutEnemy(6, 11);
    struct Case {
        int32_t y;
        bool flying;
        bool crosses;
    };
    const Case cases[] = {
        {5, false, false}, {5, true, true},   {7, false, false}, {7, true, false},
        {9, false, false}, {9, true, true},   {11, false, false}, {11, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y * 10 + c.flying);
        ResetVirtualButtons();
        g_BattleMap.subState = BMS_PLAYER_IDLE;
        CPlayerCharacter& unit = Unit(0, 5, c.y, 5);
        unit.flying = c.flying;
        Select(unit);
        ASSERT_EQ(g_BattleMap.subState, BMS_MOVE_SELECT);
        Press(INPUT_RIGHT);
        EXPECT_EQ(g_MapCursor.cellX, c.crosses ? 6 : 5);
        Press(INPUT_BUTTON5);
    }
}

TEST_F(PlayerPhase, DecideOnTheUnitsOwnCellOpensTheMenu)
{
    CPlayerCharacter& unit = Unit(0, 5, 5);
    Select(unit);
    Step(INPUT_BUTTON1);
    EXPECT_EQ(g_BattleMap.subState, BMS_MOVE_WALK);
    EXPECT_EQ(unit.stayedInPlace, 1);
    Step();
    EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
    EXPECT_EQ(unit.cellX, 5);
    // Decide on a cell that holds another unit does nothing.
    Unit(1, 6, 6);
    g_BattleMap.subState = BMS_PLAYER_IDLE;
    Select(unit);
    Walk({INPUT_RIGHT});
    Press(INPUT_DOWN);
    ASSERT_EQ(g_MapCursor.cellY, 6);
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_BattleMap.subState, BMS_MOVE_SELECT);
}

TEST_F(PlayerPhase, HeldCancelStepsBackThenLeaves)
{
    CPlayerCharacter& unit = Unit(0, 2, 2, 8);
    Select(unit);
    Walk({INPUT_RIGHT, INPUT_RIGHT, INPUT_RIGHT, INPUT_DOWN});
    ASSERT_EQ(g_MapCursor.stepsLeft, 4);
    std::vector<int> removals;
    int32_t before = g_MapCursor.stepsLeft;
    for (int frame = 0; frame < 30 && g_BattleMap.subState == BMS_MOVE_SELECT; ++frame) {
        Step(INPUT_BUTTON2);
        if (g_MapCursor.stepsLeft != before || g_BattleMap.subState != BMS_MOVE_SELECT)
            removals.push_back(frame);
        before = g_MapCursor.stepsLeft;
    }
    EXPECT_EQ(removals, (std::vector<int>{0, 15, 18, 21, 24}));
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    EXPECT_EQ(unit.rangeShown, 0);
    EXPECT_EQ(g_MapCursor.cellX, 2);
}

TEST_F(PlayerPhase, UndoButtonLeavesTheMoveChoice)
{
    CPlayerCharacter& unit = Unit(0, 2, 2);
    Select(unit);
    Walk({INPUT_RIGHT, INPUT_RIGHT});
    Press(INPUT_BUTTON5);
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    EXPECT_EQ(g_MapCursor.stepsLeft, 0);
    EXPECT_EQ(g_MapCursor.cellX, 2);
    EXPECT_EQ(unit.rangeShown, 0);
    // A unit that may no longer undo (it carried a comrade) keeps choosing.
    Select(unit);
    unit.canUndoMove = 0;
    Press(INPUT_BUTTON5);
    EXPECT_EQ(g_BattleMap.subState, BMS_MOVE_SELECT);
}

TEST_F(PlayerPhase, WalkSpeedByGameSpeed)
{
    struct Case {
        int32_t gameSpeed;
        float pixelsPerFrame;
        int framesPerCell;
    };
    for (const Case c : {Case{0, 5.0f, 12}, Case{1, 10.0f, 6}}) {
        SCOPED_TRACE(c.gameSpeed);
        ResetVirtualButtons();
        g_BattleMap.gameSpeed = c.gameSpeed;
        g_BattleMap.subState = BMS_PLAYER_IDLE;
        CPlayerCharacter& unit = Unit(0, 2, 2);
        Select(unit);
        Walk({INPUT_RIGHT, INPUT_DOWN});
        Step(INPUT_BUTTON1);
        ASSERT_EQ(g_BattleMap.subState, BMS_MOVE_WALK);
        const float x0 = unit.pixelX;
        Step();
        EXPECT_FLOAT_EQ(unit.pixelX - x0, c.pixelsPerFrame);
        for (int i = 1; i < c.framesPerCell - 1; ++i)
            Step();
        EXPECT_EQ(unit.cellX, 2);
        Step();
        EXPECT_EQ(unit.cellX, 3);
        EXPECT_EQ(unit.stayedInPlace, 0);
        for (int i = 0; i < c.framesPerCell; ++i)
            Step();
        EXPECT_EQ(unit.cellY, 3);
        EXPECT_FLOAT_EQ(unit.pixelX, 6 * 60.0f);
        EXPECT_FLOAT_EQ(unit.pixelY, 6 * 60.0f);
        Step();
        EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
    }
}

// Movement 25 is beyond what the path holds: it fills at 20 codes and the
// walk stops at the array's end.
TEST_F(PlayerPhase, LongMovementStopsAtTheEndOfThePath)
{
    g_MapMaxX = 39;
    CPlayerCharacter& unit = Unit(0, 0, 0, 25);
    Select(unit);
    for (int i = 0; i < 24; ++i)
        Press(INPUT_RIGHT);
    EXPECT_EQ(g_MapCursor.stepsLeft, kCursorPathLength);
    EXPECT_EQ(g_MapCursor.cellX, 20);
    g_BattleMap.gameSpeed = 1;
    Step(INPUT_BUTTON1);
    for (int i = 0; i < 20 * 6 + 2; ++i)
        Step();
    EXPECT_EQ(unit.cellX, 20);
    EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
}

// Codes an earlier path left behind its end are never walked.
TEST_F(PlayerPhase, StaleCodesBeyondThePathAreNotWalked)
{
    CPlayerCharacter& unit = Unit(0, 5, 5);
    Select(unit);
    g_MapCursor.path[1] = 2;
    g_MapCursor.path[2] = 2;
    Press(INPUT_RIGHT);
    g_BattleMap.gameSpeed = 1;
    Step(INPUT_BUTTON1);
    for (int i = 0; i < 30; ++i)
        Step();
    EXPECT_EQ(unit.cellX, 6);
    EXPECT_EQ(unit.cellY, 5);
    EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
}

TEST_F(PlayerPhase, EnemyWalkTakesSixFramesACell)
{
    for (int32_t speed : {0, 1}) {
        g_BattleMap.gameSpeed = speed;
        CEnemyCharacter* enemy = PutEnemy(4, 4);
        enemy->pixelX = enemy->pixelY = 7 * 60.0f;
        g_Field.enemyAiUnit = static_cast<int32_t>(g_Field.enemies.size()) - 1;
        g_Field.enemyAiStep = 4;
        g_MapCursor.SetCell(4, 4);
        g_MapCursor.ResetWalk();
        g_MapCursor.path[0] = 6;
        g_MapCursor.path[1] = 2;
        for (int i = 0; i < 6; ++i)
            g_MapCursor.StepEnemyUnit();
        EXPECT_EQ(enemy->cellX, 5);
        EXPECT_FLOAT_EQ(enemy->pixelX, 8 * 60.0f);
        EXPECT_EQ(g_MapCursor.cellX, 5);
        for (int i = 0; i < 6; ++i)
            g_MapCursor.StepEnemyUnit();
        EXPECT_EQ(enemy->cellY, 5);
        EXPECT_EQ(g_Field.enemyAiStep, 4);
        g_MapCursor.StepEnemyUnit();
        EXPECT_EQ(g_Field.enemyAiStep, 5);
        EXPECT_EQ(g_MapCursor.pathIndex, 0);
        EXPECT_FLOAT_EQ(enemy->pixelY, 8 * 60.0f);
    }
    // A walker index that names nobody ends the walk at once.
    g_Field.otherAiUnit = 5;
    g_Field.otherAiStep = 4;
    g_MapCursor.StepOtherUnit();
    EXPECT_EQ(g_Field.otherAiStep, 5);
}

TEST_F(PlayerPhase, DamagedSelectionIndexesSelectNothing)
{
    CPlayerCharacter& unit = Unit(0, 5, 5);
    for (int32_t state : {BMS_CHEST, BMS_DOOR, BMS_BLOCK, BMS_TRAP_SET, BMS_STAFF, BMS_DANCE}) {
        g_Field.selectedUnit = 14;
        g_BattleMap.subState = state;
        Step();
        EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE) << state;
    }
    for (int32_t state : {BMS_MOVE_SELECT, BMS_MOVE_WALK}) {
        g_MapCursor.actingUnit = -3;
        g_BattleScene.playerUnit = 99;
        g_BattleMap.subState = state;
        Step(INPUT_BUTTON1);
        EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE) << state;
    }
    EXPECT_EQ(unit.cellX, 5);
}

// Random buttons for thousands of frames over maps from 1 x 1 to 100 x 100:
// the cursor and the path stay in bounds (the sanitizer build watches reads).
TEST_F(PlayerPhase, RandomKeysStayInBounds)
{
    std::mt19937 rng(38);
    for (int32_t size : {1, 2, 7, 20, 100}) {
        SCOPED_TRACE(size);
        ResetVirtualButtons();
        g_MapMaxX = g_MapMaxY = size - 1;
        g_BattleMap.subState = BMS_PLAYER_IDLE;
        for (int id = 0; id < 3; ++id) {
            CPlayerCharacter& unit = Unit(id, id % size, (id * 3) % size, 19 + id * 5);
            unit.flying = id == 1;
            unit.actionState = ACTION_READY;
        }
        // Terrain of every kind and a few enemies scattered over the map.
        const int32_t chips[] = {MAP_OBJECT_GRASS, MAP_OBJECT_FIELD, MAP_OBJECT_WALL, MAP_OBJECT_HIGH_WALL,
                                 MAP_OBJECT_HOLE};
        for (int i = 0; i < size * size / 6; ++i)
            PutObject(static_cast<int32_t>(rng() % size), static_cast<int32_t>(rng() % size), chips[rng() % 5]);
        for (int i = 0; i < size / 4; ++i)
            PutEnemy(static_cast<int32_t>(rng() % size), static_cast<int32_t>(rng() % size))->hp = 10;
        g_MapCursor.SetCell(0, 0);
        for (int frame = 0; frame < 3000; ++frame) {
            const int32_t state = g_BattleMap.subState;
            if (state != BMS_PLAYER_IDLE && state != BMS_MOVE_SELECT && state != BMS_MOVE_WALK &&
                state != BMS_UNIT_STATUS && state != BMS_COMMAND_MENU)
                g_BattleMap.subState = BMS_PLAYER_IDLE;
            const uint16_t keys = static_cast<uint16_t>(rng() & 0x07FF);  // no button 8: no soft reset
            Step(keys);
            ASSERT_GE(g_MapCursor.cellX, 0);
            ASSERT_LE(g_MapCursor.cellX, g_MapMaxX);
            ASSERT_GE(g_MapCursor.stepsLeft, 0);
            ASSERT_LE(g_MapCursor.stepsLeft, kCursorPathLength);
        }
    }
}

}  // namespace

namespace {

using battletest::PlayerPhaseWorld;

class Deployment : public PlayerPhaseWorld {
protected:
    static void DecideOn(int32_t x, int32_t y, uint16_t extra = 0)
    {
        g_MapCursor.SetCell(x, y);
        ResetVirtualButtons();
        SetInputMasks(INPUT_BUTTON1 | extra);
        MoveDeploySelection();
    }
};

// Start cells (1,1), (2,1), (3,1), (4,1); units 0 and 1 on the first two.
TEST_F(Deployment, PicksSwapsAndMoves)
{
    const int32_t slots[][2] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}};
    for (int i = 0; i < 4; ++i) {
        g_DeploySlotX[i] = slots[i][0];
        g_DeploySlotY[i] = slots[i][1];
    }
    g_DeploySlotCount = 4;
    const int32_t screen = g_PrepScreen;
    g_PrepScreen = PREP_MAP;
    CPlayerCharacter& a = Unit(0, 1, 1);
    CPlayerCharacter& b = Unit(1, 2, 1);

    // A unit and then another deployed unit: they swap.
    DecideOn(1, 1);
    EXPECT_EQ(g_MapCursor.deployUnit, 0);
    DecideOn(2, 1);
    EXPECT_EQ(a.cellX, 2);
    EXPECT_EQ(b.cellX, 1);
    EXPECT_EQ(g_MapCursor.deployPicking, 0);

    // An empty start cell, a second empty one (the first pick stays), then a
    // deployed unit: that unit moves into the first empty cell.
    DecideOn(3, 1);
    EXPECT_EQ(g_MapCursor.deployPicking, 1);
    EXPECT_EQ(g_MapCursor.deployUnit, -1);
    DecideOn(4, 1);
    EXPECT_EQ(g_MapCursor.deployPicking, 1);
    EXPECT_EQ(g_MapCursor.deployFromX, 3);
    DecideOn(2, 1);
    EXPECT_EQ(a.cellX, 3);
    EXPECT_EQ(g_MapCursor.deployPicking, 0);

    // A forced unit is refused and nothing is picked; cancel in the same
    // frame stays on the map.
    b.mustDeploy = 1;
    DecideOn(1, 1, INPUT_BUTTON2);
    EXPECT_EQ(g_MapCursor.deployUnit, -2);
    EXPECT_EQ(g_MapCursor.deployPicking, 0);
    EXPECT_EQ(g_PrepScreen, PREP_MAP);
    // Cancel alone leaves for the top menu.
    ResetVirtualButtons();
    SetInputMasks(INPUT_BUTTON2);
    MoveDeploySelection();
    EXPECT_EQ(g_PrepScreen, PREP_TOP_MENU);
    g_PrepScreen = screen;
}

}  // namespace
