// Drawing helpers the camp screens share: a sheet cell as an engine
// rectangle and one quad of a cell on an image slot.
#pragma once

#include "engine/gfx/KestaRect.h"
#include "game/shell/SharedResources.h"
#include "game/shell/SheetRects.h"

constexpr KestaColor kCampWhite = 0xFFFFFFFF;
constexpr float kCampSpriteDepth = 32792.0f;
constexpr float kCampTextDepth = 32767.0f;

constexpr KestaRect CampRect(const SheetRects::Rect& r)
{
    return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w), static_cast<float>(r.h)};
}

// The cell at (x, y) in its own size.
inline void DrawCampCell(int32_t slot, const SheetRects::Rect& cell, float x, float y,
                         float depth = kCampSpriteDepth, KestaColor color = kCampWhite)
{
    DrawSpriteSlot(slot, CampRect(cell), {x, y, static_cast<float>(cell.w), static_cast<float>(cell.h)}, color, depth);
}
