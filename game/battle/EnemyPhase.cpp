// The enemy machine of the enemy phase (60), the interrupt machine inside
// the player phase (52), the action at the goal, the battle talks and flag
// triggers of an enemy's fight, and the enemies' status ticks.
#include "game/battle/EnemyPhase.h"

#include "game/adv/ADVManager.h"
#include "game/battle/AiPath.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/battle/CMapCursor.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/CTrapBaseObject.h"
#include "game/field/FieldEffect.h"
#include "game/shell/MapScroll.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/FieldCells.h"

namespace {

// While a trap of one of these two types is in the sprung state, PickNextEnemy starts no new
// enemy.
constexpr int32_t kSpringTrap = 145;
constexpr int32_t kSlipperyTrap = 152;
// Roster ids held asleep until stage flag 50 releases them.
constexpr int32_t kHeldRosterId = 80;
// TickOneEnemy applies the hold to these two ids in every mode, but to kHeldRosterId only outside
// the interrupt mode.
constexpr int32_t kHeldRosterIdB = 85;
constexpr int32_t kHeldRosterIdC = 86;
constexpr int32_t kReleaseFlag = 50;

constexpr int32_t kEventChest = 200;
constexpr int32_t kEventDoor = 202;
constexpr int32_t kEventFoodStore = 209;
constexpr int32_t kEventHouse = 224;
constexpr int32_t kOpenedChestU = 120;

constexpr int32_t kNoTalkUnit = -1;

template <class Unit>
Unit* Entry(const std::vector<Unit*>& units, int32_t index)
{
    // Indexes such as aiTarget may be -1 or past the end. An index outside the list and an empty
    // slot both give null, so callers need a single test.
    return index >= 0 && index < static_cast<int32_t>(units.size()) ? units[static_cast<size_t>(index)] : nullptr;
}

// Only the index is kept between frames, so each step looks the unit up again. A reset leaves the
// index at 0, which may be a real unit; the sign of an idle machine is the step AI_PICK, not null
// here.
CEnemyCharacter* ActingEnemy() { return Entry(g_Field.enemies, g_Field.enemyAiUnit); }

bool CancelHeld() { return (g_InputHold & INPUT_BUTTON2) != 0; }

// ---- Talk and flag rows ----

// The partner rule: `partner` when some row of the kind names it, else -1.
int32_t WantedPartner(const FightTriggerRows& rows, int32_t kind, int32_t partner)
{
    // A result of -1 then selects the rows whose partner is -1, which serve any partner without a
    // row of its own. With rows for partners 4 and -1, a fight against 4 gives 4 and one against 7
    // gives -1. Rows already done still count, so partner 4 does not fall back to the general row
    // later.
    for (int i = 0; i < kFightRows; ++i)
        if (rows.condition[i] == kind && rows.partner[i] == partner)
            return partner;
    return -1;
}

// The first row of the kind not yet done, for the wanted partner (or any
// partner); marked done. -1 when none.
int32_t TakeRow(FightTriggerRows& rows, int32_t kind, bool anyPartner, int32_t partner)
{
    const int32_t wanted = anyPartner ? 0 : WantedPartner(rows, kind, partner);
    for (int i = 0; i < kFightRows; ++i) {
        // With anyPartner set, the partner column is ignored and the 0 in wanted is never
        // compared.
        if (rows.condition[i] != kind || rows.done[i] || (!anyPartner && rows.partner[i] != wanted))
            continue;
        // The mark is set before the talk plays. The talk steps come back here after each talk,
        // and without the mark the same row would start again without end.
        rows.done[i] = 1;
        return i;
    }
    return -1;
}

// Plays the unit's row of the kind when one is left; true when it started.
bool PlayRow(CBaseCharacter* unit, int32_t kind, bool anyPartner, int32_t partner, int32_t talkUnit)
{
    if (!unit)
        return false;
    const int32_t row = TakeRow(unit->fightTalks, kind, anyPartner, partner);
    if (row < 0)
        return false;
    ADVMapManager::getInstance()->playTalk(unit->fightTalks.id[row], talkUnit);
    return true;
}

// One frame of the running talk; once it is over, closed and back to `step`
// for the next row.
void RunTalkThen(int32_t step)
{
    ADVMapManager& talk = *ADVMapManager::getInstance();
    talk.update();
    if (!talk.isFinished())
        return;
    // The talk is closed before the step goes back, so the start step can open the next row's talk
    // or move on when none is left.
    talk.endTalk();
    g_Field.enemyAiStep = step;
}

int32_t AfterKind(const CBaseCharacter* unit, int32_t standing, int32_t fallen)
{
    // A null unit counts as standing; that does no harm because PlayRow refuses null afterwards.
    return unit && unit->defeated ? fallen : standing;
}

// ---- The action at the goal ----

void StartEnemyFight(int32_t rightSide, int32_t nextStep)
{
    // The scene receives list indexes. enemyUnit is the attacker, and playerUnit is the target in
    // whichever list rightSide names: players, others, or enemies when a healer mends its own
    // side.
    g_BattleScene.enemyUnit = g_Field.enemyAiUnit;
    g_BattleScene.playerUnit = g_Field.aiTarget;
    g_BattleScene.leftSide = SIDE_ENEMY;
    g_BattleScene.rightSide = rightSide;
    g_BattleScene.step = 1;
    g_BattleScene.firstStriker = 0;
    // The forecast takes no arguments, so the units and sides have to be set before it.
    g_BattleScene.ComputeForecast();
    g_BattleScene.ResetActorPositions();
    g_Field.enemyAiStep = nextStep;
}

// The target of an attack exists in its list.
bool TargetExists()
{
    // aiActionKind tells which list aiTarget belongs to. Any other kind, such as an event, has no
    // unit to attack and gives false.
    if (g_Field.aiActionKind == AI_ACT_OTHER)
        return Entry(g_Field.others, g_Field.aiTarget) != nullptr;
    return g_Field.aiActionKind == AI_ACT_PLAYER && Entry(g_Field.players, g_Field.aiTarget) != nullptr;
}

void StartAttack()
{
    if (!TargetExists()) {
        g_Field.FinishEnemyAction();
        return;
    }
    // An attack passes through the talk step first, whereas a heal in ActAtGoal goes straight to
    // AI_FIGHT.
    StartEnemyFight(g_Field.aiActionKind == AI_ACT_OTHER ? SIDE_OTHER : SIDE_PLAYER, AI_PRE_TALK);
    g_BattleScene.hitLanded = false;
}

CEventBaseObject* EventOfSerial(int32_t serial)
{
    for (CEventBaseObject* event : g_Field.events)
        if (event && event->serial == serial)
            return event;
    return nullptr;
}

void ThiefWork()
{
    // The event is looked up by serial and may not be found; the action still ends below.
    CEventBaseObject* event = EventOfSerial(g_Field.aiTarget);
    if (event) {
        // Cells are 60 pixels wide and high, so an event at column 3, row 2 puts the icon at (230,
        // 140).
        const auto icon = [event] {
            g_Field.AddEffect(FX_CELL_ICON, 0.0f, 0.0f, static_cast<float>(event->cellX * 60 + 50),
                              static_cast<float>(event->cellY * 60 + 20));
        };
        // A chest stays on the map with its opened picture, while a door, a house and a food store
        // are marked gone.
        switch (event->typeId) {
        case kEventChest:
            event->runState = EVENT_FINISHED;
            event->spriteU = kOpenedChestU;
            break;
        case kEventDoor:
        case kEventHouse:
            icon();
            event->runState = EVENT_FINISHED;
            event->gone = 1;
            break;
        case kEventFoodStore:
            icon();
            event->gone = 1;
            break;
        default: break;
        }
    }
    // The action ends for every event kind, even an unlisted one; otherwise the machine would stay
    // in AI_ACT and repeat this step.
    g_Field.FinishEnemyAction();
}

void ActAtGoal()
{
    CEnemyCharacter* u = ActingEnemy();
    // The walk lies between the decision and this step, so the unit's HP is tested again.
    if (!u || u->hp < 1) {
        g_Field.FinishEnemyAction();
        return;
    }
    if (u->aiMode == BHV_THIEF) {
        // For a thief neither the score nor the goal cell is tested; aiTarget and aiActionKind
        // alone choose between loot, attack and nothing.
        if (g_Field.aiTarget == -1)
            g_Field.FinishEnemyAction();
        else if (g_Field.aiActionKind == AI_ACT_EVENT)
            ThiefWork();
        else
            StartAttack();
        return;
    }
    // The walk may have ended short of the goal. The target was chosen for the goal cell, so from
    // any other cell nothing is done.
    const bool onGoal = u->cellX == g_Field.aiGoalX && u->cellY == g_Field.aiGoalY;
    // For a healer aiTarget is an index into enemies. One that has no score or is off its goal
    // falls through to the next test, which ends the action, so a staff never reaches StartAttack.
    if (g_Field.aiBestScore >= 0 && u->weaponKind == ITEM_ENEMY_HEAL_STAFF && onGoal) {
        if (!Entry(g_Field.enemies, g_Field.aiTarget))
            g_Field.FinishEnemyAction();
        else
            StartEnemyFight(SIDE_ENEMY, AI_FIGHT);
        return;
    }
    if (g_Field.aiBestScore < 0 || !onGoal || g_Field.aiTarget == -1) {
        g_Field.FinishEnemyAction();
        return;
    }
    StartAttack();
}

// ---- The decision ----

void DecideByMode(CEnemyCharacter& u, bool interrupt)
{
    switch (u.aiMode) {
    case BHV_AGGRESSIVE:
    case BHV_INTERRUPT:
        // An interrupting unit decides only when the interrupt machine calls; in the enemy phase
        // it leaves the prepared decision untouched.
        if (u.aiMode == BHV_INTERRUPT && !interrupt)
            break;
        // The weapon kind splits both modes: a heal staff looks for someone to mend, anything else
        // for someone to attack.
        if (u.weaponKind == ITEM_ENEMY_HEAL_STAFF)
            g_Field.DecideHeal();
        else
            g_Field.DecideAggressive();
        break;
    case BHV_IN_REACH: g_Field.DecideInReach(); break;
    case BHV_STAND: g_Field.DecideStand(); break;
    case BHV_WAYPOINT: g_Field.DecideWaypoint(); break;
    case BHV_ESCAPE: g_Field.DecideEscape(); break;
    case BHV_HUNT: g_Field.DecideHunt(); break;
    case BHV_THIEF: g_Field.DecideThief(); break;
    default: break;
    }
}

// The checks of the escape, thief and waypoint modes before the decision:
// they may change the mode or take the unit off the map.
void CheckModeBeforeDecision(const CEnemyCharacter& u)
{
    switch (u.aiMode) {
    case BHV_ESCAPE: g_Field.CheckWithdrawal(); break;
    case BHV_THIEF: g_Field.CheckLootLeft(); break;
    case BHV_WAYPOINT: g_Field.CheckWaypointReached(); break;
    default: break;
    }
}

void DecideStep(bool interrupt)
{
    CEnemyCharacter* u = ActingEnemy();
    // The decision runs once, on the frame that counts 1; AI_REACH has set the counter to 0 for
    // this. The later frames of the step only wait for the pause to end.
    if (g_BattleMap.stateFrames == 1) {
        if (!u || u->hp < 1) {
            g_Field.FinishEnemyAction();
            return;
        }
        if (interrupt)
            u->UpdateScriptedBehaviour();
        // Preparing comes before the mode's own checks. The player kind is the default, which a
        // mode replaces when it picks another kind of target, as the thief does with AI_ACT_EVENT.
        g_Field.PrepareEnemyDecision();
        g_Field.aiActionKind = AI_ACT_PLAYER;
        CheckModeBeforeDecision(*u);
        // CheckWithdrawal may just have taken the unit off the map, in which case it must not
        // decide or walk.
        if (u->defeated) {
            g_Field.FinishEnemyAction();
            return;
        }
        if (u->aiMode == BHV_WAIT_HURT) {
            // CheckWakeUp may change the mode. Only the interrupt decides straight afterwards, and
            // a unit still waiting then falls to the default of DecideByMode and chooses nothing.
            g_Field.CheckWakeUp();
            if (interrupt)
                DecideByMode(*u, true);
        } else {
            DecideByMode(*u, interrupt);
        }
        if (u->hp < 1 || u->defeated) {
            g_Field.FinishEnemyAction();
            return;
        }
    }
    // The counter starts again from 0 so that PathStep measures its own pause.
    if (AiPauseOver()) {
        g_Field.enemyAiStep = AI_PATH;
        g_MapCursor.ResetWalk();
        g_BattleMap.stateFrames = 0;
    }
}

void PathStep()
{
    // The walk waits for the full pause and for the map scroll to settle; holding cancel skips
    // both.
    if (!CancelHeld() && !(g_BattleMap.stateFrames >= kAiDecideFrames && g_MapScroll.settled == 1))
        return;
    // The path is built with effStats, the movement value that ailments and held units change, not
    // with the base stat.
    if (CEnemyCharacter* u = ActingEnemy())
        BuildAiPath(*u, g_Field.aiGoalX, g_Field.aiGoalY, u->effStats[STAT_MOVE]);
    g_Field.enemyAiStep = AI_WALK;
    g_MapCursor.stepFrames = 0;
}

// Steps 1 and 3-12, shared by the enemy phase and the interrupt.
void RunSharedStep()
{
    switch (g_Field.enemyAiStep) {
    // The move range is computed one step ahead because the searches of the decision read
    // moveCostGrid. The counter goes to 0 so that DecideStep later meets the frame that counts 1.
    case AI_REACH:
        if (CEnemyCharacter* u = ActingEnemy())
            u->ComputeMoveRange();
        g_Field.enemyAiStep = AI_DECIDE;
        g_BattleMap.stateFrames = 0;
        break;
    case AI_PATH: PathStep(); break;
    case AI_WALK: g_MapCursor.StepEnemyUnit(); break;
    case AI_ACT: ActAtGoal(); break;
    case AI_PRE_TALK: g_Field.StartEnemyPreFightTalk(); break;
    case AI_PRE_TALK_RUN: g_Field.UpdateEnemyPreFightTalk(); break;
    case AI_FIGHT: g_BattleScene.Update(); break;
    case AI_POST_TALK: g_Field.StartEnemyPostFightTalk(); break;
    case AI_POST_TALK_RUN: g_Field.UpdateEnemyPostFightTalk(); break;
    case AI_FLAGS: g_Field.ApplyEnemyFlagTriggers(); break;
    // This step only hands back to AI_FLAGS, so one stage flag is set on every second call at most
    // and never two in the same frame.
    case AI_FLAGS_NEXT: g_Field.enemyAiStep = AI_FLAGS; break;
    default: g_Field.FinishEnemyAction(); break;  // a step no code sets
    }
}

bool ThrowingTrapRuns()
{
    for (const CTrapBaseObject* trap : g_Field.traps)
        if (trap && (trap->type == kSpringTrap || trap->type == kSlipperyTrap) && trap->state == TRAP_SPRUNG)
            return true;
    return false;
}

// The roster ids kept asleep by the stage until flag 50 wakes them.
void ApplyHeldRoster(CEnemyCharacter& u)
{
    // With no turns left the countdown in TickOneEnemy has nothing to count, so the sleep does not
    // wear off; only the release flag ends it.
    u.ailmentTurns = 0;
    if (g_StageFlags[kReleaseFlag] == 1) {
        u.ailment = STATUS_NONE;
        u.effStats[STAT_MOVE] = u.InitialMove();
    }
}

void TickOneEnemy(CEnemyCharacter& u)
{
    if (u.aiMode != BHV_INTERRUPT) {
        // Two turns left become 1 on the first tick and 0 on the second, which clears the ailment.
        // A count already at 0 is not touched, so such an ailment stays.
        if (u.ailmentTurns > 0 && --u.ailmentTurns == 0)
            u.ailment = STATUS_NONE;
        if (u.ailment == STATUS_SLEEP)
            u.actionState = ACTION_DONE;
        u.TickModifiers();
        // The hold comes after TickModifiers, so once the flag is set the initial movement value
        // is the one that remains.
        if (u.unitId == kHeldRosterId)
            ApplyHeldRoster(u);
    }
    if (u.unitId == kHeldRosterIdB || u.unitId == kHeldRosterIdC)
        ApplyHeldRoster(u);
    // Units with any other ailment keep their action state here; ResetEnemyActions is the function
    // that readies those.
    if (u.ailment == STATUS_NONE)
        u.actionState = ACTION_READY;
}

// The interrupt's scan: the first interrupting unit due at this count acts;
// sleeping and pit-held ones count down on the way.
void ScanInterrupt()
{
    for (size_t i = 0; i < g_Field.enemies.size(); ++i) {
        CEnemyCharacter* u = g_Field.enemies[i];
        // The count must match exactly: a unit with aiParam 3 is due when g_PlayerActionCount is
        // 3. Values below 1 never interrupt.
        if (!u || u->defeated || u->aiMode != BHV_INTERRUPT || u->aiParam < 1 || u->aiParam != g_PlayerActionCount)
            continue;
        if (u->ailment == STATUS_SLEEP) {
            // A sleeper loses a turn only when its count comes up, since TickOneEnemy leaves
            // interrupting units out of its countdown. The unit that wakes here is ready but does
            // not act in this scan.
            if (--u->ailmentTurns <= 0) {
                u->ailmentTurns = 0;
                u->ailment = STATUS_NONE;
                u->actionState = ACTION_READY;
            }
            continue;
        }
        if (u->trapHold == TRAP_HOLD_PIT) {
            // The turns left in a pit are kept in the trap, not in the unit. Without a trap on the
            // cell the unit stays held.
            if (CTrapBaseObject* trap = TrapAt(u->cellX, u->cellY))
                if (--trap->turnsLeft <= 0)
                    u->trapHold = TRAP_HOLD_FREE;
            continue;
        }
        g_Field.enemyAiUnit = static_cast<int32_t>(i);
        g_Field.enemyAiStep = AI_REACH;
        // The count is cleared when the unit starts. After its action the machine returns to
        // AI_PICK and scans again; with the count still at 0 no unit is due, and the player phase
        // goes on.
        g_PlayerActionCount = 0;
        return;
    }
    g_BattleMap.subState = BMS_PLAYER_IDLE;
    g_PlayerActionCount = 0;
}

}  // namespace

