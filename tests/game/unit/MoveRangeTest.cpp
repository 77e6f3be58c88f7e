// The movement search and the weapon reach on text-grid fields: costs and
// directions as grids, blocking by side and flight, terrain costs, the coin
// flip between equal paths, the attack cells, the map's edges and sizes, and
// a flood of random layers checked against a plain shortest-path search.
#include "tests/game/TextField.h"
#include "tests/game/unit/UnitTestWorld.h"

#include "game/unit/FieldCells.h"
#include "game/unit/MoveRange.h"
#include "platform/PlatRand.h"

#include <climits>
#include <cstring>
#include <queue>
#include <random>
#include <set>

using namespace textfield;

namespace {

// A typical test loads a text field, picks a unit with Unit(), equips it with Arm() if it needs a
// weapon and runs ComputeMoveRange. The results stay in the unit's own moveCostGrid, fromDirGrid
// and attackGrid, all indexed [x][y].
class MoveRange : public UnitTestWorld {
protected:
    void SetUp() override
    {
        UnitTestWorld::SetUp();
        // Ties between equal paths draw from this process-wide generator, so it restarts here;
        // otherwise a test's draws would depend on the tests run before it.
        plat::CrtRandReset();
    }

    // The unit at the grid's player letter, or the first enemy or third-faction
    // unit, with its effective move.
    static CBaseCharacter& Unit(char who, int32_t move, bool flying = false)
    {
        CBaseCharacter* unit = nullptr;
        if (who >= 'a' && who <= 'n')
            unit = &Player(who - 'a');
        else if (who == 'E')
            unit = g_Field.enemies.at(0);
        else
            unit = g_Field.others.at(0);
        // The move is written straight into the effective stats, so updating the derived stats
        // between this and the search could replace it.
        unit->effStats[STAT_MOVE] = move;
        unit->flying = flying ? 1 : 0;
        return *unit;
    }

    // Equips the unit with a new item of its side's catalogue number and the
    // item's range.
    static CBaseItem& Arm(CBaseCharacter& unit, int32_t number)
    {
        // Each side keeps its items in a list of its own, so the index means something only
        // together with the unit's side, which is how ItemOfSide resolves it.
        int32_t index = -1;
        if (unit.side == SIDE_PLAYER)
            index = g_ItemPool.CreatePlayerItem(number);
        else if (unit.side == SIDE_ENEMY)
            index = g_ItemPool.CreateEnemyItem(number);
        else
            index = g_ItemPool.CreateOtherItem(number);
        CBaseItem& item = *unit.ItemOfSide(index);
        unit.equippedItem = index;
        // The range is copied by hand because the item is equipped by setting the index alone; the
        // search reads the unit's range fields.
        unit.rangeMin = item.rangeMin;
        unit.rangeMax = item.rangeMax;
        return item;
    }
};

// One search on a text field. `who` picks the unit as Unit() does, and `costs` has one character
// per cell: the cheapest cost, or '-' where the cell is out of reach.
struct CostCase {
    const char* what;
    Grid field;
    char who;
    int32_t move;
    bool flying;
    Grid costs;
};

}  // namespace

