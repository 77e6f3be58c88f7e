#include "tests/scenario/BattlePilot.h"

#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/battle/CMapCursor.h"
#include "game/field/CField.h"
#include "game/shell/SceneDispatcher.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/UnitCommands.h"

#include <algorithm>
#include <iterator>

namespace scenario {

namespace {

// States in which a decide may be read as a choice of the free cursor or
// of a unit: the pilot presses none there while it waits.
bool DecideUnsafe(int32_t state)
{
    switch (state) {
    case BMS_TURN_START:
    case BMS_PLAYER_BANNER:
    case BMS_TURN_START_STATUS:
    case BMS_PLAYER_IDLE:
    case BMS_AFTER_FIGHT_TALK_CHECK:
    case BMS_FIGHT_FLAGS:
    case BMS_FIGHT_FLAGS_NEXT:
    case BMS_NEXT_TURN:
    case BMS_STAGE_CLEAR:
    case BMS_GAME_OVER:
        return true;
    default:
        return false;
    }
}

bool BattleOver()
{
    return g_Scene != SCENE_BATTLE_MAP || g_BattleMap.subState == BMS_STAGE_CLEAR ||
           g_BattleMap.subState == BMS_GAME_OVER || g_BattleMap.subState == BMS_LEAVING;
}

bool ForcedMoveQueued()
{
    return std::any_of(std::begin(g_Field.forcedMoveUnits), std::end(g_Field.forcedMoveUnits),
                       [](int32_t unit) { return unit >= 0; });
}

Cell CursorCell() { return {g_MapCursor.cellX, g_MapCursor.cellY}; }

// The walk itself may end the action (a trap on the way), start a talk (an
// event under the unit) or end the battle.
bool ActionOver()
{
    return BattlePilot::PlayerIdle() || BattleOver() || g_BattleMap.subState == BMS_MAP_TALK;
}

}  // namespace

bool BattlePilot::Step(int frames) { return m_hands.Step(frames); }

bool BattlePilot::Tap(int key) { return m_hands.Tap(key); }

bool BattlePilot::Done(const ::testing::AssertionResult& result)
{
    return result || Fail(result.message());
}

bool BattlePilot::Fail(const std::string& what)
{
    m_failure = what + " (sub-state " + std::to_string(g_BattleMap.subState) + ", phase end delay " +
                std::to_string(g_Field.phaseEndDelay) + ", cursor " +
                std::to_string(g_MapCursor.cellX) + "," + std::to_string(g_MapCursor.cellY) + ")";
    return false;
}

bool BattlePilot::PlayerIdle() { return g_Scene == SCENE_BATTLE_MAP && g_BattleMap.subState == BMS_PLAYER_IDLE; }

bool BattlePilot::PhaseEnding() { return PlayerIdle() && g_Field.phaseEndDelay > 0; }

bool BattlePilot::FreeCursorTakesInput() { return PlayerIdle() && !PhaseEnding(); }

bool BattlePilot::CursorTo(Cell cell)
{
    for (int i = 0; i < 200 && !(CursorCell() == cell); ++i) {
        // Arrows pressed past the end of the player phase would steer
        // nothing and use up the tries.
        if (!FreeCursorTakesInput())
            return Fail("the free cursor took no input on the way to " + std::to_string(cell.x) + "," +
                        std::to_string(cell.y));
        const Cell at = CursorCell();
        const int key = at.x < cell.x ? kKeyRight : at.x > cell.x ? kKeyLeft : at.y < cell.y ? kKeyDown : kKeyUp;
        if (!Tap(key))
            return Fail("the game ended while the cursor moved");
    }
    return CursorCell() == cell || Fail("the cursor did not reach " + std::to_string(cell.x) + "," +
                                        std::to_string(cell.y));
}

std::vector<Cell> BattlePilot::Destinations(const CPlayerCharacter& unit)
{
    std::vector<Cell> cells;
    const int32_t move = unit.effStats[STAT_MOVE];
    for (int32_t x = 0; x <= g_MapMaxX; ++x)
        for (int32_t y = 0; y <= g_MapMaxY; ++y) {
            const bool own = x == unit.cellX && y == unit.cellY;
            if (unit.moveCostGrid[x][y] <= move && (own || g_Field.Cell(LAYER_UNIT_KIND, x, y) == 0))
                cells.push_back({x, y});
        }
    return cells;
}

bool BattlePilot::SelectUnit(const CPlayerCharacter& unit)
{
    if (!CursorTo({unit.cellX, unit.cellY}) || !Step(3))
        return false;
    if (!Tap(kKeyDecide) || g_BattleMap.subState != BMS_MOVE_SELECT)
        return Fail("unit " + std::to_string(unit.unitId) + " was not selected");
    return true;
}

bool BattlePilot::MoveSelected(const CPlayerCharacter& unit, Cell to)
{
    if (!(to == Cell{unit.cellX, unit.cellY}) && !Done(m_hands.PathTo(play::PlayerIndex(unit), to.x, to.y)))
        return false;
    if (!Tap(kKeyDecide))
        return false;
    // A trap on the way may throw the unit once its walk has stopped there:
    // the menu counts once the throw is over.
    return RunUntil([] { return (g_BattleMap.subState == BMS_COMMAND_MENU && !ForcedMoveQueued()) || ActionOver(); },
                    600) ||
           Fail("no command menu after the walk");
}

bool BattlePilot::ChooseCommand(const CPlayerCharacter& unit, int32_t command)
{
    if (!Step(6))
        return false;
    if (g_BattleMap.subState != BMS_COMMAND_MENU)
        return Fail("no command menu for command " + std::to_string(command));
    return Done(play::ChooseCommand(m_hands, unit, command));
}

bool BattlePilot::EndAction(const CPlayerCharacter& unit)
{
    if (!Step(6))
        return false;
    if (ActionOver())
        return true;
    if (Offered(unit, CMD_ATTACK))
        return Attack(unit, nullptr);
    return Rest(unit);
}

bool BattlePilot::Rest(const CPlayerCharacter& unit)
{
    if (!Step(6))
        return false;
    return ActionOver() || Finish(unit, Offered(unit, CMD_WAIT) ? CMD_WAIT : CMD_STAND_GUARD);
}

bool BattlePilot::Attack(const CPlayerCharacter& unit, const CEnemyCharacter* foe)
{
    if (ActionOver())
        return true;
    if (!ChooseCommand(unit, CMD_ATTACK))
        return false;
    if (g_BattleMap.subState != BMS_ATTACK || !Step(3))
        return Fail("no target window");
    for (int i = 0; foe && i < 12 && g_BattleScene.enemyUnit != foe->serial; ++i)
        if (!Tap(kKeyRight))
            return false;
    // A unit a trap threw off its cell may no longer reach the chosen enemy:
    // whoever the window shows is attacked.
    if (g_BattleScene.enemyUnit < 0) {
        // The window found nobody in the weapon's reach: back to the menu.
        if (!Tap(kKeyCancel) || g_BattleMap.subState != BMS_COMMAND_MENU)
            return Fail("the empty target window did not close");
        return Rest(unit);
    }
    if (!Tap(kKeyDecide))
        return false;
    return RunUntil([] { return PlayerIdle() || BattleOver(); }, 3000, true) ||
           Fail("the fight did not end (target " + std::to_string(g_BattleScene.enemyUnit) + ", window " +
                std::to_string(g_BattleScene.leftSide) + ")");
}

bool BattlePilot::Finish(const CPlayerCharacter& unit, int32_t command)
{
    if (ActionOver())
        return true;  // the walk ended the action already
    if (!ChooseCommand(unit, command))
        return false;
    return RunToPlayerPhase(3000) || Fail("the command did not end the action");
}

bool BattlePilot::EndTurn()
{
    // The phase may have ended by itself once every unit acted.
    if (!Step(3))
        return false;
    if (!FreeCursorTakesInput())
        return EndTurnByItself();
    const ::testing::AssertionResult chosen = play::SystemMenuRow(m_hands, play::kSystemRowEndTurn, true);
    if (!chosen)
        return FreeCursorTakesInput() ? Fail(chosen.message()) : EndTurnByItself();
    if (g_BattleMap.subState == BMS_SYSTEM_MENU)
        return Fail("the turn did not end");
    return RunToPlayerPhase();
}

bool BattlePilot::EndTurnByItself()
{
    if (PhaseEnding() && !RunUntil([] { return !PhaseEnding(); }, 60))
        return Fail("the player phase did not end by itself");
    return RunToPlayerPhase();
}

bool BattlePilot::RunToPlayerPhase(int limit)
{
    for (int i = 0; i < limit; ++i) {
        if (PlayerIdle() || BattleOver())
            return true;
        const bool decide = i % 6 == 5 && !DecideUnsafe(g_BattleMap.subState);
        if (!(decide ? Tap(kKeyDecide) : Step()))
            return Fail("the game ended");
    }
    return PlayerIdle() || BattleOver() || Fail("no player phase after " + std::to_string(limit) + " frames");
}

}  // namespace scenario
