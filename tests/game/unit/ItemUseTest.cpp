// Item use: every consumable's effect on the acting unit with its fixed
// amount, one use spent and its reward note; the refusal of uses that would
// change nothing; uses without a valid acting unit; spent items leaving the
// inventory.
#include "game/unit/ItemClasses.h"
#include "game/unit/ItemUse.h"

#include "tests/game/unit/UnitTestWorld.h"

#include <climits>
#include <functional>

namespace {

class ItemUse : public UnitTestWorld {
protected:
    // Also called by the tests themselves to start each case afresh. Every unit has room to heal
    // and stats below their caps of 30, so an item is not refused unless a case changes these
    // values.
    void SetUp() override
    {
        UnitTestWorld::SetUp();
        MakePlayers();
        for (CPlayerCharacter* unit : g_Field.players) {
            unit->maxHp = 20;
            unit->hp = 12;
            unit->hpCap = 80;
            // In STAT order: strength 6, magic 5, luck 4, defence 3, resistance 2, skill 7, speed
            // 8 and move 5. The expected values in the tests count from these.
            const int32_t stats[STAT_COUNT] = {6, 5, 4, 3, 2, 7, 8, 5};
            std::copy(std::begin(stats), std::end(stats), unit->stats);
            std::fill(std::begin(unit->statCaps), std::end(unit->statCaps), 30);
        }
    }

    static CPlayerCharacter& Unit(int32_t id) { return *g_Field.players[id]; }

    // Player item `number` in a slot of unit `id`; its index.
    static int32_t Give(int32_t id, int32_t number)
    {
        // The index in the pool is returned rather than the slot, because the slot changes when
        // the inventory closes up while the index stays.
        const int32_t index = g_ItemPool.CreatePlayerItem(number);
        EXPECT_GE(index, 0) << number;
        Unit(id).TakeItem(index);
        return index;
    }

    // UseHeldItem wants a slot, so the index is looked up again for each use. -1 means that the
    // unit does not hold the item.
    static int32_t SlotOf(int32_t id, int32_t index)
    {
        const CPlayerCharacter& unit = Unit(id);
        for (int slot = 0; slot < kInventorySlots; ++slot)
            if (unit.items[slot] == index)
                return slot;
        return -1;
    }
};

}  // namespace

