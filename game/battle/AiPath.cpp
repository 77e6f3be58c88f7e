#include "game/battle/AiPath.h"

#include "game/battle/CMapCursor.h"
#include "game/field/CField.h"
#include "game/unit/CBaseCharacter.h"
#include "game/unit/FieldCells.h"

#include <algorithm>
#include <vector>

void BuildAiPath(const CBaseCharacter& unit, int32_t goalX, int32_t goalY, int32_t bound)
{
    g_Field.aiStartX = unit.cellX;
    g_Field.aiStartY = unit.cellY;
    std::fill(std::begin(g_MapCursor.path), std::end(g_MapCursor.path), 0);
    g_MapCursor.stepsLeft = 0;
    if (unit.trapHold == TRAP_HOLD_LEGHOLD)
        return;
    // Codes read from the goal back towards the unit; a grid's chain never
    // needs more than one code per cell.
    std::vector<int32_t> codes;
    const int32_t limit = std::min(std::max(bound, 0), kGridSize * kGridSize);
    int32_t x = goalX, y = goalY;
    while (static_cast<int32_t>(codes.size()) < limit && !(x == unit.cellX && y == unit.cellY)) {
        if (x < 0 || y < 0 || x >= kGridSize || y >= kGridSize)
            break;
        const int32_t code = unit.fromDirGrid[x][y];
        int32_t dx, dy;
        if (!DirectionStep(code, dx, dy))
            break;  // a cell the search did not reach
        codes.push_back(code);
        x += dx;
        y += dy;
    }
    // A chain cut short never reached the unit: its codes would lead astray.
    if (!(x == unit.cellX && y == unit.cellY))
        return;
    int n = 0;
    for (auto it = codes.rbegin(); it != codes.rend() && n < kCursorPathLength; ++it)
        g_MapCursor.path[n++] = 10 - *it;
    g_MapCursor.stepsLeft = n;
}
