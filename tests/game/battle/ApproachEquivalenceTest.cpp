// The path search and the approach walk against plain transcriptions of
// their rules (linear open and closed lists, the walk step by step) on
// random maps: the same path, costs and target, and the same choice of
// goal, target, score and direction grid.
#include "tests/game/battle/ApproachWorld.h"

#include <cstring>
#include <memory>
#include <random>

namespace {

using approachtest::ApproachWorld;
using enemytest::Bare;
using enemytest::Sword;
using fighttest::Fighter;

// The rule as written: lists in insertion order searched linearly.
ApproachResult PlainSearch(const CBaseCharacter& u, const std::vector<ApproachTarget>& targets,
                           const std::vector<AttackPosition>& positions, bool doorsOpen, int32_t hostileCost)
{
    // The smallest distance to a target cell, or 10000 when there are no targets. In that case
    // only the attack-position nodes added below, whose estimate is set to 0, can end the search.
    const auto estimate = [&](int32_t x, int32_t y) {
        int32_t best = 10000;
        for (const ApproachTarget& t : targets)
            best = std::min(best, CellDistance(x, y, t.x, t.y));
        return best;
    };
    std::vector<SearchNode> open, closed;
    // Adds a node or improves the one with the same cell and link. An open node is replaced in
    // place, only by a strictly smaller total, and so keeps its turn among equals: 9 gives way to
    // 7, but a second 9 is dropped.
    const auto add = [&](const SearchNode& n) {
        const auto same = [&n](const SearchNode& o) { return o.x == n.x && o.y == n.y && o.link == n.link; };
        for (SearchNode& o : open)
            if (same(o)) {
                if (o.total > n.total)
                    o = n;
                return;
            }
        for (size_t i = 0; i < closed.size(); ++i)
            if (same(closed[i])) {
                if (closed[i].total <= n.total)
                    return;
                // A closed node reached more cheaply goes back to the end of the open list, so
                // that its neighbours are worked out again from the lower cost.
                closed.erase(closed.begin() + static_cast<long>(i));
                break;
            }
        open.push_back(n);
    };
    // Looks a cell up whatever its link. Both lists are needed because a cell on the way back may
    // have been reopened and not yet closed again. The pointer is into a vector, so callers copy
    // the node at once.
    const auto find = [&](int32_t x, int32_t y) -> const SearchNode* {
        for (const SearchNode& n : closed)
            if (n.x == x && n.y == y)
                return &n;
        for (const SearchNode& n : open)
            if (n.x == x && n.y == y)
                return &n;
        return nullptr;
    };
    const int32_t e0 = estimate(u.cellX, u.cellY);
    add({u.cellX, u.cellY, 0, 0, e0, e0, -1});
    while (!open.empty()) {
        size_t best = 0;
        // The strict comparison lets the earliest inserted of equal totals win: with 6, 4, 4 the
        // second is taken. This tie rule decides which of several equally cheap paths comes out,
        // so it has to match the game's.
        for (size_t i = 1; i < open.size(); ++i)
            if (open[i].total < open[best].total)
                best = i;
        const SearchNode node = open[best];
        open.erase(open.begin() + static_cast<long>(best));
        // An estimate of 0 means a target cell or an attack-position node. A unit already on a
        // target cell gets a path of one step, its own cell.
        if (node.estimate == 0) {
            ApproachResult r;
            r.cost = node.cost;
            r.total = node.total;
            std::vector<ApproachStep> back{{node.x, node.y, node.cost, node.code}};
            SearchNode cur = node;
            // An attack-position node lies on the target's own cell, which can be several cells
            // from the position. The walk back therefore jumps to the position first and follows
            // the codes from there.
            if (node.link >= 0) {
                const AttackPosition& p = positions[static_cast<size_t>(node.link)];
                r.target = p.target;
                cur = *find(p.x, p.y);
                back.push_back({cur.x, cur.y, cur.cost, cur.code});
            } else {
                for (const ApproachTarget& t : targets)
                    if (t.x == node.x && t.y == node.y) {
                        r.target = t.unit;
                        break;
                    }
            }
            // A cell's code leads back to the cell it was entered from. A step to x - 1 stores 6,
            // so DirectionStep has to turn 6 into a step to x + 1 for this loop to reach the
            // start.
            while (!(cur.x == u.cellX && cur.y == u.cellY)) {
                int32_t dx = 0, dy = 0;
                DirectionStep(cur.code, dx, dy);
                cur = *find(cur.x + dx, cur.y + dy);
                back.push_back({cur.x, cur.y, cur.cost, cur.code});
            }
            r.steps.assign(back.rbegin(), back.rend());
            // Takes the surcharge for hostile units on the way out of the step costs again, from
            // each such unit's cell onwards. With a hostileCost of 5 and a hostile unit on the
            // third cell, costs 0, 1, 7, 8 become 0, 1, 2, 3. The result's cost and total keep the
            // surcharge.
            if (hostileCost >= 0) {
                int32_t penalty = 0;
                for (ApproachStep& s : r.steps) {
                    const CBaseCharacter* o = UnitAtCell(s.x, s.y);
                    if (o && o != &u && o != r.target && IsHostile(u, *o))
                        penalty += hostileCost;
                    s.cost -= penalty;
                }
            }
            return r;
        }
        closed.push_back(node);
        // The order of the four directions is part of the rule: neighbours enter the open list in
        // this order, which settles ties between equal totals.
        const int32_t dirs[4][3] = {{-1, 0, 6}, {1, 0, 4}, {0, -1, 2}, {0, 1, 8}};
        for (const auto& d : dirs) {
            int32_t step = 0;
            const int32_t x = node.x + d[0], y = node.y + d[1];
            if (x < 0 || !CanEnterCell(u, x, y, doorsOpen, &step, hostileCost))
                continue;
            const int32_t e = estimate(x, y);
            add({x, y, node.cost + step, d[2], e, node.cost + step + e, -1});
        }
        // From an attack position the target's cell is reached in one jump that costs the
        // position's depth, without a check that the cells between can be entered. A position
        // reached at cost 6 with depth 2 gives a node with total 8.
        for (size_t i = 0; i < positions.size(); ++i) {
            const AttackPosition& p = positions[i];
            if (p.x == node.x && p.y == node.y) {
                const int32_t cost = node.cost + p.depth;
                add({p.target->cellX, p.target->cellY, cost, 0, 0, cost, static_cast<int32_t>(i)});
            }
        }
    }
    // The open list ran out: no steps, which the caller takes as no path.
    return {};
}

// What an approach chooses: the behaviour members, the fight distance and
// the unit's direction grid over the map, its own cell's cost.
struct ApproachChoice {
    int32_t goalX, goalY, best, target, kind, distance, ownCost;
    std::vector<int32_t> codes;
};

ApproachChoice ChoiceOf(const CBaseCharacter& u)
{
    ApproachChoice c{g_Field.aiGoalX, g_Field.aiGoalY, g_Field.aiBestScore, g_Field.aiTarget, g_Field.aiActionKind,
             g_BattleScene.distance, u.moveCostGrid[u.cellX][u.cellY], {}};
    for (int32_t x = 0; x <= g_MapMaxX; ++x)
        for (int32_t y = 0; y <= g_MapMaxY; ++y)
            c.codes.push_back(u.fromDirGrid[x][y]);
    return c;
}

// A unit's place in the list of its side.
template <class Unit>
int32_t IndexIn(const std::vector<Unit*>& list, const CBaseCharacter* unit)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == unit)
            return static_cast<int32_t>(i);
    return -1;
}

