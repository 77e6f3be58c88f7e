// The player unit's rules: derived stats (modifiers, stand guard, weapons,
// bonds by adjacency and rank, a carried partner, carrying, avoid, acid),
// experience, finishing an action, and the bond lookups and pair counts.
#include "game/battle/CMapCursor.h"
#include "game/unit/PlayerBonds.h"

#include "tests/game/unit/UnitTestWorld.h"

#include <climits>

namespace {

class PlayerRules : public UnitTestWorld {
protected:
    void SetUp() override
    {
        UnitTestWorld::SetUp();
        MakePlayers();
        // Everybody off the map at (0, 0) unless a test puts them on it.
        for (CPlayerCharacter* unit : g_Field.players)
            unit->mapPresence = PRESENCE_OFF_MAP;
        // The pair counts are global, so those left by an earlier test would add to what
        // CountPairSorties produces.
        std::fill(&g_PairSortieCount[0][0], &g_PairSortieCount[0][0] + kPlayerCount * kPlayerCount, 0);
    }

    static CPlayerCharacter& Unit(int32_t id) { return *g_Field.players[id]; }

    // Can be called again to move a unit. It sets presence and cell only; stats, bonds and
    // modifiers stay as the last case left them.
    static CPlayerCharacter& OnMap(int32_t id, int32_t x, int32_t y)
    {
        CPlayerCharacter& unit = Unit(id);
        unit.mapPresence = PRESENCE_ON_MAP;
        unit.SetCell(x, y);
        return unit;
    }

    // Player item `number` taken by `unit`, which may equip every weapon kind.
    static void Arm(CPlayerCharacter& unit, int32_t number)
    {
        const int32_t kinds[] = {ITEM_SWORD, ITEM_FIRE_MAGIC, ITEM_WIND_ICE_MAGIC, ITEM_HEAL_STAFF};
        std::copy(std::begin(kinds), std::end(kinds), unit.usableKinds);
        const int32_t index = g_ItemPool.CreatePlayerItem(number);
        // A failed ASSERT leaves this helper but not the test that called it. The index is checked
        // first so that a failed creation is not handed to TakeItem.
        ASSERT_GE(index, 0);
        unit.TakeItem(index);
        // Taking the item is expected to equip it too, and the weapon values checked by the
        // callers rest on that.
        ASSERT_EQ(unit.equippedItem, index);
    }
};

using Stats = std::array<int32_t, STAT_COUNT>;

// Writes the base values only; the effective ones follow at the next UpdateDerivedStats.
void SetStats(CBaseCharacter& unit, const Stats& stats)
{
    std::copy(stats.begin(), stats.end(), unit.stats);
}

Stats EffStats(const CBaseCharacter& unit)
{
    Stats out;
    std::copy(std::begin(unit.effStats), std::end(unit.effStats), out.begin());
    return out;
}

}  // namespace

