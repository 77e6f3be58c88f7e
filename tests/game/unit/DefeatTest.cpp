// A defeated unit: money bags, dropped items with their reward notes, and the
// bomb a bomb imp leaves on its cell.
#include "tests/game/unit/UnitTestWorld.h"

#include <climits>

namespace {

// The fixture adds only a builder to its base. Each test calls OnDefeated directly, then reads the
// results from shared state: the item pool, the battle money, the traps and the active effects.
class Defeat : public UnitTestWorld {
protected:
    // An enemy of `kind` holding the enemy items of `numbers`.
    CEnemyCharacter* EnemyHolding(std::initializer_list<int32_t> numbers, int32_t kind = UNIT_HUMAN_ENEMY)
    {
        CEnemyCharacter* unit = MakeEnemy(kind);
        // Items are taken in list order, and the first test relies on it: its first note must
        // carry the number listed first.
        for (int32_t n : numbers)
            unit->TakeItem(g_ItemPool.CreateEnemyItem(n));
        return unit;
    }
};

}  // namespace

TEST_F(Defeat, MoneyAndADroppedSwordForTheSelectedUnit)
{
    MakePlayers();
    CPlayerCharacter& receiver = *g_Field.players[2];
    // An item already in hand moves the drop to pool index 1 and to slot 1, so neither can be
    // mistaken for a default zero.
    receiver.TakeItem(g_ItemPool.CreatePlayerItem(1));
    g_Field.selectedUnit = 2;
    g_BattleMap.money = 500;
    CEnemyCharacter* enemy = EnemyHolding({3002, 1011});

    enemy->OnDefeated();
    EXPECT_EQ(enemy->defeated, 1);
    // The 500 already owned plus the 1000 that item 3002 pays; the bag is added to, not
    // overwritten.
    EXPECT_EQ(g_BattleMap.money, 1500);
    ASSERT_EQ(g_ItemPool.playerItems.size(), 2u);
    const CBaseItem& sword = *g_ItemPool.playerItems[1];
    EXPECT_EQ(sword.name, "銀の剣");
    // The player's number is the enemy's less 1000: 1011 becomes 11.
    EXPECT_EQ(sword.number, 11);
    // The holder is the player index plus one, here 2 + 1, which leaves 0 free to mean the bag.
    EXPECT_EQ(sword.holder, 3);
    EXPECT_EQ(receiver.items[1], 1);
    const auto notes = ActiveEffects();
    ASSERT_EQ(notes.size(), 2u);
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].kind, FX_REWARD_NOTE);
        // A note carries the enemy catalogue number, so 1011 here and not the 11 of the new sword.
        EXPECT_EQ(notes[i].value, i == 0 ? 3002.0f : 1011.0f);
        EXPECT_EQ(notes[i].param, 0.0f);
        EXPECT_EQ(notes[i].x, 20.0f);
        EXPECT_EQ(notes[i].y, 650.0f);
    }
}

// With no unit behind the selection (a trap or the enemy phase did the
// killing) the dropped item lies in the bag.
TEST_F(Defeat, ADropWithoutAReceiverGoesToTheBag)
{
    // -1 is no selection and 14 is the first index past the party; the two extremes must not be
    // used as an index either.
    for (int32_t selected : {-1, 14, INT_MAX, INT_MIN}) {
        // The checks below compare totals, not differences, so each pass needs an empty pool and
        // no effects left from the pass before.
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        g_Field.selectedUnit = selected;
        EnemyHolding({1011})->OnDefeated();
        ASSERT_EQ(g_ItemPool.playerItems.size(), 1u) << selected;
        EXPECT_EQ(g_ItemPool.playerItems[0]->holder, 0) << selected;
        // The reward note appears even when nobody receives the item.
        EXPECT_EQ(ActiveEffects().size(), 1u) << selected;
        for (CPlayerCharacter* p : g_Field.players)
            EXPECT_EQ(p->items[0], -1);
    }
}

