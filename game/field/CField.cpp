/*
 * Keeps the cell layers of the map in step with the object lists and answers from them whether a
 * cell can be entered. The lists are the source: RebuildLayers clears the layers and writes them
 * anew, so a change to a list shows in the passability tests only after a rebuild or a direct
 * write to the layers. The same object holds the ring of field effects, which AllocateEffects must
 * fill before AddEffect can show anything. ResetField puts all of it back to its starting state.
 */
#include "game/field/CField.h"

#include "game/battle/CBattleMap.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/FieldEffectDraw.h"
#include "game/field/CMapBaseObject.h"
#include "game/field/CTrapBaseObject.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"

#include <algorithm>
#include <cstring>
#include <new>

CField g_Field;
int32_t g_MapMaxX = 0;
int32_t g_MapMaxY = 0;

// Zero is a real unit index, so empty queue entries have to be marked with -1; the class gives
// these two arrays no initial value.
CField::CField()
{
    std::fill(std::begin(forcedMoveUnits), std::end(forcedMoveUnits), -1);
    std::fill(std::begin(forcedMoveSides), std::end(forcedMoveSides), FORCED_MOVE_NONE);
}

bool IsCellOnMap(int32_t x, int32_t y)
{
    // The map is never larger than the layers, whatever the stage claimed.
    const int32_t maxX = std::min(g_MapMaxX, kFieldSize - 1);
    const int32_t maxY = std::min(g_MapMaxY, kFieldSize - 1);
    return x >= 0 && y >= 0 && x <= maxX && y <= maxY;
}

namespace {

// Index 0 is a real entry in these layers, hence -1 for empty. LAYER_UNIT_INDEX is not among them
// and empties to 0, so it means something only where LAYER_UNIT_KIND is set.
bool IsIndexLayer(int layer)
{
    return layer == LAYER_OBJECT_INDEX || layer == LAYER_TRAP_INDEX || layer == LAYER_EVENT_INDEX ||
           layer == LAYER_EVENT2_INDEX;
}

// The kind a map object writes, 0 for none (a broken wall or hole).
int32_t ObjectLayerKind(const CMapBaseObject& object)
{
    if (object.blocksFlyers)
        return CELL_OBJECT_HIGH_WALL;
    if (object.hole && !object.broken)
        return CELL_OBJECT_HOLE;
    if (object.blocksWalkers && !object.broken)
        return CELL_OBJECT_WALL;
    // A broken hole gets this far too: it counts as passable when it does not block walkers, and
    // gives 0 when it does.
    if (!object.blocksWalkers)
        return CELL_OBJECT_PASSABLE;
    return 0;
}

bool EventLayersBlock(const CField& field, int32_t x, int32_t y)
{
    return field.Cell(LAYER_EVENT_KIND, x, y) == CELL_EVENT_BLOCKING ||
           field.Cell(LAYER_EVENT2_KIND, x, y) == CELL_EVENT_BLOCKING;
}

// Enemy units and hostile third-faction units stop the map cursor.
bool HoldsHostileUnit(int32_t x, int32_t y)
{
    // A third-faction unit is refused only with targetsPlayers 1, which gives 3 + 1 = 4; the
    // values 3 and 5 let the cursor through, as player units do.
    const int32_t unit = g_Field.Cell(LAYER_UNIT_KIND, x, y);
    return unit == CELL_ENEMY || unit == CELL_OTHER_HOSTILE;
}

}  // namespace

void ClearFieldLayers()
{
    // Both empty values are byte patterns: 0 and -1 (all bits set).
    for (int layer = 0; layer < LAYER_COUNT; ++layer)
        std::memset(g_Field.layers[layer], IsIndexLayer(layer) ? 0xFF : 0, sizeof g_Field.layers[layer]);
}

