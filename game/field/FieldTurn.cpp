// The field's turn helpers: living-unit counts with the defeat of player
// units, the phase-start reset, the automatic end of the player phase, the
// turn-start ailment countdown and the forced-move queue.
#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/battle/PhaseBanner.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"

namespace {

constexpr int32_t kPhaseEndFrames = 10;
constexpr int32_t kStatusSteps = 60;
constexpr int32_t kPoisonStep = 20;
constexpr int32_t kPoisonNews = 1002;
constexpr float kNewsX = 20.0f;
constexpr float kNewsY = 650.0f;
constexpr int32_t kCarrierMove = 7;
constexpr int32_t kDifficultyNormal = 1;

template <class Unit>
int32_t CountUndefeated(const std::vector<Unit*>& units)
{
    int32_t n = 0;
    for (const Unit* unit : units)
        if (unit && !unit->defeated)
            ++n;
    return n;
}

// Null for -1 or an index past the end, so carried-unit and forced-move indexes can be passed in
// unchecked.
template <class Unit>
Unit* UnitAt(const std::vector<Unit*>& units, int32_t index)
{
    return index >= 0 && index < static_cast<int32_t>(units.size()) ? units[index] : nullptr;
}

// Unit 13 falls with a comrade on its back: the comrade is set down on its
// cell, done for the turn in the player phase and ready again later.
void SetDownCarriedUnit(CPlayerCharacter& carrier)
{
    if (CPlayerCharacter* carried = UnitAt(g_Field.players, carrier.carriedUnit)) {
        carried->actionState = g_BattleMap.subState < BMS_ENEMY_BANNER ? ACTION_DONE : ACTION_READY;
        carried->SetCell(carrier.cellX, carrier.cellY);
    }
    // Cleared even when no comrade was found, so the next count does not try to set one down
    // again.
    carrier.carriedUnit = -1;
    carrier.carryCandidate = -1;
}

// A player unit on the map whose defeat has not been handled yet.
void TakeOffDefeated(CPlayerCharacter& unit, int32_t index)
{
    // On a difficulty other than normal or hard the unit stays PRESENCE_ON_MAP, and each later
    // count comes back here. The action state makes sure that the loss is counted once.
    if (unit.actionState != ACTION_DEFEATED) {
        unit.actionState = ACTION_DEFEATED;
        ++unit.lossCount;
    }
    if (index == kCarrierId && unit.carriedUnit >= 0)
        SetDownCarriedUnit(unit);
    if (g_SaveData.difficulty == kDifficultyNormal)
        unit.mapPresence = PRESENCE_OFF_MAP;
    else if (g_SaveData.difficulty == kDifficultyHard)
        unit.mapPresence = PRESENCE_DEFEATED;
}

// One unit's turn-start countdown: 60 steps with the cursor on the unit, the
// poison drain at step 20, one turn less at the end.
void CountDownAilment(CPlayerCharacter& unit, int32_t& frame)
{
    // The loop runs the remaining steps in one call. The count is the field's statusFrame, and it
    // is left at 0 so that the next unit gets its full 60 steps.
    for (;;) {
        ++frame;
        g_MapCursor.SetCell(unit.cellX, unit.cellY);
        if (frame == kPoisonStep && unit.ailment == STATUS_POISON) {
            // A tenth of maximum hit points rounded to the nearest whole: 34 gives -3.9, cut to a
            // loss of 3, and 48 gives -5.3, a loss of 5. Below 5 the loss is 0.
            unit.AddHp(static_cast<int32_t>(-0.1 * unit.maxHp - 0.5));
            g_Field.AddEffect(FX_NEWS_ENEMY, static_cast<float>(kPoisonNews), 0.0f, kNewsX, kNewsY);
        }
        if (frame < kStatusSteps)
            continue;
        frame = 0;
        --unit.ailmentTurns;
        // Expiry comes before the sleep test. Sleep with 2 turns left drops to 1 and costs the
        // unit its turn; with 1 left it ends here and the unit may act. STATUS_WAITING_ALLY does
        // not run out by turns.
        if (unit.ailment != STATUS_WAITING_ALLY && unit.ailmentTurns < 1)
            unit.ailment = STATUS_NONE;
        if (unit.ailment == STATUS_SLEEP)
            unit.actionState = ACTION_DONE;
        return;
    }
}

}  // namespace

// Besides counting, this handles player units that have fallen since the last count. Players off
// the map are neither counted nor handled, while enemies and others count by their defeated flag
// alone.
void CField::CountLivingUnits()
{
    livingPlayers = 0;
    livingEnemies = 0;
    livingOthers = CountUndefeated(others);
    livingEnemies = CountUndefeated(enemies);
    for (int32_t i = 0; i < static_cast<int32_t>(players.size()); ++i) {
        CPlayerCharacter* unit = players[i];
        if (!unit || unit->mapPresence != PRESENCE_ON_MAP)
            continue;
        if (!unit->defeated)
            ++livingPlayers;
        else
            TakeOffDefeated(*unit, i);
    }
}

