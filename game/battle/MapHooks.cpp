#include "game/battle/MapHooks.h"

#include "game/adv/ADVManager.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/CTrapBaseObject.h"
#include "game/field/EventKinds.h"
#include "game/shell/ChapterFlow.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"

#include <iterator>

namespace {

// Which events a hook marks by their turn number.
enum TurnFilter {
    TURN_ANY,       // every event of the hook
    TURN_CURRENT,   // only those of the current turn
    TURN_END_RULE,  // positive: the current turn, pending; 0: every turn, running at once
};

struct HookRow {
    int32_t hook;
    int32_t markState;
    int32_t runState;
    int32_t talkState;
    int32_t doneState;
    int32_t nextWhenNone;
    int32_t nextAfterDone;
    TurnFilter filter;
    bool updateGone;  // gone events still get their Update
    bool endCountsGone;  // gone events still hold the hook open
};

constexpr HookRow kHooks[] = {
    {PLAYER_PHASE_START, BMS_TURN_START_EVENTS, BMS_TURN_START_EVENTS_RUN, BMS_TURN_START_EVENT_TALK,
     BMS_TURN_START_EVENTS_DONE, BMS_PLAYER_BANNER, BMS_PLAYER_BANNER, TURN_ANY, true, false},
    {ENEMY_PHASE_START, BMS_ENEMY_EVENTS, BMS_ENEMY_EVENTS_RUN, BMS_ENEMY_EVENT_TALK, BMS_ENEMY_EVENTS_DONE,
     BMS_ENEMY_BANNER, BMS_ENEMY_BANNER, TURN_ANY, false, false},
    {OTHER_PHASE_START, BMS_OTHER_EVENTS, BMS_OTHER_EVENTS_RUN, BMS_OTHER_EVENT_TALK, BMS_OTHER_EVENTS_DONE,
     BMS_OTHER_BANNER, BMS_OTHER_BANNER, TURN_CURRENT, true, true},
    {TURN_END, BMS_TURN_END_EVENTS, BMS_TURN_END_EVENTS_RUN, BMS_TURN_END_EVENT_TALK, BMS_TURN_END_EVENTS_DONE,
     BMS_NEXT_TURN, BMS_NEXT_TURN, TURN_END_RULE, true, true},
};

const HookRow* RowOfHook(int32_t hook)
{
    for (const HookRow& row : kHooks)
        if (row.hook == hook)
            return &row;
    return nullptr;
}

constexpr int32_t kTalkOfEvent = 2;      // CBattleMap::mapTalkKind of an event's talk
constexpr int32_t kNoUnit = -1;          // playTalk's unit index: the field's current unit
constexpr int32_t kWithdrawTalkBase = 1000;

ADVMapManager& Talk() { return *ADVMapManager::getInstance(); }

// The event at list index i, re-read each time: an Update may append.
CEventBaseObject* EventAt(size_t i) { return i < g_Field.events.size() ? g_Field.events[i] : nullptr; }

bool OfHook(const CEventBaseObject* event, const HookRow& row, bool countGone)
{
    return event && event->phaseHook == row.hook && (countGone || !event->gone);
}

bool AnyInRunState(const HookRow& row, int32_t runState, bool countGone)
{
    for (size_t i = 0; i < g_Field.events.size(); ++i) {
        const CEventBaseObject* event = EventAt(i);
        if (OfHook(event, row, countGone) && event->runState == runState)
            return true;
    }
    return false;
}

void SetState(int32_t state, bool resetFrames)
{
    g_BattleMap.subState = state;
    if (resetFrames)
        g_BattleMap.stateFrames = 0;
}

CPlayerCharacter* PlayerAt(int32_t index)
{
    return index >= 0 && index < static_cast<int32_t>(g_Field.players.size()) ? g_Field.players[index] : nullptr;
}

// The selected unit of a command; a value that names no player unit ends
// the command in state 10.
CPlayerCharacter* SelectedOrBack()
{
    CPlayerCharacter* unit = PlayerAt(g_Field.selectedUnit);
    if (!unit)
        SetState(BMS_PLAYER_IDLE, false);
    return unit;
}

// The talk of the current sub-state is over: close it when asked and go on.
void AfterTalk(int32_t next, bool close, bool resetFrames)
{
    ADVMapManager& talk = Talk();
    talk.update();
    if (!talk.isFinished())
        return;
    if (close)
        talk.endTalk();
    SetState(next, resetFrames);
}

// ---- Fight trigger tables ----

// The opponent of the player's fight: the unit of the left side's list at
// CBattleScene::enemyUnit; null when there is none.
CBaseCharacter* FightOpponent()
{
    const int32_t index = g_BattleScene.enemyUnit;
    if (g_BattleScene.leftSide == SIDE_ENEMY)
        return index >= 0 && index < static_cast<int32_t>(g_Field.enemies.size()) ? g_Field.enemies[index] : nullptr;
    if (g_BattleScene.leftSide == SIDE_OTHER)
        return index >= 0 && index < static_cast<int32_t>(g_Field.others.size()) ? g_Field.others[index] : nullptr;
    return nullptr;
}

bool PlayersFight() { return g_BattleScene.rightSide == SIDE_PLAYER && FightOpponent() != nullptr; }

// The partner rule: the acting player unit when some row of the kind names
// it, else -1 (rows for any partner).
int32_t PartnerFor(const FightTriggerRows& rows, int32_t kind)
{
    for (int i = 0; i < kFightRows; ++i)
        if (rows.condition[i] == kind && rows.partner[i] == g_BattleScene.playerUnit)
            return g_BattleScene.playerUnit;
    return -1;
}

// The first row of the kind, not done, for the partner (any partner when
// `anyPartner`) whose id `usable` accepts; marked done. -1 when none.
template <class Usable>
int32_t TakeRow(FightTriggerRows& rows, int32_t kind, bool anyPartner, Usable usable)
{
    const int32_t partner = anyPartner ? 0 : PartnerFor(rows, kind);
    for (int i = 0; i < kFightRows; ++i) {
        if (rows.condition[i] != kind || rows.done[i] || (!anyPartner && rows.partner[i] != partner) ||
            !usable(rows.id[i]))
            continue;
        rows.done[i] = 1;
        return i;
    }
    return -1;
}

bool AnyId(int32_t) { return true; }
bool StageFlagNumber(int32_t id) { return id >= 0 && id < kStageFlagCount; }

int32_t AfterFightKind(const CBaseCharacter& unit) { return unit.defeated ? kTalkAfterFallen : kTalkAfterStanding; }

}  // namespace

