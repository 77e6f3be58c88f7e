// The field of the current map: its unit, object, trap and event lists, the
// field-effect ring and the eleven cell layers. Only what the units and items
// use is here yet; the field work completes the class (layer rebuild,
// passability tests, factories, turn routines, teardown).
#pragma once

#include "game/field/FieldEffect.h"

#include <cstdint>
#include <vector>

class CPlayerCharacter;
class CEnemyCharacter;
class COtherCharacter;
class CMapBaseObject;
class CTrapBaseObject;
class CEventBaseObject;

// The cell layers, each 100 x 100 cells; a cell's index is x * 100 + y.
enum FieldLayer {
    LAYER_UNIT_KIND = 0,     // 0 empty, 1 player, 2 enemy, 3-5 third faction
    LAYER_UNIT_INDEX = 1,
    LAYER_OBJECT_KIND = 2,   // 6 passable, 7 blocks walkers, 8 blocks all, 9 hole
    LAYER_OBJECT_INDEX = 3,  // index in CField::mapObjects, -1 none
    LAYER_TRAP = 4,          // 10 where a trap lies
    LAYER_TRAP_INDEX = 5,
    LAYER_EVENT_KIND = 6,    // 11 event, 12 event that blocks movement
    LAYER_EVENT_INDEX = 7,
    LAYER_EVENT2_KIND = 8,
    LAYER_EVENT2_INDEX = 9,
    LAYER_REACH_MARK = 10,
    LAYER_COUNT = 11,
};

constexpr int kFieldSize = 100;      // cells per column and per row of the layers
constexpr int kEffectRingSize = 200;

class CField {
public:
    // Starts an effect in the next ring entry, overwriting the oldest.
    void AddEffect(int32_t kind, float value, float param, float x, float y);
    // Creates the ring's entries once at start-up.
    void AllocateEffects();
    // Creates the fourteen player units once at start-up, in unit id order
    // (the field work fills it in; until then the list stays empty).
    void CreatePlayers();

    // True when the cell is on the map and holds no unit, no object other
    // than passable terrain and no blocking event.
    bool IsCellFree(int32_t x, int32_t y) const;

    // The layer entry of a cell; the cell must lie in 0..99.
    int32_t& Cell(FieldLayer layer, int32_t x, int32_t y) { return layers[layer][x * kFieldSize + y]; }
    int32_t Cell(FieldLayer layer, int32_t x, int32_t y) const { return layers[layer][x * kFieldSize + y]; }

    int32_t effectCapacity = kEffectRingSize;
    int32_t effectCursor = 0;
    int32_t selectedUnit = 0;  // player index whose command is being carried out
    // The lists own their elements as plain pointers (freed by the field's
    // teardown); an element's index is its serial.
    std::vector<CPlayerCharacter*> players;  // index = unitId
    std::vector<FieldEffect*> effects;
    std::vector<CEnemyCharacter*> enemies;
    std::vector<COtherCharacter*> others;
    std::vector<CMapBaseObject*> mapObjects;
    std::vector<CTrapBaseObject*> traps;
    std::vector<CEventBaseObject*> events;
    int32_t layers[LAYER_COUNT][kFieldSize * kFieldSize] = {};
};

extern CField g_Field;

// Largest valid column and row of the loaded map (width - 1, height - 1).
extern int32_t g_MapMaxX;
extern int32_t g_MapMaxY;

// Every layer to its empty value: 0, or -1 for the index layers.
void ClearFieldLayers();

// True when the cell lies on the loaded map (and so inside the layers).
bool IsCellOnMap(int32_t x, int32_t y);

// At program exit: frees the stage's enemies, map objects, traps, events and
// third-faction units and empties their lists.
void DestroyStageObjects();
// At program exit: frees the player units, every item of the three item
// lists (their serial counters stay) and the field-effect ring's entries.
void DestroyPlayersAndItems();
// After a won battle, at a new game, on the way back to the title and before
// the title loads a slot: every player unit healed and its battle state
// cleared. Nothing to restore until the field work creates the units; it
// completes this.
void RestorePartyAfterBattle();