// The game stores a target as an index into the list of the unit's side, so the index only has a
// meaning together with the side, kept in aiActionKind.
int32_t ListIndex(const CBaseCharacter* unit)
{
    switch (unit->side) {
    case SIDE_PLAYER: return IndexIn(g_Field.players, unit);
    case SIDE_ENEMY: return IndexIn(g_Field.enemies, unit);
    default: return IndexIn(g_Field.others, unit);
    }
}

// Sets the five behaviour members and the fight distance together. Code that leaves one of them
// alone must write the others one by one, as the door case of PlainApproachTargets does.
void PlainGoal(int32_t x, int32_t y, int32_t best, int32_t target, int32_t kind, int32_t distance)
{
    g_Field.aiGoalX = x;
    g_Field.aiGoalY = y;
    g_Field.aiBestScore = best;
    g_Field.aiTarget = target;
    g_Field.aiActionKind = kind;
    g_BattleScene.distance = distance;
}

// The row scan: the hostile unit found last (greatest row, smallest column
// in it) wins; none: -100 and the goal cell.
void PlainAttackFromCell(const CBaseCharacter& u, int32_t gx, int32_t gy)
{
    int32_t maxRange = 0, minRange = 0;
    GetWeaponRange(u, maxRange, minRange);
    bool found = false;
    for (int32_t y = gy - maxRange; y <= gy + maxRange; ++y)
        for (int32_t x = gx - maxRange; x <= gx + maxRange; ++x) {
            const int32_t d = std::abs(gx - x) + std::abs(gy - y);
            // Cuts the square down to the cells whose distance lies in the weapon's range: with
            // both ranges 2, 8 of the 25 cells remain.
            if (!IsCellOnMap(gx, gy) || !IsCellOnMap(x, y) || d < minRange || d > maxRange)
                continue;
            const CBaseCharacter* o = UnitAtCell(x, y);
            if (!o || o == &u || !IsHostile(u, *o))
                continue;
            PlainGoal(gx, gy, 100, ListIndex(o), o->side, std::abs(gx - o->cellX) + std::abs(gy - o->cellY));
            found = true;
            // Leaves only the column loop. Later rows still run and overwrite the choice: with
            // hostile units at (2, 3), (4, 3) and (1, 5), row 3 gives (2, 3) and row 5 then
            // replaces it with (1, 5).
            break;
        }
    if (!found)
        PlainGoal(gx, gy, -100, -1, -1, 0);
}

