// The step machine of a fight: one call of Update a frame plays the first
// strike, the counter, the second attacks, the experience count and the
// level-up, then ends the fight.
#include "game/battle/CBattleScene.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/battle/FightSeams.h"
#include "game/battle/FightUnits.h"

#include "game/field/CField.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/CPlayerCharacter.h"

#include <algorithm>

namespace {

// The values of CBattleScene::step. There is no step 5; RunStep ends the fight on a value it does
// not list, and STEP_NONE is caught earlier, in Update.
enum FightStep {
    STEP_NONE = 0,
    STEP_FIRST = 1,
    STEP_COUNTER = 2,
    STEP_SECOND_ATTACK = 3,
    STEP_COUNTER_SECOND = 4,
    STEP_EXP = 6,
    STEP_LEVEL_UP = 7,
    STEP_LEVEL_PANEL = 8,
    STEP_STAT_LIST = 9,
};

constexpr int32_t kMaxLevel = 40;
constexpr int32_t kExpPerLevel = 100;
constexpr int32_t kExpCountEnd = 130;
constexpr int32_t kExpSoundEvery = 8;
constexpr int32_t kLevelUpFrom = 151;
constexpr int32_t kExpWindowAuto = 160;   // mode 2
constexpr int32_t kExpWindowLong = 220;   // mode 1
constexpr int32_t kExpWindowButton = 170; // modes 0 and 1: decide or cancel from here
constexpr int32_t kLevelStepFrames = 60;
constexpr int32_t kStatListEnd = 150;
constexpr int32_t kPlayerUnitZero = 0;

bool SpeedLead(const CombatantSnapshot& a, const CombatantSnapshot& b)
{
    return a.stats[STAT_SPEED] >= b.stats[STAT_SPEED] + kDoubleLead;
}

// Whether each side can strike back in the step machine's sense (its use
// left aside).
bool RightCanCounter(const CBattleScene& f)
{
    const CombatantSnapshot& r = f.right;
    return InReach(f.distance, r) && r.weapon >= 0 &&
           !KindIn(r.weaponKind, {ITEM_HEAL_STAFF, ITEM_STATUS_STAFF, ITEM_RIBBON, ITEM_ENEMY_HEAL_STAFF,
                                  ITEM_ENEMY_STATUS_STAFF}) &&
           r.ailment != STATUS_SLEEP && r.trapHold != TRAP_HOLD_PIT;
}

bool LeftCanCounter(const CBattleScene& f)
{
    const CombatantSnapshot& l = f.left;
    // RightFirstStrike has no death check of its own before this call, so a left unit brought to 0
    // HP is turned away here.
    return l.hpAfter > 0 && InReach(f.distance, l) && l.weapon >= 0 &&
           !KindIn(l.weaponKind, {ITEM_ENEMY_HEAL_STAFF, ITEM_ENEMY_STATUS_STAFF}) && l.ailment != STATUS_SLEEP &&
           l.ailment != STATUS_PLACED && l.trapHold != TRAP_HOLD_PIT;
}

// Step 6 when the right player unit gains experience, else the end.
void ExpOrEnd(CBattleScene& f)
{
    // RollStrike sets gainsExp for a hit or a miss of either side while a player unit stands on
    // the right, so a unit that only defended comes to step 6 too.
    if (f.gainsExp)
        f.step = STEP_EXP;
    else
        f.EndFight();
}

// ---- Step 1 ----

void LeftFirstStrike(CBattleScene& f)
{
    const int32_t kind = f.left.weaponKind;
    const CBaseItem* item = FightItem(f.leftSide, f.left.weapon);
    // Step 1 comes here every frame. The move runs a frame at a time until it sets strikeDone, and
    // the rest of the function then runs once, in that same frame.
    if (!f.strikeDone) {
        // An unarmed left unit makes no strike, as one without a use left.
        if (!item || item->usesSpent > item->maxUses)
            f.strikeDone = true;
        else if (kind == ITEM_ENEMY_HEAL_STAFF)
            f.HealLeft();
        else if (kind == ITEM_ENEMY_STATUS_STAFF)
            f.StatusStaffLeft();
        else
            f.StrikeLeft();
    }
    if (!f.strikeDone)
        return;
    // An enemy staff allows no counter, no second use and no experience step.
    if (item && (kind == ITEM_ENEMY_HEAL_STAFF || kind == ITEM_ENEMY_STATUS_STAFF)) {
        f.EndFight();
        return;
    }
    f.strikeDone = false;
    // Decided once the strike is over, with any use it spent already booked on the item. A thrown
    // blade never gets the second attack.
    f.attackerDoubles = item && kind != ITEM_ENEMY_THROWN_BLADE && UsesLeftOf(f.leftSide, f.left) >= 2 &&
                        SpeedLead(f.left, f.right);
    if (f.right.hpAfter == 0) {
        f.EndFight();
        return;
    }
    if (!RightCanCounter(f)) {
        if (f.attackerDoubles)
            f.step = STEP_SECOND_ATTACK;
        else
            ExpOrEnd(f);
        return;
    }
    const int32_t uses = UsesLeftOf(f.rightSide, f.right);
    if (uses >= 1) {
        f.step = STEP_COUNTER;
        f.frame = 0;
        f.defenderDoubles = uses >= 2 && SpeedLead(f.right, f.left);
        return;
    }
    f.right.rangeMin = f.right.rangeMax = 0;
    ExpOrEnd(f);
}

// A heal, ribbon or status staff of the right unit, then experience.
void RightSupport(CBattleScene& f, void (CBattleScene::*use)())
{
    if (!f.strikeDone)
        (f.*use)();
    if (!f.strikeDone)
        return;
    f.strikeDone = false;
    // Puts the use on the experience scale of a landed hit, 20 points between units of equal
    // level, and a status staff that missed earns the same.
    f.hitLanded = true;
    f.gainsExp = true;
    f.step = STEP_EXP;
}

void RightFirstStrike(CBattleScene& f)
{
    switch (f.right.weaponKind) {
    case ITEM_HEAL_STAFF: RightSupport(f, &CBattleScene::HealRight); return;
    case ITEM_RIBBON: RightSupport(f, &CBattleScene::DanceRight); return;
    case ITEM_STATUS_STAFF: RightSupport(f, &CBattleScene::StatusStaffRight); return;
    default: break;
    }
    if (!f.strikeDone) {
        // Asked before the strike spends its use.
        if (f.strikePhase == 0)
            f.attackerDoubles =
                f.right.weapon >= 0 && UsesLeftOf(f.rightSide, f.right) >= 2 && SpeedLead(f.right, f.left);
        f.StrikeRight();
    }
    if (!f.strikeDone)
        return;
    f.strikeDone = false;
    if (!LeftCanCounter(f)) {
        // hpAfter is tested again because LeftCanCounter also fails for a living unit that is out
        // of reach, unarmed or asleep, and that one can be attacked twice.
        if (f.attackerDoubles && f.left.hpAfter > 0)
            f.step = STEP_SECOND_ATTACK;
        else
            ExpOrEnd(f);
        return;
    }
    const int32_t uses = UsesLeftOf(f.leftSide, f.left);
    if (uses >= 1) {
        f.step = STEP_COUNTER;
        f.defenderDoubles = uses >= 2 && SpeedLead(f.left, f.right);
        return;
    }
    f.left.rangeMin = f.left.rangeMax = 0;
    // Experience only for a player unit on the right, as everywhere else.
    if (f.attackerDoubles)
        f.step = STEP_SECOND_ATTACK;
    else
        ExpOrEnd(f);
}

// ---- Steps 2 to 4 ----

// One strike of the right or the left unit; true once it has finished.
bool StrikeOf(CBattleScene& f, bool rightStrikes)
{
    if (!f.strikeDone) {
        if (rightStrikes)
            f.StrikeRight();
        else
            f.StrikeLeft();
    }
    if (!f.strikeDone)
        return false;
    // Cleared so that the next step starts a strike of its own; left set, that step would pass as
    // finished without one.
    f.strikeDone = false;
    return true;
}

// The side that did not strike first answers: firstStriker is 0 for the left and 1 for the right.
// ResolveStrike clears both doubling flags when a unit falls, so the fallen neither strikes nor is
// struck again.
void Counter(CBattleScene& f)
{
    if (!StrikeOf(f, f.firstStriker == 0))
        return;
    // SecondAttack never comes back to this choice, so at most one of the two second strikes is
    // played, and the defender's goes first.
    if (f.defenderDoubles) {
        f.step = STEP_COUNTER_SECOND;
    } else if (f.attackerDoubles) {
        f.step = STEP_SECOND_ATTACK;
    } else if (f.firstStriker == 1 && f.right.hpAfter == 0) {
        f.hitLanded = false;
        f.EndFight();
    } else {
        ExpOrEnd(f);
    }
}

// Serves steps 3 and 4, which differ only in who strikes. After a strike of the left unit,
// experience needs a player unit on the right that is still alive.
void SecondAttack(CBattleScene& f, bool rightStrikes)
{
    if (!StrikeOf(f, rightStrikes))
        return;
    if (rightStrikes) {
        ExpOrEnd(f);
        return;
    }
    const bool playerRight = f.rightSide == SIDE_PLAYER;
    if (f.gainsExp && playerRight && f.right.hpAfter > 0) {
        f.step = STEP_EXP;
        return;
    }
    if (playerRight && f.right.hpAfter == 0)
        f.hitLanded = false;
    f.EndFight();
}

// ---- Step 6: experience ----

int32_t ExperienceOfFight(const CBattleScene& f, CPlayerCharacter* unit)
{
    // With the left unit 3 levels higher, a fight without a damaging hit gives 3 + 3 = 6, one with
    // a hit 23 and a win 69. With it 5 levels lower, the same cases give -2, raised to 1, then 20
    // - 15 = 5, and 15.
    const int32_t d = f.left.level - f.right.level;
    int32_t exp = d + 3;
    if (f.hitLanded) {
        exp = std::max(f.right.level <= f.left.level ? d + 20 : 3 * d + 20, 3);
        if (f.left.hpAfter == 0) {
            exp *= 3;
            if (unit) {
                ++unit->winCount;
                unit->stageScore += 3;
            }
        }
    }
    return std::clamp(exp, 1, 99);
}

void GrantExperience(CBattleScene& f)
{
    auto* unit = static_cast<CPlayerCharacter*>(FightUnit(SIDE_PLAYER, f.playerUnit));
    if (f.rightSide != SIDE_PLAYER)
        unit = nullptr;
    // Worked out before the level cap is looked at, so a unit at level 40 still has its win and
    // score counted.
    f.expGained = ExperienceOfFight(f, unit);
    if (f.right.level >= kMaxLevel) {
        f.expGained = 0;
        f.right.exp = f.right.expTarget = 0;
        if (unit)
            unit->exp = 0;
        return;
    }
    f.right.expTarget += f.expGained;
    if (unit)
        unit->totalExp += f.expGained;
}

void CountExperience(CBattleScene& f)
{
    CombatantSnapshot& r = f.right;
    if (r.level >= kMaxLevel) {
        r.level = kMaxLevel;
        r.exp = r.expTarget = 0;
    }
    // One point a frame. From 90 with 23 gained the target is 113: after 10 points exp reaches
    // 100, goes back to 0 and sets levelUp, the target drops to 13, and 13 more points end the
    // count.
    if (r.exp < r.expTarget) {
        ++r.exp;
        if (f.frame % kExpSoundEvery == 0)
            PlayFightSound(g_SeExp);
        if (r.exp >= kExpPerLevel) {
            r.expTarget -= kExpPerLevel;
            r.exp = 0;
            f.levelUp = true;
        }
    }
    // Jumps to the last counting frame, so that the waits after it are measured from the end of
    // the count, however short it was. A gain of 23 goes from frame 23 straight to 130.
    if (r.exp == r.expTarget)
        f.frame = kExpCountEnd;
}

bool ExpWindowCloses(const CBattleScene& f)
{
    const bool pressed = (g_InputTrigger & INPUT_BUTTON1) || (g_InputHold & INPUT_BUTTON2);
    const bool byButton = f.frame > kExpWindowButton && pressed;
    // Mode 2 closes by time alone. A mode other than 1 or 2 closes by a button alone, so there the
    // window stays open until a press.
    switch (g_BattleMap.expWindowMode) {
    case 2: return f.frame > kExpWindowAuto;
    case 1: return f.frame > kExpWindowLong || byButton;
    default: return byButton;
    }
}

void Experience(CBattleScene& f)
{
    if (f.frame == 1)
        GrantExperience(f);
    if (f.frame <= kExpCountEnd)
        CountExperience(f);
    if (f.levelUp) {
        // A level-up leaves by time only, 21 frames after the count, whatever the window mode and
        // buttons say.
        if (f.frame >= kLevelUpFrom) {
            f.step = STEP_LEVEL_UP;
            PlayFightSound(g_SeLevelup);
        }
        return;
    }
    if (ExpWindowCloses(f))
        f.EndFight();
}

// ---- Steps 7 to 9: level-up ----

void LevelUp(CBattleScene& f)
{
    // Done once, on the step's first frame. The default draw runs from 0 to 100 and must be below
    // the growth: 0 never hits, 45 hits on 0 to 44, and 100 still fails on a draw of 100. The unit
    // itself gets nothing until EndFight.
    if (f.frame == 1) {
        ++f.right.level;
        for (int i = 0; i < kGrowthCount; ++i)
            f.growthHits[i] = FightRollDraw() < f.right.growth[i];
    }
    if (f.frame >= kLevelStepFrames)
        f.step = STEP_LEVEL_PANEL;
}

void LevelPanel(CBattleScene& f)
{
    if (f.frame >= kLevelStepFrames)
        f.step = STEP_STAT_LIST;
}

void StatList(CBattleScene& f)
{
    if (!(g_InputTrigger & INPUT_BUTTON1))
        return;
    // A press before frame 150 only jumps ahead to it; one from frame 151 on closes the list.
    // Without a press it stays open.
    if (f.frame < kStatListEnd)
        f.frame = kStatListEnd;
    else if (f.frame > kStatListEnd)
        f.EndFight();
}

void RunStep(CBattleScene& f)
{
    switch (f.step) {
    case STEP_FIRST:
        if (f.firstStriker == 0)
            LeftFirstStrike(f);
        else
            RightFirstStrike(f);
        break;
    case STEP_COUNTER: Counter(f); break;
    case STEP_SECOND_ATTACK: SecondAttack(f, f.firstStriker == 1); break;
    case STEP_COUNTER_SECOND: SecondAttack(f, f.firstStriker == 0); break;
    case STEP_EXP: Experience(f); break;
    case STEP_LEVEL_UP: LevelUp(f); break;
    case STEP_LEVEL_PANEL: LevelPanel(f); break;
    case STEP_STAT_LIST: StatList(f); break;
    default: f.EndFight(); break;
    }
}

// Both units of the fight are in their lists.
bool UnitsPresent(const CBattleScene& f)
{
    return FightUnit(f.leftSide, f.enemyUnit) && FightUnit(f.rightSide, f.playerUnit);
}

// The machine's caller learns that the fight is over.
void ReleaseCaller()
{
    // A fight the player started waits in the sub-state, one started by an AI in that AI's step of
    // g_Field. Other sub-states are left as they are.
    switch (g_BattleMap.subState) {
    case BMS_FIGHT: g_BattleMap.subState = BMS_AFTER_FIGHT_TALK_CHECK; break;
    case BMS_ENEMY_INTERRUPT:
    case BMS_ENEMY_AI: g_Field.enemyAiStep = 9; break;
    case BMS_OTHER_AI: g_Field.otherAiStep = 9; break;
    default: break;
    }
}

void WriteBackPlayer(CBattleScene& f, CPlayerCharacter& unit)
{
    ++unit.battleCount;
    // The hits are applied without a look at levelUp, so growthHits has to be all false in a fight
    // that brought no level.
    for (int i = 0; i < STAT_MOVE; ++i)
        if (f.growthHits[i])
            ++unit.stats[i];
    if (f.growthHits[kGrowthHp]) {
        ++unit.maxHp;
        ++unit.hp;
    }
    unit.level = f.right.level;
    unit.exp = f.right.exp;
}

void EndPlayerAction(CPlayerCharacter& unit)
{
    ++g_PlayerActionCount;
    unit.actionState = ACTION_DONE;
    g_MapCursor.movePoints = 0;
    g_BattleMap.subState = BMS_AFTER_FIGHT_TALK_CHECK;
    if (unit.unitId == kPlayerUnitZero)
        unit.RevealTraps();
}

}  // namespace

