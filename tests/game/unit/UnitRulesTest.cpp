// The base unit's rules: derived stats by kind, weapon kind and modifier;
// growth to a level; the Add clamps; the turn-start tick; the cell tests.
#include "tests/game/unit/UnitTestWorld.h"

#include <climits>

namespace {

class UnitRules : public UnitTestWorld {};

// Holds the seven rated stats in the order of the STAT_ indices, without move, which SetStats
// fills in itself.
struct StatBlock {
    int32_t str, mag, luck, def, res, skill, speed;
};

void SetStats(CBaseCharacter& unit, const StatBlock& s)
{
    // The order must match the STAT_ indices, since the array is copied straight over unit.stats.
    // The closing 5 lands in STAT_MOVE, which GrowToLevel's test relies on.
    const int32_t values[STAT_COUNT] = {s.str, s.mag, s.luck, s.def, s.res, s.skill, s.speed, 5};
    std::copy(std::begin(values), std::end(values), unit.stats);
}

}  // namespace

// Each row gives one unit and the values UpdateDerivedStats must leave on it. With dance 3 and
// drain 1 a base str of 5 counts as 5 + 3 - 1 = 7, and the sword row's attack of 11 is 4 above
// that. The armed third faction gets 9, the same 4 above its base str of 5, so its dance and drain
// change nothing.
TEST_F(UnitRules, DerivedStatsOfTheComputerSides)
{
    struct Case {
        const char* what;
        int32_t kind;
        StatBlock stats;
        int32_t dance, drain;   // on every stat
        int32_t weapon;         // catalogue number in the side's list, 0 unarmed
        int32_t ailment;
        int32_t avoidBonus;     // map object under the unit; INT_MIN none
        int32_t attack, hit, critical, avoid, effDef, rangeMin, rangeMax, weaponKind;
    };
    const StatBlock base{5, 6, 2, 7, 3, 4, 5};
    // Acid replaces the modified defence by half the base one: 7 / 2 gives 3 although a dance of 3
    // is active, and 9 / 2 gives 4 although a drain of 5 is. The last two rows differ only in the
    // map object's bonus: +10 gives avoid 20 and -10 gives 0, so the unit's own share is 10.
    const Case cases[] = {
        {"magic ignores the dance", UNIT_HUMAN_ENEMY, base, 3, 0, 35, 0, INT_MIN, 10, 90, 4, 6, 10, 1, 2, 18},
        {"sword uses effective str", UNIT_HUMAN_ENEMY, base, 3, 1, 1, 0, INT_MIN, 11, 85, 4, 6, 9, 1, 1, 16},
        {"rod attacks with base mag", UNIT_MONSTER_ENEMY, base, 3, 2, 10, 0, INT_MIN, 9, 80, 4, 6, 8, 1, 2, 25},
        {"heal staff with base mag", UNIT_BOSS, base, 0, 2, 50, 0, INT_MIN, 11, 110, 4, 6, 5, 1, 1, 19},
        {"unarmed enemy, effective str", UNIT_HUMAN_ENEMY, base, 3, 0, 0, 0, INT_MIN, 8, 10, 4, 6, 10, 0, 0, 0},
        {"acid halves base def", UNIT_HUMAN_ENEMY, base, 3, 0, 1, STATUS_ACID, INT_MIN, 12, 85, 4, 6, 3, 1, 1, 16},
        {"acid rounds toward zero", UNIT_BOSS, {5, 6, 2, 9, 3, 4, 5}, 0, 5, 0, STATUS_ACID, INT_MIN, 0, 10, 4, 6, 4, 0, 0, 0},
        {"third faction unarmed", UNIT_OTHER, base, 3, 2, 0, 0, INT_MIN, 5, 10, 4, 6, 7, 0, 0, 0},
        {"third faction armed", UNIT_OTHER, base, 3, 2, 1, 0, INT_MIN, 9, 85, 4, 6, 7, 1, 1, 16},
        {"grass under luck 5 speed 7", UNIT_HUMAN_ENEMY, {5, 6, 5, 7, 3, 4, 7}, 0, 0, 0, 0, 10, 5, 13, 4, 20, 7, 0, 0, 0},
        {"a field lowers avoid", UNIT_HUMAN_ENEMY, {5, 6, 5, 7, 3, 4, 7}, 0, 0, 0, 0, -10, 5, 13, 4, 0, 7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Items and map objects of the previous row would otherwise still be there, and an object
        // left on (4, 5) would change the avoid of a row that sets none.
        ResetWorld();
        CBaseCharacter* unit = c.kind == UNIT_OTHER ? static_cast<CBaseCharacter*>(MakeOther()) : MakeEnemy(c.kind);
        SetStats(*unit, c.stats);
        std::fill(std::begin(unit->danceBoost), std::end(unit->danceBoost), c.dance);
        std::fill(std::begin(unit->drain), std::end(unit->drain), c.drain);
        unit->ailment = c.ailment;
        // An unarmed row keeps the constructor's equippedItem of -1, which stands for no weapon.
        if (c.weapon != 0) {
            const int32_t index = c.kind == UNIT_OTHER ? g_ItemPool.CreateOtherItem(c.weapon)
                                                       : g_ItemPool.CreateEnemyItem(c.weapon);
            // A failed creation ends the whole test here, because the index would be useless to
            // every check below.
            ASSERT_GE(index, 0);
            unit->equippedItem = index;
        }
        // The avoid bonus is looked up by the unit's cell, so this has to be the cell that
        // PutMapObject fills, and both must be set before the update.
        unit->SetCell(4, 5);
        if (c.avoidBonus != INT_MIN)
            PutMapObject(4, 5, c.avoidBonus);
        unit->UpdateDerivedStats();
        EXPECT_EQ(unit->attack, c.attack);
        EXPECT_EQ(unit->hit, c.hit);
        EXPECT_EQ(unit->critical, c.critical);
        EXPECT_EQ(unit->avoid, c.avoid);
        EXPECT_EQ(unit->effStats[STAT_DEF], c.effDef);
        EXPECT_EQ(unit->rangeMin, c.rangeMin);
        EXPECT_EQ(unit->rangeMax, c.rangeMax);
        EXPECT_EQ(unit->weaponKind, c.weaponKind);
        EXPECT_EQ(unit->effMaxHp, unit->maxHp);
    }
}

// Losing the weapon resets its kind and range to 0 but leaves the last name in place, so
// weaponName alone does not tell whether a unit is armed.
TEST_F(UnitRules, WeaponNameStaysAfterTheWeaponIsGone)
{
    CEnemyCharacter* unit = MakeEnemy();
    unit->equippedItem = g_ItemPool.CreateEnemyItem(2);
    unit->UpdateDerivedStats();
    EXPECT_EQ(unit->weaponName, "スルドイソード");
    g_ItemPool.ClearEnemyItems();  // the unit's index is stale now: unarmed
    unit->UpdateDerivedStats();
    EXPECT_EQ(unit->weaponKind, 0);
    EXPECT_EQ(unit->rangeMax, 0);
    EXPECT_EQ(unit->weaponName, "スルドイソード");
    // The enemy list is empty by now, so 1 has no item behind it either. The extreme values cover
    // index checks that do arithmetic before comparing.
    for (int32_t bad : {-7, 1, INT_MAX, INT_MIN}) {
        unit->equippedItem = bad;
        unit->UpdateDerivedStats();
        EXPECT_EQ(unit->weaponKind, 0) << bad;
    }
}

// UpdateDerivedStats reaches the effective reset through the table, so an
// override of it takes part.
TEST_F(UnitRules, DerivedStatsCallTheEffectiveResetVirtually)
{
    // The base reset has to run first; called after the assignment it would overwrite the 42.
    struct Blessed : CEnemyCharacter {
        void ResetEffectiveStats() override
        {
            CEnemyCharacter::ResetEffectiveStats();
            effStats[STAT_STR] = 42;
        }
    } unit;
    // An unarmed human enemy attacks with its effective str, so attack shows which reset ran: 42
    // with the override, 3 from the plain stat without it. A third-faction unit would use base str
    // and show nothing.
    unit.kind = UNIT_HUMAN_ENEMY;
    unit.stats[STAT_STR] = 3;
    unit.UpdateDerivedStats();
    EXPECT_EQ(unit.attack, 42);
}

TEST_F(UnitRules, GrowToLevel)
{
    struct Case {
        int32_t rate, from, to;
        int32_t level, gain;
    };
    const Case cases[] = {
        {50, 1, 2, 2, 1},    // an exact half rounds up
        {45, 1, 2, 2, 0},
        {55, 1, 2, 2, 1},
        {25, 3, 5, 5, 1},    // 0.5 over two levels
        {100, 1, 11, 11, 10},
        {0, 1, 20, 20, 0},
        {50, 5, 3, 5, 0},    // below the current level: nothing
        {50, 5, 5, 5, 0},
    };
    for (const Case& c : cases) {
        CEnemyCharacter unit;
        unit.level = c.from;
        // One rate goes into every slot, the hit point one included, so a single gain column
        // serves stats, maxHp and hp.
        std::fill(std::begin(unit.growth), std::end(unit.growth), c.rate);
        SetStats(unit, {1, 2, 3, 4, 5, 6, 7});
        unit.maxHp = unit.hp = 20;
        unit.GrowToLevel(c.to);
        SCOPED_TRACE(testing::Message() << c.rate << "% " << c.from << "->" << c.to);
        EXPECT_EQ(unit.level, c.level);
        EXPECT_EQ(unit.maxHp, 20 + c.gain);
        EXPECT_EQ(unit.hp, 20 + c.gain);
        // SetStats gave stat s the value s + 1, so a gain written to the wrong stat shows up.
        for (int s = STAT_STR; s <= STAT_SPEED; ++s)
            EXPECT_EQ(unit.stats[s], s + 1 + c.gain) << s;
        EXPECT_EQ(unit.stats[STAT_MOVE], 5);  // move never grows
    }
}

TEST_F(UnitRules, GrowthUsesItsOwnRatePerStatAndHpLast)
{
    CEnemyCharacter unit;
    // The eighth slot, which lines up with STAT_MOVE in the stats, holds the growth rate of hit
    // points.
    const int32_t rates[STAT_COUNT] = {100, 0, 50, 45, 200, 10, 90, 60};
    std::copy(std::begin(rates), std::end(rates), unit.growth);
    unit.GrowToLevel(3);  // two levels
    // Two levels at 45 % make 0.9, rounded to 1, while 10 % makes 0.2, rounded to 0. The loop
    // stops at STAT_SPEED, so the last entry is not compared; hit points are checked on their own.
    const int32_t gains[STAT_COUNT] = {2, 0, 1, 1, 4, 0, 2, 0};
    for (int s = STAT_STR; s <= STAT_SPEED; ++s)
        EXPECT_EQ(unit.stats[s], gains[s]) << s;
    EXPECT_EQ(unit.maxHp, 1);  // 60 % over two levels: 1.2 + 0.5
}

// From -5 to INT_MAX the level difference itself does not fit in 32 bits, so both the difference
// and the gain need wider or saturating arithmetic. The results must stop at INT_MAX and not wrap
// to negative.
TEST_F(UnitRules, AbsurdLevelsSaturate)
{
    CEnemyCharacter unit;
    std::fill(std::begin(unit.growth), std::end(unit.growth), 100);
    unit.stats[STAT_STR] = 5;
    unit.hp = unit.maxHp = 30;
    unit.level = -5;
    unit.GrowToLevel(INT_MAX);
    EXPECT_EQ(unit.level, INT_MAX);
    EXPECT_EQ(unit.stats[STAT_STR], INT_MAX);
    EXPECT_EQ(unit.maxHp, INT_MAX);
    EXPECT_EQ(unit.hp, INT_MAX);
    // A target below the current level is ignored, even at the far end of the range.
    unit.GrowToLevel(INT_MIN);
    EXPECT_EQ(unit.level, INT_MAX);
}

TEST_F(UnitRules, AddOperationsClamp)
{
    // Every row lists all four values, so a call that touches a neighbouring field fails too. The
    // limits differ: hp stays within 0 and maxHp, str has a cap but no floor, move stops only at
    // INT_MAX, and maxHp stops at hpCap. Lowering maxHp to 5 leaves hp at 10, above it.
    struct Case {
        const char* op;
        void (CBaseCharacter::*add)(int32_t);
        int32_t n;
        int32_t hp, maxHp, str, move;  // after the call
    };
    // Start: hp 10 of 20 (cap 25), str 5 (cap 8), move 5.
    const Case cases[] = {
        {"hp +5", &CBaseCharacter::AddHp, 5, 15, 20, 5, 5},
        {"hp past max", &CBaseCharacter::AddHp, 50, 20, 20, 5, 5},
        {"hp -9 leaves 1", &CBaseCharacter::AddHp, -9, 1, 20, 5, 5},
        {"hp -999", &CBaseCharacter::AddHp, -999, 0, 20, 5, 5},
        {"hp INT_MAX", &CBaseCharacter::AddHp, INT_MAX, 20, 20, 5, 5},
        {"hp INT_MIN", &CBaseCharacter::AddHp, INT_MIN, 0, 20, 5, 5},
        {"str +2", &CBaseCharacter::AddStr, 2, 10, 20, 7, 5},
        {"str past cap", &CBaseCharacter::AddStr, 10, 10, 20, 8, 5},
        {"str -3, no floor", &CBaseCharacter::AddStr, -3, 10, 20, 2, 5},
        {"str INT_MIN", &CBaseCharacter::AddStr, INT_MIN, 10, 20, INT_MIN + 5, 5},
        {"move +100, no cap", &CBaseCharacter::AddMove, 100, 10, 20, 5, 105},
        {"move INT_MAX", &CBaseCharacter::AddMove, INT_MAX, 10, 20, 5, INT_MAX},
        {"max hp +3, hp kept", &CBaseCharacter::AddMaxHp, 3, 10, 23, 5, 5},
        {"max hp past cap", &CBaseCharacter::AddMaxHp, 10, 10, 25, 5, 5},
        {"max hp -15, hp kept", &CBaseCharacter::AddMaxHp, -15, 10, 5, 5, 5},
    };
    for (const Case& c : cases) {
        CEnemyCharacter unit;
        unit.hp = 10;
        unit.maxHp = 20;
        unit.hpCap = 25;
        unit.stats[STAT_STR] = 5;
        unit.statCaps[STAT_STR] = 8;
        unit.stats[STAT_MOVE] = 5;
        (unit.*c.add)(c.n);
        EXPECT_EQ(unit.hp, c.hp) << c.op;
        EXPECT_EQ(unit.maxHp, c.maxHp) << c.op;
        EXPECT_EQ(unit.stats[STAT_STR], c.str) << c.op;
        EXPECT_EQ(unit.stats[STAT_MOVE], c.move) << c.op;
    }
}

TEST_F(UnitRules, EachStatAddRaisesItsOwnStatUpToItsOwnCap)
{
    using Add = void (*)(CBaseCharacter&, int32_t);
    // The entries must follow the STAT_ order from STAT_STR to STAT_SPEED, because the loop below
    // uses the stat index to pick the call.
    const Add adds[] = {
        [](CBaseCharacter& u, int32_t n) { u.AddStr(n); },  [](CBaseCharacter& u, int32_t n) { u.AddMag(n); },
        [](CBaseCharacter& u, int32_t n) { u.AddLuck(n); }, [](CBaseCharacter& u, int32_t n) { u.AddDef(n); },
        [](CBaseCharacter& u, int32_t n) { u.AddRes(n); },  [](CBaseCharacter& u, int32_t n) { u.AddSkill(n); },
        [](CBaseCharacter& u, int32_t n) { u.AddSpeed(n); },
    };
    for (int s = STAT_STR; s <= STAT_SPEED; ++s) {
        CEnemyCharacter unit;
        // Each cap is different, so using another stat's cap is noticed: adding 100 to def, index
        // 3, must stop at 13, with every other stat, move included, still 0.
        for (int i = 0; i < kStatCapCount; ++i)
            unit.statCaps[i] = 10 + i;
        adds[s](unit, 100);
        for (int t = 0; t < STAT_COUNT; ++t)
            EXPECT_EQ(unit.stats[t], t == s ? 10 + s : 0) << s << " " << t;
    }
}

// Only values above zero count down. A 3 becomes 2 and a 1 runs out at 0, while 0 and -2 stay, so
// a negative modifier does not wear off through this tick.
TEST_F(UnitRules, TurnStartLowersEveryRaisedModifierByOne)
{
    CEnemyCharacter unit;
    const int32_t before[STAT_COUNT] = {3, 1, 0, -2, 5, 2, 1, 4};
    const int32_t after[STAT_COUNT] = {2, 0, 0, -2, 4, 1, 0, 3};
    for (int32_t* block : {unit.itemBoost, unit.danceBoost, unit.drain})
        std::copy(std::begin(before), std::end(before), block);
    unit.standGuard = 1;
    unit.TickModifiers();
    EXPECT_EQ(unit.standGuard, 0);
    for (int32_t* block : {unit.itemBoost, unit.danceBoost, unit.drain})
        EXPECT_TRUE(std::equal(std::begin(after), std::end(after), block));
}

TEST_F(UnitRules, CellOccupiedByAnyUnitKind)
{
    CEnemyCharacter unit;
    // Kinds 1 to 5 count as units; 0 and 6, the values just outside that range, must leave the
    // cell free.
    for (int32_t layerValue = 0; layerValue <= 6; ++layerValue) {
        g_Field.Cell(LAYER_UNIT_KIND, 3, 4) = layerValue;
        unit.TestCellOccupied(3, 4);
        EXPECT_EQ(unit.cellOccupied, layerValue >= 1 && layerValue <= 5 ? 1 : 0) << layerValue;
    }
    // These cells lie off the 20 x 20 map, where reading the layer is not allowed. The flag is set
    // to 1 before each call, so the test has to clear it and not merely return early.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {20, 0}, {0, 20}, {INT_MAX, INT_MIN}}) {
        unit.cellOccupied = 1;
        unit.TestCellOccupied(x, y);
        EXPECT_EQ(unit.cellOccupied, 0) << x << "," << y;
    }
}