TEST_F(MoveRange, CostGrids)
{
    // In the costly-cell row the '3' costs 3 + 1 = 4 to enter, so going straight on to the next
    // cell would cost 5. The lower row gets there for 1 + 2 + 3 and one step up, a cost of 4,
    // while the last cell of the top row would need 5 and stays out of reach of move 4.
    const CostCase cases[] = {
        {"move 0 reaches only its own cell", {"...", ".a.", "..."}, 'a', 0, false, {"---", "-0-", "---"}},
        {"an open field is a diamond", {".....", ".....", "..a..", ".....", "....."}, 'a', 2, false,
         {"--2--", "-212-", "21012", "-212-", "--2--"}},
        {"a corridor of move 5: the sixth cell stays out of reach", {"WWWWWWWW", "a.......", "WWWWWWWW"}, 'a', 5,
         false, {"--------", "012345--", "--------"}},
        {"grass of extra cost 1 costs a walker 2", {"a1."}, 'a', 5, false, {"023"}},
        {"and a flyer 1", {"a1."}, 'a', 5, true, {"012"}},
        {"the cheaper way round a costly cell", {"a3..", "...."}, 'a', 4, false, {"044-", "1234"}},
        {"a walker stops at low walls, high walls and holes", {"a.w.", "....", "o.W."}, 'a', 9, false,
         {"01-5", "1234", "-3-5"}},
        {"a flyer crosses low walls and holes, not high walls", {"a.w.", "....", "o.W."}, 'a', 9, true,
         {"0123", "1234", "23-5"}},
        {"a player passes a comrade's cell and never an enemy's", {"abE.", "...."}, 'a', 3, false,
         {"01--", "123-"}},
        {"a player passes third-faction units of targetsPlayers 0 only", {"aT.", "X..", "Y.."}, 'a', 3, false,
         {"012", "-23", "-3-"}},
        {"an enemy passes enemies and third faction 1, not players, 0 or 2", {"E.Eb", "X..T", "Y..."}, 'E', 4,
         false, {"012-", "123-", "-34-"}},
        {"the third faction passes players and its own kind 0", {"TTa.", "X..E", "Y..."}, 'T', 3, false,
         {"0123", "-23-", "-3--"}},
        {"a blocking event stops everyone", {"a#.", "..."}, 'a', 4, true, {"0-4", "123"}},
    };
    for (const CostCase& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTextField(c.field);
        CBaseCharacter& unit = Unit(c.who, c.move, c.flying);
        unit.ComputeMoveRange();
        EXPECT_EQ(CostText(unit, c.move), Lines(c.costs));
    }
}

TEST_F(MoveRange, DirectionsPointBackAlongThePath)
{
    // A cell's direction names the neighbour it was entered from. From the top right cell, at cost
    // 4, the marks read down, left, left, left and end on the unit, whose own cell has no
    // direction.
    LoadTextField({"W.W.", "a...", "W.WW"});
    CBaseCharacter& unit = Unit('a', 4);
    unit.ComputeMoveRange();
    // Every cell here has one cheapest parent, so no coin flip decides.
    EXPECT_EQ(DirText(unit), Lines({".v.v", ".<<<", ".^.."}));
    EXPECT_EQ(CostText(unit, 4), Lines({"-2-4", "0123", "-2--"}));
}

TEST_F(MoveRange, EqualPathsAreDecidedByTheRuntimeGenerator)
{
    // (1, 1) costs 2 from the left and from above; both must occur over the
    // generator's sequence, and its cost never changes.
    std::set<int32_t> seen;
    // Each search starts from a different seed so that its one draw can fall either way; these
    // sixteen are enough for both parents to turn up.
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        plat::CrtSrand(seed);
        LoadTextField({"a.", ".."});
        CBaseCharacter& unit = Unit('a', 2);
        unit.ComputeMoveRange();
        EXPECT_EQ(unit.moveCostGrid[1][1], 2);
        seen.insert(unit.fromDirGrid[1][1]);
    }
    EXPECT_EQ(seen, (std::set<int32_t>{DIR_LEFT, DIR_UP}));
}

TEST_F(MoveRange, TieBreakDrawsFromTheSharedGenerator)
{
    // The 2 x 2 field has one tie, (1, 1) from its second parent, so one
    // search draws once.
    LoadTextField({"a.", ".."});
    Unit('a', 2).ComputeMoveRange();
    // The search used up the first number after the reset in SetUp, so this is the second.
    // Resetting again and throwing one number away must lead to the same value; a search that drew
    // twice, or from another generator, would not match.
    const int afterSearch = plat::CrtRand();
    plat::CrtRandReset();
    plat::CrtRand();
    EXPECT_EQ(afterSearch, plat::CrtRand());
}

TEST_F(MoveRange, NegativeTerrainCostStillCostsOneStep)
{
    // A damaged stage: every cell costs -5 extra. The flood must still end
    // and cost one a step.
    LoadTextField({"a....", ".....", "....."});
    // Entering such a cell would come to -5 + 1 = -4, which is raised to 1, so the expected grid
    // is that of an open field. With negative steps, walking to and fro would keep getting cheaper
    // and the search would not settle.
    for (int32_t x = 0; x <= g_MapMaxX; ++x)
        for (int32_t y = 0; y <= g_MapMaxY; ++y)
            if (x || y)
                PutTerrain(x, y, 6, -5);
    CBaseCharacter& unit = Unit('a', 3);
    unit.ComputeMoveRange();
    EXPECT_EQ(CostText(unit, 3), Lines({"0123-", "123--", "23---"}));
}