// ---- Event hooks ----

int32_t HookOfState(int32_t subState)
{
    for (const HookRow& row : kHooks)
        if (subState == row.markState || subState == row.runState || subState == row.talkState ||
            subState == row.doneState)
            return row.hook;
    return 0;
}

int32_t HookDoneState(int32_t hook)
{
    const HookRow* row = RowOfHook(hook);
    return row ? row->nextAfterDone : -1;
}

void MarkEventHook(int32_t hook)
{
    const HookRow* row = RowOfHook(hook);
    if (!row)
        return;
    bool marked = false;
    for (CEventBaseObject* event : g_Field.events) {
        if (!OfHook(event, *row, false))
            continue;
        int32_t runState = EVENT_PENDING;
        if (row->filter == TURN_CURRENT && event->turn != g_TurnCount)
            continue;
        if (row->filter == TURN_END_RULE) {
            if (event->turn == 0)
                runState = EVENT_RUNNING;
            else if (event->turn < 0 || event->turn != g_TurnCount)
                continue;
        }
        event->runState = runState;
        marked = true;
    }
    SetState(marked ? row->runState : row->nextWhenNone, true);
}

void RunEventHook(int32_t hook)
{
    const HookRow* row = RowOfHook(hook);
    if (!row)
        return;
    if (!AnyInRunState(*row, EVENT_RUNNING, false)) {
        for (size_t i = 0; i < g_Field.events.size(); ++i) {
            CEventBaseObject* event = EventAt(i);
            if (OfHook(event, *row, false) && event->runState == EVENT_PENDING) {
                event->runState = EVENT_RUNNING;
                break;
            }
        }
    }
    for (size_t i = 0; i < g_Field.events.size(); ++i) {
        CEventBaseObject* event = EventAt(i);
        if (OfHook(event, *row, row->updateGone) && event->runState == EVENT_RUNNING)
            event->Update();
    }
    if (g_Field.events.empty() || (!AnyInRunState(*row, EVENT_PENDING, row->endCountsGone) &&
                                   !AnyInRunState(*row, EVENT_RUNNING, row->endCountsGone)))
        g_BattleMap.subState = row->doneState;
}