// Pixels follow from the cell as (cell + 3) * 60: column 19 gives 1320 and row 2 gives 300.
TEST_F(UnitRules, SetCellKeepsUnitsOnTheMap)
{
    CEnemyCharacter unit;
    unit.SetCell(19, 2);
    EXPECT_EQ(unit.cellX, 19);
    EXPECT_EQ(unit.cellY, 2);
    EXPECT_EQ(unit.pixelX, 1320.0f);
    EXPECT_EQ(unit.pixelY, 300.0f);
    // A bad coordinate rejects the pair as a whole: (3, 20) has a valid column, yet cellX stays
    // 19.
    for (auto [x, y] : {std::pair{20, 2}, {-1, 2}, {3, 20}, {3, -1}, {INT_MIN, INT_MAX}}) {
        unit.SetCell(x, y);
        EXPECT_EQ(unit.cellX, 19) << x << "," << y;
        EXPECT_EQ(unit.cellY, 2);
    }
    g_MapMaxX = g_MapMaxY = 150;  // a stage that claims more than the layers hold
    // Two limits apply, the stage's size and the 100 cells a layer has per side. Cell 99 passes
    // both; 100 is within the claimed 150 but is refused.
    unit.SetCell(99, 99);
    EXPECT_EQ(unit.cellX, 99);
    unit.SetCell(100, 5);
    EXPECT_EQ(unit.cellX, 99);
}

