// Maps for the attack-cell search written as text grids over the enemy
// world: walls, doors, loot, waypoints and withdrawal points from the grid,
// units placed by the tests.
#pragma once

#include "game/battle/AttackSearch.h"
#include "game/field/EventKinds.h"
#include "game/unit/FieldCells.h"

#include "tests/game/battle/EnemyWorld.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace approachtest {

using Cells = std::map<char, std::vector<std::pair<int32_t, int32_t>>>;

class ApproachWorld : public enemytest::EnemyWorld {
protected:
    // A wall or a costly cell as a map object of the field.
    static CMapBaseObject* PutWall(int32_t x, int32_t y, bool walkersOnly, int32_t moveCost = 0)
    {
        auto* object = new CMapBaseObject();
        object->serial = static_cast<int32_t>(g_Field.mapObjects.size());
        object->cellX = x;
        object->cellY = y;
        const bool wall = walkersOnly || moveCost == 0;
        object->blocksWalkers = wall ? 1 : 0;
        object->blocksFlyers = wall && !walkersOnly ? 1 : 0;
        object->moveCost = moveCost;
        g_Field.mapObjects.push_back(object);
        return object;
    }

    // Replaces the map by the grid: '#' a wall for all, 'w' for walkers, '1'-'9'
    // a cell costing that much more, 'D' a door (202), 'd' a door placed as
    // 203, 'B' any other blocking event, 'C' a chest, 'F' a food store, 'H' a
    // house, 'P' a waypoint, 'X' a withdrawal point. Other letters are left
    // to the test and returned with their cells.
    static Cells Load(const std::vector<std::string>& rows)
    {
        g_MapMaxX = static_cast<int32_t>(rows[0].size()) - 1;
        g_MapMaxY = static_cast<int32_t>(rows.size()) - 1;
        Cells cells;
        for (int32_t y = 0; y <= g_MapMaxY; ++y)
            for (int32_t x = 0; x <= g_MapMaxX; ++x) {
                const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                switch (c) {
                case '.': break;
                case '#': PutWall(x, y, false); break;
                case 'w': PutWall(x, y, true); break;
                case 'D': PutEvent(x, y, EVENT_DOOR, true); break;
                case 'd': PutEvent(x, y, EVENT_DOOR_2, true); break;
                case 'B': PutEvent(x, y, EVENT_SHOP, true); break;
                case 'C': PutEvent(x, y, EVENT_CHEST, true); break;
                case 'F': PutEvent(x, y, EVENT_FOOD_STORE, true); break;
                case 'H': PutEvent(x, y, EVENT_HOUSE, true); break;
                case 'P': PutEvent(x, y, EVENT_MOVE_TO_POINT); break;
                case 'X': PutEvent(x, y, EVENT_WITHDRAWAL); break;
                default:
                    if (c >= '1' && c <= '9')
                        PutWall(x, y, false, c - '0');
                    else
                        cells[c].push_back({x, y});
                }
            }
        g_Field.RebuildLayers();
        return cells;
    }

    // The path as moves from the unit: L, R, U, D per step.
    static std::string Moves(const std::vector<ApproachStep>& path)
    {
        std::string out;
        for (size_t i = 1; i < path.size(); ++i) {
            const int32_t dx = path[i].x - path[i - 1].x, dy = path[i].y - path[i - 1].y;
            out += dx < 0 ? 'L' : dx > 0 ? 'R' : dy < 0 ? 'U' : dy > 0 ? 'D' : '0';
        }
        return out;
    }
};

}  // namespace approachtest
