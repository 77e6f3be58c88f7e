/*
 * Answers bond rank lookups and tallies the battles each pair of player units finished together.
 * In both, a pair is addressed lower index first, so the order of the arguments does not change a
 * rank.
 */
#include "game/unit/PlayerBonds.h"

#include "game/unit/UnitMath.h"

int32_t g_PairSortieCount[kPlayerCount][kPlayerCount] = {};

namespace {

bool InPlayerRange(int32_t index)
{
    return index >= 0 && index < kPlayerCount;
}

// On the map or withdrawn, and not defeated: the unit finished the battle.
bool FinishedTheBattle(const CPlayerCharacter* unit)
{
    return unit && (unit->mapPresence == PRESENCE_ON_MAP || unit->mapPresence == PRESENCE_WITHDRAWN) &&
           !unit->defeated;
}

}  // namespace

int32_t GetBondRank(int32_t a, int32_t b)
{
    if (a == b || !InPlayerRange(a) || !InPlayerRange(b))
        return 0;
    // GetBondRank(7, 3) and GetBondRank(3, 7) both read entry 7 of unit 3.
    const CPlayerCharacter* keeper = PlayerUnit(a < b ? a : b);
    return keeper ? keeper->bondRank[a < b ? b : a] : 0;
}

void CountPairSorties()
{
    for (int32_t i = 0; i < kPlayerCount; ++i) {
        if (!FinishedTheBattle(PlayerUnit(i)))
            continue;
        // Starting at i + 1 counts a pair once and no unit with itself.
        for (int32_t j = i + 1; j < kPlayerCount; ++j)
            if (FinishedTheBattle(PlayerUnit(j)))
                g_PairSortieCount[i][j] = SaturatingAdd(g_PairSortieCount[i][j], 1);
    }
}

void ClearPairSortieCounts()
{
    for (int32_t i = 0; i < kPlayerCount; ++i)
        for (int32_t j = i + 1; j < kPlayerCount; ++j)
            g_PairSortieCount[i][j] = 0;
}