// Index fields start at -1 because 0 is a valid index; a zeroed unit would seem to hold the first
// item of the pool.
TEST_F(UnitRules, ConstructorDefaults)
{
    CEnemyCharacter unit;
    EXPECT_EQ(unit.level, 1);
    EXPECT_EQ(unit.animStep, 11);
    EXPECT_EQ(unit.commandItemSlot, -1);
    EXPECT_EQ(unit.equippedItem, -1);
    EXPECT_EQ(std::count(std::begin(unit.items), std::end(unit.items), -1), kInventorySlots);
    EXPECT_EQ(std::count(std::begin(unit.usableKinds), std::end(unit.usableKinds), -1), kUsableKindSlots);
    // Seven stats grow at 10 % and hit points, in the last slot, at 30 %.
    const int32_t growth[STAT_COUNT] = {10, 10, 10, 10, 10, 10, 10, 30};
    EXPECT_TRUE(std::equal(std::begin(growth), std::end(growth), unit.growth));
    // Corner and middle cells stand in for the whole grid. A move cost of 100 is the starting
    // value, while the attack and direction grids start at 0.
    EXPECT_EQ(unit.moveCostGrid[0][0], 100);
    EXPECT_EQ(unit.moveCostGrid[99][99], 100);
    EXPECT_EQ(unit.attackGrid[50][50], 0);
    EXPECT_EQ(unit.fromDirGrid[99][0], 0);
    for (int i = 0; i < kFightRows; ++i) {
        EXPECT_EQ(unit.fightTalks.partner[i], -1);
        EXPECT_EQ(unit.fightFlags.partner[i], -1);
    }
    COtherCharacter other;
    EXPECT_EQ(other.targetsPlayers, 0);

    CPlayerCharacter player;
    EXPECT_EQ(player.kind, UNIT_PLAYER);
    EXPECT_EQ(player.side, SIDE_PLAYER);
    EXPECT_EQ(player.mapPresence, PRESENCE_ON_MAP);
    EXPECT_EQ(player.carryCandidate, -1);
    EXPECT_EQ(player.carriedUnit, -1);
    EXPECT_EQ(player.canUndoMove, 1);
    EXPECT_EQ(std::count(std::begin(player.nearPartners), std::end(player.nearPartners), -1), 4);
    EXPECT_EQ(player.joined, 0);
    EXPECT_EQ(std::count(std::begin(player.bondRank), std::end(player.bondRank), 0), kPlayerCount);
}