void CBattleScene::Update()
{
    if (step == STEP_NONE) {
        // Nothing was started: a player fight state does not wait forever.
        if (g_BattleMap.subState == BMS_FIGHT)
            ReleaseCaller();
        return;
    }
    if (!UnitsPresent(*this)) {
        // A starter's index outside its list: over at once, no unit written.
        ReleaseCaller();
        StopFightEffects();
        ResetSequence();
        prevStep = step;
        return;
    }
    const bool fast = g_BattleMap.gameSpeed == 1;
    // The three frames of a staff or ribbon use: the use itself, the start of its result, and the
    // end.
    staffTiming[0] = fast ? 12 : 15;
    staffTiming[1] = fast ? 20 : 40;
    staffTiming[2] = fast ? 70 : 120;
    // Counted up before the step runs and cleared after a change of step, so a newly entered step
    // first runs with frame 1. The grant of experience and the growth rolls rely on seeing that
    // value just once.
    ++frame;
    RunStep(*this);
    if (step != prevStep) {
        prevStep = step;
        frame = 0;
    }
}

// The unit is written before ResetSequence because its level, experience and growth are read from
// the scene; HP lost to strikes is already on it. The unit's action is used up only if it struck
// first. After an attack on it, the caller's state moves on instead.
void CBattleScene::EndFight()
{
    CPlayerCharacter* unit = rightSide == SIDE_PLAYER ? PlayerUnit(playerUnit) : nullptr;
    if (unit)
        WriteBackPlayer(*this, *unit);
    if (unit && firstStriker == 1)
        EndPlayerAction(*unit);
    else
        ReleaseCaller();
    StopFightEffects();
    ResetSequence();
}
