// The field's panels drawn from its layers: the terrain panel of the cursor
// cell and the minimap of the whole map.
#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/CMapBaseObject.h"
#include "game/field/CTrapBaseObject.h"
#include "game/shell/SharedResources.h"

#include <algorithm>
#include <cstdio>

namespace {

// ---- Terrain panel ----
constexpr int32_t kTerrainPanelSlot = 40;
constexpr float kTerrainPanelDepth = 32797.0f;
constexpr int32_t kTerrainPanelFont = 2;
constexpr float kTerrainPanelTextDepth = 32787.0f;
// The same 148 x 59 size as both source pictures, so the panel is drawn unscaled.
constexpr KestaRect kTerrainPanelDest{10, 10, 148, 59};
constexpr KestaRect kTerrainPanelPassable{592, 200, 148, 59};
constexpr KestaRect kTerrainPanelBlocked{888, 200, 148, 59};

// ---- Minimap ----
constexpr int32_t kMinimapSlot = 46;
constexpr float kMinimapDepth = 32777.0f;
constexpr float kMinimapCell = 20.0f;
constexpr int32_t kArmySituationState = 7;

// Source x of each mark on the minimap sheet (all 20 x 20 at y 0).
enum MinimapMark : int32_t {
    MARK_PLAYER = 20,
    MARK_ENEMY = 40,
    MARK_OTHER = 60,
    MARK_HIGH_WALL = 80,
    MARK_WALL = 100,
    MARK_CHEST = 140,
    MARK_HOUSE = 160,
    MARK_TRAP_ON_PLAYERS = 180,
    MARK_TRAP_ON_ENEMIES = 200,
    MARK_DOOR = 220,
    // Negative, so it cannot be mistaken for a source x; DrawMark skips it.
    MARK_NONE = -1,
};

void DrawNumber(int32_t value, int32_t x, int32_t y)
{
    // Room for any 32-bit value: the longest, -2147483648, takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    DrawFontString(kTerrainPanelFont, text, x, y, kTerrainPanelTextDepth, kOpaqueWhite);
}

// The last object of the list on the cell: a later one drawn over an earlier
// one is the one the player sees.
const CMapBaseObject* ObjectOnCell(int32_t x, int32_t y)
{
    // Stays null on a cell without an object, which DrawTerrainInfo shows as plain ground.
    const CMapBaseObject* found = nullptr;
    for (const CMapBaseObject* object : g_Field.mapObjects)
        if (object && object->cellX == x && object->cellY == y)
            found = object;
    return found;
}

// Walls and holes share one mark; an object of any other kind but a high wall gets none.
int32_t ObjectMark(int32_t kind)
{
    if (kind == CELL_OBJECT_WALL || kind == CELL_OBJECT_HOLE)
        return MARK_WALL;
    return kind == CELL_OBJECT_HIGH_WALL ? MARK_HIGH_WALL : MARK_NONE;
}

int32_t TrapMark(int32_t x, int32_t y)
{
    if (g_Field.Cell(LAYER_TRAP, x, y) != CELL_TRAP)
        return MARK_NONE;
    const int32_t index = g_Field.Cell(LAYER_TRAP_INDEX, x, y);
    // The index comes from a layer, so it is checked against the list, and the entry against null,
    // before use. A trap that is not visible gets no mark, which keeps it off the minimap.
    if (index < 0 || static_cast<size_t>(index) >= g_Field.traps.size() || !g_Field.traps[index] ||
        !g_Field.traps[index]->visible)
        return MARK_NONE;
    const int32_t side = g_Field.traps[index]->targetSide;
    // A trap that targets both sides takes the players' mark, so the enemies' mark means players
    // are not its target.
    if (side == TRAP_TARGETS_PLAYERS || side == TRAP_TARGETS_BOTH)
        return MARK_TRAP_ON_PLAYERS;
    return side == TRAP_TARGETS_ENEMIES ? MARK_TRAP_ON_ENEMIES : MARK_NONE;
}

// Blocking events are not marked; of the others only chests, doors and houses.
int32_t EventMark(int32_t kind, int32_t index)
{
    if (kind != CELL_EVENT || index < 0 || static_cast<size_t>(index) >= g_Field.events.size() ||
        !g_Field.events[index])
        return MARK_NONE;
    // These are the values of EVENT_CHEST, EVENT_DOOR and EVENT_HOUSE. Other ids get no mark,
    // including EVENT_DOOR_2 (203) and EVENT_SPECIAL_CHEST (210).
    switch (g_Field.events[index]->typeId) {
    case 200: return MARK_CHEST;
    case 202: return MARK_DOOR;
    case 224: return MARK_HOUSE;
    default: return MARK_NONE;
    }
}

int32_t UnitMark(int32_t kind)
{
    switch (kind) {
    case CELL_PLAYER: return MARK_PLAYER;
    case CELL_ENEMY: return MARK_ENEMY;
    // Three consecutive kinds starting at CELL_OTHER share one mark.
    case CELL_OTHER:
    case CELL_OTHER + 1:
    case CELL_OTHER + 2: return MARK_OTHER;
    default: return MARK_NONE;
    }
}

void DrawMark(int32_t sx, float x, float y)
{
    if (sx == MARK_NONE)
        return;
    // Marks use the same depth as the minimap's background, so depth does not rank them;
    // DrawMinimap issues the background first and the unit last.
    DrawSpriteSlot(kMinimapSlot, KestaRect{static_cast<float>(sx), 0, kMinimapCell, kMinimapCell},
                   KestaRect{x, y, kMinimapCell, kMinimapCell}, kOpaqueWhite, kMinimapDepth);
}

}  // namespace

