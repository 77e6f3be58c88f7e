// The battle command window between the unit menu and the fight: the target
// choice of sub-state 15 (a foe, an ally or a trap cell) with its decide and
// cancel, the trade partner choice (36) and the push command (34, 35).
//
// These are the bodies of the fight object's window steps
// (CBattleScene::UpdateCommandWindow, UpdateTradeTarget, UpdatePush,
// TestPushDirection); they work on g_BattleScene, g_Field and g_MapCursor.
#pragma once

#include <cstdint>

// Sub-state 15, every frame.
void UpdateCommandWindowStep();
// Sub-state 36, every frame.
void UpdateTradeTargetStep();
// Sub-states 34 and 35, every frame.
void UpdatePushStep();
// Whether the neighbour in `dir` of the acting unit can be pushed one cell
// on; when it can, it becomes the push's target and the cursor moves onto it.
bool TestPushDirection(int32_t dir);

// The trap type that a trap item of catalogue number `number` sets; 0 for a
// number without a row.
int32_t TrapTypeOfItem(int32_t number);

// The push found by TestPushDirection: the acting unit's cell and whether a
// unit was found (the direction is CBattleScene::forcedMoveDir).
struct PushChoice {
    int32_t fromX = 0;
    int32_t fromY = 0;
    bool found = false;
};
extern PushChoice g_PushChoice;
