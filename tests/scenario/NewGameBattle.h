// The first battle played as a newcomer plays it, with keys alone: each
// ready unit in turn is selected, walked towards the enemy and told to
// attack when one stands within its weapon's reach, else to wait; the turn
// is ended from the system menu; tutorial pictures, fight windows and map
// talks are closed with the keys they ask for.
#pragma once

#include "tests/scenario/PlayInput.h"

#include <cstdint>

namespace play {

// Frames (at most `limit`) until the battle map waits for the player: the
// free cursor of the player phase with no picture over it, the stage clear
// or the game over. Tutorial pictures, talks and windows that wait for a
// key get it; menus opened by a stray key are closed.
::testing::AssertionResult SettleMap(Player& player, int limit = 4000);

// One ready unit (player list index) acts: moved and attacking, or moved
// towards the nearest enemy and waiting. Ends settled (SettleMap).
::testing::AssertionResult ActWithUnit(Player& player, int unitIndex);

// Units act and phases pass until the player phase of turn `turn` waits
// for the player, or the stage is cleared or lost.
::testing::AssertionResult PlayUntilTurn(Player& player, int32_t turn);
// Whole turns until the stage is cleared or lost, at most `turns`.
::testing::AssertionResult PlayBattle(Player& player, int turns);

// The first ready player unit on the map (list index), or -1.
int FirstReadyUnit();

}  // namespace play
