/*
 * Answers whether a unit may enter, cross or stop on a cell, and searches the map for the
 * cheapest-looking way to a target. FindApproachPath expands cells through CanEnterCell and keeps
 * its nodes in SearchLists. Reaching an attack position adds a linked node on the target's cell
 * with estimate 0, and the first node popped with estimate 0 ends the search. Rebuild then follows
 * the direction codes back to the unit. Lists, chains and result live in one workspace per thread,
 * so a new search on the thread overwrites the last result.
 */
#include "game/battle/AttackSearch.h"

#include "game/battle/EnemyDecisions.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/CMapBaseObject.h"
#include "game/field/EventKinds.h"
#include "game/unit/CBaseCharacter.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/FieldCells.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// Flyers are stopped by high walls alone, while walkers are also stopped by plain walls and holes.
// The callers check first that the cell is on the map.
bool TerrainAllows(const CBaseCharacter& unit, int32_t x, int32_t y)
{
    const int32_t kind = g_Field.Cell(LAYER_OBJECT_KIND, x, y);
    if (unit.flying)
        return kind != CELL_OBJECT_HIGH_WALL;
    return kind != CELL_OBJECT_WALL && kind != CELL_OBJECT_HIGH_WALL && kind != CELL_OBJECT_HOLE;
}

// A cell has two event layers, and a blocking entry on either one is enough.
bool CellBlocks(int32_t x, int32_t y)
{
    return g_Field.Cell(LAYER_EVENT_KIND, x, y) == CELL_EVENT_BLOCKING ||
           g_Field.Cell(LAYER_EVENT2_KIND, x, y) == CELL_EVENT_BLOCKING;
}

// A blocking layer entry is passable only as a door of type 202.
bool LayerLetsDoorsThrough(FieldLayer kind, int32_t x, int32_t y, bool second)
{
    if (g_Field.Cell(kind, x, y) != CELL_EVENT_BLOCKING)
        return true;
    // An entry whose event cannot be found stays blocking.
    const CEventBaseObject* event = BlockingEventAt(x, y, second);
    return event && event->typeId == EVENT_DOOR;
}

// The unit kinds on the layer that are hostile to a unit of `side`.
bool KindHostileTo(int32_t side, int32_t kind)
{
    // Kind 5 is hostile to both sides. The other kinds split into 1 and 3 against 2 and 4.
    if (side == SIDE_ENEMY)
        return kind == 1 || kind == 3 || kind == 5;
    return kind == 2 || kind == 4 || kind == 5;
}

int32_t StepCost(const CBaseCharacter& unit, int32_t x, int32_t y)
{
    // Flyers, cells without an object and indexes that lead to no object all cost the plain 1.
    const int32_t index = g_Field.Cell(LAYER_OBJECT_INDEX, x, y);
    if (index == -1 || unit.flying || index < 0 || index >= static_cast<int32_t>(g_Field.mapObjects.size()) ||
        !g_Field.mapObjects[static_cast<size_t>(index)])
        return 1;
    // A damaged stage's negative cost must not make a step free.
    const int64_t cost = static_cast<int64_t>(g_Field.mapObjects[static_cast<size_t>(index)]->moveCost) + 1;
    // The sum is made in 64 bits so that the largest moveCost cannot overflow, then held to
    // 1-10000: a moveCost of 2 gives 3, and -5 gives 1.
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(cost, 1), 10000));
}

int32_t Estimate(const std::vector<ApproachTarget>& targets, int32_t x, int32_t y)
{
    // With no targets this stays 10000, never 0, so only an attack position can then end the
    // search.
    int32_t best = 10000;
    for (const ApproachTarget& t : targets)
        best = std::min(best, CellDistance(x, y, t.x, t.y));
    return best;
}

}  // namespace

