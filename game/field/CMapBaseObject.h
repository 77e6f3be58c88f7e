// The terrain features of a map that change movement, avoid and passability:
// grass, pillars, fields, low and high walls and holes. The kinds differ only
// in the values their constructors set, all taken from one table; the three
// virtual operations are empty in every kind and nothing calls them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CMapBaseObject {
public:
    // An unnamed object that blocks walking units, with durability 1 of 1.
    CMapBaseObject();
    // Virtual: the field deletes every kind through this base.
    virtual ~CMapBaseObject() = default;
    CMapBaseObject(const CMapBaseObject&) = delete;
    CMapBaseObject& operator=(const CMapBaseObject&) = delete;

    virtual void Update();
    virtual void Draw();
    virtual void DrawInfo();

    std::string name;           // shown on the terrain panel
    int32_t serial = 0;         // index in CField::mapObjects
    int32_t cellX = 0;
    int32_t cellY = 0;
    float pixelX = 0.0f;        // (cell + 3) x 60
    float pixelY = 0.0f;
    uint8_t broken = 0;         // only a suspend save restores another value
    uint8_t blocksWalkers = 1;
    uint8_t blocksFlyers = 0;
    uint8_t hole = 0;
    int32_t durability[2] = {1, 1};  // maximum, current
    int32_t moveCost = 0;       // added to the cost of entering the cell
    int32_t defence = 0;        // shown on the terrain panel only
    int32_t avoidBonus = 0;     // added to the avoid of a unit on the cell
    int32_t extraFigure = 0;    // shown on the terrain panel only
};

// Chip values of the map-object kinds.
enum MapObjectChip : int32_t {
    MAP_OBJECT_GRASS = 1,
    MAP_OBJECT_PILLAR = 2,
    MAP_OBJECT_FIELD = 3,
    MAP_OBJECT_WALL = 100,
    MAP_OBJECT_HIGH_WALL = 101,
    MAP_OBJECT_HOLE = 102,
};

// One kind: its chip value, its constructor's values and its maker.
struct MapObjectKind {
    int32_t chip;
    const char* name;
    uint8_t blocksWalkers;
    uint8_t blocksFlyers;
    uint8_t hole;
    int32_t moveCost;
    int32_t defence;
    int32_t avoidBonus;
    int32_t extraFigure;
    std::unique_ptr<CMapBaseObject> (*make)();
};

// The kind of a chip value; null for a value that names no kind.
const MapObjectKind* FindMapObjectKind(int32_t chip);

// A kind's class: the base with its table row applied.
template <int32_t Chip>
class CMapObjectKind : public CMapBaseObject {
public:
    CMapObjectKind();
};

class CObject_Kusa01 final : public CMapObjectKind<MAP_OBJECT_GRASS> {};
class CObject_Hasira01 final : public CMapObjectKind<MAP_OBJECT_PILLAR> {};
class CObject_Hatake final : public CMapObjectKind<MAP_OBJECT_FIELD> {};
class CObject_HitBlock final : public CMapObjectKind<MAP_OBJECT_WALL> {};
class CObject_HitBlock_High final : public CMapObjectKind<MAP_OBJECT_HIGH_WALL> {};
class CObject_HitBlock_Hole final : public CMapObjectKind<MAP_OBJECT_HOLE> {};

// Draws the minimap of the whole map from the layers (battle map sub-state
// 49, and the army situation window in sub-state 7).
void DrawMinimap();
