// Template body of ForEachCandidateCell (included by EnemyDecisions.h).
#pragma once

#include "game/field/CField.h"
#include "game/unit/CBaseCharacter.h"

#include <algorithm>

template <class Visit>
void ForEachCandidateCell(const CBaseCharacter& unit, int32_t reach, Visit visit)
{
    const int32_t r = std::max(0, std::min(reach, kGridSize));
    const int32_t searched = unit.effStats[STAT_MOVE];
    const int32_t x0 = std::max(0, unit.cellX - r), x1 = std::min(kGridSize - 1, unit.cellX + r);
    const int32_t y0 = std::max(0, unit.cellY - r), y1 = std::min(kGridSize - 1, unit.cellY + r);
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t y = y0; y <= y1; ++y) {
            const int32_t cost = unit.moveCostGrid[x][y];
            if (cost > r || cost > searched)
                continue;
            const bool own = x == unit.cellX && y == unit.cellY;
            if (!own && g_Field.Cell(LAYER_UNIT_KIND, x, y) != 0)
                continue;
            visit(x, y, CellDistance(x, y, unit.cellX, unit.cellY));
        }
}