// Lays the first `count` steps into an emptied direction grid, backs off from an end that cannot
// be stood on, and looks for a target from the cell that is left. With a count of 0 the goal stays
// as it was before the call.
void PlainFollow(CBaseCharacter& u, const std::vector<ApproachStep>& path, size_t count)
{
    u.moveCostGrid[u.cellX][u.cellY] = 0;
    for (auto& column : u.fromDirGrid)
        for (int32_t& code : column)
            code = 0;
    for (size_t i = 0; i < count; ++i) {
        g_Field.aiGoalX = path[i].x;
        g_Field.aiGoalY = path[i].y;
        u.fromDirGrid[path[i].x][path[i].y] = path[i].code;
    }
    for (size_t i = count; i > 0; --i) {
        const ApproachStep& s = path[i - 1];
        // The first step is the unit's own cell and is kept even if it fails the test, which also
        // keeps the index i - 2 below from going under 0. If the last of four steps cannot be
        // stood on, its code is cleared and the third becomes the goal.
        if (CanStandOn(u, s.x, s.y) || i == 1)
            break;
        u.fromDirGrid[s.x][s.y] = 0;
        g_Field.aiGoalX = path[i - 2].x;
        g_Field.aiGoalY = path[i - 2].y;
    }
    PlainAttackFromCell(u, g_Field.aiGoalX, g_Field.aiGoalY);
}

// One step of the walk: 0 passed, 1 a hostile unit, 2 a step without a
// unit that cannot be stood on (a door with doors open).
int StepKind(const CBaseCharacter& u, const ApproachStep& s, bool doorsOpen, CBaseCharacter** h,
             CEventBaseObject** e)
{
    // The order of the tests matters: a cell held by a unit that is not hostile counts as passed
    // although the walk cannot end there, and `h` and `e` are written only for what stops the
    // walk.
    if (CanStandOn(u, s.x, s.y))
        return 0;
    if (CBaseCharacter* o = UnitAtCell(s.x, s.y)) {
        if (!IsHostile(u, *o))
            return 0;
        *h = o;
        return 1;
    }
    if (doorsOpen) {
        *e = BlockingEventAt(s.x, s.y, false);
        if (!*e)
            *e = BlockingEventAt(s.x, s.y, true);
    }
    // Also reached with `e` still null, when doors are closed or no event is found. The walk then
    // stops here without a door to open.
    return 2;
}

// The last step from `from` back to the first within reach that the unit
// can stand on, or -1.
int32_t PlainStandableBack(const CBaseCharacter& u, const std::vector<ApproachStep>& path, int32_t from, int32_t reach)
{
    for (int32_t i = from; i >= 0; --i) {
        const ApproachStep& s = path[static_cast<size_t>(i)];
        if (u.moveCostGrid[s.x][s.y] <= reach && CanStandOn(u, s.x, s.y))
            return i;
    }
    return -1;
}