// ---- The machines ----

void CField::PickNextEnemy()
{
    // The step stays AI_PICK, so the choice is simply tried again on the next call until the trap
    // is finished.
    if (ThrowingTrapRuns())
        return;
    // The scan starts from the front each time and relies on FinishEnemyAction marking the unit
    // done. Without that mark the first enemy would be picked forever and the phase would not end.
    for (size_t i = 0; i < enemies.size(); ++i) {
        const CEnemyCharacter* u = enemies[i];
        if (u && u->actionState == ACTION_READY && !u->defeated) {
            enemyAiUnit = static_cast<int32_t>(i);
            enemyAiStep = AI_REACH;
            return;
        }
    }
    g_BattleMap.subState = BMS_ENEMY_PHASE_END;
}

void CField::UpdateEnemyPhase()
{
    // The two machines differ only in how they pick a unit and in the flag passed to DecideStep;
    // the remaining steps are shared.
    if (enemyAiStep == AI_PICK)
        PickNextEnemy();
    else if (enemyAiStep == AI_DECIDE)
        DecideStep(false);
    else
        RunSharedStep();
}

void CField::UpdateEnemyInterrupt()
{
    if (enemyAiStep == AI_PICK)
        ScanInterrupt();
    else if (enemyAiStep == AI_DECIDE)
        DecideStep(true);
    else
        RunSharedStep();
}

