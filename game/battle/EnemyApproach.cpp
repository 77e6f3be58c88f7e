// The walk of an approach: from the found path to a goal within reach, an
// attack on a hostile unit in the way, a door in a thief's way, or the cell
// from which the unit attacks what is in range.
#include "game/battle/AttackSearch.h"
#include "game/battle/CBattleScene.h"
#include "game/battle/EnemyDecisions.h"
#include "game/battle/EnemyPhase.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/unit/CBaseCharacter.h"

#include <algorithm>
#include <vector>

namespace {

// What stops the walk along the path at one step.
struct WalkStop {
    CBaseCharacter* hostile = nullptr;
    CEventBaseObject* door = nullptr;
    bool stopped = false;
};

WalkStop StepStop(const CBaseCharacter& u, const ApproachStep& step, bool doorsOpen)
{
    WalkStop stop;
    if (CanStandOn(u, step.x, step.y))
        return stop;
    if (CBaseCharacter* other = UnitAtCell(step.x, step.y)) {
        if (IsHostile(u, *other)) {
            stop.hostile = other;
            stop.stopped = true;
        }
        return stop;
    }
    stop.stopped = true;
    if (doorsOpen) {
        stop.door = BlockingEventAt(step.x, step.y);
        if (!stop.door)
            stop.door = BlockingEventAt(step.x, step.y, true);
    }
    return stop;
}

int32_t MoveCost(const CBaseCharacter& u, int32_t x, int32_t y)
{
    return IsCellInLayers(x, y) ? u.moveCostGrid[x][y] : kGridSize * kGridSize;
}

// The cells around `h` from which `u` can attack it, ring by ring, each
// joined to h through cells u may enter; ordered by rank, then move cost,
// then the order of collection. The list and the marks of collected cells
// are kept by the thread for the next time (nothing is allocated once they
// have grown); the list stays valid until then.
const std::vector<CandidateCell>& CandidateCellsAround(const CBaseCharacter& u, const CBaseCharacter& h,
                                                       int32_t maxRange, int32_t minRange)
{
    struct Ordered {
        CandidateCell cell;
        int32_t cost;
        int32_t order;
    };
    struct Kept {
        // A cell is collected when its mark equals the current round.
        std::vector<uint32_t> marks = std::vector<uint32_t>(kFieldSize * kFieldSize, 0);
        uint32_t round = 0;
        std::vector<Ordered> ordered;
        std::vector<CandidateCell> cells;
    };
    thread_local Kept kept;
    if (++kept.round == 0) {
        std::fill(kept.marks.begin(), kept.marks.end(), 0);
        kept.round = 1;
    }
    // Collected cells other than h's own lie on the map (u may enter them).
    const auto collected = [&](int32_t x, int32_t y) {
        if (x == h.cellX && y == h.cellY)
            return true;
        return IsCellInLayers(x, y) && kept.marks[static_cast<size_t>(x * kFieldSize + y)] == kept.round;
    };
    kept.ordered.clear();
    const int32_t r = std::min(maxRange, kFieldSize);
    for (int32_t d = 1; d <= r; ++d)
        for (int32_t y = h.cellY - d; y <= h.cellY + d; ++y)
            for (int32_t x = h.cellX - d; x <= h.cellX + d; ++x) {
                if (x < 0 || CellDistance(x, y, h.cellX, h.cellY) != d || !CanEnterCell(u, x, y, false, nullptr, -1))
                    continue;
                if (!collected(x - 1, y) && !collected(x + 1, y) && !collected(x, y - 1) && !collected(x, y + 1))
                    continue;
                kept.marks[static_cast<size_t>(x * kFieldSize + y)] = kept.round;
                if (CanStandOn(u, x, y) && IsCellOnMap(x, y) && d >= minRange) {
                    const CandidateCell c{x, y, 0};
                    kept.ordered.push_back({c, MoveCost(u, x, y), static_cast<int32_t>(kept.ordered.size())});
                }
            }
    std::sort(kept.ordered.begin(), kept.ordered.end(), [](const Ordered& a, const Ordered& b) {
        if (a.cell.rank != b.cell.rank)
            return a.cell.rank < b.cell.rank;
        return a.cost != b.cost ? a.cost < b.cost : a.order < b.order;
    });
    kept.cells.clear();
    for (const Ordered& o : kept.ordered)
        kept.cells.push_back(o.cell);
    return kept.cells;
}

// Going back from step `from` to the first: the first step within reach the
// unit can stand on, or null.
const ApproachStep* StandableBefore(const CBaseCharacter& u, const std::vector<ApproachStep>& path, size_t from, int32_t reach)
{
    for (size_t i = from + 1; i-- > 0;) {
        const ApproachStep& s = path[i];
        if (MoveCost(u, s.x, s.y) <= reach && CanStandOn(u, s.x, s.y))
            return &s;
    }
    return nullptr;
}

void AttackHostileInWay(CBaseCharacter& u, const CBaseCharacter& h, const std::vector<ApproachStep>& path, size_t k,
                        int32_t reach, int32_t maxRange, int32_t minRange)
{
    for (const CandidateCell& c : CandidateCellsAround(u, h, maxRange, minRange)) {
        if (MoveCost(u, c.x, c.y) > reach)
            continue;
        SetAiGoal(c.x, c.y);
        g_Field.aiBestScore = 100;
        g_Field.aiTarget = g_Field.Cell(LAYER_UNIT_INDEX, h.cellX, h.cellY);
        g_Field.aiActionKind = h.side;
        g_BattleScene.distance = CellDistance(c.x, c.y, h.cellX, h.cellY);
        return;
    }
    if (k == 0)
        return;
    if (const ApproachStep* s = StandableBefore(u, path, k - 1, reach))
        g_Field.AttackFromCell(u, s->x, s->y);
}

void OpenDoorInWay(CBaseCharacter& u, const CEventBaseObject& door, const std::vector<ApproachStep>& path, size_t k,
                   int32_t reach)
{
    int32_t sx = u.cellX, sy = u.cellY;
    if (k > 0)
        if (const ApproachStep* s = StandableBefore(u, path, k - 1, reach)) {
            sx = s->x;
            sy = s->y;
        }
    if (IsAdjacent(door.cellX, door.cellY, sx, sy)) {
        SetAiGoal(sx, sy);
        g_Field.aiBestScore = 100;
        g_Field.aiActionKind = AI_ACT_EVENT;
        g_Field.aiTarget = door.serial;
        return;
    }
    g_Field.AttackFromCell(u, sx, sy);
}

}  // namespace