void PlainApproachTargets(CBaseCharacter& u, int32_t reach, bool doorsOpen, std::vector<ApproachTarget>& targets,
                          std::vector<AttackPosition>& positions)
{
    // Positions are tried in list order and their index becomes the link, so this sort makes the
    // smaller depth win among equal totals. It is stable to keep the collected order within one
    // depth.
    std::stable_sort(positions.begin(), positions.end(),
                     [](const AttackPosition& a, const AttackPosition& b) { return a.depth < b.depth; });
    const ApproachResult r = PlainSearch(u, targets, positions, doorsOpen, 5);
    if (r.steps.empty())
        return;
    int32_t maxRange = 0, minRange = 0;
    GetWeaponRange(u, maxRange, minRange);
    const std::vector<ApproachStep>& path = r.steps;
    const int32_t n = static_cast<int32_t>(path.size());
    CBaseCharacter* h = nullptr;
    CEventBaseObject* e = nullptr;
    int32_t k = n;
    // k becomes the number of steps the unit can take. The cost is tested first, so a step beyond
    // reach ends the walk without filling `h` or `e`.
    for (int32_t i = 0; i < n; ++i)
        if (path[static_cast<size_t>(i)].cost > reach || StepKind(u, path[static_cast<size_t>(i)], doorsOpen, &h, &e)) {
            k = i;
            break;
        }
    // The walk ended for lack of reach or path, so look a weapon's range further for something in
    // the way. With k = 4 and a range of 2, steps 3 to 5 are examined, as far as the path goes.
    if (!h && !e && k >= 1)
        for (int32_t j = k - 1; j < n && j <= k - 1 + maxRange; ++j)
            if (StepKind(u, path[static_cast<size_t>(j)], doorsOpen, &h, &e))
                break;
    if (h) {
        std::vector<std::pair<int32_t, int32_t>> collected{{h->cellX, h->cellY}};
        // True if the cell touches one already collected. As the rings grow outwards from the
        // hostile unit, a cell counts only if enterable cells lead to it, so one behind a wall is
        // left out.
        const auto joined = [&](int32_t x, int32_t y) {
            for (const auto& c : collected)
                if (std::abs(c.first - x) + std::abs(c.second - y) == 1)
                    return true;
            return false;
        };
        std::vector<CandidateCell> cells;
        for (int32_t d = 1; d <= maxRange; ++d)
            for (int32_t y = h->cellY - d; y <= h->cellY + d; ++y)
                for (int32_t x = h->cellX - d; x <= h->cellX + d; ++x) {
                    if (std::abs(x - h->cellX) + std::abs(y - h->cellY) != d || x < 0 ||
                        !CanEnterCell(u, x, y, false, nullptr, -1) || !joined(x, y))
                        continue;
                    // Collected before the standing and minimum range tests, because a cell that
                    // is no place to attack from can still link the next ring.
                    collected.push_back({x, y});
                    if (CanStandOn(u, x, y) && IsCellOnMap(x, y) && d >= minRange)
                        cells.push_back({x, y, 0});
                }
        // The ranks here are all 0, so the move cost decides, and equal costs keep the scan order:
        // nearer ring first, then smaller row, then smaller column.
        std::stable_sort(cells.begin(), cells.end(), [&u](const CandidateCell& a, const CandidateCell& b) {
            return a.rank != b.rank ? a.rank < b.rank : u.moveCostGrid[a.x][a.y] < u.moveCostGrid[b.x][b.y];
        });
        for (const CandidateCell& c : cells)
            if (u.moveCostGrid[c.x][c.y] <= reach) {
                PlainGoal(c.x, c.y, 100, ListIndex(h), h->side, std::abs(c.x - h->cellX) + std::abs(c.y - h->cellY));
                return;
            }
        // No attack cell is within reach, so stop on the path as far along as possible. With k = 0
        // the search starts at -1 and finds nothing, and the goal from before the call stays.
        const int32_t back = PlainStandableBack(u, path, k - 1, reach);
        if (back >= 0)
            PlainAttackFromCell(u, path[static_cast<size_t>(back)].x, path[static_cast<size_t>(back)].y);
        return;
    }
    if (e) {
        const int32_t back = PlainStandableBack(u, path, k - 1, reach);
        const int32_t sx = back >= 0 ? path[static_cast<size_t>(back)].x : u.cellX;
        const int32_t sy = back >= 0 ? path[static_cast<size_t>(back)].y : u.cellY;
        // The door can be opened only from a cell directly beside it. The fight distance is left
        // untouched here; otherwise the stop cell is used to look for a unit to attack.
        if (std::abs(e->cellX - sx) + std::abs(e->cellY - sy) == 1) {
            g_Field.aiGoalX = sx;
            g_Field.aiGoalY = sy;
            g_Field.aiBestScore = 100;
            g_Field.aiActionKind = 1;
            g_Field.aiTarget = e->serial;
        } else {
            PlainAttackFromCell(u, sx, sy);
        }
        return;
    }
    PlainFollow(u, path, static_cast<size_t>(k));
}

