// The party resets between chapters, after a battle and for a new game.
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/PlayerBonds.h"

#include <algorithm>

namespace {

constexpr int32_t kCarrierIndex = 13;
constexpr int32_t kFlyingUnit = 7;

// Null slots in the player list are skipped, so the visitors need no test of their own.
template <typename Visit>
void ForEachPlayer(Visit visit)
{
    for (CPlayerCharacter* unit : g_Field.players)
        if (unit)
            visit(*unit);
}

// The temporary modifiers back to 0, except the skill entry.
void ClearModifiersButSkill(int32_t (&mods)[STAT_COUNT])
{
    for (int stat = 0; stat < STAT_COUNT; ++stat)
        if (stat != STAT_SKILL)
            mods[stat] = 0;
}

// The running totals over the whole game. RestorePartyAfterBattle clears only stageScore of these,
// so the others carry on from battle to battle.
void ClearBattleRecord(CPlayerCharacter& unit)
{
    unit.stageScore = 0;
    unit.mvpCount = 0;
    unit.winCount = 0;
    unit.lossCount = 0;
    unit.battleCount = 0;
    unit.totalExp = 0;
    unit.damageDealt = 0;
    unit.damageTaken = 0;
}

// Level, experience, hit points and the eight stats from the starting values.
void RestoreStartingValues(CPlayerCharacter& unit)
{
    // The starting values are laid out as level, experience, maximum hit points, then STAT_COUNT
    // stats from index 3.
    const int32_t* start = unit.initialStats;
    unit.level = start[0];
    unit.exp = start[1];
    unit.maxHp = start[2];
    unit.hp = start[2];
    std::copy(start + 3, start + 3 + STAT_COUNT, unit.stats);
}

}  // namespace

void RestorePartyForChapter()
{
    ForEachPlayer([](CPlayerCharacter& unit) {
        unit.hp = unit.maxHp;
        unit.defeated = 0;
        // On hard, CField::CountLivingUnits marks a fallen unit PRESENCE_DEFEATED; here the mark
        // becomes plain absence from the map.
        if (g_SaveData.difficulty == kDifficultyHard && unit.mapPresence == PRESENCE_DEFEATED)
            unit.mapPresence = PRESENCE_OFF_MAP;
    });
}

void RestorePartyAfterBattle()
{
    ForEachPlayer([](CPlayerCharacter& unit) {
        unit.hp = unit.maxHp;
        unit.defeated = 0;
        unit.trapHold = TRAP_HOLD_FREE;
        unit.ailment = STATUS_NONE;
        unit.standGuard = 0;
        unit.stageScore = 0;
        unit.side = SIDE_PLAYER;
        ClearModifiersButSkill(unit.itemBoost);
        ClearModifiersButSkill(unit.danceBoost);
        ClearModifiersButSkill(unit.drain);
    });
    // A battle can end with a comrade still carried. ResetPlayerActions leaves ACTION_CARRIED
    // alone, so the comrade is made ready here, and both of the carrier's links go back to -1 for
    // none.
    if (static_cast<int32_t>(g_Field.players.size()) > kCarrierIndex && g_Field.players[kCarrierIndex]) {
        CPlayerCharacter& carrier = *g_Field.players[kCarrierIndex];
        const int32_t carried = carrier.carriedUnit;
        if (carried >= 0) {
            if (carried < static_cast<int32_t>(g_Field.players.size()) && g_Field.players[carried])
                g_Field.players[carried]->actionState = ACTION_READY;
            carrier.carriedUnit = -1;
            carrier.carryCandidate = -1;
        }
    }
    RestorePerChapterItems();
}

void ResetPartyForNewGame()
{
    ForEachPlayer([](CPlayerCharacter& unit) {
        // An item slot holds an index into the item pool, and -1 marks it empty.
        std::fill(std::begin(unit.items), std::end(unit.items), -1);
        unit.defeated = 0;
        unit.actionState = ACTION_READY;
        unit.trapHold = TRAP_HOLD_FREE;
        unit.ailment = STATUS_NONE;
        ClearBattleRecord(unit);
        std::fill(std::begin(unit.bondRank), std::end(unit.bondRank), 0);
        RestoreStartingValues(unit);
        // Units 0 and 1 start in the party and on the map; the others start unjoined and off it,
        // as CField::CreatePlayers sets them up.
        const bool founder = unit.unitId == 0 || unit.unitId == 1;
        unit.mapPresence = founder ? PRESENCE_ON_MAP : PRESENCE_OFF_MAP;
        unit.joined = founder ? 1 : 0;
        unit.flying = unit.unitId == kFlyingUnit ? 1 : 0;
    });
    ClearPairSortieCounts();
}