bool CanEnterCell(const CBaseCharacter& unit, int32_t x, int32_t y, bool doorsOpen, int32_t* costOut,
                  int32_t hostileCost)
{
    if (!IsCellOnMap(x, y))
        return false;
    // The cost is worked out even for a cell that is then refused, and costOut receives it in both
    // cases. Only a cell off the map leaves costOut untouched.
    int32_t cost = StepCost(unit, x, y);
    bool allowed = TerrainAllows(unit, x, y);
    if (CellBlocks(x, y))
        allowed = allowed && doorsOpen && LayerLetsDoorsThrough(LAYER_EVENT_KIND, x, y, false) &&
                  LayerLetsDoorsThrough(LAYER_EVENT2_KIND, x, y, true);
    // A hostileCost of 0 or more never opens a cell that terrain or an event has closed; it only
    // adds to the price. With moveCost 2 and hostileCost 5, a cell held by a hostile unit costs 3
    // + 5 = 8.
    if (KindHostileTo(unit.side, g_Field.Cell(LAYER_UNIT_KIND, x, y))) {
        if (hostileCost < 0)
            allowed = false;
        else
            cost += hostileCost;
    }
    if (costOut)
        *costOut = cost;
    return allowed;
}

bool CanStandOn(const CBaseCharacter& unit, int32_t x, int32_t y)
{
    // Doors get no exception here: a unit may path through one with doors open, but it cannot stop
    // there.
    if (!IsCellOnMap(x, y) || !TerrainAllows(unit, x, y) || CellBlocks(x, y))
        return false;
    const int32_t kind = g_Field.Cell(LAYER_UNIT_KIND, x, y);
    // The unit's own entry on the unit layer would make its cell look taken, hence the separate
    // test. Allies occupy a cell just as hostile units do.
    return (x == unit.cellX && y == unit.cellY) || kind < 1 || kind > 5;
}

bool IsHostile(const CBaseCharacter& a, const CBaseCharacter& b)
{
    // Equal sides are never hostile, so after this test one enemy side among the two settles it.
    if (a.side == b.side)
        return false;
    return a.side == SIDE_ENEMY || b.side == SIDE_ENEMY;
}

void GetWeaponRange(const CBaseCharacter& unit, int32_t& maxRange, int32_t& minRange)
{
    const CBaseItem* weapon = UnitWeapon(unit);
    maxRange = weapon ? weapon->rangeMax : 0;
    minRange = weapon ? weapon->rangeMin : 0;
}

CBaseCharacter* UnitAtCell(int32_t x, int32_t y)
{
    // The layers hold a kind and an index: the kind selects the list and the index the entry in
    // it. An index outside its list gives null, and a list entry may itself be null, so callers
    // must test the result.
    if (!IsCellInLayers(x, y))
        return nullptr;
    const int32_t kind = g_Field.Cell(LAYER_UNIT_KIND, x, y);
    const int32_t index = g_Field.Cell(LAYER_UNIT_INDEX, x, y);
    auto pick = [index](const auto& list) -> CBaseCharacter* {
        return index >= 0 && index < static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(index)] : nullptr;
    };
    if (kind == CELL_PLAYER)
        return pick(g_Field.players);
    if (kind == CELL_ENEMY)
        return pick(g_Field.enemies);
    if (kind >= 3 && kind <= 5)
        return pick(g_Field.others);
    return nullptr;
}

CEventBaseObject* BlockingEventAt(int32_t x, int32_t y, bool second)
{
    if (!IsCellOnMap(x, y))
        return nullptr;
    // Both layers index the same event list; only the pair of layers read differs. An event that
    // does not block is not returned, even when its index is valid.
    const FieldLayer kind = second ? LAYER_EVENT2_KIND : LAYER_EVENT_KIND;
    const FieldLayer indexLayer = second ? LAYER_EVENT2_INDEX : LAYER_EVENT_INDEX;
    if (g_Field.Cell(kind, x, y) != CELL_EVENT_BLOCKING)
        return nullptr;
    const int32_t index = g_Field.Cell(indexLayer, x, y);
    if (index < 0 || index >= static_cast<int32_t>(g_Field.events.size()))
        return nullptr;
    return g_Field.events[static_cast<size_t>(index)];
}

