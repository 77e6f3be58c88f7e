#include "tests/scenario/NewGameBattle.h"

#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/battle/CMapCursor.h"
#include "game/field/CField.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/FieldCells.h"
#include "game/unit/UnitCommands.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace play {

namespace {

// The map talks of events, visits, fights and turn ends: a talk manager
// plays over the map until it is fast-forwarded.
constexpr int32_t kTalkStates[] = {BMS_TURN_START_EVENT_TALK, BMS_VISIT_TALK,      BMS_TALK_COMMAND_TALK,
                                   BMS_WITHDRAW_TALK,         BMS_FIGHT_TALK,      BMS_AFTER_FIGHT_TALK,
                                   BMS_ENEMY_EVENT_TALK,      BMS_OTHER_EVENT_TALK, BMS_TURN_END_EVENT_TALK,
                                   BMS_MAP_TALK};
// Windows and menus the scenario never means to be in while it settles.
constexpr int32_t kStrayStates[] = {BMS_SYSTEM_MENU, BMS_SUB_MENU,  BMS_UNIT_STATUS, BMS_MINIMAP,
                                    BMS_STATUS,      BMS_ARMY_SITUATION, BMS_CONFIG};
// The fight's experience window waits for decide.
constexpr int32_t kExperienceStep = 6;
// A state that has not changed for this long waits for a key.
constexpr int32_t kWaitingFrames = 120;
// The free cursor takes the system menu from this state frame on.
constexpr int32_t kFirstMenuFrame = 2;

template <size_t N>
bool OneOf(const int32_t (&states)[N], int32_t state)
{
    return std::find(std::begin(states), std::end(states), state) != std::end(states);
}

// The free cursor waits for the player while a unit can act or the phase
// ends only from the system menu; otherwise the phase ends by itself.
bool Waiting()
{
    const int32_t s = g_BattleMap.subState;
    if (s == BMS_STAGE_CLEAR || s == BMS_GAME_OVER)
        return true;
    return s == BMS_PLAYER_IDLE && !g_BattleMap.tutorialShowing && g_BattleMap.stateFrames >= kFirstMenuFrame &&
           (FirstReadyUnit() >= 0 || g_BattleMap.manualPhaseEnd != 0);
}

bool LivingEnemy(const CEnemyCharacter* e) { return e && !e->defeated && e->hp > 0; }

int32_t Distance(int32_t ax, int32_t ay, int32_t bx, int32_t by) { return std::abs(ax - bx) + std::abs(ay - by); }

// Where the unit goes and whether it attacks from there.
struct Plan {
    int32_t x = -1, y = -1;
    bool attack = false;
};

bool CanStand(const CPlayerCharacter& unit, int32_t x, int32_t y)
{
    if (unit.moveCostGrid[x][y] > unit.effStats[STAT_MOVE])
        return false;
    return (x == unit.cellX && y == unit.cellY) || LayerAt(LAYER_UNIT_KIND, x, y, -1) == 0;
}

// From the unit's last movement search: the cell from which the weakest
// enemy in reach can be attacked (the cheapest such cell), else the cell
// nearest to any enemy.
Plan ChoosePlan(const CPlayerCharacter& unit)
{
    Plan best;
    int64_t bestScore = INT64_MAX;
    const int32_t lastX = std::min(MapLastColumn(), kGridSize - 1), lastY = std::min(MapLastRow(), kGridSize - 1);
    for (int32_t x = 0; x <= lastX; ++x)
        for (int32_t y = 0; y <= lastY; ++y) {
            if (!CanStand(unit, x, y))
                continue;
            for (const CEnemyCharacter* e : g_Field.enemies) {
                if (!LivingEnemy(e))
                    continue;
                const int32_t d = Distance(x, y, e->cellX, e->cellY);
                const bool inReach = unit.rangeMax > 0 && d >= unit.rangeMin && d <= unit.rangeMax;
                // Attacks before approaches; the weakest foe, then the shortest walk.
                const int64_t score = inReach ? int64_t{e->hp} * 1000 + unit.moveCostGrid[x][y]
                                              : int64_t{1} << 40 | (int64_t{d} * 1000 + unit.moveCostGrid[x][y]);
                if (score < bestScore) {
                    bestScore = score;
                    best = {x, y, inReach};
                }
            }
        }
    return best;
}

// The command-menu picture of the tutorial closes on decide once shown.
::testing::AssertionResult ClosePictures(Player& player)
{
    for (int i = 0; i < 80 && g_BattleMap.tutorialShowing; ++i)
        if (::testing::AssertionResult r = player.Tap(DecideKey()); !r)
            return r;
    return player.StepUntil([] { return !g_BattleMap.tutorialShowing; }, 200, "the tutorial picture closed");
}

}  // namespace

int FirstReadyUnit()
{
    for (size_t i = 0; i < g_Field.players.size(); ++i) {
        const CPlayerCharacter* unit = g_Field.players[i];
        if (unit && unit->mapPresence == PRESENCE_ON_MAP && unit->actionState == ACTION_READY && !unit->defeated &&
            unit->ailment != STATUS_WAITING_ALLY)
            return static_cast<int>(i);
    }
    return -1;
}