TEST_F(Defeat, AFullReceiverSendsTheDropToTheBag)
{
    MakePlayers();
    g_Field.selectedUnit = 0;
    // Every slot is filled first, so the receiver is valid but has no room.
    for (int i = 0; i < kInventorySlots; ++i)
        g_Field.players[0]->TakeItem(g_ItemPool.CreatePlayerItem(150));
    EnemyHolding({1003})->OnDefeated();
    // The drop is the newest item in the pool, behind those that filled the slots; 1003 gives
    // number 3.
    EXPECT_EQ(g_ItemPool.playerItems.back()->number, 3);
    EXPECT_EQ(g_ItemPool.playerItems.back()->holder, 0);
}

TEST_F(Defeat, WhatEachItemLeaves)
{
    struct Case {
        int32_t number;        // enemy catalogue number held
        int32_t kind;          // of the defeated unit
        int32_t money;         // gained
        int32_t playerItem;    // number made for the player, 0 none
        bool note;
    };
    // The rows cover three outcomes: the 3000s pay money, the 1000s become a player item numbered
    // 1000 lower, and the low numbers leave neither item nor note.
    const Case cases[] = {
        {3000, UNIT_HUMAN_ENEMY, 200, 0, true},
        {3001, UNIT_MONSTER_ENEMY, 500, 0, true},
        {3002, UNIT_BOSS, 1000, 0, true},
        {1178, UNIT_HUMAN_ENEMY, 0, 178, true},   // the charm, not holy water
        {1061, UNIT_BOSS, 0, 61, true},
        {1062, UNIT_MONSTER_ENEMY, 0, 62, true},
        {120, UNIT_HUMAN_ENEMY, 0, 0, false},     // the same ribbon class as an own weapon
        {1, UNIT_HUMAN_ENEMY, 0, 0, false},
    };
    for (const Case& c : cases) {
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        g_Field.selectedUnit = 4;
        EnemyHolding({c.number}, c.kind)->OnDefeated();
        SCOPED_TRACE(c.number);
        EXPECT_EQ(g_BattleMap.money, c.money);
        if (c.playerItem) {
            ASSERT_EQ(g_ItemPool.playerItems.size(), 1u);
            EXPECT_EQ(g_ItemPool.playerItems[0]->number, c.playerItem);
            // This 0 is the pool index of the new item, not an empty slot, which holds -1.
            EXPECT_EQ(g_Field.players[4]->items[0], 0);
        } else {
            EXPECT_TRUE(g_ItemPool.playerItems.empty());
        }
        EXPECT_EQ(ActiveEffects().size(), c.note ? 1u : 0u);
    }
    // The table compares numbers only, so the name behind 178 is checked on an item made directly.
    g_ItemPool.CreatePlayerItem(178);
    EXPECT_EQ(g_ItemPool.playerItems.back()->name, "魔除けのお守り");
}

TEST_F(Defeat, ThirdFactionAndPlayersLeaveNothing)
{
    MakePlayers();
    COtherCharacter* other = MakeOther();
    // The same number drops a sword when an enemy holds it, so the faction alone makes the
    // difference here.
    other->TakeItem(g_ItemPool.CreateOtherItem(1011));
    other->OnDefeated();
    EXPECT_EQ(other->defeated, 1);
    EXPECT_TRUE(g_ItemPool.playerItems.empty());
    EXPECT_TRUE(ActiveEffects().empty());

    CPlayerCharacter& player = *g_Field.players[5];
    player.TakeItem(g_ItemPool.CreatePlayerItem(11));
    player.OnDefeated();
    EXPECT_EQ(player.defeated, 1);
    // The one item is the player's own from before the defeat; no second one was made.
    EXPECT_EQ(g_ItemPool.playerItems.size(), 1u);
    EXPECT_EQ(g_BattleMap.money, 0);
}

TEST_F(Defeat, StaleSlotsOfTheDefeatedAreSkipped)
{
    CEnemyCharacter* enemy = EnemyHolding({3000});
    // The pool holds a single enemy item, so 9 is past its end and INT_MIN is negative without
    // being the empty mark -1. The valid slot 0 must still pay its 200.
    enemy->items[1] = 9;
    enemy->items[2] = INT_MIN;
    enemy->OnDefeated();
    EXPECT_EQ(g_BattleMap.money, 200);
    EXPECT_EQ(ActiveEffects().size(), 1u);
}

