// The attack-cell search on small text maps: the cell tests, the attack
// positions, the path search with its orderings, and the walk of an
// approach with its attack, door and back-off.
#include "tests/game/battle/ApproachWorld.h"

namespace {

using approachtest::ApproachWorld;
using approachtest::Cells;
using enemytest::Bare;
using enemytest::Sword;
using fighttest::Fighter;

class AttackSearch : public ApproachWorld {
protected:
    // The deciding enemy on 'U' (list index 0) with a sword of range 1.
    CEnemyCharacter& Unit(const Cells& cells, int32_t move = 5, int32_t mode = BHV_AGGRESSIVE,
                          const Fighter& f = Sword(5))
    {
        const auto& u = cells.at('U').front();
        return Enemy(u.first, u.second, f, move, mode);
    }

    // Every player unit of the grid ('p', ids 1 on) and every third-faction
    // unit ('t'), each far too strong to be worth an attack.
    void PlaceOthers(const Cells& cells)
    {
        int id = 1;
        if (cells.count('p'))
            for (const auto& c : cells.at('p'))
                Hero(id++, c.first, c.second, Bare(99, 99));
        if (cells.count('t'))
            for (const auto& c : cells.at('t'))
                Other(c.first, c.second, Bare(99, 99), 3, BHV_AGGRESSIVE);
        if (cells.count('e'))
            for (const auto& c : cells.at('e'))
                Enemy(c.first, c.second, Bare(), 3, BHV_STAND);
        g_Field.RebuildLayers();
    }
};

TEST_F(AttackSearch, CellTestsFollowTerrainDoorsAndSides)
{
    const Cells cells = Load({"U.w#Dd", "B1....", "p.t..."});
    CEnemyCharacter& u = Unit(cells);
    PlaceOthers(cells);
    struct Case {
        int32_t x, y;
        bool doorsOpen;
        int32_t hostileCost;
        bool enter;
        int32_t cost;
        bool stand;
    };
    const Case cases[] = {
        {1, 0, false, -1, true, 1, true},   {2, 0, false, -1, false, 1, false},  // walker wall
        {3, 0, false, -1, false, 1, false}, {4, 0, false, -1, false, 1, false},  // door shut
        {4, 0, true, -1, true, 1, false},   {5, 0, true, -1, false, 1, false},   // 202 opens, 203 never
        {0, 1, true, -1, false, 1, false},  {1, 1, false, -1, true, 2, true},    // other blocking event; cost 1 + 1
        {0, 2, false, -1, false, 1, false}, {0, 2, false, 5, true, 6, false},    // a player unit: hostile
        {2, 2, false, 0, true, 1, false},   {-1, 0, true, 0, false, 1, false},   // third faction; off the map
        {6, 0, true, 0, false, 1, false},   {0, 0, false, -1, true, 1, true},    // past the width; own cell
    };
    for (const Case& c : cases) {
        int32_t cost = 1;
        EXPECT_EQ(CanEnterCell(u, c.x, c.y, c.doorsOpen, &cost, c.hostileCost), c.enter) << c.x << "," << c.y;
        if (c.enter) {
            EXPECT_EQ(cost, c.cost) << c.x << "," << c.y;
        }
        EXPECT_EQ(CanStandOn(u, c.x, c.y), c.stand) << c.x << "," << c.y;
    }
    // A flyer passes walker walls and pays no object cost; high walls stop it.
    u.flying = 1;
    int32_t cost = 0;
    EXPECT_TRUE(CanEnterCell(u, 2, 0, false, &cost, -1));
    EXPECT_TRUE(CanEnterCell(u, 1, 1, false, &cost, -1));
    EXPECT_EQ(cost, 1);
    EXPECT_FALSE(CanEnterCell(u, 3, 0, false, &cost, -1));
    // Sides: the enemy against both others, those two allied.
    EXPECT_TRUE(IsHostile(u, Player(1)));
    EXPECT_TRUE(IsHostile(*g_Field.others[0], u));
    EXPECT_FALSE(IsHostile(Player(1), *g_Field.others[0]));
    EXPECT_FALSE(IsHostile(u, u));
    EXPECT_EQ(UnitAtCell(2, 2), g_Field.others[0]);
    EXPECT_EQ(UnitAtCell(1, 0), nullptr);
}

TEST_F(AttackSearch, NegativeObjectCostStillCostsAStep)
{
    const Cells cells = Load({"U..p"});
    PutWall(1, 0, false, -5);
    g_Field.RebuildLayers();
    CEnemyCharacter& u = Unit(cells);
    PlaceOthers(cells);
    int32_t cost = 0;
    EXPECT_TRUE(CanEnterCell(u, 1, 0, false, &cost, -1));
    EXPECT_EQ(cost, 1);
    std::vector<ApproachTarget> targets;
    std::vector<AttackPosition> positions;
    CollectAttackPositions(u, 1, 1, Player(1), targets, positions);
    const ApproachResult r = FindApproachPath(u, targets, positions, false, -1);
    EXPECT_EQ(Moves(r.steps), "RRR");
    EXPECT_EQ(r.cost, 2);
}

TEST_F(AttackSearch, AttackPositionsKeepRangeAndStandableCells)
{
    // A bow (range 2 to 2) around the player unit: row by row, columns within.
    const Cells withU = Load({"U....", ".#...", "..p..", ".....", "...e."});
    Fighter bow = Sword(5, 0, 30, 2);
    bow.rangeMin = 2;
    CEnemyCharacter& u = Unit(withU, 5, BHV_AGGRESSIVE, bow);
    PlaceOthers(withU);
    std::vector<ApproachTarget> targets;
    std::vector<AttackPosition> positions;
    CollectAttackPositions(u, 2, 2, Player(1), targets, positions);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].unit, &Player(1));
    std::vector<std::pair<int32_t, int32_t>> got;
    for (const AttackPosition& p : positions) {
        got.push_back({p.x, p.y});
        EXPECT_EQ(p.depth, 0);
        EXPECT_EQ(p.target, &Player(1));
        EXPECT_EQ(CellDistance(p.x, p.y, 2, 2), 2);
    }
    // (1, 1) is a wall, (3, 4) an allied enemy's cell: neither counts.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{2, 0}, {3, 1}, {0, 2}, {4, 2}, {1, 3}, {3, 3}, {2, 4}};
    EXPECT_EQ(got, expected);
}

