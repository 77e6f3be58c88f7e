// Long random sequences of pool and inventory operations fed with the values
// stage and save files could bring (unknown item numbers, indexes outside the
// lists, stray slot contents, any selected unit), checking after every step
// that the lists and inventories stay consistent. The sanitizer build runs it
// too, so any access outside a list shows there.
#include "tests/game/unit/UnitTestWorld.h"

#include <climits>
#include <random>

namespace {

// The world lives in the globals g_Field and g_ItemPool. Step does one random thing to them, and
// CheckInvariants then walks the three item lists and the units' slots. The checks use ASSERT
// macros, which leave just the helper they stand in, so the test body has to ask HasFatalFailure
// after each step.
class RandomSequence : public UnitTestWorld {
protected:
    // Seeded afresh for each run by the test body, so a seed and step number lead back to the same
    // sequence when the same standard library is used.
    std::mt19937 rng;

    // Both ends can come up, and lo must not exceed hi. Callers therefore pass size - 1 and keep
    // empty lists away.
    int32_t Pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }

    // Mostly plausible values, sometimes anything at all.
    int32_t AnyNumber()
    {
        static const int32_t kOdd[] = {-1, 0, 9, 23, 153, 179, 1007, 1032, 1061, 1178, 3002, 3003, INT_MAX, INT_MIN};
        // A quarter of the draws come from kOdd, a quarter from the full int range, and the other
        // half from -5 to 3005.
        switch (Pick(0, 3)) {
        case 0: return kOdd[Pick(0, static_cast<int32_t>(std::size(kOdd)) - 1)];
        case 1: return Pick(INT_MIN, INT_MAX);
        default: return Pick(-5, 3005);
        }
    }

    // Three draws in five are a valid index, one lies within three of either end of the list, and
    // one is any int. An empty list has no valid index, so -1 is returned instead of calling
    // Pick(0, -1).
    int32_t AnyIndex(size_t listSize)
    {
        switch (Pick(0, 4)) {
        case 0: return Pick(INT_MIN, INT_MAX);
        case 1: return Pick(-3, static_cast<int32_t>(listSize) + 3);
        default: return listSize ? Pick(0, static_cast<int32_t>(listSize) - 1) : -1;
        }
    }

    static std::vector<CBaseCharacter*> Units()
    {
        std::vector<CBaseCharacter*> units(g_Field.players.begin(), g_Field.players.end());
        units.insert(units.end(), g_Field.enemies.begin(), g_Field.enemies.end());
        units.insert(units.end(), g_Field.others.begin(), g_Field.others.end());
        return units;
    }

    // A slot value is an index into the list of the unit's own side. Kinds other than player and
    // third faction count as enemies, which covers humans, monsters and bosses.
    static size_t ListSizeOf(const CBaseCharacter& unit)
    {
        if (unit.kind == UNIT_PLAYER)
            return g_ItemPool.playerItems.size();
        if (unit.kind == UNIT_OTHER)
            return g_ItemPool.otherItems.size();
        return g_ItemPool.enemyItems.size();
    }

    // The side's list is cleared, and its units are emptied as the callers do.
    static void ClearSide(int side)
    {
        if (side == 0)
            g_ItemPool.ClearPlayerItems();
        else if (side == 1)
            g_ItemPool.ClearEnemyItems();
        else
            g_ItemPool.ClearOtherItems();
        // One row of unit kinds per side, padded with -1 to equal length. Emptying the inventories
        // is needed because slots would otherwise keep indexes into a list that is now empty, and
        // CheckInvariants would stop on them.
        const int32_t kinds[3][3] = {{UNIT_PLAYER, -1, -1}, {UNIT_HUMAN_ENEMY, UNIT_MONSTER_ENEMY, UNIT_BOSS},
                                     {UNIT_OTHER, -1, -1}};
        for (CBaseCharacter* unit : Units())
            if (std::count(std::begin(kinds[side]), std::end(kinds[side]), unit->kind))
                unit->ClearInventory();
    }