bool AiPauseOver()
{
    // The limit is read anew on each call, so pressing cancel in the middle of the pause shortens
    // it at once.
    return g_BattleMap.stateFrames >= (CancelHeld() ? kAiDecideFramesFast : kAiDecideFrames);
}

bool EnemyInterruptDue()
{
    for (const CEnemyCharacter* u : g_Field.enemies)
        if (u && !u->defeated && u->aiMode == BHV_INTERRUPT && u->aiParam >= 1 && u->aiParam <= g_PlayerActionCount)
            return true;
    return false;
}

void CField::FinishEnemyAction()
{
    // The unit's part has to come before the reset below: CheckWithdrawal finds the unit through
    // enemyAiUnit, which would already point at entry 0.
    if (CEnemyCharacter* unit = ActingEnemy()) {
        // An interrupting enemy that acted inside the player phase stays ready.
        const bool interrupting = unit->aiMode == BHV_INTERRUPT && g_BattleMap.subState == BMS_ENEMY_INTERRUPT;
        unit->actionState = interrupting ? ACTION_READY : ACTION_DONE;
        // A fleeing unit that ends its action on a withdrawal point leaves.
        if (unit->hp >= 1 && !unit->defeated && unit->aiMode == BHV_ESCAPE)
            CheckWithdrawal();
    }
    enemyAiUnit = 0;
    aiTarget = 0;
    aiScore = 0;
    aiBestScore = kNoBestScore;
    enemyAiStep = AI_PICK;
    g_BattleScene.forcedMoveDir = 0;
}