void UpdateEventHookTalk(int32_t hook)
{
    const HookRow* row = RowOfHook(hook);
    if (!row)
        return;
    ADVMapManager& talk = Talk();
    if (g_BattleMap.mapTalkKind == kTalkOfEvent)
        talk.update();
    if (talk.isFinished()) {
        talk.endTalk();
        g_BattleMap.subState = row->runState;
    }
}

// ---- Turn-end traps ----

void MarkTurnEndTraps()
{
    for (CTrapBaseObject* trap : g_Field.traps)
        if (trap && !trap->removed && trap->hook == kTrapHookTurnEnd)
            trap->state = TRAP_PENDING;
}

void RunTurnEndTraps()
{
    std::vector<CTrapBaseObject*>& traps = g_Field.traps;
    if (traps.empty()) {
        g_BattleMap.subState = BMS_TURN_END_TRAPS_DONE;
        return;
    }
    auto turnEnd = [](const CTrapBaseObject* trap) { return trap && trap->hook == kTrapHookTurnEnd; };
    bool running = false;
    for (const CTrapBaseObject* trap : traps)
        running = running || (turnEnd(trap) && !trap->removed && trap->state == TRAP_SPRUNG);
    if (!running) {
        for (CTrapBaseObject* trap : traps) {
            if (turnEnd(trap) && trap->state == TRAP_PENDING) {
                trap->state = TRAP_SPRUNG;
                break;
            }
        }
    }
    // By index: a firing trap may append another (an attack bomb).
    for (size_t i = 0; i < traps.size(); ++i)
        if (turnEnd(traps[i]) && traps[i]->state == TRAP_SPRUNG)
            traps[i]->Update();
    for (const CTrapBaseObject* trap : traps)
        if (turnEnd(trap) && (trap->state == TRAP_PENDING || trap->state == TRAP_SPRUNG))
            return;
    g_BattleMap.subState = BMS_TURN_END_TRAPS_DONE;
}

void UpdateReturnTalk() { AfterTalk(g_BattleMap.returnState, true, false); }

// ---- House visit ----

void RunVisitEvents()
{
    if (SelectedOrBack())
        UpdateRunningHouses();
}

void UpdateVisitTalk()
{
    if (SelectedOrBack())
        AfterTalk(BMS_VISIT_AFTER_TALK, false, false);
}

// ---- Talk command (chapters 1 and 2) ----

namespace {

struct TalkCommandRow {
    int32_t chapter;
    int32_t unit;      // the selected unit
    int32_t talkId;    // -1: no talk
    int32_t cured;     // player unit whose ailment is cleared, -1 none
    bool joins;        // the cured unit becomes a player unit
};

constexpr TalkCommandRow kTalkCommands[] = {
    {1, 0, 5, 4, false},
    {1, 1, 5, -1, false},
    {2, 5, 11, 6, true},
    {2, 1, 12, 6, true},
};

const TalkCommandRow* TalkCommandOf(int32_t unit)
{
    for (const TalkCommandRow& row : kTalkCommands)
        if (row.chapter == g_Chapter && row.unit == unit)
            return &row;
    return nullptr;
}

}  // namespace

void StartTalkCommand()
{
    if (!SelectedOrBack())
        return;
    if (const TalkCommandRow* row = TalkCommandOf(g_Field.selectedUnit))
        Talk().playTalk(row->talkId, kNoUnit);
    g_BattleMap.subState = BMS_TALK_COMMAND_TALK;
}

void UpdateTalkCommand()
{
    if (SelectedOrBack())
        AfterTalk(BMS_TALK_COMMAND_END, false, false);
}