bool IsAdjacent(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { return CellDistance(x0, y0, x1, y1) == 1; }

void CollectAttackPositions(const CBaseCharacter& unit, int32_t maxRange, int32_t minRange, CBaseCharacter& target,
                            std::vector<ApproachTarget>& targets, std::vector<AttackPosition>& positions)
{
    // The target is added even if no cell around it qualifies, so its distance still guides the
    // search.
    targets.push_back({target.cellX, target.cellY, &target});
    // The radius is capped at the field size so that a huge range does not scan a huge square. The
    // distance test below still uses the range as given, and a negative maximum therefore matches
    // nothing.
    const int32_t r = std::max(0, std::min(maxRange, kFieldSize));
    for (int32_t y = target.cellY - r; y <= target.cellY + r; ++y)
        for (int32_t x = target.cellX - r; x <= target.cellX + r; ++x) {
            // The loops cover a square and the distance trims it to the range. A maximum of 2
            // scans 5 by 5 cells, and a minimum of 1 leaves out the target's own cell.
            const int32_t d = CellDistance(x, y, target.cellX, target.cellY);
            if (d < minRange || d > maxRange || !IsCellOnMap(x, y))
                continue;
            // The unit's own cell can qualify, which covers an attack made without moving.
            if (CanEnterCell(unit, x, y, false, nullptr, -1) && CanStandOn(unit, x, y))
                positions.push_back({x, y, 0, &target});
        }
}

namespace {

// The open list: the smallest total first, ties to the earliest added; an
// overwritten node keeps its place (its sequence number). A binary heap of
// (total, sequence) with stale entries skipped stands for the ordered list.
// Nodes without a link are found per cell; the few that came through an
// attack position (on target cells) by their link, whose target fixes the
// cell. The lists keep their memory from one search to the next: Reset
// clears only what the last search touched.
class SearchLists {
public:
    // In the lookup arrays -1 means no node; other values are slots in nodes_.
    SearchLists() : openAt_(kCells, -1), closedAt_(kCells, -1) {}

    void Reset(const std::vector<AttackPosition>& positions)
    {
        // This must run before nodes_ is cleared, because the old nodes tell which cells to put
        // back to -1. Linked nodes are skipped, as their arrays are refilled whole below.
        for (const Entry& e : nodes_)
            if (e.node.link < 0) {
                const size_t cell = static_cast<size_t>(CellOf(e.node.x, e.node.y));
                openAt_[cell] = closedAt_[cell] = -1;
            }
        nodes_.clear();
        heap_.clear();
        // Only the address is kept, so the caller's list must stay alive and unchanged while this
        // search runs.
        positions_ = &positions;
        openLinked_.assign(positions.size(), -1);
        closedLinked_.assign(positions.size(), -1);
        nextSeq_ = 0;
    }

    bool OpenEmpty()
    {
        DropStale();
        return heap_.empty();
    }

    // The open list must not be empty, so OpenEmpty has to be asked first. The entry stays in
    // nodes_ because slots are positions in it; only its state and its open reference change. The
    // node is returned by value, since later additions may move the storage.
    SearchNode PopOpen()
    {
        DropStale();
        std::pop_heap(heap_.begin(), heap_.end(), Later);
        const int32_t slot = heap_.back().slot;
        heap_.pop_back();
        Slot(slot).state = kDone;
        *OpenRef(nodes_[static_cast<size_t>(slot)].node) = -1;
        return nodes_[static_cast<size_t>(slot)].node;
    }

    void Add(const SearchNode& n)
    {
        // This points into a lookup array, which does not grow during a search, so it stays valid
        // when nodes_ grows below.
        int32_t* open = OpenRef(n);
        if (*open >= 0) {
            Entry& kept = Slot(*open);
            // An equal total does not replace the node, so the route found first is kept.
            if (kept.node.total <= n.total)
                return;
            kept.node = n;
            // The older heap item is left where it is. If a node with sequence 4 drops from total
            // 12 to 9, (9, 4) is pushed, and (12, 4) no longer matches the node and is dropped
            // when it comes to the top.
            heap_.push_back({n.total, kept.seq, *open});
            std::push_heap(heap_.begin(), heap_.end(), Later);
            return;
        }
        int32_t* closed = ClosedRef(n);
        if (*closed >= 0) {
            // A closed node is opened again only for a smaller total. It then gets a new slot and
            // a new sequence number, unlike a node overwritten while still open.
            if (Slot(*closed).node.total <= n.total)
                return;
            *closed = -1;
        }
        const int32_t slot = static_cast<int32_t>(nodes_.size());
        nodes_.push_back({n, nextSeq_, kOpen});
        heap_.push_back({n.total, nextSeq_++, slot});
        std::push_heap(heap_.begin(), heap_.end(), Later);
        *open = slot;
    }

    // The node just taken from the open list joins the closed list.
    void Close(const SearchNode& n)
    {
        // Closing stores a second entry for the node, as PopOpen has already retired the first.
        const int32_t slot = static_cast<int32_t>(nodes_.size());
        nodes_.push_back({n, nextSeq_++, kDone});
        *ClosedRef(n) = slot;
    }

    // The node of a cell for the rebuild: closed first, then open.
    const SearchNode* Find(int32_t x, int32_t y) const
    {
        if (const SearchNode* n = FindIn(closedAt_, closedLinked_, x, y))
            return n;
        return FindIn(openAt_, openLinked_, x, y);
    }

    // Counts each entry made in this search, closed copies and replaced nodes included. That makes
    // it an upper bound for the length of a chain.
    size_t NodeCount() const { return nodes_.size(); }

private:
    static constexpr int32_t kCells = kFieldSize * kFieldSize;
    enum State { kOpen, kDone };
    struct Entry {
        SearchNode node;
        int64_t seq;
        State state;
    };
    struct HeapItem {
        // The total at the time of the push, compared later with the node's current total to spot
        // stale items.
        int32_t total;
        int64_t seq;
        int32_t slot;
    };

    static bool Later(const HeapItem& a, const HeapItem& b)
    {
        // The standard heap functions keep the greatest element in front, so the order is reversed
        // to bring up the smallest. Of two items with total 7 and sequences 3 and 5, the one with
        // 3 comes out first.
        return a.total != b.total ? a.total > b.total : a.seq > b.seq;
    }

    // Nodes without a link are always made on cells of the map.
    static int32_t CellOf(int32_t x, int32_t y) { return x * kFieldSize + y; }

    Entry& Slot(int32_t slot) { return nodes_[static_cast<size_t>(slot)]; }

    // A heap entry is stale once its node left the open list or was
    // overwritten with a smaller total.
    void DropStale()
    {
        while (!heap_.empty()) {
            const HeapItem& top = heap_.front();
            const Entry& e = Slot(top.slot);
            if (e.state == kOpen && e.node.total == top.total)
                return;
            std::pop_heap(heap_.begin(), heap_.end(), Later);
            heap_.pop_back();
        }
    }

    static int32_t* Ref(std::vector<int32_t>& perCell, std::vector<int32_t>& perLink, const SearchNode& n)
    {
        // A linked node is stored by its attack position and never in the per-cell array. It
        // therefore cannot displace the ordinary node of the target's cell.
        if (n.link < 0)
            return &perCell[static_cast<size_t>(CellOf(n.x, n.y))];
        return &perLink[static_cast<size_t>(n.link)];
    }
    int32_t* OpenRef(const SearchNode& n) { return Ref(openAt_, openLinked_, n); }
    int32_t* ClosedRef(const SearchNode& n) { return Ref(closedAt_, closedLinked_, n); }

    // The cell's node without a link, else the node of the first attack
    // position (in list order) whose target stands on the cell.
    const SearchNode* FindIn(const std::vector<int32_t>& perCell, const std::vector<int32_t>& perLink, int32_t x,
                             int32_t y) const
    {
        // The bounds test comes first because a step back along a code may leave the layers.
        if (IsCellInLayers(x, y) && perCell[static_cast<size_t>(CellOf(x, y))] >= 0)
            return &nodes_[static_cast<size_t>(perCell[static_cast<size_t>(CellOf(x, y))])].node;
        for (size_t link = 0; link < perLink.size(); ++link) {
            const CBaseCharacter* target = (*positions_)[link].target;
            if (perLink[link] >= 0 && target && target->cellX == x && target->cellY == y)
                return &nodes_[static_cast<size_t>(perLink[link])].node;
        }
        return nullptr;
    }

    std::vector<Entry> nodes_;
    std::vector<HeapItem> heap_;
    std::vector<int32_t> openAt_;
    std::vector<int32_t> closedAt_;
    std::vector<int32_t> openLinked_;
    std::vector<int32_t> closedLinked_;
    const std::vector<AttackPosition>* positions_ = nullptr;
    int64_t nextSeq_ = 0;
};

// Each row holds the step in x and y and the code that leads back: a step of -1 in x stores 6,
// which undoes it. The row order matters, since among equal totals the node added first is popped
// first.
const int32_t kNeighbours[4][3] = {{-1, 0, 6}, {1, 0, 4}, {0, -1, 2}, {0, 1, 8}};

// What the search keeps from one search to the next, sized by the first
// searches: after them a search allocates nothing.
struct Workspace {
    SearchLists lists;
    // The attack positions of each cell, in list order (a chain per cell);
    // `heads` lists the cells whose chain is set.
    std::vector<int32_t> firstAt = std::vector<int32_t>(kFieldSize * kFieldSize, -1);
    std::vector<int32_t> nextAt;
    std::vector<int32_t> heads;
    std::vector<ApproachStep> back;
    ApproachResult result;

    void ChainPositions(const std::vector<AttackPosition>& positions)
    {
        // Only the cells used last time are reset, so the heads must be walked before they are
        // cleared.
        for (int32_t cell : heads)
            firstAt[static_cast<size_t>(cell)] = -1;
        heads.clear();
        nextAt.assign(positions.size(), -1);
        // Going backwards and inserting at the front leaves each chain in list order. If positions
        // 2 and 5 share a cell, 5 becomes the head first, then 2 goes before it, giving 2, 5, -1.
        for (size_t i = positions.size(); i-- > 0;) {
            if (!IsCellInLayers(positions[i].x, positions[i].y))
                continue;
            const int32_t cell = positions[i].x * kFieldSize + positions[i].y;
            int32_t& head = firstAt[static_cast<size_t>(cell)];
            if (head < 0)
                heads.push_back(cell);
            nextAt[i] = head;
            head = static_cast<int32_t>(i);
        }
    }

    const ApproachResult& NoPath()
    {
        // The kept result still holds the last path, so each field is reset; clear leaves the
        // vector's memory for reuse.
        result.steps.clear();
        result.cost = result.total = 0;
        result.target = nullptr;
        return result;
    }
};

Workspace& KeptWorkspace()
{
    thread_local Workspace workspace;
    return workspace;
}

// Collects the steps from the goal back to the unit, then reverses them. Each node's code names
// the neighbour it was reached from, and Find supplies that neighbour's node.
const ApproachResult& Rebuild(const CBaseCharacter& unit, const SearchNode& goal, const std::vector<ApproachTarget>& targets,
                              const std::vector<AttackPosition>& positions, int32_t hostileCost, Workspace& ws)
{
    const SearchLists& lists = ws.lists;
    ApproachResult& result = ws.result;
    std::vector<ApproachStep>& back = ws.back;
    back.clear();
    result.target = nullptr;
    SearchNode current = goal;
    // A linked goal lies on the target's cell with code 0, so no code leads back from it. The
    // attack position gives the cell before it, and the path ends with that cell followed by the
    // target's cell.
    if (goal.link >= 0) {
        const AttackPosition& link = positions[static_cast<size_t>(goal.link)];
        result.target = link.target;
        back.push_back({goal.x, goal.y, goal.cost, goal.code});
        const SearchNode* from = lists.Find(link.x, link.y);
        if (!from)
            return ws.NoPath();
        current = *from;
        back.push_back({current.x, current.y, current.cost, current.code});
    } else {
        // Without a link the goal is a target's own cell. The first target listed there is
        // reported, which may carry no unit.
        for (const ApproachTarget& t : targets)
            if (t.x == goal.x && t.y == goal.y) {
                result.target = t.unit;
                break;
            }
        back.push_back({goal.x, goal.y, goal.cost, goal.code});
    }
    // A chain that does not lead back to the unit within the node count is
    // broken: no path.
    size_t guard = lists.NodeCount() + 1;
    while (!(current.x == unit.cellX && current.y == unit.cellY)) {
        int32_t dx, dy;
        // The start node has code 0, so a chain that runs into a missing direction stops here
        // instead of looping.
        if (guard-- == 0 || !DirectionStep(current.code, dx, dy))
            return ws.NoPath();
        const SearchNode* prev = lists.Find(current.x + dx, current.y + dy);
        if (!prev)
            return ws.NoPath();
        current = *prev;
        back.push_back({current.x, current.y, current.cost, current.code});
    }
    result.cost = goal.cost;
    result.total = goal.total;
    result.steps.assign(back.rbegin(), back.rend());
    // Takes the crossing charges back out of the step costs, from the crossed cell onwards. With
    // hostileCost 5 and a hostile unit on the third cell, the costs 0, 1, 7, 8 become 0, 1, 2, 3.
    // The result's own cost and total keep the charge, and the target is left out of the count.
    if (hostileCost >= 0) {
        int32_t penalty = 0;
        for (ApproachStep& step : result.steps) {
            const CBaseCharacter* u = UnitAtCell(step.x, step.y);
            if (u && u != &unit && u != result.target && IsHostile(unit, *u))
                penalty += hostileCost;
            step.cost -= penalty;
        }
    }
    return result;
}

}  // namespace

const ApproachResult& FindApproachPath(const CBaseCharacter& unit, const std::vector<ApproachTarget>& targets,
                                       const std::vector<AttackPosition>& positions, bool doorsOpen,
                                       int32_t hostileCost)
{
    Workspace& ws = KeptWorkspace();
    ws.ChainPositions(positions);
    // The start cell indexes the per-cell arrays, so a unit outside the layers gets no path.
    if (!IsCellInLayers(unit.cellX, unit.cellY))
        return ws.NoPath();
    SearchLists& lists = ws.lists;
    lists.Reset(positions);
    const int32_t startEstimate = Estimate(targets, unit.cellX, unit.cellY);
    // The start has cost 0 and no code back. If it already lies on a target, it is popped first
    // and the path is that single cell.
    lists.Add({unit.cellX, unit.cellY, 0, 0, startEstimate, startEstimate, -1});
    while (!lists.OpenEmpty()) {
        const SearchNode node = lists.PopOpen();
        // The goal is tested when a node is popped, not when it is added, so a cheaper route found
        // in between can still replace it.
        if (node.estimate == 0)
            return Rebuild(unit, node, targets, positions, hostileCost, ws);
        // The node must be closed before its neighbours are handled: stepping back onto this cell
        // then meets the closed total and is dropped unless it is cheaper.
        lists.Close(node);
        for (const auto& n : kNeighbours) {
            const int32_t x = node.x + n[0], y = node.y + n[1];
            int32_t step = 1;
            if (x < 0 || !CanEnterCell(unit, x, y, doorsOpen, &step, hostileCost))
                continue;
            const int32_t estimate = Estimate(targets, x, y);
            // The total is the cost so far plus the distance left. From cost 4, a step of 3 to a
            // cell at distance 5 gives cost 7 and total 12.
            lists.Add({x, y, node.cost + step, n[2], estimate, node.cost + step + estimate, -1});
        }
        if (positions.empty() || !IsCellInLayers(node.x, node.y))
            continue;
        for (int32_t i = ws.firstAt[static_cast<size_t>(node.x * kFieldSize + node.y)]; i >= 0;
             i = ws.nextAt[static_cast<size_t>(i)]) {
            const AttackPosition& p = positions[static_cast<size_t>(i)];
            if (!p.target)
                continue;
            const int32_t cost = node.cost + p.depth;
            // The linked node has nothing left to walk, so its total equals its cost. At cost 6
            // and depth 0 it enters with 6, ahead of open nodes with 7 or more but behind earlier
            // ones with 6.
            lists.Add({p.target->cellX, p.target->cellY, cost, 0, 0, cost, i});
        }
    }
    return ws.NoPath();
}

ApproachLists& KeptApproachLists()
{
    thread_local ApproachLists lists;
    // Emptying on each call means that a second call on the same thread also clears lists still
    // held from the first.
    lists.targets.clear();
    lists.positions.clear();
    return lists;
}
