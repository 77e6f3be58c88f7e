// The forecast of a fight: both combatants copied from the unit lists, then
// damage (or heal), hit and critical of each side, the double and effective
// flags, all in integer arithmetic.
#include "game/battle/CBattleScene.h"
#include "game/battle/FightUnits.h"

#include "game/field/CField.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CItemPool.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace {

constexpr const char* kNoWeapon = "--";
constexpr int32_t kStatusStaffBase = 50;

// Gives null for an index outside the list, so callers can pass -1 for no unit; an entry of the
// list may itself be null too.
template <class Unit>
Unit* Listed(const std::vector<Unit*>& units, int32_t index)
{
    return index >= 0 && index < static_cast<int32_t>(units.size()) ? units[index] : nullptr;
}

int32_t Clamp100(int32_t v) { return std::clamp(v, 0, 100); }

// Fills the weapon fields of a snapshot by value. With an item it leaves `weapon` itself alone,
// because the list index is known only to CopyUnit, which sets it afterwards.
void CopyWeapon(CombatantSnapshot& s, const CBaseItem* item)
{
    if (!item) {
        s.weapon = -1;
        s.weaponName = kNoWeapon;
        s.weaponNumber = 0;
        s.weaponPower = s.weaponCrit = s.weaponHit = 0;
        // Both limits at 0 make InReach fail for every distance of 1 or more, so an unarmed unit
        // reaches nobody.
        s.rangeMax = s.rangeMin = 0;
        s.weaponKind = 0;
        s.maxUses = s.usesSpent = 0;
        std::fill(std::begin(s.weaponFlags), std::end(s.weaponFlags), 0);
        s.fixedDamage = 0;
        return;
    }
    s.weaponName = item->name;
    s.weaponNumber = item->number;
    s.weaponPower = item->power;
    s.weaponCrit = item->critical;
    s.weaponHit = item->hit;
    s.rangeMax = item->rangeMax;
    s.rangeMin = item->rangeMin;
    s.weaponKind = item->kind;
    s.maxUses = item->maxUses;
    s.usesSpent = item->usesSpent;
    // Copies as many flags as the item has, so the snapshot's array must be at least that long.
    std::copy(std::begin(item->effective), std::end(item->effective), std::begin(s.weaponFlags));
    s.fixedDamage = item->fixedDamage;
}

// The unit's values into its snapshot; the weapon through its side's list.
void CopyUnit(CombatantSnapshot& s, const CBaseCharacter& unit, int32_t side)
{
    s.name = unit.name;
    s.cellX = unit.cellX;
    s.cellY = unit.cellY;
    s.level = unit.level;
    s.exp = unit.exp;
    // The target values `expTarget` and `hpAfter` start equal to the current ones, so a fresh
    // snapshot shows no change.
    s.expTarget = unit.exp;
    // Only player units take their maximum from `effMaxHp`; the other sides use the plain value.
    // The heal preview is capped by this number.
    s.maxHp = side == SIDE_PLAYER ? unit.effMaxHp : unit.maxHp;
    s.hp = unit.hp;
    s.hpAfter = unit.hp;
    std::copy(std::begin(unit.effStats), std::end(unit.effStats), std::begin(s.stats));
    s.flying = unit.flying;
    s.armoured = unit.armoured;
    s.statusImmune = unit.statusImmune;
    s.ailment = unit.ailment;
    s.trapHold = unit.trapHold;
    s.unitKind = unit.kind;
    s.faceX = unit.faceX;
    s.faceY = unit.faceY;
    s.attack = unit.attack;
    s.hit = unit.hit;
    s.critical = unit.critical;
    s.avoid = unit.avoid;
    const CBaseItem* weapon = FightItem(side, unit.equippedItem);
    CopyWeapon(s, weapon);
    // Overwrites whatever index the snapshot held before; -1 also covers an equipped index that
    // finds no item.
    s.weapon = weapon ? unit.equippedItem : -1;
}

