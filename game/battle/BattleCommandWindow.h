// The battle command window between the unit menu and the fight: the target
// choice of sub-state 15 (a foe, an ally or a trap cell) with its decide and
// cancel, the trade partner choice (36) and the push command (34, 35) are the
// CBattleScene members UpdateCommandWindow, UpdateTradeTarget, UpdatePush and
// TestPushDirection, defined in BattleCommandWindow.cpp; they work on
// g_BattleScene, g_Field and g_MapCursor.
#pragma once

#include <cstdint>

// The trap type that a trap item of catalogue number `number` sets; 0 for a
// number without a row.
int32_t TrapTypeOfItem(int32_t number);
