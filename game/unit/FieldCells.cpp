/*
 * Turns cell coordinates into the things standing there in two guarded steps: LayerAt reads a
 * layer only for a cell on the map, and the index it yields is then checked against the list it
 * belongs to. Both failures end in null, so callers need a single test. Nothing here changes the
 * field; each lookup reflects the layers as they are at the call.
 */
#include "game/unit/FieldCells.h"

#include "game/field/CEventBaseObject.h"
#include "game/field/CMapBaseObject.h"
#include "game/field/CTrapBaseObject.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CPlayerCharacter.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kBlockingEvent = 12;

template <typename T>
T* ListEntry(const std::vector<T*>& list, int32_t index)
{
    // Both ends are tested because indices come straight from layer data. An entry in range is
    // returned as it stands, even if null.
    if (index < 0 || index >= static_cast<int32_t>(list.size()))
        return nullptr;
    return list[index];
}

}  // namespace

bool DirectionStep(int32_t dir, int32_t& dx, int32_t& dy)
{
    dx = dy = 0;
    switch (dir) {
    case DIR_DOWN: dy = 1; return true;
    case DIR_UP: dy = -1; return true;
    case DIR_LEFT: dx = -1; return true;
    case DIR_RIGHT: dx = 1; return true;
    default: return false;
    }
}

bool NeighbourCell(int32_t x, int32_t y, int32_t dir, int32_t& nx, int32_t& ny)
{
    int32_t dx, dy;
    // Testing the start cell before adding keeps the sum from overflowing. On this failure nx and
    // ny stay unwritten, but they are written when only the neighbour is off the map.
    if (!DirectionStep(dir, dx, dy) || !IsCellOnMap(x, y))
        return false;
    nx = x + dx;
    ny = y + dy;
    return IsCellOnMap(nx, ny);
}

int64_t CellDistance(const CBaseCharacter& a, const CBaseCharacter& b)
{
    // Widening comes before the subtraction, which could overflow in 32 bits. Cells (2, 3) and (5,
    // 1) give 3 + 2 = 5.
    return std::llabs(int64_t{a.cellX} - b.cellX) + std::llabs(int64_t{a.cellY} - b.cellY);
}

int32_t MapLastColumn()
{
    return std::min(g_MapMaxX, kFieldSize - 1);
}

int32_t MapLastRow()
{
    return std::min(g_MapMaxY, kFieldSize - 1);
}

int32_t LayerAt(FieldLayer layer, int32_t x, int32_t y, int32_t offMap)
{
    return IsCellOnMap(x, y) ? g_Field.Cell(layer, x, y) : offMap;
}

CMapBaseObject* MapObjectByIndex(int32_t index) { return ListEntry(g_Field.mapObjects, index); }
CTrapBaseObject* TrapByIndex(int32_t index) { return ListEntry(g_Field.traps, index); }
CEventBaseObject* EventByIndex(int32_t index) { return ListEntry(g_Field.events, index); }

FieldLayer EventKindLayer(int layer)
{
    // Any value other than 0 selects the second layer; there is no range check.
    return layer == 0 ? LAYER_EVENT_KIND : LAYER_EVENT2_KIND;
}

FieldLayer EventIndexLayer(int layer)
{
    return layer == 0 ? LAYER_EVENT_INDEX : LAYER_EVENT2_INDEX;
}

CMapBaseObject* MapObjectAt(int32_t x, int32_t y)
{
    // The off-map value must be -1 here: the default 0 would name the first object in the list.
    return MapObjectByIndex(LayerAt(LAYER_OBJECT_INDEX, x, y, -1));
}

CTrapBaseObject* TrapAt(int32_t x, int32_t y)
{
    // Off the map this reads 0 and fails, so a trap needs both a kind of at least 1 and a valid
    // index.
    if (LayerAt(LAYER_TRAP, x, y) < 1)
        return nullptr;
    return TrapByIndex(LayerAt(LAYER_TRAP_INDEX, x, y, -1));
}

CEventBaseObject* EventAt(int layer, int32_t x, int32_t y)
{
    return EventByIndex(LayerAt(EventIndexLayer(layer), x, y, -1));
}

bool HasBlockingEvent(int32_t x, int32_t y)
{
    return LayerAt(LAYER_EVENT_KIND, x, y) == kBlockingEvent || LayerAt(LAYER_EVENT2_KIND, x, y) == kBlockingEvent;
}

CPlayerCharacter* PlayerAt(int32_t x, int32_t y)
{
    if (LayerAt(LAYER_UNIT_KIND, x, y) != 1)
        return nullptr;
    // Cell can be read directly because a kind of 1 already proves the cell is on the map.
    return PlayerUnit(g_Field.Cell(LAYER_UNIT_INDEX, x, y));
}

CBaseCharacter* PlayerOrEnemyAt(int32_t x, int32_t y)
{
    // The kind decides which list the shared index layer refers to, so it must be read first.
    switch (LayerAt(LAYER_UNIT_KIND, x, y)) {
    case 1: return PlayerUnit(g_Field.Cell(LAYER_UNIT_INDEX, x, y));
    case 2: return ListEntry(g_Field.enemies, g_Field.Cell(LAYER_UNIT_INDEX, x, y));
    default: return nullptr;
    }
}
