// The item pool: factories and their stamps, unknown numbers, the starting
// items, the kind lists and the inventory upkeep.
#include "tests/game/unit/UnitTestWorld.h"

#include <climits>

namespace {

// The tests work on the global g_ItemPool and g_Field and rely on starting with empty lists and
// serials at 0, since the first item created is expected to get index 0.
class ItemPool : public UnitTestWorld {};

// Lets the table of cases name a factory by number: 0 for the player, 1 for the enemies, anything
// else for the third faction.
int32_t CreateIn(int side, int32_t number)
{
    switch (side) {
    case 0: return g_ItemPool.CreatePlayerItem(number);
    case 1: return g_ItemPool.CreateEnemyItem(number);
    default: return g_ItemPool.CreateOtherItem(number);
    }
}

}  // namespace

// Each list gets one item first, so its counter stands at 1. A failed call that reset the counter
// to 0 would show as clearly as one that raised it to 2.
TEST_F(ItemPool, NumbersNoFactoryKnowsMakeNothing)
{
    g_ItemPool.CreatePlayerItem(1);
    g_ItemPool.CreateEnemyItem(1);
    g_ItemPool.CreateOtherItem(0);
    struct Case {
        int side;
        int32_t number;
    };
    // Several numbers are valid elsewhere: 0, 23 and 1032 belong to the third faction, 1007 and
    // 3000 to the enemies, 2 to the player and the enemies. 179 and 3003 lie one past the charm
    // and the last money drop.
    const Case cases[] = {{0, 9},    {0, 0},       {0, -1},   {0, 179},   {0, 1011}, {0, INT_MAX}, {0, INT_MIN},
                          {1, 0},    {1, 8},       {1, 23},   {1, 1000},  {1, 1032}, {1, 3003},   {1, INT_MIN},
                          {2, 2},    {2, 1007},    {2, 3000}, {2, -5},    {2, INT_MAX}};
    for (const Case& c : cases) {
        // The counters are checked after each refusal because a serial used up without an item
        // would put serials and list indices out of step.
        EXPECT_EQ(CreateIn(c.side, c.number), -1) << c.side << " " << c.number;
        EXPECT_EQ(g_ItemPool.nextPlayerSerial, 1);
        EXPECT_EQ(g_ItemPool.nextEnemySerial, 1);
        EXPECT_EQ(g_ItemPool.nextOtherSerial, 1);
    }
    EXPECT_EQ(g_ItemPool.playerItems.size(), 1u);
    EXPECT_EQ(g_ItemPool.enemyItems.size(), 1u);
    EXPECT_EQ(g_ItemPool.otherItems.size(), 1u);
}

// The value returned by a create call is the new item's index in its list, and it equals the
// serial stamped on the item. The three factories count separately, so each starts again from 0.
TEST_F(ItemPool, FactoriesStampNumberAndSerialAndCount)
{
    EXPECT_EQ(g_ItemPool.CreatePlayerItem(10), 0);
    EXPECT_EQ(g_ItemPool.CreatePlayerItem(153), 1);
    EXPECT_EQ(g_ItemPool.CreateEnemyItem(22), 0);
    EXPECT_EQ(g_ItemPool.CreateEnemyItem(1061), 1);
    EXPECT_EQ(g_ItemPool.CreateOtherItem(1), 0);
    const CBaseItem& herb = *g_ItemPool.playerItems[1];
    // 153 shares its class with 152, so its number and its single use can only come from the
    // factory.
    EXPECT_EQ(herb.number, 153);
    EXPECT_EQ(herb.playerSerial, 1);
    EXPECT_EQ(herb.maxUses, 1);
    EXPECT_EQ(g_ItemPool.enemyItems[0]->number, 22);
    EXPECT_EQ(g_ItemPool.enemyItems[1]->enemySerial, 1);
    EXPECT_EQ(g_ItemPool.otherItems[0]->number, 1);
    EXPECT_EQ(g_ItemPool.nextPlayerSerial, 2);
    EXPECT_EQ(g_ItemPool.nextEnemySerial, 2);
    EXPECT_EQ(g_ItemPool.nextOtherSerial, 1);
}

