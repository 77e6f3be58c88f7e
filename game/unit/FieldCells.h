// What the units read of the field's cell layers: the neighbouring cell in a
// direction and the unit, object, trap or event a cell's layers name. Every
// reader tests the map first, so a unit on the map's edge never reads beyond
// the grid, and an index layer that names nothing (-1, or an entry a damaged
// stage left behind) reads as empty.
#pragma once

#include "game/field/CField.h"

#include <cstdint>

class CBaseCharacter;
class CEventBaseObject;
class CMapBaseObject;
class CPlayerCharacter;
class CTrapBaseObject;

// Direction codes as on a numeric keypad.
enum CellDirection : int32_t {
    DIR_NONE = 0,
    DIR_DOWN = 2,   // y + 1
    DIR_LEFT = 4,   // x - 1
    DIR_RIGHT = 6,  // x + 1
    DIR_UP = 8,     // y - 1
};

// Column and row steps of a direction code; false (and 0, 0) for any other value.
bool DirectionStep(int32_t dir, int32_t& dx, int32_t& dy);
// The cell one step in `dir` from (x, y); false when it is off the map.
bool NeighbourCell(int32_t x, int32_t y, int32_t dir, int32_t& nx, int32_t& ny);
// Manhattan distance of two units' cells, in 64 bits so any cell compares safely.
int64_t CellDistance(const CBaseCharacter& a, const CBaseCharacter& b);

// The last column and row of the loaded map, never beyond the layers; -1 and
// below when the map has none.
int32_t MapLastColumn();
int32_t MapLastRow();

// A layer's value at a cell on the map; `offMap` for a cell off it.
int32_t LayerAt(FieldLayer layer, int32_t x, int32_t y, int32_t offMap = 0);

// The map object, trap or event an index names; null for one that names none.
CMapBaseObject* MapObjectByIndex(int32_t index);
CTrapBaseObject* TrapByIndex(int32_t index);
CEventBaseObject* EventByIndex(int32_t index);

// The two event layers of a cell: 0 the first, 1 the second.
constexpr int kEventLayers = 2;
FieldLayer EventKindLayer(int layer);
FieldLayer EventIndexLayer(int layer);

CMapBaseObject* MapObjectAt(int32_t x, int32_t y);
CTrapBaseObject* TrapAt(int32_t x, int32_t y);
CEventBaseObject* EventAt(int layer, int32_t x, int32_t y);
// True when either event layer of the cell holds an event that blocks it.
bool HasBlockingEvent(int32_t x, int32_t y);
// The player unit (unit layer 1) or the player or enemy unit (1 or 2) that
// the unit layers put on a cell; null for any other cell.
CPlayerCharacter* PlayerAt(int32_t x, int32_t y);
CBaseCharacter* PlayerOrEnemyAt(int32_t x, int32_t y);