// Builds a random world per map and runs the game's code and the plain rule on it. BuildMap has to
// come first, and enemy 0 is the unit that decides.
class ApproachEquivalence : public ApproachWorld {
protected:
    // Both bounds are included. All draws share one generator, so adding, removing or reordering a
    // call changes every later map of the test.
    int32_t Pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); }

    // A random map of w x h cells; the deciding enemy is enemy 0.
    void BuildMap(int32_t w, int32_t h, const std::string& kinds = "#w12DdB")
    {
        ResetWorld();
        MakePlayers();
        std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
        const int32_t density = Pick(0, 35);
        const int32_t lastKind = static_cast<int32_t>(kinds.size()) - 1;
        for (auto& row : rows)
            for (char& c : row)
                if (Pick(0, 99) < density)
                    c = kinds[static_cast<size_t>(Pick(0, lastKind))];
        Load(rows);
        const auto cell = [&](int32_t& x, int32_t& y) {
            x = Pick(0, w - 1);
            y = Pick(0, h - 1);
        };
        int32_t x = 0, y = 0;
        cell(x, y);
        Fighter weapon = Sword(5, 0, 30, Pick(1, 3));
        weapon.rangeMin = Pick(1, weapon.rangeMax);
        // Placed before the other enemies, so that it becomes enemies[0], the unit both
        // comparisons read.
        CEnemyCharacter& u = Enemy(x, y, weapon, Pick(0, 12), BHV_AGGRESSIVE);
        u.flying = Pick(0, 4) == 0 ? 1 : 0;
        for (int i = Pick(1, 6); i > 0; --i) {
            cell(x, y);
            Hero(Pick(1, 13), x, y, Bare(99, 99));
        }
        for (int i = Pick(0, 4); i > 0; --i) {
            cell(x, y);
            Enemy(x, y, Bare(), 3, BHV_STAND);
        }
        for (int i = Pick(0, 3); i > 0; --i) {
            cell(x, y);
            Other(x, y, Bare(99, 99), 3, BHV_AGGRESSIVE);
        }
        g_Field.RebuildLayers();
    }

    void Compare(int map)
    {
        const CEnemyCharacter& u = *g_Field.enemies[0];
        int32_t maxRange = 0, minRange = 0;
        GetWeaponRange(u, maxRange, minRange);
        std::vector<ApproachTarget> targets;
        std::vector<AttackPosition> positions;
        for (CPlayerCharacter* p : g_Field.players)
            if (p->mapPresence == PRESENCE_ON_MAP)
                CollectAttackPositions(u, maxRange, minRange, *p, targets, positions);
        for (COtherCharacter* o : g_Field.others)
            CollectAttackPositions(u, maxRange, minRange, *o, targets, positions);
        // On about a quarter of the maps one target is a bare cell, so paths that end without a
        // unit are compared too.
        if (Pick(0, 3) == 0)
            targets.push_back({Pick(0, g_MapMaxX), Pick(0, g_MapMaxY), nullptr});
        const bool doorsOpen = Pick(0, 1) == 1;
        const int32_t hostileCost = Pick(0, 1) == 1 ? 5 : -1;
        const ApproachResult got = FindApproachPath(u, targets, positions, doorsOpen, hostileCost);
        const ApproachResult want = PlainSearch(u, targets, positions, doorsOpen, hostileCost);
        // Fatal, because the loop indexes both lists by one size. It only leaves this method, so
        // the tests check HasFatalFailure after each map.
        ASSERT_EQ(got.steps.size(), want.steps.size()) << "map " << map;
        for (size_t i = 0; i < got.steps.size(); ++i) {
            EXPECT_EQ(got.steps[i].x, want.steps[i].x) << "map " << map << " step " << i;
            EXPECT_EQ(got.steps[i].y, want.steps[i].y) << "map " << map << " step " << i;
            EXPECT_EQ(got.steps[i].cost, want.steps[i].cost) << "map " << map << " step " << i;
            EXPECT_EQ(got.steps[i].code, want.steps[i].code) << "map " << map << " step " << i;
        }
        EXPECT_EQ(got.cost, want.cost) << "map " << map;
        EXPECT_EQ(got.total, want.total) << "map " << map;
        EXPECT_EQ(got.target, want.target) << "map " << map;
    }

    // The targets of one of the approaches: a hostile unit's attack
    // positions (doors closed), the free cells beside the loot (doors open,
    // as a thief), or a few cells (as the waypoints and withdrawal points).
    void PickTargets(const CBaseCharacter& u, std::vector<ApproachTarget>& targets,
                     std::vector<AttackPosition>& positions, bool& doorsOpen)
    {
        std::vector<CBaseCharacter*> hostile;
        for (CPlayerCharacter* p : g_Field.players)
            if (p->mapPresence == PRESENCE_ON_MAP)
                hostile.push_back(p);
        for (COtherCharacter* o : g_Field.others)
            hostile.push_back(o);
        const int kind = Pick(0, 2);
        // Doors are always open for the loot, closed for a hostile unit, and open about half the
        // time for plain cells. If the first kind finds no hostile unit, it falls through to plain
        // cells with doors closed.
        doorsOpen = kind == 1 || (kind == 2 && Pick(0, 1) == 1);
        if (kind == 0 && !hostile.empty()) {
            int32_t maxRange = 0, minRange = 0;
            GetWeaponRange(u, maxRange, minRange);
            CollectAttackPositions(u, maxRange, minRange, *hostile[static_cast<size_t>(Pick(0, static_cast<int32_t>(hostile.size()) - 1))],
                                   targets, positions);
        } else if (kind == 1) {
            const int32_t sides[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            // A map without loot leaves the targets empty, which tests an approach that finds no
            // path.
            for (const CEventBaseObject* e : g_Field.events)
                if (e->typeId == EVENT_CHEST || e->typeId == EVENT_FOOD_STORE || e->typeId == EVENT_HOUSE)
                    for (const auto& side : sides)
                        if (CanStandOn(u, e->cellX + side[0], e->cellY + side[1]))
                            targets.push_back({e->cellX + side[0], e->cellY + side[1], nullptr});
        } else {
            for (int i = Pick(1, 3); i > 0; --i)
                targets.push_back({Pick(0, g_MapMaxX), Pick(0, g_MapMaxY), nullptr});
        }
    }

    // The same approach by the game and by the plain rule from the same
    // prepared decision.
    void CompareApproach(int map)
    {
        CEnemyCharacter& u = *g_Field.enemies[0];
        g_Field.enemyAiUnit = 0;
        // Fills the movement grids before they are saved below; both approaches read the move
        // costs from them.
        u.ComputeMoveRange();
        std::vector<ApproachTarget> targets;
        std::vector<AttackPosition> positions;
        bool doorsOpen = false;
        PickTargets(u, targets, positions, doorsOpen);
        // About a quarter of the maps use a reach that need not agree with the unit's own
        // movement.
        const int32_t reach = Pick(0, 3) == 0 ? Pick(0, 12) : u.effStats[STAT_MOVE];
        struct Grids {
            int32_t costs[kGridSize][kGridSize];
            int32_t codes[kGridSize][kGridSize];
        };
        const auto saved = std::make_unique<Grids>();
        std::memcpy(saved->costs, u.moveCostGrid, sizeof u.moveCostGrid);
        std::memcpy(saved->codes, u.fromDirGrid, sizeof u.fromDirGrid);
        // An approach overwrites the grids and the behaviour members, so both runs start from this
        // same state. The distance of 7 shows whether a run wrote the distance or left it alone.
        const auto prepare = [&] {
            std::memcpy(u.moveCostGrid, saved->costs, sizeof u.moveCostGrid);
            std::memcpy(u.fromDirGrid, saved->codes, sizeof u.fromDirGrid);
            PlainGoal(u.cellX, u.cellY, -100, -1, 0, 7);
        };
        prepare();
        // Each side gets its own lists in the same starting order, since the plain rule sorts its
        // positions in place.
        std::vector<ApproachTarget> gameTargets = targets;
        std::vector<AttackPosition> gamePositions = positions;
        g_Field.ApproachTargets(u, reach, doorsOpen, gameTargets, gamePositions);
        const ApproachChoice got = ChoiceOf(u);
        prepare();
        PlainApproachTargets(u, reach, doorsOpen, targets, positions);
        const ApproachChoice want = ChoiceOf(u);
        const auto where = [&] {
            return testing::Message() << "map " << map << " (" << g_MapMaxX + 1 << " x " << g_MapMaxY + 1
                                      << "), unit at (" << u.cellX << ", " << u.cellY << "), reach " << reach
                                      << (doorsOpen ? ", doors open" : "");
        };
        EXPECT_EQ(got.goalX, want.goalX) << where();
        EXPECT_EQ(got.goalY, want.goalY) << where();
        EXPECT_EQ(got.best, want.best) << where();
        EXPECT_EQ(got.target, want.target) << where();
        EXPECT_EQ(got.kind, want.kind) << where();
        EXPECT_EQ(got.distance, want.distance) << where();
        EXPECT_EQ(got.ownCost, want.ownCost) << where();
        EXPECT_TRUE(got.codes == want.codes) << where() << ": the direction grids differ";
        // Sorts the choice by its score: 100 is a door if the action kind is 1 with doors open and
        // otherwise an attack, -100 is no target, and another score goes to the last slot.
        ++kinds[got.best == 100 ? (got.kind == 1 && doorsOpen ? 2 : 1) : got.best == -100 ? 0 : 3];
    }

    // The fixed seed makes a failing map number repeatable. Each test has its own fixture and so
    // starts the same sequence again.
    std::mt19937 random{41};
    int kinds[4] = {};  // choices seen: none or a cell only, an attack, a door, other
};