TEST_F(Defeat, BombImpsLeaveABombWhereTheCellTakesOne)
{
    struct Case {
        const char* what;
        int32_t unitId;
        FieldLayer layer;  // LAYER_COUNT: nothing on the cell
        int32_t value;
        bool bomb;
    };
    const Case cases[] = {
        {"free cell, id 32", 32, LAYER_COUNT, 0, true},
        {"free cell, id 33", 33, LAYER_COUNT, 0, true},
        {"grass, id 34", 34, LAYER_OBJECT_KIND, 6, true},
        {"a passable event", 32, LAYER_EVENT_KIND, 11, true},
        {"a trap lies there", 32, LAYER_TRAP, 10, false},
        {"low wall", 32, LAYER_OBJECT_KIND, 7, false},
        {"high wall", 33, LAYER_OBJECT_KIND, 8, false},
        {"hole", 34, LAYER_OBJECT_KIND, 9, false},
        {"blocking event", 32, LAYER_EVENT_KIND, 12, false},
        {"blocking second event", 32, LAYER_EVENT2_KIND, 12, false},
        {"not a bomb imp", 31, LAYER_COUNT, 0, false},
        {"not a bomb imp either", 35, LAYER_COUNT, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWorld();
        g_Field.AllocateEffects();
        // A start value other than zero shows that the bomb takes its serial from this counter,
        // which then moves on to 5.
        g_NextTrapIndex = 4;
        CEnemyCharacter* imp = MakeEnemy(UNIT_MONSTER_ENEMY, c.unitId);
        imp->SetCell(6, 7);
        // LAYER_COUNT is no real layer, so it must not reach Cell; those rows leave the cell as
        // the reset made it.
        if (c.layer != LAYER_COUNT)
            g_Field.Cell(c.layer, 6, 7) = c.value;
        imp->OnDefeated();
        const auto effects = ActiveEffects();
        if (!c.bomb) {
            EXPECT_TRUE(g_Field.traps.empty());
            EXPECT_TRUE(effects.empty());
            // A refused bomb uses up no serial.
            EXPECT_EQ(g_NextTrapIndex, 4);
            continue;
        }
        ASSERT_EQ(g_Field.traps.size(), 1u);
        const CTrapBaseObject& bomb = *g_Field.traps[0];
        EXPECT_NE(dynamic_cast<const CTrap_Bomb*>(&bomb), nullptr);
        EXPECT_EQ(bomb.type, 154);
        EXPECT_EQ(bomb.serial, 4);
        EXPECT_EQ(g_NextTrapIndex, 5);
        EXPECT_EQ(bomb.removed, 0);
        EXPECT_EQ(bomb.visible, 1);
        EXPECT_EQ(bomb.targetSide, TRAP_TARGETS_PLAYERS);
        // The unit ids 32, 33 and 34 give the bomb the params 0, 1 and 2.
        EXPECT_EQ(bomb.param, c.unitId - 32);
        EXPECT_EQ(bomb.cellX, 6);
        EXPECT_EQ(bomb.cellY, 7);
        EXPECT_EQ(bomb.pixelX, 540.0f);
        EXPECT_EQ(bomb.pixelY, 600.0f);
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0].kind, FX_NEWS_ENEMY);
        EXPECT_EQ(effects[0].value, 502.0f);
        EXPECT_EQ(effects[0].x, 20.0f);
        EXPECT_EQ(effects[0].y, 650.0f);
    }
}

TEST_F(Defeat, ABombImpOffTheMapLeavesNothing)
{
    CEnemyCharacter* imp = MakeEnemy(UNIT_MONSTER_ENEMY, 33);
    // The first pair is off the map in x only and the second in y only, so each axis needs its own
    // check. One imp is defeated at all four places, and the checks after the loop cover them
    // together.
    for (auto [x, y] : {std::pair{-1, 3}, {3, 20}, {100, 100}, {INT_MIN, INT_MAX}}) {
        imp->cellX = x;
        imp->cellY = y;
        imp->OnDefeated();
    }
    EXPECT_TRUE(g_Field.traps.empty());
    EXPECT_TRUE(ActiveEffects().empty());
}