void CField::ApproachTargets(CBaseCharacter& u, int32_t reach, bool doorsOpen, std::vector<ApproachTarget>& targets,
                             std::vector<AttackPosition>& positions)
{
    // The positions are nearly always in order already (every one has depth
    // 0); a stable sort would still ask for a buffer.
    const auto shallower = [](const AttackPosition& a, const AttackPosition& b) { return a.depth < b.depth; };
    if (!std::is_sorted(positions.begin(), positions.end(), shallower))
        std::stable_sort(positions.begin(), positions.end(), shallower);
    const ApproachResult& found = FindApproachPath(u, targets, positions, doorsOpen, 5);
    if (found.steps.empty())
        return;
    int32_t maxRange = 0, minRange = 0;
    GetWeaponRange(u, maxRange, minRange);
    const std::vector<ApproachStep>& path = found.steps;
    WalkStop stop;
    size_t k = 0;
    for (; k < path.size() && path[k].cost <= reach; ++k) {
        stop = StepStop(u, path[k], doorsOpen);
        if (stop.stopped)
            break;
    }
    if (!stop.hostile && !stop.door && k >= 1) {
        // Look ahead by the weapon's range for a hostile unit or a door.
        for (size_t j = k - 1; j < path.size() && j <= k - 1 + static_cast<size_t>(std::max(maxRange, 0)); ++j) {
            const WalkStop ahead = StepStop(u, path[j], doorsOpen);
            if (ahead.stopped) {
                stop = ahead;
                break;
            }
        }
    }
    if (stop.hostile)
        AttackHostileInWay(u, *stop.hostile, path, k, reach, maxRange, minRange);
    else if (stop.door)
        OpenDoorInWay(u, *stop.door, path, k, reach);
    else
        FollowApproachPath(u, path, k);
}

void CField::FollowApproachPath(CBaseCharacter& u, const std::vector<ApproachStep>& path, size_t count)
{
    if (IsCellInLayers(u.cellX, u.cellY))
        u.moveCostGrid[u.cellX][u.cellY] = 0;
    for (auto& column : u.fromDirGrid)
        std::fill(std::begin(column), std::end(column), 0);
    count = std::min(count, path.size());
    for (size_t i = 0; i < count; ++i) {
        const ApproachStep& s = path[i];
        if (!IsCellInLayers(s.x, s.y))
            break;
        SetAiGoal(s.x, s.y);
        u.fromDirGrid[s.x][s.y] = s.code;
    }
    // Back off from cells the unit cannot end its walk on (an ally's).
    for (size_t i = count; i-- > 1;) {
        const ApproachStep& s = path[i];
        if (CanStandOn(u, s.x, s.y))
            break;
        if (IsCellInLayers(s.x, s.y))
            u.fromDirGrid[s.x][s.y] = 0;
        SetAiGoal(path[i - 1].x, path[i - 1].y);
    }
    AttackFromCell(u, aiGoalX, aiGoalY);
}

void CField::AttackFromCell(const CBaseCharacter& u, int32_t gx, int32_t gy, bool resetWhenNone)
{
    int32_t maxRange = 0, minRange = 0;
    GetWeaponRange(u, maxRange, minRange);
    const int32_t r = std::max(0, std::min(maxRange, kFieldSize));
    bool found = false;
    for (int32_t y = gy - r; y <= gy + r; ++y)
        for (int32_t x = gx - r; x <= gx + r; ++x) {
            const int32_t d = CellDistance(gx, gy, x, y);
            if (!IsCellOnMap(gx, gy) || !IsCellOnMap(x, y) || d < minRange || d > maxRange)
                continue;
            const CBaseCharacter* other = UnitAtCell(x, y);
            if (!other || other == &u || !IsHostile(u, *other))
                continue;
            SetAiGoal(gx, gy);
            aiBestScore = 100;
            aiTarget = Cell(LAYER_UNIT_INDEX, x, y);
            aiActionKind = other->side;
            g_BattleScene.distance = CellDistance(gx, gy, other->cellX, other->cellY);
            found = true;
            break;  // the rest of the row
        }
    if (found || !resetWhenNone)
        return;
    SetAiGoal(gx, gy);
    aiBestScore = kNoBestScore;
    aiTarget = -1;
    aiActionKind = AI_ACT_NONE;
    g_BattleScene.distance = 0;
}
