// Small battle fields written as text grids, for the tests of the units and
// of whatever else reads the field's cell layers. One character a cell, rows
// top to bottom (y), columns left to right (x); the grid's size is the map's.
//
//   .    floor
//   1-9  terrain of that extra move cost (a map object of kind 6; grass is 1)
//   w    low wall (kind 7)         W    high wall (kind 8)       o    hole (kind 9)
//   a-n  player units 0 to 13      E    an enemy (serials in reading order)
//   T    third faction, targetsPlayers 0;  X  targetsPlayers 1;  Y  targetsPlayers 2
//   #    a blocking event          ^    a hidden trap            *    a visible trap
//
// The field owns what it makes; ClearTextField frees it. Player units are all
// fourteen, in the field's list by id; those not on the grid are off the map.
// RebuildLayers writes the unit, trap and event layers from the field's lists
// as the field's own rebuild does before units act; map objects are written
// once, when the grid is loaded.
#pragma once

#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/CMapBaseObject.h"
#include "game/field/CTrapBaseObject.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace textfield {

using Grid = std::vector<std::string>;

// The event types that block their cell (the chest, door, box and store kinds).
inline bool EventTypeBlocks(int32_t type)
{
    return type == 200 || type == 202 || type == 203 || type == 207 || type == 208 || type == 209 ||
           type == 210;
}

template <typename T>
void FreeList(std::vector<T*>& list)
{
    for (T* p : list)
        delete p;
    list.clear();
}

// Frees every unit, object, trap and event of the field and clears its layers.
inline void ClearTextField()
{
    FreeList(g_Field.players);
    FreeList(g_Field.enemies);
    FreeList(g_Field.others);
    FreeList(g_Field.mapObjects);
    FreeList(g_Field.traps);
    FreeList(g_Field.events);
    ClearFieldLayers();
}

inline void RebuildLayers()
{
    for (FieldLayer layer : {LAYER_UNIT_KIND, LAYER_TRAP, LAYER_EVENT_KIND, LAYER_EVENT2_KIND})
        std::fill(std::begin(g_Field.layers[layer]), std::end(g_Field.layers[layer]), 0);
    for (FieldLayer layer : {LAYER_UNIT_INDEX, LAYER_TRAP_INDEX, LAYER_EVENT_INDEX, LAYER_EVENT2_INDEX})
        std::fill(std::begin(g_Field.layers[layer]), std::end(g_Field.layers[layer]), -1);
    auto putUnit = [](const CBaseCharacter& unit, int32_t kind, int32_t index) {
        if (!IsCellOnMap(unit.cellX, unit.cellY))
            return;
        g_Field.Cell(LAYER_UNIT_KIND, unit.cellX, unit.cellY) = kind;
        g_Field.Cell(LAYER_UNIT_INDEX, unit.cellX, unit.cellY) = index;
    };
    for (const CPlayerCharacter* unit : g_Field.players)
        if (unit->mapPresence == PRESENCE_ON_MAP && unit->actionState != ACTION_CARRIED)
            putUnit(*unit, 1, unit->unitId);
    for (const CEnemyCharacter* unit : g_Field.enemies)
        if (!unit->defeated)
            putUnit(*unit, 2, unit->serial);
    for (const COtherCharacter* unit : g_Field.others)
        if (!unit->defeated)
            putUnit(*unit, 3 + unit->targetsPlayers, unit->serial);
    for (size_t i = 0; i < g_Field.traps.size(); ++i) {
        const CTrapBaseObject& trap = *g_Field.traps[i];
        if (trap.removed || !IsCellOnMap(trap.cellX, trap.cellY))
            continue;
        g_Field.Cell(LAYER_TRAP, trap.cellX, trap.cellY) = 1;
        g_Field.Cell(LAYER_TRAP_INDEX, trap.cellX, trap.cellY) = static_cast<int32_t>(i);
    }
    // An event takes the first event layer of its cell, or the second when
    // the first is taken.
    for (size_t i = 0; i < g_Field.events.size(); ++i) {
        const CEventBaseObject& event = *g_Field.events[i];
        if (event.gone || !IsCellOnMap(event.cellX, event.cellY))
            continue;
        const bool firstTaken = g_Field.Cell(LAYER_EVENT_INDEX, event.cellX, event.cellY) >= 0;
        const FieldLayer kind = firstTaken ? LAYER_EVENT2_KIND : LAYER_EVENT_KIND;
        const FieldLayer index = firstTaken ? LAYER_EVENT2_INDEX : LAYER_EVENT_INDEX;
        g_Field.Cell(kind, event.cellX, event.cellY) = EventTypeBlocks(event.typeId) ? 12 : 11;
        g_Field.Cell(index, event.cellX, event.cellY) = static_cast<int32_t>(i);
    }
}

// A map object of layer kind `kind` with an extra move cost on a cell.
inline CMapBaseObject* PutTerrain(int32_t x, int32_t y, int32_t kind, int32_t moveCost = 0)
{
    auto* object = new CMapBaseObject();
    object->moveCost = moveCost;
    g_Field.Cell(LAYER_OBJECT_KIND, x, y) = kind;
    g_Field.Cell(LAYER_OBJECT_INDEX, x, y) = static_cast<int32_t>(g_Field.mapObjects.size());
    g_Field.mapObjects.push_back(object);
    return object;
}

// An event of `type` on a cell; `T` lets a test record the calls it gets.
// RebuildLayers puts it on the map.
template <typename T = CEventBaseObject>
T* PutEvent(int32_t x, int32_t y, int32_t type, bool visible = true)
{
    auto* event = new T();
    event->typeId = type;
    event->cellX = x;
    event->cellY = y;
    event->visible = visible ? 1 : 0;
    g_Field.events.push_back(event);
    return event;
}

