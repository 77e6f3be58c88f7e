// The third faction's phase (67): one unit after another picks a goal and a
// target within its base move, walks there and fights an enemy or heals a
// comrade. Its units stand with the player: no battle talk plays here.
#include "game/battle/AiPath.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/battle/CMapCursor.h"
#include "game/battle/EnemyDecisions.h"
#include "game/battle/EnemyPhase.h"
#include "game/field/CField.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"

namespace {

// Steps of CField::otherAiStep (7 and 10 do not occur).
enum OtherAiStep {
    // A unit goes through the steps in rising order and FinishOtherAction returns to OTHER_PICK
    // from wherever its action ends. RunOtherPhase itself leaves the step alone during the walk
    // and the fight.
    OTHER_PICK = 0,
    OTHER_REACH = 1,
    OTHER_DECIDE = 2,
    OTHER_PATH = 3,
    OTHER_WALK = 4,
    OTHER_ACT = 5,
    OTHER_PRE_FIGHT = 6,
    OTHER_FIGHT = 8,
    OTHER_POST_FIGHT = 9,
};

// Null for an index outside the list or an empty slot. A defeated unit is still returned, and
// index 0 is also the resting value between actions, so a result does not prove that a unit is
// acting.
COtherCharacter* ActingOther()
{
    const int32_t i = g_Field.otherAiUnit;
    return i >= 0 && i < static_cast<int32_t>(g_Field.others.size()) ? g_Field.others[static_cast<size_t>(i)] : nullptr;
}

void SetOtherGoal(int32_t x, int32_t y)
{
    g_Field.otherGoalX = x;
    g_Field.otherGoalY = y;
}

// The columns of the third faction's attack scores.
struct OtherColumn {
    int32_t outOfRangeBase;  // not in range: base - d
    bool magicDamage;        // damage against res when the first usable kind is magic
    bool killBonus;
    int32_t negative;        // a negative score becomes this
    bool goalOnlyWhenHopeful;  // goal, cursor and distance only for a score of 0 or more
};
constexpr OtherColumn kOtherAggressive = {-10, true, true, -20, false};
constexpr OtherColumn kOtherInReach = {-50, false, false, -10, true};

// Attack 18 against defence 8 gives 10; if the enemy has 10 hp the kill bonus makes it 60 and the
// positive bonus 80. If that enemy can counter with attack 14 against the unit's defence 6, the
// result is 72. A score of exactly 0 gets neither the bonus nor the negative value.
int32_t ScoreOtherAttack(const OtherColumn& c, const CBaseCharacter& o, const CBaseCharacter& e, int32_t d)
{
    int32_t s;
    if (!InWeaponRange(o, d)) {
        s = c.outOfRangeBase - d;
    } else {
        s = c.magicDamage && UsesMagic(o) ? o.attack - e.stats[STAT_RES] : o.attack - e.stats[STAT_DEF];
        // Here the score is still the bare damage, so this test has to come before the other
        // bonuses are added.
        if (c.killBonus && e.hp - s <= 0)
            s += 50;
    }
    if (s > 0)
        s += 20;
    else if (s < 0)
        s = c.negative;
    // Added after negative scores were levelled, so the result can differ from the column's value:
    // -20 with a counter term of -8 ends at -28.
    if (CanCounter(e))
        s += o.stats[STAT_DEF] - e.attack;
    return s;
}

// Tries every living enemy from each candidate cell and keeps the best pair in the field's shared
// decision members. PrepareOtherDecision must have reset them, or the score of an earlier unit
// would block this one.
void DecideOtherAttack(const OtherColumn& c)
{
    const COtherCharacter* o = ActingOther();
    if (!o)
        return;
    ForEachCandidateCell(*o, g_Field.aiReach, [&](int32_t x, int32_t y, int32_t) {
        for (size_t i = 0; i < g_Field.enemies.size(); ++i) {
            const CEnemyCharacter* e = g_Field.enemies[i];
            if (!e || e->defeated)
                continue;
            const int32_t d = CellDistance(x, y, e->cellX, e->cellY);
            const int32_t s = ScoreOtherAttack(c, *o, *e, d);
            // Only a strictly better score replaces the best, so among equals the cell and enemy
            // visited first win.
            if (s <= g_Field.aiBestScore)
                continue;
            g_Field.aiBestScore = s;
            g_Field.aiTarget = static_cast<int32_t>(i);
            // The score and target are already stored, but the goal stays as it was. With only
            // negative scores the unit therefore keeps its own cell as goal, and OtherActs ends
            // its action.
            if (c.goalOnlyWhenHopeful && s < 0)
                continue;
            SetOtherGoal(x, y);
            MarkBestImproved(*o, d);
        }
    });
}

// The first index belongs to the list of the left side, the second to the third faction's list, as
// the right side is fixed. The sides and units are stored before the forecast, which takes no
// arguments and works from the scene.
void StartOtherFight(int32_t enemyUnit, int32_t leftSide, int32_t playerUnit, int32_t firstStriker)
{
    g_BattleScene.enemyUnit = enemyUnit;
    g_BattleScene.playerUnit = playerUnit;
    g_BattleScene.leftSide = leftSide;
    g_BattleScene.rightSide = SIDE_OTHER;
    g_BattleScene.firstStriker = firstStriker;
    g_BattleScene.step = 1;
    g_BattleScene.ComputeForecast();
    g_BattleScene.ResetActorPositions();
    g_Field.otherAiStep = OTHER_PRE_FIGHT;
}

void OtherActs()
{
    const COtherCharacter* o = ActingOther();
    const bool onGoal = o && o->cellX == g_Field.otherGoalX && o->cellY == g_Field.otherGoalY;
    // A fight needs a living unit that reached its goal with a target and a score of 0 or more. A
    // walk that stopped short of the goal ends the action without a fight.
    if (!o || o->hp < 1 || g_Field.aiBestScore < 0 || !onGoal || g_Field.aiTarget == -1) {
        g_Field.FinishOtherAction();
        return;
    }
    const bool heals = o->weaponKind == ITEM_ENEMY_HEAL_STAFF;
    // The target is an index into the comrades for a healer and into the enemies for any other
    // unit, so its bound depends on the weapon.
    const size_t listSize = heals ? g_Field.others.size() : g_Field.enemies.size();
    if (g_Field.aiTarget < 0 || static_cast<size_t>(g_Field.aiTarget) >= listSize) {
        g_Field.FinishOtherAction();
        return;
    }
    // The healer stands on the left with the patient on the right, whereas an attacker stands on
    // the right. The first striker value changes along with the acting unit's side.
    if (heals)
        StartOtherFight(g_Field.otherAiUnit, SIDE_OTHER, g_Field.aiTarget, 0);
    else
        StartOtherFight(g_Field.aiTarget, SIDE_ENEMY, g_Field.otherAiUnit, 1);
}

void OtherDecides()
{
    COtherCharacter* o = ActingOther();
    // The choice is made once, on frame 1 after OTHER_REACH cleared the counter; later frames only
    // wait for the pause. The scripted behaviour runs before the mode is read, and the reset comes
    // before any scoring.
    if (g_BattleMap.stateFrames == 1 && o) {
        o->UpdateScriptedBehaviour();
        g_Field.PrepareOtherDecision();
        switch (o->aiMode) {
        case BHV_AGGRESSIVE:
            if (o->weaponKind == ITEM_ENEMY_HEAL_STAFF)
                g_Field.DecideOtherHeal();
            else
                g_Field.DecideOtherAggressive();
            break;
        case BHV_IN_REACH: g_Field.DecideOtherInReach(); break;
        case BHV_ESCAPE: g_Field.DecideOtherEscape(); break;
        // Returns at once because the step is already back at OTHER_PICK; going on could overwrite
        // it with OTHER_PATH.
        case BHV_STAND: g_Field.FinishOtherAction(); return;
        default: break;
        }
    }
    if (AiPauseOver()) {
        g_Field.otherAiStep = OTHER_PATH;
        g_MapCursor.ResetWalk();
        g_BattleMap.stateFrames = 0;
    }
}

}  // namespace