// The right player unit's growth rates and the item chosen for its command.
void CopyPlayerExtras(CombatantSnapshot& s, const CPlayerCharacter& unit, int32_t* chosenSlot)
{
    std::copy(std::begin(unit.growth), std::end(unit.growth), std::begin(s.growth));
    *chosenSlot = unit.commandItemSlot;
    // Cleared first so that a name from an earlier forecast does not survive when nothing is
    // chosen. The slot only tells whether there is a choice; the item is looked up by
    // `commandItem`.
    s.chosenItemName.clear();
    if (unit.commandItemSlot >= 0)
        if (const CBaseItem* item = g_ItemPool.PlayerItem(unit.commandItem))
            s.chosenItemName = item->name;
}

int32_t Physical(const CombatantSnapshot& a, const CombatantSnapshot& d)
{
    return a.weaponPower + a.stats[STAT_STR] - d.stats[STAT_DEF];
}

// Doubles weapon power and strength together before defence comes off. With power 8, strength 6
// and defence 5 this gives 14 x 2 - 5 = 23, where Physical gives 9.
int32_t Effective(const CombatantSnapshot& a, const CombatantSnapshot& d)
{
    return (a.weaponPower + a.stats[STAT_STR]) * 2 - d.stats[STAT_DEF];
}

int32_t Magic(const CombatantSnapshot& a, const CombatantSnapshot& d)
{
    return a.weaponPower + a.stats[STAT_MAG] - d.stats[STAT_RES];
}

// A unit's luck takes trunc(luck x 1.5) off the foe's critical.
int32_t CritGuard(const CombatantSnapshot& d) { return d.stats[STAT_LUCK] * 3 / 2; }

}  // namespace

CBaseCharacter* FightUnit(int32_t side, int32_t index)
{
    switch (side) {
    case SIDE_PLAYER: return Listed(g_Field.players, index);
    case SIDE_ENEMY: return Listed(g_Field.enemies, index);
    case SIDE_OTHER: return Listed(g_Field.others, index);
    default: return nullptr;
    }
}

int32_t UsesLeftOf(int32_t side, const CombatantSnapshot& s)
{
    // Reads the live item through the snapshot's index instead of the copied counts, so uses spent
    // since the copy are included.
    const CBaseItem* item = FightItem(side, s.weapon);
    return item ? item->maxUses - item->usesSpent : 0;
}

bool InReach(int32_t distance, const CombatantSnapshot& s)
{
    // Both ends count: a weapon of range 1 to 2 reaches distances 1 and 2.
    return distance >= s.rangeMin && distance <= s.rangeMax;
}

bool KindIn(int32_t kind, std::initializer_list<int32_t> kinds)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The same index means a different item on each side, so side and index must always be passed
// together.
CBaseItem* FightItem(int32_t side, int32_t index)
{
    switch (side) {
    case SIDE_PLAYER: return g_ItemPool.PlayerItem(index);
    case SIDE_ENEMY: return g_ItemPool.EnemyItem(index);
    case SIDE_OTHER: return g_ItemPool.OtherItem(index);
    default: return nullptr;
    }
}

