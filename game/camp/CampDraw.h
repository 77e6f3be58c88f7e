// Drawing helpers the camp and story screens share: a sheet cell as an
// engine rectangle, a cell drawn in its own size at a screen position, and
// white with an alpha.
#pragma once

#include "engine/gfx/KestaRect.h"
#include "game/shell/SharedResources.h"
#include "game/shell/SheetRects.h"

#include <cstdint>

namespace campdraw {

constexpr KestaColor kWhite = 0xFFFFFFFFu;

// White with `alpha`, kept within 0-255.
constexpr KestaColor White(int32_t alpha)
{
    const uint32_t a = alpha < 0 ? 0u : alpha > 255 ? 255u : static_cast<uint32_t>(alpha);
    return (a << 24) | 0x00FFFFFFu;
}

constexpr KestaRect ToKesta(const SheetRects::Rect& r)
{
    return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w), static_cast<float>(r.h)};
}

// `source` of `slot` drawn at (x, y) in its own size.
inline void Cell(int32_t slot, const SheetRects::Rect& source, float x, float y, KestaColor color, float depth)
{
    DrawSpriteSlot(slot, ToKesta(source), {x, y, static_cast<float>(source.w), static_cast<float>(source.h)}, color,
                   depth);
}

}  // namespace campdraw

// The preparation screens' depths and defaults.
constexpr KestaColor kCampWhite = campdraw::kWhite;
constexpr KestaColor kCampBlack = 0xFF000000u;
constexpr int32_t kCampFont = 0;     // font entry of names and texts
constexpr int32_t kHenseiSlot = 20;  // sprite slot of the preparation sheet
constexpr float kCampSpriteDepth = 32792.0f;
constexpr float kCampTextDepth = 32767.0f;

constexpr KestaRect CampRect(const SheetRects::Rect& r) { return campdraw::ToKesta(r); }

// The cell at (x, y) in its own size.
inline void DrawCampCell(int32_t slot, const SheetRects::Rect& cell, float x, float y,
                         float depth = kCampSpriteDepth, KestaColor color = kCampWhite)
{
    campdraw::Cell(slot, cell, x, y, color, depth);
}
