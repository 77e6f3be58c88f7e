// The movement search: a breadth-first flood over the field's cell layers
// whose node array is also its queue, with per-cell step costs, blocking by
// side and flight, and a coin flip of the runtime generator between paths of
// equal cost; then the cells the equipped weapon reaches from there.
#include "game/unit/MoveRange.h"

#include "game/field/CMapBaseObject.h"
#include "game/unit/CBaseCharacter.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/FieldCells.h"
#include "platform/PlatRand.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <vector>

namespace {

// The unvisited value move + 1 must fit in an int.
constexpr int32_t kMaxSearchMove = std::numeric_limits<int32_t>::max() - 1;
// No move or weapon reaches further than this across a 100 x 100 map.
constexpr int32_t kWidestReach = 2 * kGridSize;

constexpr uint32_t Bits(std::initializer_list<int32_t> values)
{
    uint32_t mask = 0;
    for (int32_t value : values)
        mask |= 1u << value;
    return mask;
}

bool InMask(uint32_t mask, int32_t value)
{
    return value >= 0 && value < 32 && ((mask >> value) & 1u) != 0;
}

// Unit-kind layer values that stop each side: players and the third faction
// pass players and third-faction units with targetsPlayers 0, enemies pass
// enemies and third-faction units with 1.
constexpr uint32_t kUnitBlockers[] = {Bits({2, 4, 5}), Bits({1, 3, 5}), Bits({2, 4, 5})};
constexpr uint32_t kWalkerObjectBlockers = Bits({7, 8, 9});
constexpr uint32_t kFlyerObjectBlockers = Bits({8});

uint32_t UnitBlockersOf(int32_t side)
{
    return side >= SIDE_PLAYER && side <= SIDE_OTHER ? kUnitBlockers[side] : kUnitBlockers[SIDE_PLAYER];
}

bool CellBlocks(const CBaseCharacter& unit, int32_t x, int32_t y)
{
    return InMask(UnitBlockersOf(unit.side), g_Field.Cell(LAYER_UNIT_KIND, x, y)) ||
           InMask(unit.flying ? kFlyerObjectBlockers : kWalkerObjectBlockers, g_Field.Cell(LAYER_OBJECT_KIND, x, y)) ||
           HasBlockingEvent(x, y);
}

// A walker pays the object's extra cost on top of the step. A damaged stage's
// negative cost would make steps free and the flood endless: a step always
// costs at least 1.
int64_t StepCost(const CBaseCharacter& unit, int32_t x, int32_t y)
{
    if (unit.flying)
        return 1;
    const CMapBaseObject* object = MapObjectAt(x, y);
    return object ? std::max<int64_t>(int64_t{object->moveCost} + 1, 1) : 1;
}

struct SearchStep {
    int32_t dx, dy, dir;  // dir points back to the cell the step came from
};
constexpr SearchStep kSearchSteps[] = {{-1, 0, DIR_RIGHT}, {1, 0, DIR_LEFT}, {0, -1, DIR_DOWN}, {0, 1, DIR_UP}};

void Flood(CBaseCharacter& unit, int32_t move)
{
    // The node array is kept by the thread from one search to the next:
    // grown once to the largest search, it is never allocated again.
    thread_local std::vector<MoveNode> nodes;
    nodes.clear();
    nodes.reserve(static_cast<size_t>(MoveNodeReserve(move)));
    unit.moveCostGrid[unit.cellX][unit.cellY] = 0;
    nodes.push_back({unit.cellX, unit.cellY, 0, -1});
    // Every node costs more than the one that made it and none of cost `move`
    // or more is expanded, so the queue runs dry.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const MoveNode node = nodes[i];
        if (node.cost >= move)
            continue;
        for (const SearchStep& step : kSearchSteps) {
            const int32_t x = node.x + step.dx;
            const int32_t y = node.y + step.dy;
            if (unit.RelaxMoveCell(x, y, node.cost, step.dir))
                nodes.push_back({x, y, unit.moveCostGrid[x][y], static_cast<int32_t>(i)});
        }
    }
}