// ---- Battle talks and flags of an enemy's fight ----

void CField::StartEnemyPreFightTalk()
{
    bool started = false;
    if (g_BattleScene.leftSide == SIDE_ENEMY) {
        CEnemyCharacter* enemy = Entry(enemies, g_BattleScene.enemyUnit);
        const int32_t target = g_BattleScene.playerUnit;
        // The first row that starts ends the || chain, so at most one talk runs at a time. The
        // enemy's rows come before the target's, and each finished talk leads back here until none
        // is left and the fight begins.
        if (g_BattleScene.rightSide == SIDE_PLAYER)
            started = PlayRow(enemy, kTalkBeforePlayer, false, target, aiTarget) ||
                      PlayRow(Entry(players, target), kTalkBeforePlayer, false, g_BattleScene.enemyUnit, aiTarget);
        else if (g_BattleScene.rightSide == SIDE_OTHER)
            started = PlayRow(enemy, kTalkBeforeOtherEnemy, false, target, aiTarget) ||
                      PlayRow(Entry(others, target), kTalkBeforeOtherOwn, false, g_BattleScene.enemyUnit, kNoTalkUnit);
    }
    if (started) {
        enemyAiStep = AI_PRE_TALK_RUN;
        return;
    }
    g_BattleScene.hitLanded = false;
    enemyAiStep = AI_FIGHT;
}