#if defined(__SANITIZE_ADDRESS__)
// Address-sanitizer builds run slower, so they take 40 small maps instead of 400 and 2 large ones
// instead of 11.
constexpr int kScale = 10;
#else
constexpr int kScale = 1;
#endif

TEST_F(ApproachEquivalence, SmallMapsMatchThePlainRule)
{
    for (int map = 0; map < 400 / kScale; ++map) {
        BuildMap(Pick(1, 32), Pick(1, 32));
        Compare(map);
        if (HasFatalFailure())
            return;
    }
}

TEST_F(ApproachEquivalence, LargeMapsMatchThePlainRule)
{
    for (int map = 0; map < 10 / kScale + 1; ++map) {
        BuildMap(100, 100);
        Compare(map);
        if (HasFatalFailure())
            return;
    }
}

TEST_F(ApproachEquivalence, ApproachWalkMatchesThePlainRuleOnSmallMaps)
{
    for (int map = 0; map < 400 / kScale; ++map) {
        BuildMap(Pick(1, 32), Pick(1, 32), "#w12DdBCFH");
        CompareApproach(map);
        // The approach comparison uses only non-fatal checks, so HasFatalFailure would not stop
        // here; this ends the test at the first map that differs.
        if (HasFailure())
            return;
    }
    // The maps reach the walk's branches: nothing chosen, an attack on a
    // unit in the way or from the stop cell, a door opened.
    EXPECT_GT(kinds[0], 0);
    // The counts have to be reached by the 40 maps of a sanitizer build as well, so a new seed or
    // a changed order of draws can fail here without any difference between the rules.
    EXPECT_GT(kinds[1], 0);
    EXPECT_GT(kinds[2], 0);
}

TEST_F(ApproachEquivalence, ApproachWalkMatchesThePlainRuleOnLargeMaps)
{
    for (int map = 0; map < 10 / kScale + 1; ++map) {
        // The extra kinds match the small approach maps, but the branches reached are not counted
        // here, as so few maps might miss one.
        BuildMap(100, 100, "#w12DdBCFH");
        CompareApproach(map);
        if (HasFailure())
            return;
    }
}

}  // namespace
