// The forecast as a table: each weapon-kind group, effective damage, fixed
// damage, the staves, an unarmed unit and the clamps.
#include "tests/game/battle/FightWorld.h"

#include <optional>
#include <string>

namespace {

using fighttest::Fighter;
using fighttest::FightWorld;

// Pairs left and right fighters with the numbers the battle scene must forecast for them. Each
// table row rebuilds the world, places both units through Meet and reads the results from the
// shared g_BattleScene, so no frame of the fight ever runs. The tests after the table change an
// index, a side or a unit and call ComputeForecast again. What the earlier call left in the scene
// is therefore part of their checks, and the order of their statements matters.
struct ForecastCase {
    const char* name;
    Fighter left;
    Fighter right;
    // The rows fill these fields by position, so a new field placed before the last one would
    // shift the values of the longer rows. An empty optional means that the row does not check
    // that number.
    std::optional<int32_t> leftDamage = std::nullopt;
    std::optional<int32_t> rightDamage = std::nullopt;
    std::optional<int32_t> leftHit = std::nullopt;
    std::optional<int32_t> rightHit = std::nullopt;
    std::optional<int32_t> leftCrit = std::nullopt;
    std::optional<int32_t> rightCrit = std::nullopt;
    // Unlike the optionals, these four flags are compared for every row. A row that leaves them
    // out asserts false, which is how the sword against a flyer proves that it gets no bonus.
    bool leftEffective = false;
    bool rightEffective = false;
    bool leftDoubles = false;
    bool rightDoubles = false;
    // Last in the order, so only the staff rows reach it. It is the target's HP after the heal: 20
    // + 15 is held at the maximum of 30, while 10 + 15 gives 25.
    std::optional<int32_t> healPreview = std::nullopt;
};

// Sets the weapon alone; strength, defence, HP and the rest keep the defaults of Fighter, and a
// row changes them through With.
Fighter Armed(int32_t kind, int32_t power)
{
    Fighter f;
    f.kind = kind;
    f.power = power;
    return f;
}

// Takes the fighter by value, so the change touches only this copy and the rows stay independent.
// The parameter is a plain function pointer, so a lambda passed here cannot capture anything.
Fighter With(Fighter f, void (*change)(Fighter&))
{
    change(f);
    return f;
}

// The effective bonus doubles power plus strength before defence is taken off: armour gives (6 +
// 5) x 2 - 10 = 12, and the left bow without its flag gives 6 + 5 - 4 = 7. For the status staves,
// equal mag and res give 50; a lead of 4 gives 62, which is 3 a point, but a deficit of 4 gives
// 34, which is 4 a point. The enemy heal staff shows 10 + 5 = 15 as damage, yet its preview adds
// the attack: 10 + 12 = 22.
const ForecastCase kCases[] = {
    {"damage never below 0: power 5, str 7 against def 15",
     With(Fighter{}, [](Fighter& f) { f.def = 15; }), With(Armed(ITEM_SWORD, 5), [](Fighter& f) { f.str = 7; }),
     std::nullopt, 0},
    {"bow against a flyer doubles: (6 + 5) x 2 - 4",
     With(Fighter{}, [](Fighter& f) { f.def = 4; f.flying = 1; }),
     With(Armed(ITEM_BOW, 6), [](Fighter& f) { f.str = 5; }), std::nullopt, 18, std::nullopt, std::nullopt,
     std::nullopt, std::nullopt, false, true},
    {"enemy bow on the right against a flyer",
     With(Fighter{}, [](Fighter& f) { f.def = 4; f.flying = 1; }),
     With(Armed(ITEM_ENEMY_BOW, 6), [](Fighter& f) { f.str = 5; }), std::nullopt, 18, std::nullopt, std::nullopt,
     std::nullopt, std::nullopt, false, true},
    {"a sword is plain against a flyer",
     With(Fighter{}, [](Fighter& f) { f.def = 4; f.flying = 1; }),
     With(Armed(ITEM_SWORD, 6), [](Fighter& f) { f.str = 5; }), std::nullopt, 7},
    {"the right's armour flag against an armoured unit",
     With(Fighter{}, [](Fighter& f) { f.def = 10; f.armoured = 1; }),
     With(Armed(ITEM_LANCE, 6), [](Fighter& f) { f.str = 5; f.vsArmoured = 1; }), std::nullopt, 12, std::nullopt,
     std::nullopt, std::nullopt, std::nullopt, false, true},
    {"the left decides flyers by its flag, not its bow",
     With(Armed(ITEM_ENEMY_BOW, 6), [](Fighter& f) { f.str = 5; }),
     With(Fighter{}, [](Fighter& f) { f.def = 4; f.flying = 1; }), 7},
    {"left flying flag against a flyer",
     With(Armed(ITEM_ENEMY_SWORD, 6), [](Fighter& f) { f.str = 5; f.vsFlying = 1; }),
     With(Fighter{}, [](Fighter& f) { f.def = 4; f.flying = 1; }), 18, std::nullopt, std::nullopt, std::nullopt,
     std::nullopt, std::nullopt, true},
    {"right fire magic: power + mag - res",
     With(Fighter{}, [](Fighter& f) { f.res = 3; f.def = 20; }),
     With(Armed(ITEM_FIRE_MAGIC, 5), [](Fighter& f) { f.mag = 8; f.str = 1; }), std::nullopt, 10},
    {"right wind magic and left rod",
     With(Armed(ITEM_ENEMY_ROD, 4), [](Fighter& f) { f.mag = 6; f.res = 2; }),
     With(Armed(ITEM_WIND_ICE_MAGIC, 5), [](Fighter& f) { f.mag = 8; f.res = 1; }), 9, 11},
    {"left fire magic is physical on the left",
     With(Armed(ITEM_FIRE_MAGIC, 4), [](Fighter& f) { f.mag = 6; f.str = 2; }),
     With(Fighter{}, [](Fighter& f) { f.def = 1; f.res = 5; }), 5},
    {"left enemy magic",
     With(Armed(ITEM_ENEMY_MAGIC, 4), [](Fighter& f) { f.mag = 6; }),
     With(Fighter{}, [](Fighter& f) { f.res = 5; }), 5},
    {"fixed damage is the power",
     With(Armed(ITEM_ENEMY_SWORD, 10), [](Fighter& f) { f.fixed = 1; f.str = 50; }),
     With(Armed(ITEM_SWORD, 7), [](Fighter& f) { f.fixed = 1; f.str = 50; f.def = 90; }), 10, 7},
    {"heal staff: power + mag, preview held at the maximum",
     With(Fighter{}, [](Fighter& f) { f.hp = 20; f.maxHp = 30; }),
     With(Armed(ITEM_HEAL_STAFF, 10), [](Fighter& f) { f.mag = 5; }), std::nullopt, 15, std::nullopt,
     std::nullopt, std::nullopt, std::nullopt, false, false, false, false, 30},
    {"heal staff below the maximum",
     With(Fighter{}, [](Fighter& f) { f.hp = 10; f.maxHp = 30; }),
     With(Armed(ITEM_HEAL_STAFF, 10), [](Fighter& f) { f.mag = 5; }), std::nullopt, 15, std::nullopt,
     std::nullopt, std::nullopt, std::nullopt, false, false, false, false, 25},
    {"enemy heal staff: the preview adds the healer's attack",
     With(Armed(ITEM_ENEMY_HEAL_STAFF, 10), [](Fighter& f) { f.mag = 5; f.attack = 12; }),
     With(Fighter{}, [](Fighter& f) { f.hp = 10; f.maxHp = 40; }), 15, std::nullopt, std::nullopt, std::nullopt,
     std::nullopt, std::nullopt, false, false, false, false, 22},
    {"status staff, mag 10 against res 10",
     With(Fighter{}, [](Fighter& f) { f.res = 10; f.avoid = 90; }),
     With(Armed(ITEM_STATUS_STAFF, 1), [](Fighter& f) { f.mag = 10; }), std::nullopt, std::nullopt,
     std::nullopt, 50},
    {"status staff against a resistant unit",
     With(Fighter{}, [](Fighter& f) { f.res = 10; f.immune = 1; }),
     With(Armed(ITEM_STATUS_STAFF, 1), [](Fighter& f) { f.mag = 10; }), std::nullopt, std::nullopt,
     std::nullopt, 0},
    {"status staff, mag 12 against res 8",
     With(Fighter{}, [](Fighter& f) { f.res = 8; }),
     With(Armed(ITEM_STATUS_STAFF, 1), [](Fighter& f) { f.mag = 12; }), std::nullopt, std::nullopt,
     std::nullopt, 62},
    {"status staff, mag 8 against res 12",
     With(Fighter{}, [](Fighter& f) { f.res = 12; }),
     With(Armed(ITEM_STATUS_STAFF, 1), [](Fighter& f) { f.mag = 8; }), std::nullopt, std::nullopt,
     std::nullopt, 34},
    {"hit 130 against avoid 20 shows 100; hit 10 against 30 shows 0",
     With(Armed(ITEM_ENEMY_SWORD, 1), [](Fighter& f) { f.hit = 10; f.avoid = 20; }),
     With(Armed(ITEM_SWORD, 1), [](Fighter& f) { f.hit = 130; f.avoid = 30; }), std::nullopt, std::nullopt, 0,
     100},
    {"luck 7 takes 10 off the foe's critical; never below 0",
     With(Armed(ITEM_ENEMY_SWORD, 1), [](Fighter& f) { f.crit = 5; f.luck = 7; }),
     With(Armed(ITEM_SWORD, 1), [](Fighter& f) { f.crit = 30; f.luck = 9; }), std::nullopt, std::nullopt,
     std::nullopt, std::nullopt, 0, 20},
    {"critical above 100 shows 100",
     Fighter{}, With(Armed(ITEM_SWORD, 1), [](Fighter& f) { f.crit = 140; }), std::nullopt, std::nullopt,
     std::nullopt, std::nullopt, std::nullopt, 100},
    {"speed 12 against 7 doubles",
     With(Fighter{}, [](Fighter& f) { f.speed = 7; }), With(Armed(ITEM_SWORD, 1), [](Fighter& f) { f.speed = 12; }),
     std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false, false, true},
    {"speed 12 against 8 does not",
     With(Fighter{}, [](Fighter& f) { f.speed = 8; }), With(Armed(ITEM_SWORD, 1), [](Fighter& f) { f.speed = 12; }),
     std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false, false, false},
    {"left doubles on its own lead",
     With(Fighter{}, [](Fighter& f) { f.speed = 13; }), With(Armed(ITEM_SWORD, 1), [](Fighter& f) { f.speed = 8; }),
     std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false, true, false},
    {"unarmed deals str - def",
     With(Fighter{}, [](Fighter& f) { f.str = 9; f.def = 2; }), With(Fighter{}, [](Fighter& f) { f.str = 6; f.def = 4; }),
     5, 4},
};

void ExpectIf(const std::optional<int32_t>& want, int32_t got, const char* what)
{
    // This tests whether a value is present, not whether it is nonzero, so an expected 0 is still
    // compared, as in the first row's damage.
    if (want) {
        EXPECT_EQ(got, *want) << what;
    }
}

class Forecast : public FightWorld {};

TEST_F(Forecast, TableOfCases)
{
    for (const ForecastCase& c : kCases) {
        // All rows share the same check lines, so the row's name in the trace is what tells a
        // failing row from the others.
        SCOPED_TRACE(c.name);
        // The fixture's SetUp runs once for the whole loop. Without this reset and the two calls
        // after it, units placed by one row would still be there for the next.
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        // The loop never calls ComputeForecast itself: the forecast is already in the scene when
        // Meet returns.
        Meet(c.left, c.right);
        const CBattleScene& f = g_BattleScene;
        ExpectIf(c.leftDamage, f.left.damage, "leftDamage");
        ExpectIf(c.rightDamage, f.right.damage, "rightDamage");
        ExpectIf(c.leftHit, f.left.hitRate, "leftHit");
        ExpectIf(c.rightHit, f.right.hitRate, "rightHit");
        ExpectIf(c.leftCrit, f.left.critRate, "leftCrit");
        ExpectIf(c.rightCrit, f.right.critRate, "rightCrit");
        ExpectIf(c.healPreview, f.healPreview, "healPreview");
        EXPECT_EQ(f.leftEffective, c.leftEffective);
        EXPECT_EQ(f.rightEffective, c.rightEffective);
        EXPECT_EQ(f.leftDoubles, c.leftDoubles);
        EXPECT_EQ(f.rightDoubles, c.rightDoubles);
        // No strike has run, so this stays false even in the row that shows a hit rate of 100.
        EXPECT_FALSE(f.hitLanded);
    }
}

// The right unit has no weapon and must show the empty values: index -1, kind 0 and reach 0. The
// armed left is the control, since its kind and reach must survive beside an unarmed opponent.
TEST_F(Forecast, UnarmedShowsDashesAndZeros)
{
    Fighter left = Armed(ITEM_ENEMY_SWORD, 4);
    Meet(left, Fighter{});
    EXPECT_EQ(g_BattleScene.right.weaponName, "--");
    EXPECT_EQ(g_BattleScene.right.weapon, -1);
    EXPECT_EQ(g_BattleScene.right.weaponKind, 0);
    EXPECT_EQ(g_BattleScene.right.rangeMax, 0);
    EXPECT_EQ(g_BattleScene.left.weaponKind, ITEM_ENEMY_SWORD);
    EXPECT_EQ(g_BattleScene.left.rangeMax, 1);
}

// Stale weapon indexes are unarmed; indexes outside the unit lists fill
// nothing.
TEST_F(Forecast, BadIndexesReadNothingOutsideTheirLists)
{
    // Both units start out armed, so the dashes checked below can only come from the second
    // forecast.
    CBaseCharacter& foe = Meet(Armed(ITEM_ENEMY_SWORD, 4), Armed(ITEM_SWORD, 3));
    foe.equippedItem = 57;
    Player(0).equippedItem = -1;
    // The scene keeps its own copy of names and weapons, so changing equippedItem shows nothing
    // until the forecast is computed again.
    g_BattleScene.ComputeForecast();
    EXPECT_EQ(g_BattleScene.left.weaponName, "--");
    EXPECT_EQ(g_BattleScene.right.weaponName, "--");

    // A marker that no unit carries: if the forecast filled the left side, the unit's name would
    // replace it.
    g_BattleScene.left.name = "kept";
    // The values lie just below the list, just past the single enemy placed here, and far outside.
    for (int32_t bad : {-1, 1, 9999}) {
        g_BattleScene.enemyUnit = bad;
        g_BattleScene.ComputeForecast();
        EXPECT_EQ(g_BattleScene.left.name, "kept");
    }
    // The enemy index is made valid again so that 14 is the only bad one. The left must still stay
    // unfilled, so a bad index on the right stops the left as well.
    g_BattleScene.enemyUnit = 0;
    g_BattleScene.playerUnit = 14;
    g_BattleScene.ComputeForecast();
    EXPECT_EQ(g_BattleScene.left.name, "kept");

    // Item use and trap setting fill the right side alone.
    g_BattleScene.playerUnit = 0;
    // Both unit indexes are valid at this point, so it is the side value alone that keeps the left
    // from being filled.
    g_BattleScene.leftSide = kFightSideItem;
    Player(0).name = "user";
    g_BattleScene.ComputeForecast();
    EXPECT_EQ(g_BattleScene.left.name, "kept");
    // Shows that the forecast did run and did not simply return early, which would also have kept
    // the left name.
    EXPECT_EQ(g_BattleScene.right.name, "user");
}

TEST_F(Forecast, RightPlayerGivesGrowthAndChosenItem)
{
    // The unit must be prepared before Meet, because the scene takes its copies of the growths and
    // the chosen item there.
    Player(0).growth[STAT_SPEED] = 45;
    // This entry is read back below through kGrowthHp, so the HP growth shares the array with the
    // stats.
    Player(0).growth[7] = 80;
    // CreatePlayerItem returns an index into the item pool. The same index finds the item for
    // naming and is stored as the unit's chosen item.
    const int32_t trap = g_ItemPool.CreatePlayerItem(1);
    g_ItemPool.PlayerItem(trap)->name = "snare";
    Player(0).commandItemSlot = 2;
    Player(0).commandItem = trap;
    // Neither side has a weapon, so growths and the chosen item must be shown without one.
    Meet(Fighter{}, Fighter{});
    EXPECT_EQ(g_BattleScene.right.growth[STAT_SPEED], 45);
    EXPECT_EQ(g_BattleScene.right.growth[kGrowthHp], 80);
    EXPECT_EQ(g_BattleScene.rightChosenSlot, 2);
    EXPECT_EQ(g_BattleScene.right.chosenItemName, "snare");
}

}  // namespace
