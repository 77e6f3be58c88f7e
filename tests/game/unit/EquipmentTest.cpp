// Equipment of a player unit: the weapon, support and trap choices of each
// inventory slot, and the re-equip after an item was used.
#include "tests/game/unit/CommandTestWorld.h"

using namespace textfield;

namespace {

// Runs a player unit's slot methods against small inventories and checks which pool item ends up
// equipped or selected. Hold fills the slots and returns the pool indexes, which the tests compare
// with the unit's fields. EquipSlots and ReequipAfterUse are tables of cases that load the field
// again for each row. TrapSlots keeps one unit throughout, so the order of its steps matters.
class Equipment : public CommandTestWorld {
protected:
    // A unit holding the catalogue numbers in its slots (a negative number is
    // a spent item) with the usable kinds given; the item indexes by slot.
    std::vector<int32_t> Hold(CPlayerCharacter& unit, std::vector<int32_t> numbers, std::initializer_list<int32_t> kinds)
    {
        Kinds(unit, kinds);
        std::vector<int32_t> indexes;
        for (size_t slot = 0; slot < numbers.size(); ++slot) {
            const int32_t number = numbers[slot];
            indexes.push_back(g_ItemPool.CreatePlayerItem(number < 0 ? -number : number));
            // The spent state is forced by writing a high use count straight onto the pooled item,
            // so no item has to be used up first.
            if (number < 0)
                g_ItemPool.PlayerItem(indexes.back())->usesSpent = 99;
            unit.items[slot] = indexes.back();
        }
        return indexes;
    }
};

using Slot = void (CPlayerCharacter::*)();

}  // namespace