// Marks the cells at distance lo..reach from (cx, cy) that the unit cannot
// reach itself.
void MarkFrom(CBaseCharacter& unit, int32_t cx, int32_t cy, int32_t lo, int32_t reach, int32_t move)
{
    const int32_t lastX = MapLastColumn();
    const int32_t lastY = MapLastRow();
    for (int32_t dx = -reach; dx <= reach; ++dx) {
        const int32_t tx = cx + dx;
        if (tx < 0 || tx > lastX)
            continue;
        const int32_t across = dx < 0 ? -dx : dx;
        for (int32_t dy = std::max(lo - across, 0); dy <= reach - across; ++dy) {
            for (const int32_t ty : {cy - dy, cy + dy}) {
                if (ty >= 0 && ty <= lastY && unit.moveCostGrid[tx][ty] > move)
                    unit.attackGrid[tx][ty] = 1;
                if (dy == 0)
                    break;
            }
        }
    }
}

}  // namespace

int64_t MoveNodeReserve(int32_t move)
{
    const int64_t m = std::min(std::max(move, 0), kWidestReach);
    const int64_t diamond = (2 * m + 1) * (2 * m + 1) / 2 + 1;
    const int64_t mapCells = int64_t{std::max(MapLastColumn() + 1, 0)} * std::max(MapLastRow() + 1, 0);
    return std::max<int64_t>(std::min(diamond, mapCells), 1);
}

void CBaseCharacter::ComputeMoveRange()
{
    const int32_t move = std::min(effStats[STAT_MOVE], kMaxSearchMove);
    std::fill_n(&moveCostGrid[0][0], kGridSize * kGridSize, move + 1);
    std::fill_n(&attackGrid[0][0], kGridSize * kGridSize, 0);
    std::fill_n(&fromDirGrid[0][0], kGridSize * kGridSize, 0);
    // A unit off the map (bad stage or save data) reaches nothing.
    if (IsCellOnMap(cellX, cellY))
        Flood(*this, move);
    MarkAttackCells();
}

bool CBaseCharacter::RelaxMoveCell(int32_t x, int32_t y, int32_t cost, int32_t dir)
{
    if (!IsCellOnMap(x, y))
        return false;
    const int64_t next = int64_t{cost} + StepCost(*this, x, y);
    int32_t& known = moveCostGrid[x][y];
    if (next > known)
        return false;
    // The tie-break draws from the generator the scripts share, so its
    // sequence is part of the game's behaviour.
    if (next == known && (plat::CrtRand() & 1) != 0)
        return false;
    if (CellBlocks(*this, x, y))
        return false;
    known = static_cast<int32_t>(next);
    fromDirGrid[x][y] = dir;
    return true;
}

void CBaseCharacter::MarkAttackCells()
{
    // Behaviour modes 8 and 12 keep a computer unit where it stands: its
    // reach is its weapon range from its own cell.
    if ((side == SIDE_ENEMY || side == SIDE_OTHER) && (aiMode == 8 || aiMode == 12))
        effStats[STAT_MOVE] = 0;
    const CBaseItem* weapon = ItemOfSide(equippedItem);
    if (!weapon || !weapon->HasUsesLeft())
        return;
    const int32_t move = std::min(effStats[STAT_MOVE], kMaxSearchMove);
    const int32_t lo = std::max(rangeMin, 0);
    const int32_t reach = std::min(rangeMax, kWidestReach);
    if (move < 0 || reach < lo)
        return;
    const int32_t x0 = static_cast<int32_t>(std::max<int64_t>(int64_t{cellX} - move, 0));
    const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(int64_t{cellX} + move, MapLastColumn()));
    const int32_t y0 = static_cast<int32_t>(std::max<int64_t>(int64_t{cellY} - move, 0));
    const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(int64_t{cellY} + move, MapLastRow()));
    for (int32_t cx = x0; cx <= x1; ++cx)
        for (int32_t cy = y0; cy <= y1; ++cy)
            if (moveCostGrid[cx][cy] <= move)
                MarkFrom(*this, cx, cy, lo, reach, move);
}