// The list and its counter are cleared together, which keeps index and serial equal: after two
// enemy items and a clear, the next one gets 0 again, not 2.
TEST_F(ItemPool, ClearingAListRestartsItsSerials)
{
    g_ItemPool.CreateEnemyItem(1);
    g_ItemPool.CreateEnemyItem(2);
    g_ItemPool.CreatePlayerItem(1);
    g_ItemPool.ClearEnemyItems();
    EXPECT_TRUE(g_ItemPool.enemyItems.empty());
    EXPECT_EQ(g_ItemPool.CreateEnemyItem(3), 0);
    EXPECT_EQ(g_ItemPool.enemyItems[0]->enemySerial, 0);
    EXPECT_EQ(g_ItemPool.nextPlayerSerial, 1);  // the other lists stay
    g_ItemPool.ClearPlayerItems();
    g_ItemPool.ClearOtherItems();
    EXPECT_EQ(g_ItemPool.nextPlayerSerial, 0);
    EXPECT_EQ(g_ItemPool.CreatePlayerItem(5), 0);
}

TEST_F(ItemPool, NewGameItems)
{
    MakePlayers();
    // Set on all players before the items are handed out, because the checks below expect the
    // dagger and the bow to be equipped at once.
    const int32_t usable[] = {ITEM_DAGGER, ITEM_BOW};
    for (CPlayerCharacter* p : g_Field.players)
        std::copy(std::begin(usable), std::end(usable), p->usableKinds);
    GiveStartingItems();
    ASSERT_EQ(g_ItemPool.playerItems.size(), 3u);
    const CPlayerCharacter& lead = *g_Field.players[0];
    const CPlayerCharacter& second = *g_Field.players[1];
    // Inventory slots hold indices into playerItems, not item numbers, and -1 marks an empty slot.
    EXPECT_EQ(g_ItemPool.playerItems[lead.items[0]]->name, "セブンスダガー");
    EXPECT_EQ(g_ItemPool.playerItems[lead.items[1]]->name, "トラバサミ");
    EXPECT_EQ(lead.items[2], -1);
    EXPECT_EQ(g_ItemPool.playerItems[second.items[0]]->name, "リアの弓");
    EXPECT_EQ(std::vector<int32_t>(second.items + 1, second.items + 5), std::vector<int32_t>(4, -1));
    // The holder is the player's position plus one, which leaves 0 free for an item in the bag:
    // position 0 is stored as 1, position 1 as 2.
    EXPECT_EQ(g_ItemPool.playerItems[0]->holder, 1);
    EXPECT_EQ(g_ItemPool.playerItems[1]->holder, 1);
    EXPECT_EQ(g_ItemPool.playerItems[2]->holder, 2);
    EXPECT_EQ(lead.equippedItem, 0);
    EXPECT_EQ(second.equippedItem, 2);
    // Asks by item number: 100 is the trap just given, while no 150 was created.
    EXPECT_TRUE(PlayerPoolHasItem(100));
    EXPECT_FALSE(PlayerPoolHasItem(150));
}

// With no units to receive them the three items are still created, and holder 0 marks them as
// lying in the bag.
TEST_F(ItemPool, NewGameItemsWithoutPlayersStayInTheBag)
{
    GiveStartingItems();
    ASSERT_EQ(g_ItemPool.playerItems.size(), 3u);
    for (const auto& item : g_ItemPool.playerItems)
        EXPECT_EQ(item->holder, 0);
    EXPECT_FALSE(PlayerPoolHasItem(0));
}

TEST_F(ItemPool, KindListsByUsesAndByBag)
{
    MakePlayers();
    const int32_t numbers[] = {1, 40, 30, 100, 60, 150, 3, 35};  // one of each group, then two more
    for (int32_t n : numbers)
        g_ItemPool.CreatePlayerItem(n);
    g_Field.players[0]->TakeItem(6);           // the third dagger is held
    g_ItemPool.playerItems[7]->usesSpent = 5;  // the sleep staff is spent, in the bag

    g_ItemPool.BuildUsableKindLists();
    // The counts follow the order of the list constants. Weapons hold indices 0 and 6, since being
    // held does not matter here; staves hold only index 2, because the spent staff at 7 is left
    // out.
    const int32_t usableCounts[kKindListCount] = {2, 1, 1, 1, 1, 1};
    EXPECT_TRUE(std::equal(std::begin(usableCounts), std::end(usableCounts), g_ItemPool.kindCounts));
    EXPECT_EQ(g_ItemPool.kindLists[KIND_LIST_WEAPONS][0], 0);
    EXPECT_EQ(g_ItemPool.kindLists[KIND_LIST_WEAPONS][1], 6);
    EXPECT_EQ(g_ItemPool.kindLists[KIND_LIST_STAVES][0], 2);
    EXPECT_EQ(g_ItemPool.kindLists[KIND_LIST_TRAPS][0], 3);
    EXPECT_EQ(g_ItemPool.kindLists[KIND_LIST_RIBBONS][0], 4);
    EXPECT_EQ(g_ItemPool.kindLists[KIND_LIST_CONSUMABLES][0], 5);

    g_ItemPool.BuildBagKindLists();
    // The same pool by the other rule: the held dagger at 6 drops out, so weapons fall to 1, and
    // uses do not matter, so the spent staff at 7 returns and staves rise to 2.
    const int32_t bagCounts[kKindListCount] = {1, 1, 2, 1, 1, 1};
    EXPECT_TRUE(std::equal(std::begin(bagCounts), std::end(bagCounts), g_ItemPool.kindCounts));
    EXPECT_EQ(g_ItemPool.kindLists[KIND_LIST_STAVES][1], 7);
}