void CField::UpdateEnemyPreFightTalk() { RunTalkThen(AI_PRE_TALK); }

void CField::StartEnemyPostFightTalk()
{
    bool started = false;
    if (g_BattleScene.leftSide == SIDE_ENEMY) {
        CEnemyCharacter* enemy = Entry(enemies, g_BattleScene.enemyUnit);
        const int32_t target = g_BattleScene.playerUnit;
        if (g_BattleScene.rightSide == SIDE_PLAYER) {
            CPlayerCharacter* player = Entry(players, target);
            // After the fight the target speaks first, with any partner accepted, so the 0 is a
            // mere filler. The enemy's own row still follows the partner rule.
            started = PlayRow(player, AfterKind(player, kTalkAfterStanding, kTalkAfterFallen), true, 0, kNoTalkUnit) ||
                      PlayRow(enemy, AfterKind(enemy, kTalkAfterStanding, kTalkAfterFallen), false, target, aiTarget);
        } else if (g_BattleScene.rightSide == SIDE_OTHER) {
            COtherCharacter* other = Entry(others, target);
            started = PlayRow(other, AfterKind(other, kTalkAfterOtherOwnStanding, kTalkAfterOtherOwnFallen), true, 0,
                              kNoTalkUnit) ||
                      PlayRow(enemy, AfterKind(enemy, kTalkAfterOtherEnemyStanding, kTalkAfterOtherEnemyFallen), false,
                              target, kNoTalkUnit);
        }
    }
    // Once no talk is left, the flag step follows, whichever sides have fought.
    enemyAiStep = started ? AI_POST_TALK_RUN : AI_FLAGS;
}

