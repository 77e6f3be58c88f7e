#include "game/field/CField.h"

#include <algorithm>

CField g_Field;
int32_t g_MapMaxX = 0;
int32_t g_MapMaxY = 0;

bool IsCellOnMap(int32_t x, int32_t y)
{
    // The map is never larger than the layers, whatever the stage claimed.
    const int32_t maxX = std::min(g_MapMaxX, kFieldSize - 1);
    const int32_t maxY = std::min(g_MapMaxY, kFieldSize - 1);
    return x >= 0 && y >= 0 && x <= maxX && y <= maxY;
}

void ClearFieldLayers()
{
    for (int layer = 0; layer < LAYER_COUNT; ++layer) {
        const bool isIndex = layer == LAYER_OBJECT_INDEX || layer == LAYER_TRAP_INDEX ||
                             layer == LAYER_EVENT_INDEX || layer == LAYER_EVENT2_INDEX;
        std::fill(std::begin(g_Field.layers[layer]), std::end(g_Field.layers[layer]), isIndex ? -1 : 0);
    }
}

bool CField::IsCellFree(int32_t x, int32_t y) const
{
    if (!IsCellOnMap(x, y))
        return false;
    if (Cell(LAYER_UNIT_KIND, x, y) != 0)
        return false;
    const int32_t object = Cell(LAYER_OBJECT_KIND, x, y);
    if (object != 0 && object != 6)
        return false;
    for (FieldLayer layer : {LAYER_EVENT_KIND, LAYER_EVENT2_KIND}) {
        const int32_t event = Cell(layer, x, y);
        if (event != 0 && event != 11)
            return false;
    }
    return true;
}

void CField::AllocateEffects()
{
    while (static_cast<int32_t>(effects.size()) < effectCapacity)
        effects.push_back(new FieldEffect());
}

void CField::CreatePlayers() {}

void CField::AddEffect(int32_t kind, float value, float param, float x, float y)
{
    // Before the ring exists there is nowhere to show the effect.
    if (effectCursor < 0 || effectCursor >= static_cast<int32_t>(effects.size()))
        return;
    FieldEffect& e = *effects[effectCursor];
    e.frame = 0;
    e.alpha = 255;
    e.active = 1;
    e.kind = kind;
    e.value = value;
    e.param = param;
    e.x = x;
    e.y = y;
    effectCursor = (effectCursor + 1) % std::max(effectCapacity, 1);
}