// Takes the first ready unit in list order. Finished units are marked done, so repeated calls work
// through the list until none is left and the phase ends.
void CField::PickNextOther()
{
    for (size_t i = 0; i < others.size(); ++i) {
        const COtherCharacter* o = others[i];
        if (o && o->actionState == ACTION_READY && !o->defeated) {
            otherAiUnit = static_cast<int32_t>(i);
            otherAiStep = OTHER_REACH;
            return;
        }
    }
    g_BattleMap.subState = BMS_OTHER_PHASE_END;
}

// The defaults mean staying put without a target, which is what an unhandled mode ends up doing. A
// leghold trap cuts the reach to 0.
void CField::PrepareOtherDecision()
{
    const COtherCharacter* o = ActingOther();
    aiReach = o && o->trapHold != TRAP_HOLD_LEGHOLD ? o->stats[STAT_MOVE] : 0;
    aiBestScore = kNoBestScore;
    if (o)
        SetOtherGoal(o->cellX, o->cellY);
    aiTarget = -1;
}

void CField::DecideOtherAggressive() { DecideOtherAttack(kOtherAggressive); }

void CField::DecideOtherInReach() { DecideOtherAttack(kOtherInReach); }

void CField::DecideOtherHeal()
{
    const COtherCharacter* o = ActingOther();
    if (!o)
        return;
    ForEachCandidateCell(*o, aiReach, [&](int32_t x, int32_t y, int32_t) {
        for (size_t i = 0; i < others.size(); ++i) {
            const COtherCharacter* a = others[i];
            if (!a || a->defeated)
                continue;
            const int32_t d = CellDistance(x, y, a->cellX, a->cellY);
            const int32_t s = HealScore(*o, *a, d, false);
            if (s <= aiBestScore)
                continue;
            aiBestScore = s;
            SetOtherGoal(x, y);
            // Lower scores still move the goal but name no target, and the healer never targets
            // itself. With no target chosen, the unit walks and then ends its action.
            if (s >= 100 && a != o)
                aiTarget = static_cast<int32_t>(i);
            MarkBestImproved(*o, d);
            RefreshHealForecast(otherAiUnit, aiTarget, SIDE_OTHER);
        }
    });
}