void CField::UpdateEnemyPostFightTalk() { RunTalkThen(AI_POST_TALK); }

void CField::ApplyEnemyFlagTriggers()
{
    CEnemyCharacter* enemy = Entry(enemies, g_BattleScene.enemyUnit);
    // Flags fire only when the enemy attacked a player unit; every other fight goes directly to
    // the end of the action.
    if (enemy && g_BattleScene.leftSide == SIDE_ENEMY && g_BattleScene.rightSide == SIDE_PLAYER) {
        FightTriggerRows& flags = enemy->fightFlags;
        const int32_t wanted = WantedPartner(flags, kFlagAfterFight, g_BattleScene.playerUnit);
        for (int i = 0; i < kFightRows; ++i) {
            // A row whose number is no stage flag never fires.
            if (flags.condition[i] != kFlagAfterFight || flags.done[i] || flags.partner[i] != wanted ||
                flags.id[i] < 0 || flags.id[i] >= kStageFlagCount)
                continue;
            // One row is handled per visit. The done mark lets the next visit go on to the
            // following row, and when none is left the action ends below.
            flags.done[i] = 1;
            g_StageFlags[flags.id[i]] = 1;
            enemyAiStep = AI_FLAGS_NEXT;
            return;
        }
    }
    FinishEnemyAction();
}

