/*
 * Recomputes a player unit's battle values from its base stats and handles taking items, ending an
 * action and gaining experience. UpdateDerivedStats resets the effective stats, adds partner
 * bonuses and modifiers, and only then derives weapon values and avoid, so those include the
 * raises. Bonuses flow from the neighbours to this unit: each partner writes into the receiver's
 * effective stats, which makes the reset before it essential.
 */
#include "game/unit/CPlayerCharacter.h"

#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/field/CField.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/FieldCells.h"
#include "game/unit/UnitCommands.h"
#include "game/unit/UnitMath.h"

#include <algorithm>
#include <cmath>

const char* const kUnarmedWeaponName = "素手";

namespace {

bool IsPlayerIndex(int32_t index)
{
    return index >= 0 && index < kPlayerCount;
}

// Raises the effective stat a BondStat code names.
void LendBondStat(CBaseCharacter& receiver, int32_t bondStat, int32_t amount)
{
    const int stat = StatOfBond(bondStat);
    if (stat >= 0)
        receiver.effStats[stat] = SaturatingAdd(receiver.effStats[stat], amount);
}

bool IsMagicWeapon(int32_t kind)
{
    return kind == ITEM_FIRE_MAGIC || kind == ITEM_WIND_ICE_MAGIC || kind == ITEM_HEAL_STAFF;
}

}  // namespace

CPlayerCharacter::CPlayerCharacter()
{
    kind = UNIT_PLAYER;
    side = SIDE_PLAYER;
    mapPresence = PRESENCE_ON_MAP;
}

void CPlayerCharacter::TakeItem(int32_t index)
{
    CBaseItem* item = ItemAt(index);
    if (!item)
        return;
    // Stale slots are cleared and the rest packed before the search, so the item lands behind
    // those already held.
    DropStaleSlots();
    PackSlots();
    int32_t* slot = std::find(std::begin(items), std::end(items), -1);
    if (slot == std::end(items)) {
        item->holder = 0;
        return;
    }
    *slot = index;
    item->holder = unitId + 1;
    PickEquippedWeapon();
}

int32_t CPlayerCharacter::BondRankWith(int32_t partnerId) const
{
    if (!IsPlayerIndex(partnerId))
        return 0;
    const int32_t rank = bondRank[partnerId];
    return rank >= 1 && rank <= kBondRanks ? rank : 0;
}

void CPlayerCharacter::ApplyBondBonusTo(int32_t receiverId)
{
    CPlayerCharacter* receiver = IsPlayerIndex(receiverId) ? PlayerUnit(receiverId) : nullptr;
    const int32_t rank = BondRankWith(receiverId);
    if (!receiver || rank == 0)
        return;
    // Rank 1 to 3 reads entry 0 to 2; rank 0 has already returned.
    LendBondStat(*receiver, bondStatA, bondAmountA[rank - 1]);
    LendBondStat(*receiver, bondStatB, bondAmountB[rank - 1]);
}

void CPlayerCharacter::GatherBondBonuses()
{
    std::fill(std::begin(nearPartners), std::end(nearPartners), -1);
    int listed = 0;
    for (CPlayerCharacter* partner : g_Field.players) {
        if (!partner || partner == this || partner->mapPresence != PRESENCE_ON_MAP || partner->unitId == unitId ||
            partner->actionState == ACTION_CARRIED || CellDistance(*this, *partner) > 1)
            continue;
        // Two rank tables are at work: the bonus uses the partner's rank with this unit, the list
        // below uses this unit's rank with the partner. The list stops at 4 names, the bonuses do
        // not.
        partner->ApplyBondBonusTo(unitId);
        if (BondRankWith(partner->unitId) >= 1 && listed < kNearPartnerSlots)
            nearPartners[listed++] = partner->unitId;
    }
}

// The raise is read from the base value, so bonds and items do not enlarge it: base 12 gives 1 + 7
// / 7 = 2.
void CPlayerCharacter::ApplyStandGuard()
{
    // +1 at 5-11, +2 at 12-18, +3 at 19-25 ... of the base value; move never.
    for (int stat = STAT_STR; stat <= STAT_SPEED; ++stat)
        if (stats[stat] >= 5)
            effStats[stat] = SaturatingAdd(effStats[stat], 1 + (stats[stat] - 5) / 7);
}

void CPlayerCharacter::DeriveWeaponValues()
{
    const CBaseItem* weapon = ItemAt(equippedItem);
    if (!weapon) {
        attack = hit = critical = rangeMin = rangeMax = weaponKind = 0;
        weaponName = kUnarmedWeaponName;
        return;
    }
    const int32_t base = IsMagicWeapon(weapon->kind) ? effStats[STAT_MAG] : effStats[STAT_STR];
    attack = SaturatingAdd(weapon->power, base);
    critical = SaturatingAdd(weapon->critical, effStats[STAT_SKILL]);
    // Weapon hit 50, skill 6 and luck 4 give 50 + 12 + 4 = 66; 64-bit terms keep the doubling from
    // overflowing.
    hit = ClampToInt32(int64_t{weapon->hit} + 2 * int64_t{effStats[STAT_SKILL]} + effStats[STAT_LUCK]);
    rangeMin = weapon->rangeMin;
    rangeMax = weapon->rangeMax;
    weaponKind = weapon->kind;
    weaponName = weapon->name;
}

void CPlayerCharacter::MoveCarriedComrade()
{
    if (unitId != kCarrierUnit || !IsPlayerIndex(carriedUnit))
        return;
    CPlayerCharacter* comrade = PlayerUnit(carriedUnit);
    if (!comrade || comrade == this)
        return;
    // Cell and pixel position are copied together, so the comrade is not left behind mid-step.
    comrade->cellX = cellX;
    comrade->cellY = cellY;
    comrade->pixelX = pixelX;
    comrade->pixelY = pixelY;
}

void CPlayerCharacter::UpdateDerivedStats()
{
    ResetEffectiveStats();
    GatherBondBonuses();
    for (int i = 0; i < STAT_COUNT; ++i)
        effStats[i] = ClampToInt32(int64_t{effStats[i]} + danceBoost[i] - drain[i] + itemBoost[i]);
    if (standGuard)
        ApplyStandGuard();
    DeriveWeaponValues();
    MoveCarriedComrade();
    // Luck 7 and speed 5 give 4.2 + 5 = 9.2, cut to 9, before the cell's bonus.
    avoid = SaturatingAdd(SaturatingInt(std::trunc(effStats[STAT_LUCK] * 0.6 + effStats[STAT_SPEED])),
                          CellAvoidBonus());
    // Acid overrides every raise.
    if (ailment == STATUS_ACID)
        effStats[STAT_DEF] = static_cast<int32_t>(stats[STAT_DEF] * 0.5);
}

void CPlayerCharacter::FinishAction()
{
    g_MapCursor.pathIndex = 0;
    rangeShown = 0;
    actionState = ACTION_DONE;
    g_PlayerActionCount = SaturatingAdd(g_PlayerActionCount, 1);
    g_MapCursor.movePoints = 0;
    g_BattleMap.subState = BMS_PLAYER_IDLE;
}

void CPlayerCharacter::AddExp(int32_t n)
{
    // From 95, a gain of 10 leaves exp at 99 while totalExp rises by the full 10.
    exp = std::min(SaturatingAdd(exp, n), kMaxExp);
    totalExp = SaturatingAdd(totalExp, n);
}

CPlayerCharacter* PlayerUnit(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(g_Field.players.size()))
        return nullptr;
    return g_Field.players[index];
}