inline CTrapBaseObject* PutTrap(int32_t x, int32_t y, bool visible)
{
    auto* trap = new CTrapBaseObject();
    trap->serial = static_cast<int32_t>(g_Field.traps.size());
    trap->cellX = x;
    trap->cellY = y;
    trap->visible = visible ? 1 : 0;
    g_Field.traps.push_back(trap);
    return trap;
}

inline CEnemyCharacter* PutEnemy(int32_t x, int32_t y)
{
    auto* unit = new CEnemyCharacter();
    unit->kind = UNIT_HUMAN_ENEMY;
    unit->side = SIDE_ENEMY;
    unit->unitId = 1;
    unit->serial = static_cast<int32_t>(g_Field.enemies.size());
    unit->SetCell(x, y);
    g_Field.enemies.push_back(unit);
    return unit;
}

inline COtherCharacter* PutOther(int32_t x, int32_t y, int32_t targetsPlayers)
{
    auto* unit = new COtherCharacter();
    unit->kind = UNIT_OTHER;
    unit->side = SIDE_OTHER;
    unit->unitId = 120;
    unit->targetsPlayers = targetsPlayers;
    unit->serial = static_cast<int32_t>(g_Field.others.size());
    unit->SetCell(x, y);
    g_Field.others.push_back(unit);
    return unit;
}

// Replaces the field by the grid and rebuilds its layers.
inline void LoadTextField(const Grid& rows)
{
    ClearTextField();
    const int32_t height = static_cast<int32_t>(rows.size());
    const int32_t width = height ? static_cast<int32_t>(rows[0].size()) : 0;
    if (width < 1 || width > kFieldSize || height > kFieldSize)
        throw std::invalid_argument("a text field is 1 to 100 cells each way");
    g_MapMaxX = width - 1;
    g_MapMaxY = height - 1;
    for (int id = 0; id < kPlayerCount; ++id) {
        auto* unit = new CPlayerCharacter();
        unit->unitId = id;
        unit->mapPresence = PRESENCE_OFF_MAP;
        g_Field.players.push_back(unit);
    }
    for (int32_t y = 0; y < height; ++y) {
        if (static_cast<int32_t>(rows[y].size()) != width)
            throw std::invalid_argument("every row of a text field has the same width");
        for (int32_t x = 0; x < width; ++x) {
            const char c = rows[y][x];
            if (c >= 'a' && c <= 'n') {
                CPlayerCharacter* unit = g_Field.players[c - 'a'];
                unit->mapPresence = PRESENCE_ON_MAP;
                unit->SetCell(x, y);
                continue;
            }
            switch (c) {
            case '.': break;
            case 'w': PutTerrain(x, y, 7); break;
            case 'W': PutTerrain(x, y, 8); break;
            case 'o': PutTerrain(x, y, 9); break;
            case 'E': PutEnemy(x, y); break;
            case 'T': PutOther(x, y, 0); break;
            case 'X': PutOther(x, y, 1); break;
            case 'Y': PutOther(x, y, 2); break;
            case '#': PutEvent(x, y, 209); break;
            case '^': PutTrap(x, y, false); break;
            case '*': PutTrap(x, y, true); break;
            default:
                if (c >= '1' && c <= '9') {
                    PutTerrain(x, y, 6, c - '0');
                    break;
                }
                throw std::invalid_argument(std::string("unknown text field character ") + c);
            }
        }
    }
    RebuildLayers();
}

inline CPlayerCharacter& Player(int32_t id)
{
    return *g_Field.players.at(id);
}

// A unit's grids over the loaded map as text, rows joined by newlines.
// Costs: 0-9, then A-Z for 10-35, '-' for a cell the unit cannot reach
// (cost above `move`).
inline std::string CostText(const CBaseCharacter& unit, int32_t move)
{
    std::string out;
    for (int32_t y = 0; y <= g_MapMaxY; ++y) {
        for (int32_t x = 0; x <= g_MapMaxX; ++x) {
            const int32_t cost = unit.moveCostGrid[x][y];
            out += cost > move ? '-' : cost < 10 ? static_cast<char>('0' + cost) : static_cast<char>('A' + cost - 10);
        }
        out += '\n';
    }
    return out;
}

// Directions back toward the start: < (4), > (6), ^ (8), v (2), . (0).
inline std::string DirText(const CBaseCharacter& unit)
{
    std::string out;
    for (int32_t y = 0; y <= g_MapMaxY; ++y) {
        for (int32_t x = 0; x <= g_MapMaxX; ++x) {
            switch (unit.fromDirGrid[x][y]) {
            case 4: out += '<'; break;
            case 6: out += '>'; break;
            case 8: out += '^'; break;
            case 2: out += 'v'; break;
            case 0: out += '.'; break;
            default: out += '?'; break;
            }
        }
        out += '\n';
    }
    return out;
}

// '+' reachable (cost up to `move`), 'x' attack cell, '.' neither.
inline std::string ReachText(const CBaseCharacter& unit, int32_t move)
{
    std::string out;
    for (int32_t y = 0; y <= g_MapMaxY; ++y) {
        for (int32_t x = 0; x <= g_MapMaxX; ++x)
            out += unit.moveCostGrid[x][y] <= move ? '+' : unit.attackGrid[x][y] ? 'x' : '.';
        out += '\n';
    }
    return out;
}

// Rows joined as the *Text functions write them, for expectations.
inline std::string Lines(const Grid& rows)
{
    std::string out;
    for (const std::string& row : rows)
        out += row + '\n';
    return out;
}

}  // namespace textfield