void ResetPlayerActions()
{
    for (CPlayerCharacter* unit : g_Field.players) {
        if (!unit)
            continue;
        if (unit->unitId == kCarrierId)
            unit->stats[STAT_MOVE] = kCarrierMove;
        // A carried unit stays carried across phases; the carrier's fall or the end of the battle
        // releases it.
        if (unit->actionState != ACTION_CARRIED)
            unit->actionState = ACTION_READY;
        unit->rangeShown = 0;
        unit->commandItemSlot = -1;
        unit->canUndoMove = 1;
        // Has to follow the reset to ready, which would otherwise give a unit held in a pit its
        // turn back.
        if (unit->trapHold == TRAP_HOLD_PIT)
            unit->actionState = ACTION_DONE;
    }
}

// Ends the player phase once no unit on the map can still act. It does so only from the idle
// sub-state, and not when manualPhaseEnd is set.
void CField::CheckPlayerPhaseEnd()
{
    if (g_BattleMap.subState != BMS_PLAYER_IDLE || g_BattleMap.manualPhaseEnd != 0)
        return;
    for (const CPlayerCharacter* unit : players) {
        if (unit && unit->mapPresence == PRESENCE_ON_MAP && unit->actionState == ACTION_READY &&
            unit->ailment != STATUS_WAITING_ALLY) {
            // One ready unit starts the wait over, so the ten calls without one must follow each
            // other. Units waiting for an ally do not hold the phase open.
            phaseEndDelay = 0;
            return;
        }
    }
    if (++phaseEndDelay < kPhaseEndFrames)
        return;
    phaseEndDelay = 0;
    // The units are made ready as their own phase closes, before the enemy phase starts.
    ResetPlayerActions();
    g_BattleMap.subState = BMS_ENEMY_PHASE_START;
    ResetPhaseBanner();
}

void CField::UpdateDerivedStatsOnMap()
{
    for (CPlayerCharacter* unit : players)
        if (unit && unit->mapPresence == PRESENCE_ON_MAP)
            unit->UpdateDerivedStats();
    for (CEnemyCharacter* unit : enemies)
        if (unit && !unit->defeated)
            unit->UpdateDerivedStats();
    for (COtherCharacter* unit : others)
        if (unit && !unit->defeated)
            unit->UpdateDerivedStats();
}

// Walks the players from statusUnit on and then hands control to the player. An ailment with no
// turns left is cleared without the countdown, except STATUS_WAITING_ALLY.
void CField::UpdateTurnStartStatus()
{
    for (; statusUnit >= 0 && statusUnit < static_cast<int32_t>(players.size()); ++statusUnit) {
        CPlayerCharacter* unit = players[statusUnit];
        if (!unit || unit->mapPresence != PRESENCE_ON_MAP)
            continue;
        if (unit->ailmentTurns >= 1)
            CountDownAilment(*unit, statusFrame);
        else if (unit->ailment != STATUS_WAITING_ALLY)
            unit->ailment = STATUS_NONE;
    }
    g_BattleMap.subState = BMS_PLAYER_IDLE;
}

// Moves each queued unit one step a call and keeps the sub-state until none has steps left.
void CField::UpdateForcedMoves()
{
    bool busy = false;
    for (int i = 0; i < kForcedMoveSlots; ++i) {
        const int32_t index = forcedMoveUnits[i];
        if (index < 0)
            continue;
        if (forcedMoveSides[i] == FORCED_MOVE_ENEMY) {
            // An index that names no unit is passed over and does not keep the queue busy.
            if (CEnemyCharacter* unit = UnitAt(enemies, index)) {
                unit->StepForcedMove();
                // A thrown enemy that has landed ends its action, frame after
                // frame until the whole queue is done.
                if (unit->pushSteps < 1)
                    FinishEnemyAction();
                else
                    busy = true;
            }
        } else if (forcedMoveSides[i] == FORCED_MOVE_PLAYER) {
            if (CPlayerCharacter* unit = UnitAt(players, index)) {
                unit->StepForcedMove();
                // Tested after the step, so a push that ends in this call no longer holds the
                // queue.
                busy = busy || unit->pushSteps >= 1;
            }
        }
    }
    if (busy)
        return;
    // Back to the stored sub-state, with the slots emptied so that old entries are not stepped
    // again.
    g_BattleMap.subState = g_BattleMap.returnState;
    std::fill(std::begin(forcedMoveUnits), std::end(forcedMoveUnits), -1);
    std::fill(std::begin(forcedMoveSides), std::end(forcedMoveSides), FORCED_MOVE_NONE);
}