// ---- Phase start and end, status ticks ----

void ResetEnemyMachine()
{
    // These are the fields FinishEnemyAction resets, but no unit's action state is touched, so
    // this can run when no enemy has acted.
    g_Field.enemyAiUnit = 0;
    g_Field.aiTarget = 0;
    g_Field.aiScore = 0;
    g_Field.enemyAiStep = AI_PICK;
    g_Field.aiBestScore = kNoBestScore;
    g_BattleScene.forcedMoveDir = 0;
}

void ResetEnemyActions()
{
    for (CEnemyCharacter* unit : g_Field.enemies) {
        if (!unit)
            continue;
        unit->actionState = ACTION_READY;
        // Each unit is readied first, then sleepers with turns left and units in a pit are set
        // back to done, so PickNextEnemy passes them over.
        if ((unit->ailment == STATUS_SLEEP && unit->ailmentTurns >= 1) || unit->trapHold == TRAP_HOLD_PIT)
            unit->actionState = ACTION_DONE;
    }
}

void TickEnemyStatus()
{
    // Two passes are used so that every unit has ticked before the first scripted behaviour is
    // updated.
    for (CEnemyCharacter* unit : g_Field.enemies)
        if (unit)
            TickOneEnemy(*unit);
    for (CEnemyCharacter* unit : g_Field.enemies)
        if (unit)
            unit->UpdateScriptedBehaviour();
}