// Looks the object up in the object list, not in the layers, since it needs its name and figures.
// The panel picture is chosen first, then the text is placed at fixed screen positions on it.
void DrawTerrainInfo()
{
    const CMapBaseObject* object = ObjectOnCell(g_MapCursor.cellX, g_MapCursor.cellY);
    // True only with an object present, so a cell without one counts as passable.
    const bool blocked = object && object->blocksWalkers;
    DrawSpriteSlot(kTerrainPanelSlot, blocked ? kTerrainPanelBlocked : kTerrainPanelPassable, kTerrainPanelDest,
                   kOpaqueWhite, kTerrainPanelDepth);
    DrawFontString(kTerrainPanelFont, object ? object->name.c_str() : "地面", 30, 17, kTerrainPanelTextDepth,
                   kOpaqueWhite);
    // A blocked cell shows the notice in place of the four figures, hence the early return.
    if (blocked) {
        DrawFontString(kTerrainPanelFont, "通行不可", 40, 44, kTerrainPanelTextDepth, kOpaqueWhite);
        return;
    }
    // Without an object the four figures are all 0, under the ground name chosen above.
    DrawNumber(object ? object->moveCost : 0, 120, 23);
    DrawNumber(object ? object->defence : 0, 40, 47);
    DrawNumber(object ? object->avoidBonus : 0, 80, 47);
    DrawNumber(object ? object->extraFigure : 0, 120, 47);
}

// Draws the background, then visits each cell and turns its layer values into marks. The mark
// functions return MARK_NONE for whatever is not shown, so DrawMark can be called without a test
// here.
void DrawMinimap()
{
    // The army situation screen places the map at 500, 200; any other sub-state places it at 200,
    // 100.
    const bool armySituation = g_BattleMap.subState == kArmySituationState;
    const float ox = armySituation ? 500.0f : 200.0f;
    const float oy = armySituation ? 200.0f : 100.0f;
    // The layers end at 99 whatever the map size says.
    const int32_t maxX = std::min(g_MapMaxX, kFieldSize - 1);
    // g_MapMaxY is the last row, not a count, so the loops include it. With 120 the loop would
    // stop at row 99.
    const int32_t maxY = std::min(g_MapMaxY, kFieldSize - 1);
    // A 10 x 10 piece of the sheet is stretched over the whole map. The + 1 turns a last index
    // into a count: a last column of 29 gives 30 cells, 600 px wide.
    DrawSpriteSlot(kMinimapSlot, KestaRect{0, 0, 10, 10},
                   KestaRect{ox, oy, (g_MapMaxX + 1) * kMinimapCell, (g_MapMaxY + 1) * kMinimapCell}, kOpaqueWhite,
                   kMinimapDepth);
    for (int32_t x = 0; x <= maxX; ++x)
        for (int32_t y = 0; y <= maxY; ++y) {
            // Cell 3, 2 with the origin at 200, 100 lands at 260, 140.
            const float px = ox + kMinimapCell * x;
            const float py = oy + kMinimapCell * y;
            // Object, trap, the two event layers, then unit: a cell can get several marks, all at
            // the same place.
            DrawMark(ObjectMark(g_Field.Cell(LAYER_OBJECT_KIND, x, y)), px, py);
            DrawMark(TrapMark(x, y), px, py);
            DrawMark(EventMark(g_Field.Cell(LAYER_EVENT_KIND, x, y), g_Field.Cell(LAYER_EVENT_INDEX, x, y)), px, py);
            // A cell has two event layers, and each can give its own mark.
            DrawMark(EventMark(g_Field.Cell(LAYER_EVENT2_KIND, x, y), g_Field.Cell(LAYER_EVENT2_INDEX, x, y)), px,
                     py);
            DrawMark(UnitMark(g_Field.Cell(LAYER_UNIT_KIND, x, y)), px, py);
        }
}