// Each pair of cell and player unit is scored alone, so the goal comes from the best single pair
// and not from a sum over all players. The target stays -1, so no fight follows the walk.
void CField::DecideOtherEscape()
{
    const COtherCharacter* o = ActingOther();
    if (!o)
        return;
    ForEachCandidateCell(*o, aiReach, [&](int32_t x, int32_t y, int32_t) {
        for (const CPlayerCharacter* p : players) {
            if (!p || p->mapPresence != PRESENCE_ON_MAP || p->actionState == ACTION_CARRIED)
                continue;
            const int32_t d = CellDistance(x, y, p->cellX, p->cellY);
            const int32_t s = KeepAwayScore(*o, *p, d);
            if (s <= aiBestScore)
                continue;
            aiBestScore = s;
            SetOtherGoal(x, y);
            g_BattleScene.distance = d;
        }
    });
}

void CField::FinishOtherAction()
{
    // The unit is marked before the index is cleared; otherwise unit 0 would be marked instead,
    // and the one that acted would be picked again.
    if (COtherCharacter* o = ActingOther())
        o->actionState = ACTION_DONE;
    otherAiUnit = 0;
    aiTarget = 0;
    aiScore = 0;
    aiBestScore = kNoBestScore;
    otherAiStep = OTHER_PICK;
}

void RunOtherPhase()
{
    switch (g_Field.otherAiStep) {
    case OTHER_PICK: g_Field.PickNextOther(); break;
    case OTHER_REACH:
        if (COtherCharacter* o = ActingOther())
            o->ComputeMoveRange();
        g_Field.otherAiStep = OTHER_DECIDE;
        // Restarts the count so that OtherDecides meets its frame 1.
        g_BattleMap.stateFrames = 0;
        break;
    case OTHER_DECIDE: OtherDecides(); break;
    case OTHER_PATH:
        if (COtherCharacter* o = ActingOther())
            BuildAiPath(*o, g_Field.otherGoalX, g_Field.otherGoalY, o->stats[STAT_MOVE]);
        g_Field.otherAiStep = OTHER_WALK;
        g_MapCursor.stepFrames = 0;
        break;
    case OTHER_WALK: g_MapCursor.StepOtherUnit(); break;
    case OTHER_ACT: OtherActs(); break;
    // Neither fight of this phase has the form that battle talks belong to.
    case OTHER_PRE_FIGHT:
        g_BattleScene.hitLanded = false;
        g_Field.otherAiStep = OTHER_FIGHT;
        break;
    case OTHER_FIGHT: g_BattleScene.Update(); break;
    case OTHER_POST_FIGHT: g_Field.FinishOtherAction(); break;
    default: g_Field.FinishOtherAction(); break;
    }
}

void TickOtherUnitStatus()
{
    for (COtherCharacter* o : g_Field.others) {
        if (!o)
            continue;
        o->actionState = ACTION_READY;
        // A count of 1 drops to 0 and clears the ailment before the sleep test, so the unit can
        // act in this very phase. With a count of 2 a sleeper is marked done and skipped. A count
        // already at 0 is left alone, and so is its ailment.
        if (o->ailmentTurns > 0 && --o->ailmentTurns == 0)
            o->ailment = STATUS_NONE;
        if (o->ailment == STATUS_SLEEP)
            o->actionState = ACTION_DONE;
    }
}

// Sets the same resting values as FinishOtherAction but marks no unit as done.
void ResetOtherMachine()
{
    g_Field.otherAiUnit = 0;
    g_Field.aiTarget = 0;
    g_Field.aiScore = 0;
    g_Field.otherAiStep = OTHER_PICK;
    g_Field.aiBestScore = kNoBestScore;
}
