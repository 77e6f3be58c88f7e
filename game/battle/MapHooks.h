// The handlers the battle map runs at fixed points of the turn: the four
// event hooks, the turn-end traps, the stand-alone map talk, the house
// visit, the talk and withdraw commands, and the talks and flag triggers
// around a fight. Every talk goes through ADVMapManager.
#pragma once

#include <cstdint>

// The event hooks by EventPhaseHook (1 turn start, 2 enemy phase, 3 third
// faction, 4 turn end). A hook outside 1-4 does nothing.
void MarkEventHook(int32_t hook);
void RunEventHook(int32_t hook);
void UpdateEventHookTalk(int32_t hook);
// The hook whose mark, run, talk or done state `subState` is; 0 for none.
int32_t HookOfState(int32_t subState);
// The done state of a hook (-1 for none).
int32_t HookDoneState(int32_t hook);

void MarkTurnEndTraps();
void RunTurnEndTraps();
void UpdateReturnTalk();

void RunVisitEvents();
void UpdateVisitTalk();

void StartTalkCommand();
void UpdateTalkCommand();
void FinishTalkCommand();

void StartWithdrawTalk();
void UpdateWithdrawTalk();
void WithdrawSelectedUnit();

void StartPreFightTalk();
void UpdatePreFightTalk();
void StartPostFightTalk();
void UpdatePostFightTalk();
void ApplyFightFlagTriggers();