void CField::RebuildLayers()
{
    ClearFieldLayers();
    // Every cell is tested against the layers: a unit or object that a save
    // or a script put outside them is left out instead of written past them.
    auto put = [this](int32_t x, int32_t y, FieldLayer kindLayer, int32_t kind, FieldLayer indexLayer,
                      int32_t index) {
        if (!IsCellInLayers(x, y))
            return;
        Cell(kindLayer, x, y) = kind;
        Cell(indexLayer, x, y) = index;
    };
    for (const CEnemyCharacter* unit : enemies)
        if (unit && !unit->defeated)
            put(unit->cellX, unit->cellY, LAYER_UNIT_KIND, CELL_ENEMY, LAYER_UNIT_INDEX, unit->serial);
    for (const COtherCharacter* unit : others)
        if (unit && !unit->defeated)
            put(unit->cellX, unit->cellY, LAYER_UNIT_KIND, CELL_OTHER + unit->targetsPlayers, LAYER_UNIT_INDEX,
                unit->serial);
    for (const CPlayerCharacter* unit : players)
        if (unit && unit->mapPresence == PRESENCE_ON_MAP)
            put(unit->cellX, unit->cellY, LAYER_UNIT_KIND, CELL_PLAYER, LAYER_UNIT_INDEX, unit->unitId);
    for (const CMapBaseObject* object : mapObjects) {
        if (!object || !IsCellInLayers(object->cellX, object->cellY))
            continue;
        // A kind of 0 is not written, but the index below is, so a broken wall can still be found
        // by its cell.
        if (const int32_t kind = ObjectLayerKind(*object))
            Cell(LAYER_OBJECT_KIND, object->cellX, object->cellY) = kind;
        Cell(LAYER_OBJECT_INDEX, object->cellX, object->cellY) = object->serial;
    }
    for (const CTrapBaseObject* trap : traps)
        if (trap && !trap->removed)
            put(trap->cellX, trap->cellY, LAYER_TRAP, CELL_TRAP, LAYER_TRAP_INDEX, trap->serial);
    for (const CEventBaseObject* event : events) {
        if (!event || event->gone || !IsCellInLayers(event->cellX, event->cellY))
            continue;
        const int32_t kind = event->blocks ? CELL_EVENT_BLOCKING : CELL_EVENT;
        // A cell has room for two events. The first in list order takes the first pair of layers,
        // the second the other pair, and a third overwrites the second.
        const bool firstFree = Cell(LAYER_EVENT_KIND, event->cellX, event->cellY) < 1;
        put(event->cellX, event->cellY, firstFree ? LAYER_EVENT_KIND : LAYER_EVENT2_KIND, kind,
            firstFree ? LAYER_EVENT_INDEX : LAYER_EVENT2_INDEX, event->serial);
    }
}

bool CField::IsCellFree(int32_t x, int32_t y) const
{
    // Comes before the reads below, because Cell does no range check of its own.
    if (!IsCellOnMap(x, y))
        return false;
    if (Cell(LAYER_UNIT_KIND, x, y) != 0)
        return false;
    const int32_t object = Cell(LAYER_OBJECT_KIND, x, y);
    if (object != 0 && object != CELL_OBJECT_PASSABLE)
        return false;
    return !EventLayersBlock(*this, x, y);
}

bool IsWalkableCell(int32_t x, int32_t y)
{
    if (!IsCellOnMap(x, y) || HoldsHostileUnit(x, y))
        return false;
    const int32_t object = g_Field.Cell(LAYER_OBJECT_KIND, x, y);
    return (object == 0 || object == CELL_OBJECT_PASSABLE) && !EventLayersBlock(g_Field, x, y);
}

bool IsFlyableCell(int32_t x, int32_t y)
{
    if (!IsCellOnMap(x, y) || HoldsHostileUnit(x, y))
        return false;
    // Flyers pass ordinary walls and holes; a high wall or a blocking event still stops them.
    return g_Field.Cell(LAYER_OBJECT_KIND, x, y) != CELL_OBJECT_HIGH_WALL && !EventLayersBlock(g_Field, x, y);
}

void CField::AllocateEffects()
{
    while (static_cast<int32_t>(effects.size()) < effectCapacity)
        effects.push_back(new FieldEffect());
}

void CField::AddEffect(int32_t kind, float value, float param, float x, float y)
{
    // Before the ring exists there is nowhere to show the effect.
    if (effectCursor < 0 || effectCursor >= static_cast<int32_t>(effects.size()))
        return;
    FieldEffect& e = *effects[effectCursor];
    // A message line cut short would otherwise keep its place in the stack
    // for the rest of the stage.
    if (e.active && IsFieldMessageLine(e.kind) && e.frame >= 1)
        g_BattleMap.messageLineCount = std::max(g_BattleMap.messageLineCount - 1, 0);
    e.frame = 0;
    e.alpha = 255;
    e.active = 1;
    e.kind = kind;
    e.value = value;
    e.param = param;
    e.x = x;
    e.y = y;
    // After entry 199 of 200 the cursor returns to 0, so the next entry to be overwritten is the
    // oldest. The max keeps a capacity of 0 from causing a division by zero.
    effectCursor = (effectCursor + 1) % std::max(effectCapacity, 1);
}

void ResetFieldEffects()
{
    for (FieldEffect* e : g_Field.effects) {
        e->active = 0;
        e->frame = 0;
        e->alpha = 255;
    }
}

void ResetField()
{
    // The destructor below frees only the lists' storage, so the objects they point to must go
    // first.
    DestroyStageObjects();
    DestroyPlayersAndItems();
    // The field as static construction leaves it.
    g_Field.~CField();
    new (&g_Field) CField();
    g_MapMaxX = 0;
    g_MapMaxY = 0;
    // Serials must match list indexes, and the lists are empty now, so counting starts again at 0.
    g_NextEnemyIndex = 0;
    g_NextOtherIndex = 0;
    g_NextEventIndex = 0;
    g_NextObjectIndex = 0;
    g_NextTrapIndex = 0;
}