TEST_F(MoveRange, ReachOfTheWeapon)
{
    // In `reach`, '+' is a cell the unit can move to, 'x' a cell it can only attack and '.'
    // neither.
    struct Case {
        const char* what;
        Grid field;
        char who;
        int32_t move;
        int32_t item;  // catalogue number of the unit's side; 0 none
        int32_t aiMode;
        Grid reach;
    };
    // With move 1 and a 2-2 weapon, the unit at (0, 1) can stand on (0, 0), (0, 1), (1, 1) and (0,
    // 2). The attack cell (3, 1) is two away from (1, 1), and (2, 0) is two away from (0, 0), so
    // each standing cell adds its own ring.
    const Case cases[] = {
        {"move 0 with a 1-2 weapon marks its range around itself", {".....", ".....", "..a..", ".....", "....."},
         'a', 0, 25, 0, {"..x..", ".xxx.", "xx+xx", ".xxx.", "..x.."}},
        {"a 2-2 weapon marks only distance 2", {".....", ".....", "..a..", ".....", "....."}, 'a', 0, 5, 0,
         {"..x..", ".x.x.", "x.+.x", ".x.x.", "..x.."}},
        {"from every reachable cell", {"......", "a.....", "......"}, 'a', 1, 5, 0,
         {"+xx...", "++xx..", "+xx..."}},
        {"reachable cells are never attack cells", {"....", ".a..", "...."}, 'a', 1, 1, 0,
         {"x+x.", "+++x", "x+x."}},
        {"no weapon, no attack cells", {"...", ".a.", "..."}, 'a', 1, 0, 0, {".+.", "+++", ".+."}},
        {"an enemy in behaviour mode 8 reaches from its own cell", {".....", "..E..", "....."}, 'E', 2, 1, 8,
         {"..x..", ".x+x.", "..x.."}},
        {"and in mode 12", {".....", "..E..", "....."}, 'E', 2, 1, 12, {"..x..", ".x+x.", "..x.."}},
        {"walls are attack cells when in range", {"a.W"}, 'a', 1, 1, 0, {"++x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTextField(c.field);
        CBaseCharacter& unit = Unit(c.who, c.move);
        unit.aiMode = c.aiMode;
        if (c.item)
            Arm(unit, c.item);
        unit.ComputeMoveRange();
        // The move is read back after the search because modes 8 and 12 cut the enemy's 2 to 0;
        // the grid must be read against the move the search really used.
        const int32_t move = unit.effStats[STAT_MOVE];
        EXPECT_EQ(ReachText(unit, move), Lines(c.reach));
    }
}

TEST_F(MoveRange, StandingComputerUnitsLoseTheirMoveUntilTheNextDerivedStats)
{
    struct Case {
        char who;
        int32_t aiMode;
        int32_t moveAfter;
    };
    // Modes 8 and 12 matter for computer units only: the player in mode 8 keeps its 4, and so does
    // the enemy in mode 7.
    for (const Case& c : {Case{'E', 8, 0}, Case{'E', 12, 0}, Case{'T', 8, 0}, Case{'E', 7, 4}, Case{'a', 8, 4}}) {
        LoadTextField({"a.E.T"});
        CBaseCharacter& unit = Unit(c.who, 4);
        unit.aiMode = c.aiMode;
        Arm(unit, 1);
        unit.ComputeMoveRange();
        // The 0 is stored in effStats itself, so code that reads the move after a search sees the
        // reduced value.
        EXPECT_EQ(unit.effStats[STAT_MOVE], c.moveAfter) << c.who << " mode " << c.aiMode;
    }
}

TEST_F(MoveRange, AWeaponWithoutUsesMarksNothing)
{
    LoadTextField({".....", "..a..", "....."});
    CBaseCharacter& unit = Unit('a', 1);
    // The item stays equipped with its 1-2 range, so it is the spent uses alone that keep attack
    // cells out of the grid.
    Arm(unit, 25).usesSpent = 20;
    unit.ComputeMoveRange();
    EXPECT_EQ(ReachText(unit, 1), Lines({"..+..", ".+++.", "..+.."}));
}

TEST_F(MoveRange, TheWeaponIsLookedUpInTheListOfTheUnitsSide)
{
    // Enemy item 0 has uses; player item 0 is spent. The enemy's weapon is
    // its own list's entry.
    LoadTextField({"E.."});
    const int32_t spent = g_ItemPool.CreatePlayerItem(1);
    g_ItemPool.PlayerItem(spent)->usesSpent = 99;
    CBaseCharacter& enemy = Unit('E', 0);
    Arm(enemy, 1);
    // Both items have to sit at the same index of their own lists. Only then would a lookup in the
    // player list find the spent item and lose the 'x'.
    ASSERT_EQ(enemy.equippedItem, spent);
    enemy.ComputeMoveRange();
    EXPECT_EQ(ReachText(enemy, 0), Lines({"+x."}));
}

TEST_F(MoveRange, MapEdgesAndSizes)
{
    LoadTextField({"a"});
    CBaseCharacter& lone = Unit('a', 30);
    Arm(lone, 25);
    lone.ComputeMoveRange();
    EXPECT_EQ(ReachText(lone, 30), Lines({"+"}));
    // A cell the search does not write holds move + 1, here 30 + 1 = 31, which reads as out of
    // reach.
    EXPECT_EQ(lone.moveCostGrid[1][0], 31);
    EXPECT_EQ(lone.attackGrid[1][0], 0);

    Grid big(kFieldSize, std::string(kFieldSize, '.'));
    big[99][99] = 'a';
    LoadTextField(big);
    CBaseCharacter& corner = Unit('a', 30);
    Arm(corner, 25);
    corner.ComputeMoveRange();
    EXPECT_EQ(corner.moveCostGrid[99][99], 0);
    // From 99 a move of 30 ends at 69, and the weapon's range of 2 carries the attack on to 67; 66
    // is one cell too far.
    EXPECT_EQ(corner.moveCostGrid[69][99], 30);
    EXPECT_EQ(corner.moveCostGrid[99][69], 30);
    EXPECT_EQ(corner.attackGrid[67][99], 1);
    EXPECT_EQ(corner.attackGrid[66][99], 0);
}

TEST_F(MoveRange, AUnitOffTheMapReachesNothing)
{
    LoadTextField({"...", "..."});
    // (5, 0) and (99, 99) lie beyond the 3 by 2 map but are valid indexes into the grids, while
    // the other two are not even that. The start must therefore be checked against the map's size,
    // not the arrays'.
    for (const auto& cell : {std::pair<int32_t, int32_t>{5, 0}, {-1, 1}, {INT_MAX, INT_MIN}, {99, 99}}) {
        CBaseCharacter& unit = Unit('a', 3);
        Arm(unit, 25);
        unit.cellX = cell.first;
        unit.cellY = cell.second;
        unit.ComputeMoveRange();
        EXPECT_EQ(ReachText(unit, 3), Lines({"...", "..."})) << cell.first << "," << cell.second;
    }
}

TEST_F(MoveRange, ExtremeMovesAndRanges)
{
    LoadTextField({"a..", "..."});
    for (int32_t move : {INT_MIN, -3, -1, INT_MAX}) {
        CBaseCharacter& unit = Unit('a', move);
        Arm(unit, 25);
        // The widest range an int32_t can express must not upset the search, whose cost grid is
        // what is compared below.
        unit.rangeMin = INT_MIN;
        unit.rangeMax = INT_MAX;
        unit.ComputeMoveRange();
        // A negative move does not even reach the unit's own cell, unlike move 0. For INT_MAX the
        // usual out-of-reach mark of move + 1 does not fit in an int32_t, yet the costs must come
        // out as usual.
        const bool reaches = move >= 0;
        EXPECT_EQ(CostText(unit, move), reaches ? Lines({"012", "123"}) : Lines({"---", "---"})) << move;
    }
}

TEST_F(MoveRange, NodeReserveIsTheDiamondWithinTheMap)
{
    g_MapMaxX = g_MapMaxY = 99;
    EXPECT_EQ(MoveNodeReserve(0), 1);
    // The diamond of radius 7 has 2 * 7 * 8 + 1 = 113 cells, the same as 225 / 2 + 1. A negative
    // move still reserves one node, and the map's cell count caps the rest: 100 * 100 = 10000, or
    // 3 * 3 = 9 on the small map.
    EXPECT_EQ(MoveNodeReserve(7), 15 * 15 / 2 + 1);
    EXPECT_EQ(MoveNodeReserve(-3), 1);
    EXPECT_EQ(MoveNodeReserve(INT_MAX), 10000);
    g_MapMaxX = g_MapMaxY = 2;
    EXPECT_EQ(MoveNodeReserve(7), 9);
}

namespace {

// A plain shortest-path search over the same rules, for the flood test.
std::vector<int64_t> ReferenceCosts(const CBaseCharacter& unit)
{
    const int32_t w = g_MapMaxX + 1;
    const int32_t h = g_MapMaxY + 1;
    std::vector<int64_t> cost(static_cast<size_t>(w) * h, INT64_MAX);
    auto blocks = [&](int32_t x, int32_t y) {
        const int32_t u = g_Field.Cell(LAYER_UNIT_KIND, x, y);
        const int32_t o = g_Field.Cell(LAYER_OBJECT_KIND, x, y);
        // Players and the third faction share one rule, and kind 5 stops all sides.
        const bool unitBlocks = unit.side == SIDE_ENEMY ? (u == 1 || u == 3 || u == 5) : (u == 2 || u == 4 || u == 5);
        // Kind 8 stops everyone, while 7 and 9 stop walkers only.
        const bool objectBlocks = unit.flying ? o == 8 : (o == 7 || o == 8 || o == 9);
        return unitBlocks || objectBlocks || g_Field.Cell(LAYER_EVENT_KIND, x, y) == 12 ||
               g_Field.Cell(LAYER_EVENT2_KIND, x, y) == 12;
    };
    auto step = [&](int32_t x, int32_t y) -> int64_t {
        const int32_t index = g_Field.Cell(LAYER_OBJECT_INDEX, x, y);
        if (unit.flying || index < 0)
            return 1;
        // Widening before the addition rules out overflow, and the floor of 1 makes costs grow
        // along every path, as this kind of search needs: an extra cost of 20 gives 21, -5 gives
        // 1.
        return std::max<int64_t>(int64_t{g_Field.mapObjects[index]->moveCost} + 1, 1);
    };
    using Entry = std::pair<int64_t, int32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    // The start costs 0 without being asked whether it blocks, so a unit placed on a wall still
    // sets out from there.
    cost[unit.cellX * h + unit.cellY] = 0;
    open.push({0, unit.cellX * h + unit.cellY});
    while (!open.empty()) {
        const auto [c, cell] = open.top();
        open.pop();
        // A cell is queued again whenever a cheaper way to it is found. The dearer entry stays in
        // the queue and is skipped here, since its cost no longer matches the table.
        if (c != cost[cell])
            continue;
        const int32_t x = cell / h;
        const int32_t y = cell % h;
        const int32_t steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& s : steps) {
            const int32_t nx = x + s[0];
            const int32_t ny = y + s[1];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || blocks(nx, ny))
                continue;
            const int64_t next = c + step(nx, ny);
            if (next < cost[nx * h + ny]) {
                cost[nx * h + ny] = next;
                open.push({next, nx * h + ny});
            }
        }
    }
    return cost;
}

}  // namespace

