// Inventory sequences: taking, compacting, picking the equipped weapon,
// clearing and dropping spent items, for the computer sides and the player.
#include "tests/game/unit/UnitTestWorld.h"

#include <climits>

namespace {

// Plays short lists of inventory operations on one unit and compares the final slots and equipped
// item with the expected ones. Slots and the equipped field hold indexes into the pool list of the
// unit's side, with -1 for none, so the world is reset and the items are created in a fixed order
// before each sequence. The last test checks the holder mark that taking an item leaves on it.
class Inventory : public UnitTestWorld {};

enum OpKind { TAKE, COMPACT, CLEAR, WRITE, SPEND_AND_DROP };

struct Op {
    OpKind kind;
    int32_t a = 0;  // TAKE, SPEND_AND_DROP: item index; WRITE: slot
    int32_t b = 0;  // WRITE: raw slot value, as a save file might hold it
};

using Slots = std::vector<int32_t>;

struct Sequence {
    const char* what;
    std::vector<Op> ops;
    Slots slots;
    // An item index like those in slots, not a slot number.
    int32_t equipped;
};

// Copying the fixed array into a vector lets one comparison cover the whole inventory, empty slots
// included.
Slots SlotsOf(const CBaseCharacter& unit)
{
    return Slots(std::begin(unit.items), std::end(unit.items));
}

void RunOps(CBaseCharacter& unit, const std::vector<Op>& ops)
{
    for (const Op& op : ops) {
        switch (op.kind) {
        case TAKE: unit.TakeItem(op.a); break;
        case COMPACT: unit.CompactInventory(); break;
        case CLEAR: unit.ClearInventory(); break;
        // Goes around TakeItem, so nothing is validated or equipped at this point. The sequences
        // follow it with COMPACT or TAKE, which has to cope with the raw value.
        case WRITE: unit.items[op.a] = op.b; break;
        case SPEND_AND_DROP:
            // Reads the player list directly, so this operation fits player sequences only, and
            // the index must be one already created.
            g_ItemPool.playerItems[op.a]->usesSpent = g_ItemPool.playerItems[op.a]->maxUses;
            g_ItemPool.DropSpentItems();
            break;
        }
    }
}

}  // namespace

TEST_F(Inventory, ComputerSideSequences)
{
    // Enemy list: 0 sword, 1 magic, 2 ribbon, 3 money, 4 axe (not usable), 5 rod.
    const Sequence sequences[] = {
        {"two items", {{TAKE, 0}, {TAKE, 1}}, {0, 1, -1, -1, -1}, 0},
        {"the lowest usable slot wins", {{TAKE, 4}, {TAKE, 3}, {TAKE, 1}, {TAKE, 0}}, {4, 3, 1, 0, -1}, 1},
        {"every hole closes, order kept",
         {{WRITE, 2, 0}, {WRITE, 3, 1}, {WRITE, 4, 2}, {COMPACT}}, {0, 1, 2, -1, -1}, 0},
        {"holes between items", {{WRITE, 1, 4}, {WRITE, 3, 5}, {COMPACT}}, {4, 5, -1, -1, -1}, 5},
        {"a full inventory gives up slot 0",
         {{TAKE, 0}, {TAKE, 1}, {TAKE, 2}, {TAKE, 3}, {TAKE, 4}, {TAKE, 5}}, {5, 1, 2, 3, 4}, 5},
        {"stale and foreign indexes count as empty",
         {{WRITE, 0, 7}, {WRITE, 1, 0}, {WRITE, 2, 99}, {WRITE, 3, INT_MIN}, {COMPACT}}, {0, -1, -1, -1, -1}, 0},
        {"indexes outside the list are not taken",
         {{TAKE, -1}, {TAKE, 6}, {TAKE, INT_MAX}, {TAKE, INT_MIN}}, {-1, -1, -1, -1, -1}, -1},
        {"clear", {{TAKE, 0}, {TAKE, 1}, {CLEAR}}, {-1, -1, -1, -1, -1}, -1},
        {"take after clear", {{TAKE, 0}, {CLEAR}, {TAKE, 4}}, {4, -1, -1, -1, -1}, -1},
    };
    // Six items make 0 to 5 the valid indexes, so 6 is the first one refused. In the lowest slot
    // row, axe and money are unusable, so the magic in slot 2 is equipped although the sword
    // follows in slot 3.
    for (const Sequence& s : sequences) {
        ResetWorld();
        for (int32_t n : {1, 35, 120, 3000, 100, 10})
            g_ItemPool.CreateEnemyItem(n);
        CEnemyCharacter* unit = MakeEnemy();
        unit->usableKinds[4] = -1;  // no ribbons for this one
        RunOps(*unit, s.ops);
        EXPECT_EQ(SlotsOf(*unit), s.slots) << s.what;
        EXPECT_EQ(unit->equippedItem, s.equipped) << s.what;
    }
}