void FinishTalkCommand()
{
    CPlayerCharacter* unit = SelectedOrBack();
    if (!unit)
        return;
    const TalkCommandRow* row = TalkCommandOf(g_Field.selectedUnit);
    if (row && row->cured >= 0) {
        if (CPlayerCharacter* cured = PlayerAt(row->cured)) {
            cured->ailment = STATUS_NONE;
            if (row->joins)
                cured->side = SIDE_PLAYER;
        }
        unit->canUndoMove = 0;
    }
    // Any other talk goes back to the menu as well: staying here would hold
    // the player phase for ever.
    g_BattleMap.subState = BMS_COMMAND_MENU;
}

// ---- Withdraw command ----

void StartWithdrawTalk()
{
    if (!SelectedOrBack())
        return;
    Talk().playTalk(kWithdrawTalkBase + g_Field.selectedUnit, kNoUnit);
    g_BattleMap.subState = BMS_WITHDRAW_TALK;
}

void UpdateWithdrawTalk()
{
    if (SelectedOrBack())
        AfterTalk(BMS_WITHDRAW_END, false, false);
}

void WithdrawSelectedUnit()
{
    CPlayerCharacter* unit = SelectedOrBack();
    if (!unit)
        return;
    unit->mapPresence = PRESENCE_WITHDRAWN;
    if (g_Field.selectedUnit == kCarrierId)
        if (CPlayerCharacter* carried = PlayerAt(unit->carriedUnit))
            carried->mapPresence = PRESENCE_WITHDRAWN;
    g_BattleMap.subState = BMS_PLAYER_IDLE;
}

// ---- Fight talks and flags ----

void StartPreFightTalk()
{
    if (PlayersFight()) {
        const int32_t row = TakeRow(FightOpponent()->fightTalks, kTalkBeforePlayer, false, AnyId);
        if (row >= 0) {
            Talk().playTalk(FightOpponent()->fightTalks.id[row], kNoUnit);
            SetState(BMS_FIGHT_TALK, true);
            return;
        }
        // The fight's frame count starts again; the step the command window
        // set stays, or the fight would end before its first strike.
        g_BattleScene.frame = 0;
    }
    SetState(BMS_FIGHT, PlayersFight());
}

void UpdatePreFightTalk() { AfterTalk(BMS_FIGHT_TALK_CHECK, true, true); }

void StartPostFightTalk()
{
    if (!PlayersFight()) {
        g_BattleMap.subState = BMS_FIGHT_FLAGS;
        return;
    }
    if (CPlayerCharacter* actor = PlayerAt(g_BattleScene.playerUnit)) {
        const int32_t row = TakeRow(actor->fightTalks, AfterFightKind(*actor), true, AnyId);
        if (row >= 0) {
            Talk().playTalk(actor->fightTalks.id[row], kNoUnit);
            g_BattleMap.subState = BMS_AFTER_FIGHT_TALK;
            return;
        }
    }
    CBaseCharacter& opponent = *FightOpponent();
    const int32_t row = TakeRow(opponent.fightTalks, AfterFightKind(opponent), false, AnyId);
    if (row >= 0) {
        Talk().playTalk(opponent.fightTalks.id[row], g_Field.selectedUnit);
        g_BattleMap.subState = BMS_AFTER_FIGHT_TALK;
        return;
    }
    SetState(BMS_FIGHT_FLAGS, true);
}

void UpdatePostFightTalk() { AfterTalk(BMS_AFTER_FIGHT_TALK_CHECK, true, false); }

void ApplyFightFlagTriggers()
{
    if (PlayersFight() && g_BattleScene.leftSide == SIDE_ENEMY) {
        FightTriggerRows& flags = FightOpponent()->fightFlags;
        // A row whose number is no stage flag never fires.
        const int32_t row = TakeRow(flags, kFlagAfterFight, false, StageFlagNumber);
        if (row >= 0) {
            g_StageFlags[flags.id[row]] = 1;
            g_BattleMap.subState = BMS_FIGHT_FLAGS_NEXT;
            return;
        }
    }
    SetState(BMS_PLAYER_IDLE, true);
}
