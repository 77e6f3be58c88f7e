// Bonds between pairs of player units: the rank lookup and the count of
// battles each pair has finished together, which the save files keep and
// the ending reads.
#pragma once

#include "game/unit/CPlayerCharacter.h"

#include <cstdint>

// Entry [i][j] with i < j: battles that player units i and j finished
// together. Only the 91 entries above the diagonal are used.
extern int32_t g_PairSortieCount[kPlayerCount][kPlayerCount];

// The bond rank of players a and b, kept by the lower index of the two in
// its entry for the higher one; 0 when a equals b or either index is outside
// 0 to 13.
int32_t GetBondRank(int32_t a, int32_t b);

// After a stage clear: +1 for every pair of player units that are on the map
// or withdrawn and not defeated.
void CountPairSorties();

// For a new game: the 91 entries above the diagonal to 0.
void ClearPairSortieCounts();