// Each case gives the item to unit 2, prepares the unit, uses the item through UseHeldItem and
// then checks the effect, the spent use and the one reward note.
TEST_F(ItemUse, EveryConsumableActsWithItsFixedAmount)
{
    using Check = std::function<void(const CPlayerCharacter&)>;
    struct Case {
        int32_t number;
        const char* name;
        std::function<void(CPlayerCharacter&)> setup;
        Check check;
        int32_t note;
    };
    // Healing stops at max HP and leaves that value alone: item 150 takes 12 to 20, while item 152
    // takes 5 to 15. The inner lambda captures by value because it outlives this call.
    auto hp = [](int32_t expected) {
        return [expected](const CPlayerCharacter& u) {
            EXPECT_EQ(u.hp, expected);
            EXPECT_EQ(u.maxHp, 20);
        };
    };
    // Looks only at the named stat. An item that raised another one would leave this stat at its
    // starting value and fail.
    auto stat = [](int32_t id, int32_t expected) {
        return [id, expected](const CPlayerCharacter& u) { EXPECT_EQ(u.stats[id], expected); };
    };
    auto nothing = [](CPlayerCharacter&) {};
    // The last column is the value of the reward note: 2000 in the healing rows, 2001 for holy
    // water and 2002 for the raises of stats and max HP.
    const Case cases[] = {
        {150, "きずぐすり", nothing, hp(20), 2000},
        {151, "凄いきずぐすり", [](CPlayerCharacter& u) {
             u.maxHp = 80;
             u.hp = 1;
         },
         [](const CPlayerCharacter& u) { EXPECT_EQ(u.hp, 80); }, 2000},
        {152, "薬草", [](CPlayerCharacter& u) { u.hp = 5; }, hp(15), 2000},
        {153, "薬草", [](CPlayerCharacter& u) { u.hp = 5; }, hp(15), 2000},
        {154, "美味しい野菜", [](CPlayerCharacter& u) { u.hp = 3; }, hp(18), 2000},
        {155, "聖なる水", nothing, [](const CPlayerCharacter& u) { EXPECT_EQ(u.itemBoost[STAT_RES], 5); }, 2001},
        {170, "ムキムキリン", nothing, stat(STAT_STR, 7), 2002},
        {171, "マジカルンルン", nothing, stat(STAT_MAG, 6), 2002},
        {172, "スピードリンク", nothing, stat(STAT_SPEED, 9), 2002},
        {173, "匠の巻物", nothing, stat(STAT_SKILL, 8), 2002},
        {174, "ラッキーな像", nothing, stat(STAT_LUCK, 5), 2002},
        {175, "カタクナール", nothing, stat(STAT_DEF, 4), 2002},
        {176, "祝福の水", nothing,
         [](const CPlayerCharacter& u) {
             EXPECT_EQ(u.maxHp, 23);
             EXPECT_EQ(u.hp, 12);  // current HP stays
         },
         2002},
        {177, "魔法のブーツ", nothing, stat(STAT_MOVE, 6), 2002},
        {178, "魔除けのお守り", nothing, stat(STAT_RES, 3), 2002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Builds the world again, so that no items, raised stats or notes from the last case reach
        // this one; the single effect expected below depends on it.
        SetUp();
        Give(2, 1);  // a dagger first, so the consumable is not in slot 0
        const int32_t index = Give(2, c.number);
        CBaseItem* item = g_ItemPool.PlayerItem(index);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->name, c.name);
        c.setup(Unit(2));
        // Another unit is set as acting first, so the check for 2 shows that UseHeldItem sets the
        // acting unit itself.
        g_BattleScene.playerUnit = 7;
        ASSERT_TRUE(UseHeldItem(2, SlotOf(2, index)));
        EXPECT_EQ(g_BattleScene.playerUnit, 2);
        c.check(Unit(2));
        EXPECT_EQ(item->usesSpent, 1);
        const auto effects = ActiveEffects();
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0].kind, FX_REWARD_NOTE);
        EXPECT_EQ(effects[0].value, static_cast<float>(c.note));
        EXPECT_EQ(effects[0].param, 0.0f);
        EXPECT_EQ(effects[0].x, 20.0f);
        EXPECT_EQ(effects[0].y, 650.0f);
        // Nobody else changed.
        EXPECT_EQ(Unit(3).hp, 12);
        EXPECT_EQ(Unit(3).stats[STAT_STR], 6);
    }
}