TEST_F(Inventory, PlayerSequences)
{
    // Player list: 0 dagger, 1 leg-hold trap, 2 heal staff, 3 salve, 4 sword, 5 dagger.
    const Sequence sequences[] = {
        {"a trap item is never equipped", {{TAKE, 1}, {TAKE, 0}}, {1, 0, -1, -1, -1}, 0},
        {"only a trap item", {{TAKE, 1}}, {1, -1, -1, -1, -1}, -1},
        {"a sixth item stays out", {{TAKE, 0}, {TAKE, 1}, {TAKE, 2}, {TAKE, 3}, {TAKE, 4}, {TAKE, 5}},
         {0, 1, 2, 3, 4}, 0},
        {"the staff is picked when no dagger is held", {{TAKE, 3}, {TAKE, 1}, {TAKE, 2}}, {3, 1, 2, -1, -1}, 2},
        {"a spent salve leaves", {{TAKE, 3}, {TAKE, 0}, {SPEND_AND_DROP, 3}}, {0, -1, -1, -1, -1}, 0},
        {"a spent dagger that restores stays", {{TAKE, 0}, {SPEND_AND_DROP, 0}}, {0, -1, -1, -1, -1}, 0},
        {"a stale slot is given to the next item", {{WRITE, 0, 40}, {TAKE, 5}}, {5, -1, -1, -1, -1}, 5},
        {"bad indexes are not taken", {{TAKE, -1}, {TAKE, 6}, {TAKE, INT_MIN}}, {-1, -1, -1, -1, -1}, -1},
    };
    // Unlike the computer sides, a player with five items keeps them all and the sixth stays out.
    // For the staff row, the salve in slot 0 and the trap in slot 1 are passed over, leaving item
    // 2 in slot 2.
    for (const Sequence& s : sequences) {
        ResetWorld();
        MakePlayers();
        for (int32_t n : {1, 100, 30, 150, 10, 2})
            g_ItemPool.CreatePlayerItem(n);
        CPlayerCharacter& unit = *g_Field.players[6];
        // The trap kind is listed as usable so that the trap rows show it being passed over for
        // its kind and not for want of permission.
        const int32_t usable[] = {ITEM_DAGGER, ITEM_TRAP, ITEM_HEAL_STAFF};
        std::copy(std::begin(usable), std::end(usable), unit.usableKinds);
        RunOps(unit, s.ops);
        EXPECT_EQ(SlotsOf(unit), s.slots) << s.what;
        EXPECT_EQ(unit.equippedItem, s.equipped) << s.what;
    }
}

TEST_F(Inventory, HolderMarks)
{
    for (int32_t i = 0; i < 6; ++i)
        g_ItemPool.CreateEnemyItem(1);
    MakeEnemy();
    // The second enemy is used because its serial is 1. The first one's 0 could not be told from a
    // mark that was never written.
    CEnemyCharacter* unit = MakeEnemy();
    ASSERT_EQ(unit->serial, 1);
    for (int32_t i = 0; i < 6; ++i)
        unit->TakeItem(i);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(g_ItemPool.enemyItems[i]->holder, 1) << i;  // item 0 was pushed out and keeps its mark
    EXPECT_EQ(unit->items[0], 5);

    g_ItemPool.CreateOtherItem(0);
    MakeOther();
    COtherCharacter* other = MakeOther();
    other->TakeItem(0);
    EXPECT_EQ(g_ItemPool.otherItems[0]->holder, 1);
    EXPECT_EQ(other->items[0], 0);

    MakePlayers();
    for (int32_t i = 0; i < 6; ++i)
        g_ItemPool.CreatePlayerItem(150);
    // A player's mark is the array index plus one, here 9 + 1 = 10, which leaves 0 free to mean
    // the bag. The computer sides above are marked 1 for their second unit, with no such shift.
    CPlayerCharacter& player = *g_Field.players[9];
    for (int32_t i = 0; i < 6; ++i)
        player.TakeItem(i);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(g_ItemPool.playerItems[i]->holder, 10) << i;
    EXPECT_EQ(g_ItemPool.playerItems[5]->holder, 0);  // into the bag
}
