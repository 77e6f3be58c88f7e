/*
 * Keeps one table row per terrain kind and uses it twice: FindMapObjectKind gives a caller the row
 * whose maker builds the object, and that object's constructor looks up the same row by chip value
 * to fill its fields. A number changed in the table therefore reaches both without further edits.
 */
#include "game/field/CMapBaseObject.h"

namespace {

template <class Kind>
std::unique_ptr<CMapBaseObject> Make()
{
    return std::make_unique<Kind>();
}

const MapObjectKind kKinds[] = {
    // chip, name, blocks walkers, blocks flyers, hole, move cost, defence, avoid, extra
    {MAP_OBJECT_GRASS, "草地", 0, 0, 0, 1, 0, 10, 0, &Make<CObject_Kusa01>},
    {MAP_OBJECT_PILLAR, "柱", 0, 0, 0, 1, 1, 15, 0, &Make<CObject_Hasira01>},
    {MAP_OBJECT_FIELD, "畑", 0, 0, 0, 2, 0, -10, 0, &Make<CObject_Hatake>},
    {MAP_OBJECT_WALL, "壁", 1, 0, 0, 0, 0, 0, 0, &Make<CObject_HitBlock>},
    {MAP_OBJECT_HIGH_WALL, "壁", 1, 1, 0, 0, 0, 0, 0, &Make<CObject_HitBlock_High>},
    {MAP_OBJECT_HOLE, "穴", 1, 0, 1, 0, 0, 0, 0, &Make<CObject_HitBlock_Hole>},
};

}  // namespace

CMapBaseObject::CMapBaseObject() = default;

void CMapBaseObject::Update() {}
void CMapBaseObject::Draw() {}
void CMapBaseObject::DrawInfo() {}

const MapObjectKind* FindMapObjectKind(int32_t chip)
{
    for (const MapObjectKind& kind : kKinds)
        if (kind.chip == chip)
            return &kind;
    return nullptr;
}

template <int32_t Chip>
CMapObjectKind<Chip>::CMapObjectKind()
{
    // The result is dereferenced unchecked, so the table must hold a row for every chip value
    // instantiated below.
    const MapObjectKind& kind = *FindMapObjectKind(Chip);
    name = kind.name;
    blocksWalkers = kind.blocksWalkers;
    blocksFlyers = kind.blocksFlyers;
    hole = kind.hole;
    moveCost = kind.moveCost;
    defence = kind.defence;
    avoidBonus = kind.avoidBonus;
    extraFigure = kind.extraFigure;
}

// The constructor is defined here and not in the header, so a new kind needs its own instantiation
// in this list or its class fails to link.
template class CMapObjectKind<MAP_OBJECT_GRASS>;
template class CMapObjectKind<MAP_OBJECT_PILLAR>;
template class CMapObjectKind<MAP_OBJECT_FIELD>;
template class CMapObjectKind<MAP_OBJECT_WALL>;
template class CMapObjectKind<MAP_OBJECT_HIGH_WALL>;
template class CMapObjectKind<MAP_OBJECT_HOLE>;