TEST_F(Equipment, EquipSlots)
{
    const Slot weapon[] = {&CPlayerCharacter::EquipWeaponSlot0, &CPlayerCharacter::EquipWeaponSlot1,
                           &CPlayerCharacter::EquipWeaponSlot2, &CPlayerCharacter::EquipWeaponSlot3,
                           &CPlayerCharacter::EquipWeaponSlot4};
    const Slot support[] = {&CPlayerCharacter::EquipSupportSlot0, &CPlayerCharacter::EquipSupportSlot1,
                            &CPlayerCharacter::EquipSupportSlot2, &CPlayerCharacter::EquipSupportSlot3,
                            &CPlayerCharacter::EquipSupportSlot4};
    struct Case {
        const char* what;
        // Points at one of the two arrays above, so it both picks the method to call and tells a
        // weapon row from a support row.
        const Slot* slots;
        std::vector<int32_t> items;
        std::vector<int32_t> kinds;
        int32_t slot;
        bool equips;
    };
    const Case cases[] = {
        {"slot 0, the first usable kind", weapon, {1}, {ITEM_DAGGER, ITEM_BOW}, 0, true},
        {"slot 0, the second usable kind", weapon, {5}, {ITEM_DAGGER, ITEM_BOW}, 0, false},
        {"slot 3, the second usable kind", weapon, {1, 1, 1, 5}, {ITEM_DAGGER, ITEM_BOW}, 3, true},
        {"slot 4, the third usable kind", weapon, {1, 1, 1, 1, 25}, {ITEM_DAGGER, ITEM_BOW, ITEM_SLINGSHOT}, 4, false},
        {"a spent weapon", weapon, {-1}, {ITEM_DAGGER}, 0, false},
        {"a staff is no weapon", weapon, {30}, {ITEM_HEAL_STAFF}, 0, false},
        {"magic is", weapon, {1, 40}, {ITEM_DAGGER, ITEM_FIRE_MAGIC}, 1, true},
        {"an empty slot", weapon, {1}, {ITEM_DAGGER}, 2, false},
        {"a heal staff as support", support, {30}, {ITEM_HEAL_STAFF}, 0, true},
        {"a ribbon as support", support, {1, 60}, {ITEM_DAGGER, ITEM_RIBBON}, 1, true},
        {"a status staff is no support", support, {35}, {ITEM_STATUS_STAFF}, 0, false},
        {"a weapon is no support", support, {1}, {ITEM_DAGGER}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTextField({"a"});
        CPlayerCharacter& unit = Player(0);
        const std::vector<int32_t> indexes = Hold(unit, c.items, {});
        // Hold takes its kinds as an initializer list, which a row's vector cannot become, so it
        // gets an empty list and the row's kinds are copied in here.
        std::copy(c.kinds.begin(), c.kinds.end(), unit.usableKinds);
        // 7 lies outside slots 0 to 4, so any write to weaponSlot shows. A refused choice and a
        // support choice must both leave it at 7.
        unit.weaponSlot = 7;
        (unit.*c.slots[c.slot])();
        EXPECT_EQ(unit.equippedItem, c.equips ? indexes[c.slot] : -1);
        EXPECT_EQ(unit.equipChanged, c.equips ? 1 : 0);
        EXPECT_EQ(unit.weaponSlot, c.equips && c.slots == weapon ? c.slot : 7);
    }
}

TEST_F(Equipment, TrapSlots)
{
    const Slot trap[] = {&CPlayerCharacter::SelectTrapSlot0, &CPlayerCharacter::SelectTrapSlot1,
                         &CPlayerCharacter::SelectTrapSlot2, &CPlayerCharacter::SelectTrapSlot3,
                         &CPlayerCharacter::SelectTrapSlot4};
    LoadTextField({"a"});
    CPlayerCharacter& unit = Player(0);
    const std::vector<int32_t> indexes = Hold(unit, {1, 100, -101, 102}, {ITEM_DAGGER, ITEM_TRAP});
    // The refusals, a dagger in slot 0 and a spent trap in slot 2, run first. Slot 3 sets
    // equipChanged to 1, after which the check for 0 could no longer hold.
    for (int32_t slot : {0, 2}) {
        (unit.*trap[slot])();
        EXPECT_EQ(unit.commandItemSlot, -1) << slot;
        EXPECT_EQ(unit.equipChanged, 0) << slot;
    }
    (unit.*trap[3])();
    // commandItem holds the pool index and commandItemSlot the slot number.
    EXPECT_EQ(unit.commandItem, indexes[3]);
    EXPECT_EQ(unit.commandItemSlot, 3);
    EXPECT_EQ(unit.equipChanged, 1);
    EXPECT_EQ(unit.equippedItem, -1);  // a trap item is never the weapon
}

TEST_F(Equipment, ReequipAfterUse)
{
    struct Case {
        const char* what;
        std::vector<int32_t> items;
        int32_t equippedSlot;
        int32_t kind;
        // Slot whose item must be equipped afterwards, -1 for none. With {-1, 5, 2, 3} and daggers
        // asked for, slot 0 is spent and slot 1 is a bow, so slot 2 wins.
        int32_t expectedSlot;
        uint8_t changed;
    };
    const Case cases[] = {
        {"a weapon with uses stays", {1, 2}, 1, ITEM_DAGGER, 1, 0},
        {"a spent one gives way to the first of its kind", {-1, 5, 2, 3}, 0, ITEM_DAGGER, 2, 1},
        {"of the kind asked for", {-1, 5, 2}, 0, ITEM_BOW, 1, 1},
        {"nothing of that kind left", {-1, 5}, 0, ITEM_DAGGER, 0, 0},
        {"no weapon equipped", {5, 2}, -1, ITEM_DAGGER, 1, 1},
        {"a kind the unit cannot use", {40}, -1, ITEM_FIRE_MAGIC, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTextField({"a"});
        CPlayerCharacter& unit = Player(0);
        // Fire magic stands third among these kinds. The last row expects it to stay unequipped,
        // as EquipSlots does for a slingshot listed third.
        const std::vector<int32_t> indexes = Hold(unit, c.items, {ITEM_DAGGER, ITEM_BOW, ITEM_FIRE_MAGIC});
        unit.equippedItem = c.equippedSlot >= 0 ? indexes[c.equippedSlot] : -1;
        // Starts at 1 so that the rows expecting 0 prove that ReequipAfterUse clears the flag when
        // the equipped item stays the same.
        unit.equipChanged = 1;
        unit.ReequipAfterUse(c.kind);
        EXPECT_EQ(unit.equippedItem, c.expectedSlot >= 0 ? indexes[c.expectedSlot] : -1);
        EXPECT_EQ(unit.equipChanged, c.changed);
    }
}