::testing::AssertionResult SettleMap(Player& player, int limit)
{
    const uint64_t start = player.Frame();
    bool escape = true;
    while (!Waiting()) {
        if (player.Frame() - start > static_cast<uint64_t>(limit))
            return ::testing::AssertionFailure() << "the battle map did not settle within " << limit
                                                 << " frames (frame " << player.Frame() << ", state "
                                                 << g_BattleMap.subState << ")";
        if (g_Scene != SCENE_BATTLE_MAP)
            return ::testing::AssertionFailure() << "the battle map was left for scene " << g_Scene << " (frame "
                                                 << player.Frame() << ")";
        const int32_t s = g_BattleMap.subState;
        ::testing::AssertionResult r = ::testing::AssertionSuccess();
        if (g_BattleMap.tutorialShowing) {
            r = player.Tap(DecideKey());
        } else if (OneOf(kTalkStates, s)) {
            r = player.Tap(escape ? kKeyEscape : DecideKey());
            escape = !escape;
        } else if (OneOf(kStrayStates, s)) {
            r = player.Tap(CancelKey());
        } else if (g_BattleScene.step == kExperienceStep || g_BattleMap.stateFrames > kWaitingFrames) {
            r = player.Tap(DecideKey());
        } else {
            r = player.Step(1);
        }
        if (!r)
            return r;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ActWithUnit(Player& player, int unitIndex)
{
    if (unitIndex < 0 || static_cast<size_t>(unitIndex) >= g_Field.players.size() ||
        !g_Field.players[static_cast<size_t>(unitIndex)])
        return ::testing::AssertionFailure() << "no player unit " << unitIndex;
    const CPlayerCharacter& unit = *g_Field.players[static_cast<size_t>(unitIndex)];
    const std::string who = "unit " + std::to_string(unitIndex);
    if (::testing::AssertionResult r = player.CursorTo(unit.cellX, unit.cellY); !r)
        return r;
    // The hover searches the unit's moves in the frame it stands there.
    if (::testing::AssertionResult r = player.Step(2); !r)
        return r;
    const Plan plan = ChoosePlan(unit);
    if (plan.x < 0)
        return ::testing::AssertionFailure() << who << " has nowhere to go (frame " << player.Frame() << ")";
    if (::testing::AssertionResult r = player.Tap(DecideKey()); !r)
        return r;
    if (g_BattleMap.subState != BMS_MOVE_SELECT)
        return ::testing::AssertionFailure() << who << " was not selected: state " << g_BattleMap.subState
                                             << " (frame " << player.Frame() << ")";
    if (::testing::AssertionResult r = player.PathTo(unitIndex, plan.x, plan.y); !r)
        return r;
    if (::testing::AssertionResult r = player.Tap(DecideKey()); !r)
        return r;
    if (::testing::AssertionResult r = player.StepUntil(
            [] { return g_BattleMap.subState == BMS_COMMAND_MENU; }, 300, who + "'s command menu");
        !r)
        return r;
    // The tutorial's picture of the menu comes a frame after the menu.
    if (::testing::AssertionResult r = player.Step(3); !r)
        return r;
    if (::testing::AssertionResult r = ClosePictures(player); !r)
        return r;
    // The menu takes keys once its state is a few frames old.
    if (::testing::AssertionResult r = player.Step(6); !r)
        return r;
    const bool attack = plan.attack && Offered(unit, CMD_ATTACK);
    if (::testing::AssertionResult r = ChooseCommand(player, unit, attack ? CMD_ATTACK : CMD_WAIT); !r)
        return r;
    if (attack) {
        if (::testing::AssertionResult r =
                player.StepUntil([] { return g_BattleMap.subState == BMS_ATTACK; }, 10, who + "'s target window");
            !r)
            return r;
        // The target window shows its forecast, then decide starts the fight.
        if (::testing::AssertionResult r = player.Step(3); !r)
            return r;
        if (::testing::AssertionResult r = player.Tap(DecideKey()); !r)
            return r;
    }
    return SettleMap(player);
}

::testing::AssertionResult PlayUntilTurn(Player& player, int32_t turn)
{
    if (::testing::AssertionResult r = SettleMap(player); !r)
        return r;
    while (g_TurnCount < turn) {
        const int32_t s = g_BattleMap.subState;
        if (s == BMS_STAGE_CLEAR || s == BMS_GAME_OVER)
            return ::testing::AssertionSuccess();
        const int unit = FirstReadyUnit();
        if (std::getenv("MV_SCENARIO_TRACE"))
            std::printf("frame %llu turn %d state %d unit %d\n", static_cast<unsigned long long>(player.Frame()),
                        g_TurnCount, s, unit);
        // Without a ready unit the phase ends from the system menu (the
        // option that keeps it open), else by itself while settling.
        ::testing::AssertionResult r =
            unit >= 0 ? ActWithUnit(player, unit) : SystemMenuRow(player, kSystemRowEndTurn, true);
        if (!r)
            return r;
        if (unit < 0)
            if (::testing::AssertionResult settled = SettleMap(player); !settled)
                return settled;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PlayBattle(Player& player, int turns)
{
    const int32_t lastTurn = g_TurnCount + turns;
    if (::testing::AssertionResult r = PlayUntilTurn(player, lastTurn); !r)
        return r;
    const int32_t s = g_BattleMap.subState;
    if (s == BMS_STAGE_CLEAR || s == BMS_GAME_OVER)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the battle went on past turn " << lastTurn << " (frame "
                                         << player.Frame() << ")";
}

}  // namespace play
