// Equipment of a player unit: the weapon, support and trap choices of one
// inventory slot, and the re-equip after an item was used.
#include "game/unit/CBaseItem.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"

#include <algorithm>

namespace {

// Slot 0 takes only the first usable kind; the other slots the first two.
int UsableKindsForSlot(int32_t slot)
{
    return slot == 0 ? 1 : 2;
}

// Rests on the numeric order of the item kinds: every value from ITEM_DAGGER through
// ITEM_WIND_ICE_MAGIC counts as a weapon, so a kind inserted between them becomes one too.
bool IsWeaponKind(int32_t kind)
{
    return kind >= ITEM_DAGGER && kind <= ITEM_WIND_ICE_MAGIC;
}

bool IsSupportKind(int32_t kind)
{
    return kind == ITEM_HEAL_STAFF || kind == ITEM_RIBBON;
}

bool IsTrapKind(int32_t kind)
{
    return kind == ITEM_TRAP;
}

}  // namespace

CBaseItem* CPlayerCharacter::HeldItem(int32_t slot) const
{
    // The range test must come before items is indexed. The entry is an index into the item pool,
    // not an item, and callers test the result for null.
    if (slot < 0 || slot >= kInventorySlots)
        return nullptr;
    return g_ItemPool.PlayerItem(items[slot]);
}

bool CPlayerCharacter::UsesKind(int32_t kind, int count) const
{
    // The cap keeps the scan inside usableKinds when count exceeds the array. With count 1 only
    // usableKinds[0] is compared.
    const int32_t* end = usableKinds + std::min(count, kUsableKindSlots);
    return std::find(usableKinds, end, kind) != end;
}

const CBaseItem* CPlayerCharacter::EquippableAt(int32_t slot, bool (*kindFits)(int32_t)) const
{
    const CBaseItem* item = HeldItem(slot);
    // The null test comes first because the later tests dereference the item. A kind found only in
    // usableKinds[1] is refused in slot 0 but accepted in slot 3.
    if (!item || !item->HasUsesLeft() || !kindFits(item->kind) || !UsesKind(item->kind, UsableKindsForSlot(slot)))
        return nullptr;
    return item;
}

bool CPlayerCharacter::EquipWeaponAt(int32_t slot)
{
    // A refusal leaves every field as it was, which lets CycleWeapon try slot after slot without
    // undoing anything.
    if (!EquippableAt(slot, IsWeaponKind))
        return false;
    // Stores the pool index rather than the slot, so the choice still names the same item after
    // the inventory is reordered.
    equippedItem = items[slot];
    equipChanged = 1;
    weaponSlot = slot;
    return true;
}

bool CPlayerCharacter::EquipSupportAt(int32_t slot)
{
    if (!EquippableAt(slot, IsSupportKind))
        return false;
    // Shares equippedItem with the weapons, so a support item replaces the equipped weapon, while
    // weaponSlot keeps the last weapon's slot.
    equippedItem = items[slot];
    equipChanged = 1;
    return true;
}

bool CPlayerCharacter::SelectTrapAt(int32_t slot)
{
    if (!EquippableAt(slot, IsTrapKind))
        return false;
    // A trap goes into the command fields and leaves equippedItem alone, so the unit keeps its
    // weapon equipped.
    commandItem = items[slot];
    commandItemSlot = slot;
    equipChanged = 1;
    return true;
}

// These forms without parameters drop the result: a refused slot changes nothing and the caller is
// not told.
void CPlayerCharacter::EquipWeaponSlot0() { EquipWeaponAt(0); }
void CPlayerCharacter::EquipWeaponSlot1() { EquipWeaponAt(1); }
void CPlayerCharacter::EquipWeaponSlot2() { EquipWeaponAt(2); }
void CPlayerCharacter::EquipWeaponSlot3() { EquipWeaponAt(3); }
void CPlayerCharacter::EquipWeaponSlot4() { EquipWeaponAt(4); }
void CPlayerCharacter::EquipSupportSlot0() { EquipSupportAt(0); }
void CPlayerCharacter::EquipSupportSlot1() { EquipSupportAt(1); }
void CPlayerCharacter::EquipSupportSlot2() { EquipSupportAt(2); }
void CPlayerCharacter::EquipSupportSlot3() { EquipSupportAt(3); }
void CPlayerCharacter::EquipSupportSlot4() { EquipSupportAt(4); }
void CPlayerCharacter::SelectTrapSlot0() { SelectTrapAt(0); }
void CPlayerCharacter::SelectTrapSlot1() { SelectTrapAt(1); }
void CPlayerCharacter::SelectTrapSlot2() { SelectTrapAt(2); }
void CPlayerCharacter::SelectTrapSlot3() { SelectTrapAt(3); }
void CPlayerCharacter::SelectTrapSlot4() { SelectTrapAt(4); }

void CPlayerCharacter::ReequipAfterUse(int32_t kind)
{
    // Cleared first, so it ends as 1 only when a replacement was equipped below.
    equipChanged = 0;
    if (const CBaseItem* equipped = ItemAt(equippedItem); equipped && equipped->HasUsesLeft())
        return;
    for (int32_t slot = 0; slot < kInventorySlots; ++slot) {
        const CBaseItem* item = HeldItem(slot);
        // The lowest matching slot wins. Both usable kinds count in every slot here, slot 0
        // included, unlike in EquippableAt. Without a match equippedItem stays as it is.
        if (item && item->HasUsesLeft() && item->kind == kind && UsesKind(kind, 2)) {
            equippedItem = items[slot];
            equipChanged = 1;
            return;
        }
    }
}

void CPlayerCharacter::CycleWeapon()
{
    const int32_t* equipped = std::find(std::begin(items), std::end(items), equippedItem);
    // The sign test stops a negative equippedItem from matching a slot that holds the same
    // negative value. A start of -1 makes the first step land on slot 0.
    const int32_t start = equippedItem >= 0 && equipped != std::end(items)
                              ? static_cast<int32_t>(equipped - std::begin(items))
                              : -1;
    // Recorded before the search, so it holds the starting slot even if no weapon is found. With
    // five slots and start 3 the order is 4, 0, 1, 2, 3.
    weaponCycleSlot = start;
    // Each slot is tried once, the current one last: a unit whose weapons
    // are all spent, or that holds none, keeps what it has.
    for (int32_t step = 1; step <= kInventorySlots; ++step)
        if (EquipWeaponAt((start + step + kInventorySlots) % kInventorySlots))
            return;
}
