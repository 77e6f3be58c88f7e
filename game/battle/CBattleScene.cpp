/*
 * Starts fights and clears their state. StartFight stores the units, sides and distance first,
 * then arms the step machine through BeginFight and computes the forecast. ResetSequence returns
 * the machine to step 0 but keeps the chosen units; ResetForStage builds on it and also drops the
 * units and both snapshots.
 */
#include "game/battle/CBattleScene.h"

#include "game/battle/CBattleMap.h"
#include "game/unit/CPlayerCharacter.h"

#include <algorithm>
#include <iterator>

CBattleScene g_BattleScene;

CPlayerCharacter* Actor() { return PlayerUnit(g_BattleScene.playerUnit); }

namespace {

constexpr int32_t kFarAway = 99;

}  // namespace

void CBattleScene::StartFight(int32_t leftSide_, int32_t enemyUnit_, int32_t rightSide_, int32_t playerUnit_,
                              int32_t firstStriker_, int32_t distance_)
{
    enemyUnit = enemyUnit_;
    playerUnit = playerUnit_;
    leftSide = leftSide_;
    rightSide = rightSide_;
    distance = distance_;
    // BeginFight touches only the machine's values, so the units stored above survive it for the
    // forecast.
    BeginFight(firstStriker_);
    ComputeForecast();
    ResetActorPositions();
}

void CBattleScene::BeginFight(int32_t firstStriker_)
{
    firstStriker = firstStriker_;
    step = 1;
    frame = 0;
    strikeDone = false;
    hitLanded = false;
}

void CBattleScene::ResetSequence()
{
    frame = 0;
    step = 0;
    strikePhase = 0;
    strikeDone = false;
    attackerDoubles = false;
    defenderDoubles = false;
    levelUp = false;
    hitLanded = false;
    gainsExp = false;
    std::fill(std::begin(growthHits), std::end(growthHits), false);
    left.weaponKind = 0;
    right.weaponKind = 0;
    leftDoubles = false;
    rightDoubles = false;
}

void CBattleScene::ResetForStage()
{
    ResetSequence();
    enemyUnit = 0;
    playerUnit = 0;
    prevStep = 0;
    leftEffective = false;
    rightEffective = false;
    expGained = 0;
    forcedMoveDir = 0;
    left = CombatantSnapshot();
    right = CombatantSnapshot();
    // Distance 0 would mean a shared cell, so a stage with no fight yet holds 99 instead.
    distance = kFarAway;
}