TEST_F(PlayerRules, EffectiveStatsWithModifiersStandGuardAndAcid)
{
    struct Case {
        const char* what;
        Stats dance, drain, item;
        bool guard;
        bool acid;
        Stats expected;
    };
    // str 4 (below the guard's 5), mag 12, luck 5, def 19, res 11, skill 25,
    // speed 18, move 6: the guard adds 0, 2, 1, 3, 1, 3, 2 and nothing to move.
    const Stats base{4, 12, 5, 19, 11, 25, 18, 6};
    const Stats none{};
    // In the second row str is 4 + 1 = 5, mag 12 - 3 = 9, luck 5 + 4 = 9, speed 18 - 1 = 17 and
    // move 6 + 2 + 1 = 9. In the fourth, str ends at 4 + 3 = 7; a guard that looked at the raised
    // 7 would add 1 more. Acid leaves def at 9 whether an item raises it by 5 and the guard by 3
    // or a drain takes 4.
    const Case cases[] = {
        {"no modifiers", none, none, none, false, false, base},
        {"dance, drain and item raises", {1, 0, 0, 0, 0, 0, 0, 2}, {0, 3, 0, 0, 0, 0, 1, 0}, {0, 0, 4, 0, 0, 0, 0, 1},
         false, false, {5, 9, 9, 19, 11, 25, 17, 9}},
        {"stand guard by base value", none, none, none, true, false, {4, 14, 6, 22, 12, 28, 20, 6}},
        {"the guard reads base, not raised, values", none, none, {3, 0, 0, 0, 0, 0, 0, 0}, true, false,
         {7, 14, 6, 22, 12, 28, 20, 6}},
        {"acid overrides every raise", none, none, {0, 0, 0, 5, 0, 0, 0, 0}, true, true,
         {4, 14, 6, 9, 12, 28, 20, 6}},
        {"acid with a drain", none, {0, 0, 0, 4, 0, 0, 0, 0}, none, false, true, {4, 12, 5, 9, 11, 25, 18, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPlayerCharacter& unit = OnMap(0, 3, 3);
        SetStats(unit, base);
        // The same unit serves every row, so each modifier set, the guard and the ailment are
        // overwritten even when the row has none.
        std::copy(c.dance.begin(), c.dance.end(), unit.danceBoost);
        std::copy(c.drain.begin(), c.drain.end(), unit.drain);
        std::copy(c.item.begin(), c.item.end(), unit.itemBoost);
        unit.standGuard = c.guard;
        unit.ailment = c.acid ? STATUS_ACID : STATUS_NONE;
        unit.UpdateDerivedStats();
        EXPECT_EQ(EffStats(unit), c.expected);
    }
}

TEST_F(PlayerRules, WeaponValuesComeFromEffectiveStats)
{
    struct Case {
        const char* what;
        int32_t number;  // player catalogue number, 0 unarmed
        int32_t attack, hit, critical, rangeMin, rangeMax, weaponKind;
        const char* weaponName;
    };
    // Effective str 8, mag 6, luck 5, skill 9 (base str 6, mag 3 and skill 7
    // raised by items).
    const Case cases[] = {
        {"sword: power + effective str", 12, 15, 118, 19, 1, 1, ITEM_SWORD, "双龍刀"},
        {"fire magic: power + effective mag", 41, 14, 93, 14, 1, 2, ITEM_FIRE_MAGIC, "フレイムタロット"},
        {"wind or ice magic", 46, 13, 123, 9, 1, 2, ITEM_WIND_ICE_MAGIC, "アイスサファイア"},
        {"heal staff attacks on magic", 31, 26, 123, 9, 1, 1, ITEM_HEAL_STAFF, "すごいやしの杖"},
        {"unarmed: no attack at all", 0, 0, 0, 0, 0, 0, 0, "素手"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each row keeps the last row's weapon out of the unit's hands.
        // MakePlayers has to follow before OnMap can index the player list.
        ResetWorld();
        MakePlayers();
        CPlayerCharacter& unit = OnMap(0, 3, 3);
        SetStats(unit, {6, 3, 5, 2, 2, 7, 4, 5});
        unit.itemBoost[STAT_STR] = 2;
        unit.itemBoost[STAT_MAG] = 3;
        unit.itemBoost[STAT_SKILL] = 2;
        // Starting from some other name shows that the unarmed row really writes its own.
        unit.weaponName = "前の武器";
        if (c.number != 0)
            Arm(unit, c.number);
        unit.UpdateDerivedStats();
        EXPECT_EQ(unit.attack, c.attack);
        EXPECT_EQ(unit.hit, c.hit);
        EXPECT_EQ(unit.critical, c.critical);
        EXPECT_EQ(unit.rangeMin, c.rangeMin);
        EXPECT_EQ(unit.rangeMax, c.rangeMax);
        EXPECT_EQ(unit.weaponKind, c.weaponKind);
        EXPECT_EQ(unit.weaponName, c.weaponName);
    }
}

TEST_F(PlayerRules, AStaleEquippedIndexIsUnarmed)
{
    CPlayerCharacter& unit = OnMap(0, 3, 3);
    Arm(unit, 12);
    // Empties the pool behind the unit's back: the index Arm equipped now leads to no item, and
    // the update must fall back to the unarmed values.
    g_ItemPool.ClearPlayerItems();
    unit.UpdateDerivedStats();
    EXPECT_EQ(unit.attack, 0);
    EXPECT_EQ(unit.weaponName, "素手");
}

TEST_F(PlayerRules, BondBonusesByAdjacencyAndRank)
{
    struct Case {
        const char* what;
        int32_t giverX, giverY;
        int32_t rank;           // in both directions
        int32_t statA, statB;   // BondStat codes
        int32_t giverPresence;
        int32_t giverState;
        Stats gain;             // on the receiver's effective stats
        int32_t listed;         // nearPartners[0]
    };
    // Receiver (unit 0) at (5, 5); giver unit 1 with amounts A {0, 1, 3} and
    // B {2, 4, 7}.
    const Stats none{};
    // Rank n lends entry n - 1 of each amount list, so rank 2 gives 1 from A and 4 from B, here to
    // speed and res. Being listed and lending are separate: at rank 1 the amount is 0, and with
    // unknown stat codes nothing is added, yet the partner is listed in both rows.
    const Case cases[] = {
        {"rank 3 skill lends 3", 5, 6, 3, BOND_SKILL, -1, PRESENCE_ON_MAP, ACTION_READY, {0, 0, 0, 0, 0, 3, 0, 0}, 1},
        {"rank 1 lends the first amount, 0", 6, 5, 1, BOND_SKILL, -1, PRESENCE_ON_MAP, ACTION_READY, none, 1},
        {"both stats at rank 2, codes mapped", 4, 5, 2, BOND_SPEED, BOND_RES, PRESENCE_ON_MAP, ACTION_DONE,
         {0, 0, 0, 0, 4, 0, 1, 0}, 1},
        {"luck and def codes", 5, 4, 3, BOND_LUCK, BOND_DEF, PRESENCE_ON_MAP, ACTION_READY, {0, 0, 3, 7, 0, 0, 0, 0}, 1},
        {"same cell counts as adjacent", 5, 5, 3, BOND_STR, BOND_MAG, PRESENCE_ON_MAP, ACTION_READY,
         {3, 7, 0, 0, 0, 0, 0, 0}, 1},
        {"rank 0: no bond", 5, 6, 0, BOND_STR, BOND_MAG, PRESENCE_ON_MAP, ACTION_READY, none, -1},
        {"rank 4 from a save: nothing", 5, 6, 4, BOND_STR, BOND_MAG, PRESENCE_ON_MAP, ACTION_READY, none, -1},
        {"rank -1 from a save: nothing", 5, 6, -1, BOND_STR, BOND_MAG, PRESENCE_ON_MAP, ACTION_READY, none, -1},
        {"stat codes outside 0-6 add nothing", 5, 6, 3, 7, -1, PRESENCE_ON_MAP, ACTION_READY, none, 1},
        {"diagonal is two cells away", 6, 6, 3, BOND_STR, BOND_MAG, PRESENCE_ON_MAP, ACTION_READY, none, -1},
        {"a carried partner gives nothing", 5, 6, 3, BOND_STR, BOND_MAG, PRESENCE_ON_MAP, ACTION_CARRIED, none, -1},
        {"a withdrawn partner gives nothing", 5, 6, 3, BOND_STR, BOND_MAG, PRESENCE_WITHDRAWN, ACTION_READY, none, -1},
    };
    const Stats base{4, 4, 4, 4, 4, 4, 4, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPlayerCharacter& receiver = OnMap(0, 5, 5);
        CPlayerCharacter& giver = OnMap(1, c.giverX, c.giverY);
        // Has to come after OnMap, which puts the giver on the map.
        giver.mapPresence = c.giverPresence;
        giver.actionState = c.giverState;
        SetStats(receiver, base);
        // Both directions get the same rank, so the rows do not depend on which of the two entries
        // is read.
        giver.bondRank[0] = receiver.bondRank[1] = c.rank;
        giver.bondStatA = c.statA;
        giver.bondStatB = c.statB;
        const int32_t amountsA[] = {0, 1, 3}, amountsB[] = {2, 4, 7};
        std::copy(std::begin(amountsA), std::end(amountsA), giver.bondAmountA);
        std::copy(std::begin(amountsB), std::end(amountsB), giver.bondAmountB);
        // Only the receiver is updated; its own update collects what the neighbours lend.
        receiver.UpdateDerivedStats();
        Stats expected;
        for (int i = 0; i < STAT_COUNT; ++i)
            expected[i] = base[i] + c.gain[i];
        EXPECT_EQ(EffStats(receiver), expected);
        EXPECT_EQ(receiver.nearPartners[0], c.listed);
        EXPECT_EQ(receiver.nearPartners[1], -1);
    }
}

TEST_F(PlayerRules, NearPartnersListFourButEveryNeighbourLends)
{
    CPlayerCharacter& receiver = OnMap(0, 5, 5);
    // Five bonded partners: the four neighbours and one on the same cell;
    // unit 9 stands next to the receiver without a bond.
    const int32_t partners[][3] = {{2, 5, 5}, {3, 5, 4}, {6, 4, 5}, {8, 6, 5}, {11, 5, 6}};
    for (const auto& p : partners) {
        CPlayerCharacter& partner = OnMap(p[0], p[1], p[2]);
        // Rank 1 goes with amount entry 0, so each partner lends exactly 1 str.
        partner.bondRank[0] = receiver.bondRank[p[0]] = 1;
        partner.bondStatA = BOND_STR;
        partner.bondAmountA[0] = 1;
        partner.bondStatB = -1;
    }
    OnMap(9, 4, 5);
    receiver.UpdateDerivedStats();
    // Five partners lend 1 each on top of a base str of 0, so unit 11 counts although the list
    // below has no room for it.
    EXPECT_EQ(receiver.effStats[STAT_STR], 5);
    const int32_t listed[] = {2, 3, 6, 8};
    EXPECT_TRUE(std::equal(std::begin(listed), std::end(listed), receiver.nearPartners));
    // The list is rebuilt each frame.
    for (int id : {2, 3, 6, 8, 11})
        Unit(id).mapPresence = PRESENCE_OFF_MAP;
    receiver.UpdateDerivedStats();
    EXPECT_EQ(receiver.nearPartners[0], -1);
    // The effective value is built from the base again on each update, so earlier bonuses do not
    // pile up.
    EXPECT_EQ(receiver.effStats[STAT_STR], 0);
}

TEST_F(PlayerRules, ApplyBondBonusToIgnoresReceiversOutsideTheParty)
{
    CPlayerCharacter& giver = OnMap(1, 5, 5);
    giver.bondStatA = BOND_STR;
    // Entry 2 is the amount for rank 3, the rank set after the loop.
    giver.bondAmountA[2] = 9;
    for (int32_t receiver : {-1, 14, INT_MIN, INT_MAX})
        giver.ApplyBondBonusTo(receiver);  // no entry to read or write
    giver.bondRank[0] = 3;
    Unit(0).effStats[STAT_STR] = 1;
    giver.ApplyBondBonusTo(0);
    // The bonus goes on top of the current effective value, 1 + 9, with no new calculation from
    // the base stats.
    EXPECT_EQ(Unit(0).effStats[STAT_STR], 10);
}

TEST_F(PlayerRules, ItemRaiseCountsDownOnePerTurn)
{
    CPlayerCharacter& unit = OnMap(0, 2, 2);
    SetStats(unit, {5, 5, 5, 5, 5, 5, 5, 5});
    unit.itemBoost[STAT_RES] = 3;
    // The raise of 3 shows in full on the first update, and each tick then takes 1: 5 + 3, 5 + 2,
    // 5 + 1, 5. The second 5 shows that the count stops at 0 and does not turn into a penalty.
    for (int32_t expected : {8, 7, 6, 5, 5}) {
        unit.UpdateDerivedStats();
        EXPECT_EQ(unit.effStats[STAT_RES], expected);
        unit.TickModifiers();
    }
}

TEST_F(PlayerRules, AvoidUsesEffectiveLuckAndSpeedAndTheCellBonus)
{
    CPlayerCharacter& unit = OnMap(0, 4, 5);
    SetStats(unit, {5, 5, 5, 5, 5, 5, 7, 5});
    unit.UpdateDerivedStats();
    EXPECT_EQ(unit.avoid, 10);  // trunc(3.0 + 7)
    PutMapObject(4, 5, 10);
    unit.itemBoost[STAT_LUCK] = 3;  // luck 8: 4.8
    unit.itemBoost[STAT_SPEED] = 2;
    unit.UpdateDerivedStats();
    // Luck 8 gives 4.8, speed is 7 + 2 = 9 and the cell adds 10. The sum of 23.8 is cut to 23;
    // rounding would give 24.
    EXPECT_EQ(unit.avoid, 23);
}

TEST_F(PlayerRules, UnitThirteenTakesItsCarriedComradeAlong)
{
    CPlayerCharacter& carrier = OnMap(13, 7, 8);
    CPlayerCharacter& comrade = OnMap(4, 2, 2);
    comrade.actionState = ACTION_CARRIED;
    carrier.carriedUnit = 4;
    // A position that does not belong to the cell shows that the comrade takes over the pixel
    // position itself and so follows the walk smoothly, with no jump from cell to cell.
    carrier.pixelX = 611.0f;  // mid-walk
    carrier.UpdateDerivedStats();
    EXPECT_EQ(comrade.cellX, 7);
    EXPECT_EQ(comrade.cellY, 8);
    EXPECT_EQ(comrade.pixelX, 611.0f);
    EXPECT_EQ(comrade.pixelY, carrier.pixelY);

    // Another unit with a carried index moves nobody; indexes a save file may
    // hold outside 0-13 are ignored.
    CPlayerCharacter& other = OnMap(5, 1, 1);
    // Unit 5 stands at (1, 1), so the comrade would leave column 7 if carrying worked for any
    // unit.
    other.carriedUnit = 4;
    other.UpdateDerivedStats();
    EXPECT_EQ(comrade.cellX, 7);
    for (int32_t index : {-7, 14, 1000}) {
        carrier.carriedUnit = index;
        carrier.UpdateDerivedStats();
    }
    EXPECT_EQ(comrade.cellX, 7);
}

TEST_F(PlayerRules, AddExpStopsAt99AndCountsEverything)
{
    struct Case {
        int32_t exp, n, expectExp, total;
    };
    // exp and totalExp part ways at the cap: 20 + 150 leaves exp at 99 while the total takes the
    // full 150, and a unit already at 99 still adds its 1 to the total.
    const Case cases[] = {{20, 150, 99, 150}, {50, 30, 80, 30}, {99, 1, 99, 1}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        CPlayerCharacter& unit = Unit(0);
        unit.exp = c.exp;
        unit.totalExp = 0;
        const int32_t level = unit.level;
        unit.AddExp(c.n);
        EXPECT_EQ(unit.exp, c.expectExp) << c.exp << " + " << c.n;
        EXPECT_EQ(unit.totalExp, c.total);
        // Reaching 99 does not raise the level; AddExp leaves it alone.
        EXPECT_EQ(unit.level, level);
    }
    // One below the limit, a gain of 50 must stop at INT_MAX, since signed overflow is undefined.
    Unit(0).totalExp = INT_MAX - 1;
    Unit(0).AddExp(50);
    EXPECT_EQ(Unit(0).totalExp, INT_MAX);
}

TEST_F(PlayerRules, FinishActionEndsTheActionFromOutsideTheMenu)
{
    CPlayerCharacter& unit = OnMap(3, 2, 2);
    // Each field starts at a value other than the one expected afterwards, so a reset that is left
    // out shows up.
    unit.rangeShown = 1;
    g_MapCursor.pathIndex = 4;
    g_MapCursor.movePoints = 3;
    g_BattleMap.subState = 40;
    g_PlayerActionCount = 6;
    unit.FinishAction();
    EXPECT_EQ(unit.actionState, ACTION_DONE);
    EXPECT_EQ(unit.rangeShown, 0);
    EXPECT_EQ(g_MapCursor.pathIndex, 0);
    EXPECT_EQ(g_MapCursor.movePoints, 0);
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    EXPECT_EQ(g_PlayerActionCount, 7);
    // The cursor is global and goes back to its default state for the tests that follow.
    g_MapCursor = CMapCursor();
}

TEST_F(PlayerRules, GetBondRankReadsTheLowerIndexEntry)
{
    Unit(2).bondRank[5] = 2;
    Unit(5).bondRank[2] = 3;  // not the authoritative entry
    Unit(0).bondRank[13] = 1;
    Unit(4).bondRank[4] = 3;
    struct Case {
        int32_t a, b, rank;
    };
    // Both orders of 2 and 5 read bondRank[5] of unit 2, the lower index, and give 2. A unit
    // paired with itself gives 0 even though unit 4 holds a 3 there, and so does an index outside
    // 0-13 on either side.
    const Case cases[] = {{5, 2, 2}, {2, 5, 2}, {13, 0, 1}, {4, 4, 0}, {-1, 3, 0}, {3, -1, 0},
                          {14, 2, 0}, {2, 14, 0}, {INT_MIN, 0, 0}, {0, INT_MAX, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GetBondRank(c.a, c.b), c.rank) << c.a << ", " << c.b;
    // With the list emptied, ids that are in range still have no unit behind them, so the lookup
    // must check the list before it reads.
    FreeAll(g_Field.players);
    EXPECT_EQ(GetBondRank(2, 5), 0);  // no player list yet
}

TEST_F(PlayerRules, CountPairSortiesCountsUnitsThatFinishedTheBattle)
{
    // 0 on the map, 1 withdrawn, 5 on the map: they count. 2 on the map but
    // defeated, 3 off the map, 4 defeated and off, 6 a presence no rule
    // knows: they do not.
    const int32_t presences[] = {1, 2, 1, 0, 3, 1, 9};
    // Units 7 to 13 keep the off-map presence from SetUp and do not count either.
    for (int32_t id = 0; id < 7; ++id)
        Unit(id).mapPresence = presences[id];
    Unit(2).defeated = 1;
    g_PairSortieCount[0][1] = 4;
    g_PairSortieCount[1][5] = INT_MAX;  // saturates
    g_PairSortieCount[1][0] = 8;        // below the diagonal: never touched
    CountPairSorties();
    // Units 0, 1 and 5 count, which makes the pairs (0, 1), (0, 5) and (1, 5): 4 becomes 5, 0
    // becomes 1, and INT_MAX stays where it is. The whole table is checked so that a stray write
    // elsewhere shows.
    for (int32_t i = 0; i < kPlayerCount; ++i)
        for (int32_t j = 0; j < kPlayerCount; ++j) {
            int32_t expected = 0;
            if (i == 0 && j == 1)
                expected = 5;
            else if (i == 0 && j == 5)
                expected = 1;
            else if (i == 1 && j == 5)
                expected = INT_MAX;
            else if (i == 1 && j == 0)
                expected = 8;
            EXPECT_EQ(g_PairSortieCount[i][j], expected) << i << ", " << j;
        }
}

TEST_F(PlayerRules, ClearPairSortieCountsClearsTheEntriesAboveTheDiagonal)
{
    // SetUp has already zeroed the table, so it is filled with 7 to tell cleared entries from
    // untouched ones.
    std::fill(&g_PairSortieCount[0][0], &g_PairSortieCount[0][0] + kPlayerCount * kPlayerCount, 7);
    ClearPairSortieCounts();
    int cleared = 0;
    for (int32_t i = 0; i < kPlayerCount; ++i)
        for (int32_t j = 0; j < kPlayerCount; ++j) {
            EXPECT_EQ(g_PairSortieCount[i][j], i < j ? 0 : 7) << i << ", " << j;
            cleared += i < j;
        }
    // A party of 14 has 14 * 13 / 2 = 91 pairs above the diagonal.
    EXPECT_EQ(cleared, 91);
}