// Refreshes the snapshots from the live units, then derives the results from the snapshots alone.
// The sides and unit indices must be set beforehand, as RefreshHealForecast does; both sides may
// be the same one when a unit heals an ally.
void CBattleScene::ComputeForecast()
{
    // When the left side is not one of the three unit sides, `left` is not refilled and the
    // calculation runs on what it already holds.
    const bool leftIsUnit = leftSide >= SIDE_PLAYER && leftSide <= SIDE_OTHER;
    const CBaseCharacter* leftUnit = leftIsUnit ? FightUnit(leftSide, enemyUnit) : nullptr;
    const CBaseCharacter* rightUnit = FightUnit(rightSide, playerUnit);
    // An index outside its list (a stale or unset starter) fills nothing.
    if (!rightUnit || (leftIsUnit && !leftUnit))
        return;
    if (leftUnit)
        CopyUnit(left, *leftUnit, leftSide);
    CopyUnit(right, *rightUnit, rightSide);
    // Reset for every side, since only a player unit on the right sets it again. The cast below is
    // valid because SIDE_PLAYER units come from the player list.
    rightChosenSlot = -1;
    if (rightSide == SIDE_PLAYER)
        CopyPlayerExtras(right, static_cast<const CPlayerCharacter&>(*rightUnit), &rightChosenSlot);

    // These are references, not copies: a value written to `left` or `right` is seen at once
    // through L and R.
    const CombatantSnapshot& L = left;
    const CombatantSnapshot& R = right;
    // The branches below only ever set these flags, so they must be cleared first.
    leftEffective = false;
    rightEffective = false;

    // Left damage.
    if (L.fixedDamage) {
        // Fixed damage is tested first and ignores the stats and defence of both units.
        left.damage = L.weaponPower;
    } else if (L.weaponKind == ITEM_ENEMY_HEAL_STAFF) {
        left.damage = L.weaponPower + L.stats[STAT_MAG];
        healPreview = std::min(R.hp + L.attack, R.maxHp);
    } else if (KindIn(L.weaponKind, {ITEM_ENEMY_MAGIC, ITEM_ENEMY_ROD})) {
        // Tested before the effective flags, so a magic weapon never gets the doubled attack.
        left.damage = Magic(L, R);
    } else if ((L.weaponFlags[EFFECTIVE_VS_FLYING] && R.flying) ||
               (L.weaponFlags[EFFECTIVE_VS_ARMOURED] && R.armoured)) {
        left.damage = Effective(L, R);
        leftEffective = true;
    } else {
        left.damage = Physical(L, R);
    }
    left.hitRate = Clamp100(L.hit - R.avoid);
    // With critical 20 against luck 7, the guard is 7 x 3 / 2 = 10, leaving 10 percent.
    left.critRate = Clamp100(L.critical - CritGuard(R));

    // Right damage: flyers are decided by the bow kinds on this side.
    if (R.fixedDamage) {
        right.damage = R.weaponPower;
    } else if (R.weaponKind == ITEM_HEAL_STAFF) {
        right.damage = R.weaponPower + R.stats[STAT_MAG];
        // The target's HP after healing, not the amount healed: 12 HP healed by 15 with a maximum
        // of 20 previews 20.
        healPreview = std::min(L.hp + right.damage, L.maxHp);
    } else if (KindIn(R.weaponKind, {ITEM_FIRE_MAGIC, ITEM_WIND_ICE_MAGIC, ITEM_ENEMY_MAGIC, ITEM_ENEMY_ROD})) {
        right.damage = Magic(R, L);
    } else if ((R.weaponKind == ITEM_BOW && L.flying) || (R.weaponFlags[EFFECTIVE_VS_ARMOURED] && L.armoured) ||
               (R.weaponKind == ITEM_ENEMY_BOW && L.flying)) {
        right.damage = Effective(R, L);
        rightEffective = true;
    } else {
        right.damage = Physical(R, L);
    }
    int32_t rightHit = R.hit - L.avoid;
    // A status staff replaces the ordinary hit less avoid by magic against resistance. A lead of 5
    // gives 15 + 50 = 65, a deficit of 5 gives -20 + 50 = 30; immunity removes only the base of
    // 50.
    if (R.weaponKind == ITEM_STATUS_STAFF) {
        const int32_t d = R.stats[STAT_MAG] - L.stats[STAT_RES];
        rightHit = (d > 0 ? 3 * d : 4 * d) + (L.statusImmune ? 0 : kStatusStaffBase);
    }
    right.hitRate = Clamp100(rightHit);
    right.critRate = Clamp100(R.critical - CritGuard(L));
    // Defence can exceed the attack, so both results are floored here, once, after all the
    // branches.
    left.damage = std::max(left.damage, 0);
    right.damage = std::max(right.damage, 0);

    leftDoubles = L.stats[STAT_SPEED] - R.stats[STAT_SPEED] >= kDoubleLead;
    rightDoubles = R.stats[STAT_SPEED] - L.stats[STAT_SPEED] >= kDoubleLead;
    hitLanded = false;
}