    void Step()
    {
        // Needs at least one unit in the field, since the pick below runs from 0 to size - 1.
        std::vector<CBaseCharacter*> units = Units();
        CBaseCharacter& unit = *units[Pick(0, static_cast<int32_t>(units.size()) - 1)];
        switch (Pick(0, 13)) {
        case 0: g_ItemPool.CreatePlayerItem(AnyNumber()); break;
        case 1: g_ItemPool.CreateEnemyItem(AnyNumber()); break;
        case 2: g_ItemPool.CreateOtherItem(AnyNumber()); break;
        case 3:
        // Two of the fourteen numbers lead here, so taking an item comes up twice as often as any
        // other single operation.
        case 4: unit.TakeItem(AnyIndex(ListSizeOf(unit))); break;
        case 5: unit.CompactInventory(); break;
        case 6: unit.ClearInventory(); break;
        case 7: {
            auto& list = g_ItemPool.playerItems;
            if (!list.empty()) {
                CBaseItem& item = *list[Pick(0, static_cast<int32_t>(list.size()) - 1)];
                // Goes one past the limit: with maxUses 3 the value is 0 to 4, so exactly spent
                // and overspent items both occur before the drop.
                item.usesSpent = Pick(0, item.maxUses + 1);
            }
            g_ItemPool.DropSpentItems();
            CheckNoSpentSingleUseItemIsHeld();
            break;
        }
        case 8:
            RestorePerChapterItems();
            CountPlayerInventories();
            Pick(0, 1) ? g_ItemPool.BuildUsableKindLists() : g_ItemPool.BuildBagKindLists();
            break;
        case 9:
            // A loader writes raw slot contents and an equipped index, then
            // the unit is compacted and its stats derived.
            unit.items[Pick(0, kInventorySlots - 1)] = AnyIndex(ListSizeOf(unit));
            unit.CompactInventory();
            // Set after the compaction, so UpdateDerivedStats meets the raw index, which may lie
            // outside the list.
            unit.equippedItem = AnyIndex(ListSizeOf(unit));
            unit.UpdateDerivedStats();
            break;
        case 10:
            g_Field.selectedUnit = Pick(0, 1) ? Pick(-2, 15) : Pick(INT_MIN, INT_MAX);
            unit.OnDefeated();
            // Takes the defeat mark off again, so later steps do not work on a unit that stays
            // defeated.
            unit.defeated = 0;
            break;
        case 11: unit.PickEquippedWeapon(); break;
        case 12:
            // Clearing happens in about one step of 294 (14 x 21), roughly ten times in a run of
            // 3000, which leaves the lists time to grow between clears.
            if (Pick(0, 20) == 0)
                ClearSide(Pick(0, 2));
            break;
        default: GiveStartingItems(); break;
        }
    }

    void CheckNoSpentSingleUseItemIsHeld()
    {
        for (CPlayerCharacter* p : g_Field.players)
            for (int32_t slot : p->items)
                if (const CBaseItem* item = g_ItemPool.PlayerItem(slot)) {
                    // A spent item may stay in a slot if it is restored each chapter; one with
                    // neither uses nor restoring must be gone.
                    ASSERT_FALSE(!item->HasUsesLeft() && !item->restoresEachChapter) << "unit " << p->unitId;
                }
    }

    // An item's serial must equal its position in the list, and the next serial must equal the
    // list's size. The member pointer selects which of the three serials is compared.
    static void CheckList(const CItemPool::ItemList& list, int32_t counter, int32_t CBaseItem::*serial)
    {
        ASSERT_EQ(counter, static_cast<int32_t>(list.size()));
        for (size_t i = 0; i < list.size(); ++i)
            ASSERT_EQ((*list[i]).*serial, static_cast<int32_t>(i));
    }

    void CheckInvariants()
    {
        CheckList(g_ItemPool.playerItems, g_ItemPool.nextPlayerSerial, &CBaseItem::playerSerial);
        CheckList(g_ItemPool.enemyItems, g_ItemPool.nextEnemySerial, &CBaseItem::enemySerial);
        CheckList(g_ItemPool.otherItems, g_ItemPool.nextOtherSerial, &CBaseItem::otherSerial);
        for (CBaseCharacter* unit : Units()) {
            // Filled slots must come before empty ones: 3, 7, -1, -1 passes, while 3, -1, 7 stops
            // at the 7.
            bool seenEmpty = false;
            for (int32_t slot : unit->items) {
                if (slot == -1) {
                    seenEmpty = true;
                    continue;
                }
                ASSERT_FALSE(seenEmpty) << "a hole before slot value " << slot;
                ASSERT_GE(slot, 0);
                ASSERT_LT(static_cast<size_t>(slot), ListSizeOf(*unit));
            }
        }
        for (int group = 0; group < kKindListCount; ++group) {
            ASSERT_GE(g_ItemPool.kindCounts[group], 0);
            ASSERT_LE(g_ItemPool.kindCounts[group], kKindListSize);
        }
    }
};

}  // namespace

TEST_F(RandomSequence, PoolAndInventoriesStayConsistent)
{
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        ResetWorld();
        g_Field.AllocateEffects();
        rng.seed(seed);
        MakePlayers();
        for (CPlayerCharacter* p : g_Field.players)
            for (int k = 0; k < 4; ++k)
                p->usableKinds[k] = Pick(1, 15);
        MakeEnemy(UNIT_HUMAN_ENEMY, 1);
        MakeEnemy(UNIT_MONSTER_ENEMY, 33);
        MakeEnemy(UNIT_BOSS, 70);
        MakeOther();
        for (int step = 0; step < 3000; ++step) {
            Step();
            CheckInvariants();
            // Ends the whole test at the first broken step, because later steps would work on a
            // world that is already inconsistent.
            if (HasFatalFailure())
                FAIL() << "seed " << seed << " step " << step;
        }
    }
}