// The edges of each rule. A raise is refused at or above the cap and allowed one below it; healing
// is refused at or above max HP. Max HP at 79 under a cap of 80 is allowed, although item 176
// raises it by 3 elsewhere.
TEST_F(ItemUse, UsesThatWouldChangeNothingAreRefusedAndKept)
{
    struct Case {
        const char* what;
        int32_t number;
        std::function<void(CPlayerCharacter&)> setup;
        bool refused;
    };
    const Case cases[] = {
        {"healing at full HP", 150, [](CPlayerCharacter& u) { u.hp = 20; }, true},
        {"healing above full HP", 154, [](CPlayerCharacter& u) { u.hp = 25; }, true},
        {"healing one short of full", 152, [](CPlayerCharacter& u) { u.hp = 19; }, false},
        {"strength at its cap", 170, [](CPlayerCharacter& u) { u.stats[STAT_STR] = 30; }, true},
        {"strength above its cap (a save)", 170, [](CPlayerCharacter& u) { u.stats[STAT_STR] = 45; }, true},
        {"strength one below its cap", 170, [](CPlayerCharacter& u) { u.stats[STAT_STR] = 29; }, false},
        {"resistance at its cap", 178, [](CPlayerCharacter& u) { u.statCaps[4] = 2; }, true},
        {"speed at its cap", 172, [](CPlayerCharacter& u) { u.statCaps[6] = 8; }, true},
        {"max HP at the HP cap", 176, [](CPlayerCharacter& u) { u.maxHp = 80; }, true},
        {"max HP near the cap", 176, [](CPlayerCharacter& u) { u.maxHp = 79; }, false},
        {"the boots have no cap", 177, [](CPlayerCharacter& u) { u.stats[STAT_MOVE] = 99; }, false},
        {"holy water while raised", 155, [](CPlayerCharacter& u) { u.itemBoost[STAT_RES] = 5; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const int32_t index = Give(4, c.number);
        c.setup(Unit(4));
        // Read after the setup, so a refused use must leave even the 45 above the cap as it is and
        // not pull it down to 30.
        const int32_t str = Unit(4).stats[STAT_STR];
        // The query and the real use have to agree, since code may ask first and use afterwards.
        EXPECT_EQ(ItemUseRefused(Unit(4), *g_ItemPool.PlayerItem(index)), c.refused);
        EXPECT_EQ(UseHeldItem(4, 0), !c.refused);
        EXPECT_EQ(g_ItemPool.PlayerItem(index)->usesSpent, c.refused ? 0 : 1);
        EXPECT_EQ(ActiveEffects().size(), c.refused ? 0u : 1u);
        if (c.refused) {
            EXPECT_EQ(Unit(4).stats[STAT_STR], str);
            // A refused item has no use spent, so clearing out spent items must leave it in its
            // slot.
            g_ItemPool.DropSpentItems();
            EXPECT_EQ(Unit(4).items[0], index);
        }
    }
}

TEST_F(ItemUse, WithoutAValidActingUnitNothingHappens)
{
    const int32_t index = Give(0, 170);
    CBaseItem& item = *g_ItemPool.PlayerItem(index);
    // Use takes the acting unit from g_BattleScene, so the bad values go in there directly.
    // Positions 0 to 13 name units, which makes 14 the first one past the end.
    for (int32_t acting : {-1, 14, 99, INT_MIN}) {
        g_BattleScene.playerUnit = acting;
        item.Use();
    }
    EXPECT_EQ(item.usesSpent, 0);
    EXPECT_TRUE(ActiveEffects().empty());
    EXPECT_EQ(Unit(0).stats[STAT_STR], 6);
    // The shared entry refuses what names no unit or no item.
    EXPECT_FALSE(UseHeldItem(-1, 0));
    EXPECT_FALSE(UseHeldItem(14, 0));
    // With five slots, 5 is the first slot past the end.
    EXPECT_FALSE(UseHeldItem(0, 5));
    EXPECT_FALSE(UseHeldItem(0, -1));
    EXPECT_FALSE(UseHeldItem(0, 1));  // an empty slot
    Unit(0).items[1] = 500;           // an index a save file could hold
    EXPECT_FALSE(UseHeldItem(0, 1));
    EXPECT_EQ(item.usesSpent, 0);
    // Use acts on the acting unit, whoever holds the item.
    g_BattleScene.playerUnit = 6;
    item.Use();
    // Unit 6 gains the point, 6 to 7, though unit 0 holds the item and stays at 6.
    EXPECT_EQ(Unit(6).stats[STAT_STR], 7);
    EXPECT_EQ(Unit(0).stats[STAT_STR], 6);
}

// Both herbs heal 10: the first use takes 1 to 11, and the second would give 21 but stops at 20.
// Only the single-use herb is spent by then.
TEST_F(ItemUse, SpentConsumablesLeaveTheirHolder)
{
    const int32_t single = Give(1, 153);  // 薬草 with one use
    const int32_t triple = Give(1, 152);  // 薬草 with three
    Unit(1).hp = 1;
    ASSERT_TRUE(UseHeldItem(1, SlotOf(1, single)));
    ASSERT_TRUE(UseHeldItem(1, SlotOf(1, triple)));
    g_ItemPool.DropSpentItems();
    EXPECT_EQ(SlotOf(1, single), -1);
    EXPECT_EQ(g_ItemPool.PlayerItem(single)->holder, -1);
    // The herb with three uses was in slot 1 and moves up to slot 0 when the other leaves.
    EXPECT_EQ(SlotOf(1, triple), 0);
    EXPECT_EQ(Unit(1).hp, 20);
    EXPECT_FALSE(UseHeldItem(1, 0));  // full HP now: refused
    EXPECT_EQ(g_ItemPool.PlayerItem(triple)->usesSpent, 1);
    Unit(1).hp = 1;
    // One use is already spent, so two more make three and empty it. Both are accepted, because HP
    // goes from 1 to 11 and is still below 20 before the second.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(UseHeldItem(1, 0));
    g_ItemPool.DropSpentItems();
    EXPECT_EQ(SlotOf(1, triple), -1);
}

TEST_F(ItemUse, HolyWaterSetsTheRaiseBackToFiveAndItCountsDown)
{
    const int32_t index = Give(5, 155);
    // A raise already partly run down: using the water must give 5, not 2 + 5 = 7.
    Unit(5).itemBoost[STAT_RES] = 2;
    ASSERT_TRUE(UseHeldItem(5, SlotOf(5, index)));
    EXPECT_EQ(Unit(5).itemBoost[STAT_RES], 5);
    ASSERT_TRUE(UseHeldItem(5, SlotOf(5, index)));
    EXPECT_EQ(Unit(5).itemBoost[STAT_RES], 5);  // never stacks
    Unit(5).mapPresence = PRESENCE_ON_MAP;
    // Resistance 2 plus the raise of 5 gives 7. Each tick takes one off the raise, so the next
    // rounds see 2 + 4 = 6 and 2 + 3 = 5. The tick comes after the check, so the first round still
    // has the full raise.
    for (int32_t expected : {7, 6, 5}) {
        Unit(5).UpdateDerivedStats();
        EXPECT_EQ(Unit(5).effStats[STAT_RES], expected);
        Unit(5).TickModifiers();
    }
}

TEST_F(ItemUse, OnlyTheFourteenConsumablesHaveAUse)
{
    int consumables = 0;
    for (int32_t number = -10; number <= 300; ++number) {
        // A null result means that the number has no use. The range also covers numbers without an
        // item, so the item is checked only once a use is found.
        const ConsumableUse* use = ItemCatalogue::PlayerItemUse(number);
        const auto item = ItemCatalogue::MakePlayerItem(number);
        if (!use)
            continue;
        ++consumables;
        ASSERT_NE(item, nullptr) << number;
        EXPECT_EQ(item->kind, ITEM_CONSUMABLE) << number;
    }
    EXPECT_EQ(consumables, 15);  // 152 and 153 share a class
    // The amounts are fixed, not the power: "凄いきずぐすり" has power 99.
    EXPECT_EQ(ItemCatalogue::PlayerItemUse(151)->amount, 200);
    EXPECT_EQ(ItemCatalogue::MakePlayerItem(151)->power, 99);
    // Other items use nothing.
    const int32_t sword = Give(0, 10);
    // False says only that no rule for refusing applies; it does not mean that a sword has an
    // effect.
    EXPECT_FALSE(ItemUseRefused(Unit(0), *g_ItemPool.PlayerItem(sword)));
    const int32_t enemyWater = g_ItemPool.CreateEnemyItem(1178);
    ASSERT_GE(enemyWater, 0);
    // A valid acting unit is set, so when nothing happens the reason is the item and not a missing
    // unit. The enemies' water shares its name with player item 155 but not its effect.
    g_BattleScene.playerUnit = 0;
    g_ItemPool.EnemyItem(enemyWater)->Use();
    EXPECT_EQ(g_ItemPool.EnemyItem(enemyWater)->usesSpent, 0);
    EXPECT_EQ(Unit(0).itemBoost[STAT_RES], 0);
}