TEST_F(MoveRange, RandomLayersFlood)
{
    // The fixed seed makes every run draw the same layers, so the round number in a failure's
    // trace is enough to find the case again.
    std::mt19937 random(20240611);
    auto pick = [&random](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        ClearTextField();
        // About a quarter of the rounds stretch an axis to the full 100 cells; the rest draw 1 to
        // 41, so single rows and columns occur too.
        g_MapMaxX = pick(0, 3) == 0 ? 99 : pick(0, 40);
        g_MapMaxY = pick(0, 3) == 0 ? 99 : pick(0, 40);
        const int32_t w = g_MapMaxX + 1;
        const int32_t h = g_MapMaxY + 1;
        for (int32_t x = 0; x < w; ++x)
            for (int32_t y = 0; y < h; ++y) {
                if (pick(0, 3) == 0)
                    PutTerrain(x, y, pick(0, 4) == 0 ? pick(7, 9) : 6, pick(-5, 20));
                if (pick(0, 9) == 0)
                    g_Field.Cell(LAYER_UNIT_KIND, x, y) = pick(1, 5);
                // Both values are placed although only 12 blocks, so a search that took any event
                // for a barrier would differ from the reference.
                if (pick(0, 19) == 0)
                    g_Field.Cell(pick(0, 1) ? LAYER_EVENT_KIND : LAYER_EVENT2_KIND, x, y) = pick(11, 12);
            }
        CBaseCharacter* unit = pick(0, 2) == 0 ? static_cast<CBaseCharacter*>(PutEnemy(0, 0))
                               : pick(0, 1)    ? static_cast<CBaseCharacter*>(PutOther(0, 0, 0))
                                               : static_cast<CBaseCharacter*>(new CPlayerCharacter());
        if (unit->side == SIDE_PLAYER)
            g_Field.players.push_back(static_cast<CPlayerCharacter*>(unit));
        // The unit layer is not updated with the new cell, and the cell is not checked for
        // barriers, so the search may have to start on blocked ground.
        unit->cellX = pick(0, g_MapMaxX);
        unit->cellY = pick(0, g_MapMaxY);
        const int32_t move = pick(-3, 30);
        unit->effStats[STAT_MOVE] = move;
        unit->flying = pick(0, 1);
        // Gives item 25 to a player and item 25 - 15 = 10 to the other sides.
        Arm(*unit, 25 - 15 * (unit->side != SIDE_PLAYER));
        // The search may read the layers but not change them; this copy is compared with them
        // afterwards.
        std::vector<int32_t> layersBefore(&g_Field.layers[0][0], &g_Field.layers[0][0] + LAYER_COUNT * kFieldSize * kFieldSize);

        unit->ComputeMoveRange();

        EXPECT_EQ(0, std::memcmp(layersBefore.data(), &g_Field.layers[0][0], layersBefore.size() * sizeof(int32_t)));
        const std::vector<int64_t> reference = ReferenceCosts(*unit);
        for (int32_t x = 0; x < kFieldSize; ++x)
            for (int32_t y = 0; y < kFieldSize; ++y) {
                const int32_t cost = unit->moveCostGrid[x][y];
                if (x >= w || y >= h) {
                    // Nothing beyond the map is written.
                    ASSERT_EQ(cost, move + 1);
                    ASSERT_EQ(unit->fromDirGrid[x][y], 0);
                    ASSERT_EQ(unit->attackGrid[x][y], 0);
                    continue;
                }
                const int64_t expected = reference[x * h + y];
                // The reference puts the start at 0 even for a negative move, so the sign is
                // tested first. Out-of-reach cells need only a cost above the move, not an exact
                // value.
                if (move >= 0 && expected <= move)
                    ASSERT_EQ(cost, expected) << x << "," << y;
                else
                    ASSERT_GT(cost, move) << x << "," << y;
                if (cost > move || (x == unit->cellX && y == unit->cellY))
                    continue;
                // The chain of directions leads back to the start with
                // falling costs.
                int32_t cx = x, cy = y, steps = 0;
                while (cx != unit->cellX || cy != unit->cellY) {
                    int32_t dx, dy;
                    ASSERT_TRUE(DirectionStep(unit->fromDirGrid[cx][cy], dx, dy)) << cx << "," << cy;
                    // Every step must lower the cost, which also rules out a chain that runs in a
                    // circle.
                    ASSERT_LT(unit->moveCostGrid[cx + dx][cy + dy], unit->moveCostGrid[cx][cy]);
                    cx += dx;
                    cy += dy;
                    ASSERT_LE(++steps, w * h);
                }
            }
    }
}