// The path search on fixture maps: the moves from the unit, the goal cost,
// and whether it leads to the player unit.
TEST_F(AttackSearch, PathSearchTable)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        bool doorsOpen;
        int32_t hostileCost;
        const char* moves;  // empty: no path
        int32_t cost;
        std::vector<int32_t> stepCosts;  // when given, every step's cost
    };
    const Case cases[] = {
        {"around a wall", {"U....", "####.", "p...."}, false, -1, "RRRRDDLLLL", 9, {}},
        {"costly cell skirted, ties by order", {"U9.p", "...."}, false, -1, "DRRRU", 4, {}},
        {"door shut", {"U.D.p"}, false, -1, "", 0, {}},
        {"door open", {"U.D.p"}, true, -1, "RRRR", 3, {}},
        {"door of type 203 never opens", {"U.d.p"}, true, -1, "", 0, {}},
        {"walled-off target", {"U..#p", "...##"}, true, 0, "", 0, {}},
        {"allied unit passed", {"U.e.p"}, false, -1, "RRRR", 3, {0, 1, 2, 3, 3}},
        {"hostile unit blocks", {"U.t.p"}, false, -1, "", 0, {}},
        {"hostile unit costs, corrected", {"U.t.p"}, false, 5, "RRRR", 8, {0, 1, 2, 3, 3}},
        {"target on the unit's side of a 1 x 2 map", {"Up"}, false, -1, "R", 0, {0, 0}},
    };
    for (const Case& c : cases) {
        ResetWorld();
        MakePlayers();
        const Cells cells = Load(c.rows);
        CEnemyCharacter& u = Unit(cells);
        PlaceOthers(cells);
        std::vector<ApproachTarget> targets;
        std::vector<AttackPosition> positions;
        CollectAttackPositions(u, 1, 1, Player(1), targets, positions);
        const ApproachResult r = FindApproachPath(u, targets, positions, c.doorsOpen, c.hostileCost);
        EXPECT_EQ(Moves(r.steps), c.moves) << c.name;
        if (r.steps.empty())
            continue;
        EXPECT_EQ(r.steps.front().x, u.cellX) << c.name;
        EXPECT_EQ(r.cost, c.cost) << c.name;
        EXPECT_EQ(r.total, c.cost) << c.name;
        EXPECT_EQ(r.target, &Player(1)) << c.name;
        EXPECT_EQ(r.steps.back().code, 0) << c.name << ": the step onto the target";
        if (!c.stepCosts.empty()) {
            std::vector<int32_t> costs;
            for (const ApproachStep& s : r.steps)
                costs.push_back(s.cost);
            EXPECT_EQ(costs, c.stepCosts) << c.name;
        }
    }
}

TEST_F(AttackSearch, EventTargetsLeadToTheirOwnCell)
{
    const Cells cells = Load({"U#.", ".#.", "..."});
    CEnemyCharacter& u = Unit(cells);
    PlaceOthers(cells);
    const std::vector<ApproachTarget> targets = {{2, 0, nullptr}};
    const ApproachResult r = FindApproachPath(u, targets, {}, false, -1);
    EXPECT_EQ(Moves(r.steps), "DDRRUU");
    EXPECT_EQ(r.target, nullptr);
    EXPECT_EQ(r.cost, 6);
    // No target at all: nothing is found.
    EXPECT_TRUE(FindApproachPath(u, {}, {}, false, -1).steps.empty());
}

TEST_F(AttackSearch, AttackFromCellTakesTheLastUnitOfTheScan)
{
    // From (2, 2) with range 1: the player above, the third-faction unit
    // below (a later row) wins; alone, the one above.
    const Cells cells = Load({".....", "..p..", "U....", "..t..", "....."});
    CEnemyCharacter& u = Unit(cells);
    PlaceOthers(cells);
    g_Field.AttackFromCell(u, 2, 2);
    EXPECT_EQ(g_Field.aiBestScore, 100);
    EXPECT_EQ(g_Field.aiTarget, 0);
    EXPECT_EQ(g_Field.aiActionKind, AI_ACT_OTHER);
    EXPECT_EQ(g_BattleScene.distance, 1);
    g_Field.others[0]->defeated = 1;
    g_Field.RebuildLayers();
    g_Field.AttackFromCell(u, 2, 2);
    EXPECT_EQ(g_Field.aiTarget, 1);
    EXPECT_EQ(g_Field.aiActionKind, AI_ACT_PLAYER);
    // Nothing in range: the goal with best -100 and no target.
    g_Field.AttackFromCell(u, 4, 4);
    EXPECT_EQ(g_Field.aiBestScore, -100);
    EXPECT_EQ(g_Field.aiTarget, -1);
    EXPECT_EQ(g_Field.aiActionKind, AI_ACT_NONE);
    EXPECT_EQ(g_Field.aiGoalX, 4);
    EXPECT_EQ(g_Field.aiGoalY, 4);
}

}  // namespace
