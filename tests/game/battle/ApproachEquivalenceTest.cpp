// The path search against a plain transcription of its rule (linear open
// and closed lists) on random maps: the same path, costs and target.
#include "tests/game/battle/ApproachWorld.h"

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
    const auto estimate = [&](int32_t x, int32_t y) {
        int32_t best = 10000;
        for (const ApproachTarget& t : targets)
            best = std::min(best, CellDistance(x, y, t.x, t.y));
        return best;
    };
    std::vector<SearchNode> open, closed;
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
                closed.erase(closed.begin() + static_cast<long>(i));
                break;
            }
        open.push_back(n);
    };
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
        for (size_t i = 1; i < open.size(); ++i)
            if (open[i].total < open[best].total)
                best = i;
        const SearchNode node = open[best];
        open.erase(open.begin() + static_cast<long>(best));
        if (node.estimate == 0) {
            ApproachResult r;
            r.cost = node.cost;
            r.total = node.total;
            std::vector<ApproachStep> back{{node.x, node.y, node.cost, node.code}};
            SearchNode cur = node;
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
            while (!(cur.x == u.cellX && cur.y == u.cellY)) {
                int32_t dx = 0, dy = 0;
                DirectionStep(cur.code, dx, dy);
                cur = *find(cur.x + dx, cur.y + dy);
                back.push_back({cur.x, cur.y, cur.cost, cur.code});
            }
            r.steps.assign(back.rbegin(), back.rend());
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
        const int32_t dirs[4][3] = {{-1, 0, 6}, {1, 0, 4}, {0, -1, 2}, {0, 1, 8}};
        for (const auto& d : dirs) {
            int32_t step = 0;
            const int32_t x = node.x + d[0], y = node.y + d[1];
            if (x < 0 || !CanEnterCell(u, x, y, doorsOpen, &step, hostileCost))
                continue;
            const int32_t e = estimate(x, y);
            add({x, y, node.cost + step, d[2], e, node.cost + step + e, -1});
        }
        for (size_t i = 0; i < positions.size(); ++i) {
            const AttackPosition& p = positions[i];
            if (p.x == node.x && p.y == node.y) {
                const int32_t cost = node.cost + p.depth;
                add({p.target->cellX, p.target->cellY, cost, 0, 0, cost, static_cast<int32_t>(i)});
            }
        }
    }
    return {};
}

class ApproachEquivalence : public ApproachWorld {
protected:
    int32_t Pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); }

    // A random map of w x h cells; the deciding enemy is enemy 0.
    void BuildMap(int32_t w, int32_t h)
    {
        ResetWorld();
        MakePlayers();
        std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
        static const char kCells[] = "#w12DdB";
        const int32_t density = Pick(0, 35);
        for (auto& row : rows)
            for (char& c : row)
                if (Pick(0, 99) < density)
                    c = kCells[Pick(0, 6)];
        Load(rows);
        const auto cell = [&](int32_t& x, int32_t& y) {
            x = Pick(0, w - 1);
            y = Pick(0, h - 1);
        };
        int32_t x = 0, y = 0;
        cell(x, y);
        Fighter weapon = Sword(5, 0, 30, Pick(1, 3));
        weapon.rangeMin = Pick(1, weapon.rangeMax);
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
        if (Pick(0, 3) == 0)
            targets.push_back({Pick(0, g_MapMaxX), Pick(0, g_MapMaxY), nullptr});
        const bool doorsOpen = Pick(0, 1) == 1;
        const int32_t hostileCost = Pick(0, 1) == 1 ? 5 : -1;
        const ApproachResult got = FindApproachPath(u, targets, positions, doorsOpen, hostileCost);
        const ApproachResult want = PlainSearch(u, targets, positions, doorsOpen, hostileCost);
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

    std::mt19937 random{41};
};

#if defined(__SANITIZE_ADDRESS__)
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

}  // namespace