// 250 swords overfill one list. It must keep the first entries in pool order and leave out the
// rest instead of writing past its end.
TEST_F(ItemPool, KindListsStopAtTwoHundred)
{
    for (int i = 0; i < 250; ++i)
        g_ItemPool.CreatePlayerItem(10);
    g_ItemPool.CreatePlayerItem(40);
    g_ItemPool.BuildUsableKindLists();
    EXPECT_EQ(g_ItemPool.kindCounts[KIND_LIST_WEAPONS], kKindListSize);
    EXPECT_EQ(g_ItemPool.kindLists[KIND_LIST_WEAPONS][kKindListSize - 1], kKindListSize - 1);
    EXPECT_EQ(g_ItemPool.kindCounts[KIND_LIST_MAGIC], 1);
    // The item after the overflow, at index 250, still reaches its own list, so a full list must
    // not end the scan of the pool.
    EXPECT_EQ(g_ItemPool.kindLists[KIND_LIST_MAGIC][0], 250);
    g_ItemPool.BuildBagKindLists();
    EXPECT_EQ(g_ItemPool.kindCounts[KIND_LIST_WEAPONS], kKindListSize);
}

TEST_F(ItemPool, InventoryCountsAndChapterRestore)
{
    MakePlayers();
    for (int32_t n : {1, 2, 150})
        g_Field.players[3]->TakeItem(g_ItemPool.CreatePlayerItem(n));
    CountPlayerInventories();
    EXPECT_EQ(g_Field.players[3]->inventoryCount, 3);
    EXPECT_EQ(g_Field.players[4]->inventoryCount, 0);

    // Every item gets the same spent uses, so only the restore flag can make the results differ.
    for (const auto& item : g_ItemPool.playerItems)
        item->usesSpent = 2;
    RestorePerChapterItems();
    EXPECT_EQ(g_ItemPool.playerItems[0]->usesSpent, 0);  // restores each chapter
    EXPECT_EQ(g_ItemPool.playerItems[1]->usesSpent, 2);
    EXPECT_EQ(g_ItemPool.playerItems[2]->usesSpent, 2);
}

// Spent single-use items leave the inventory with holder -1 and stay in the
// list; a spent restoring item stays where it is.
TEST_F(ItemPool, DropSpentItems)
{
    MakePlayers();
    CPlayerCharacter& unit = *g_Field.players[2];
    // Both kinds are usable, so that another weapon can take over when the equipped silver sword
    // is dropped.
    unit.usableKinds[0] = ITEM_DAGGER;
    unit.usableKinds[1] = ITEM_SWORD;
    for (int32_t n : {11, 150, 2, 10, 151})  // silver sword, salve, dagger, iron sword, salve
        unit.TakeItem(g_ItemPool.CreatePlayerItem(n));
    EXPECT_EQ(unit.equippedItem, 0);
    for (int32_t i : {0, 1, 3, 4})
        g_ItemPool.playerItems[i]->usesSpent = g_ItemPool.playerItems[i]->maxUses;

    g_ItemPool.DropSpentItems();
    // The slots started as 0, 1, 2, 3, 4. Items 0, 1 and 4 leave, and 2 and 3 move up in their old
    // order so that no gap remains.
    EXPECT_EQ(std::vector<int32_t>(unit.items, unit.items + 5), (std::vector<int32_t>{2, 3, -1, -1, -1}));
    // The silver sword at index 0 was equipped and is gone, so the dagger, now in the first slot,
    // takes its place.
    EXPECT_EQ(unit.equippedItem, 2);
    EXPECT_EQ(g_ItemPool.playerItems[0]->holder, -1);
    EXPECT_EQ(g_ItemPool.playerItems[1]->holder, -1);
    EXPECT_EQ(g_ItemPool.playerItems[4]->holder, -1);
    EXPECT_EQ(g_ItemPool.playerItems[3]->holder, 3);  // the iron sword restores: kept
    // The dropped items stay in the pool because slots and equippedItem are indices into it;
    // erasing one would shift those behind it.
    EXPECT_EQ(g_ItemPool.playerItems.size(), 5u);
}
