// The trade window of the battle map: two player units on neighbouring cells
// exchange inventory slots.
#pragma once

#include <cstdint>

// One frame of the trade window (battle sub-state 37) between the acting
// player unit and its partner, both given by their position in
// CField::players; a position that names no unit does nothing. Decide moves
// the cursor to the partner's list and then swaps the two slots under the
// cursors; cancel closes the window into the acting unit's command menu.
void UpdateItemTrade(int32_t actingUnit, int32_t partnerUnit);
// The trade window's drawing (battle sub-states 36 and 37): the frame over
// the acting unit, both inventories, and in sub-state 37 the cursors and the
// help line of the item under the active one.
void DrawItemTrade(int32_t actingUnit, int32_t partnerUnit);
