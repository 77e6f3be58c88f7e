// Small drawing helpers of the story and ending screens: a sheet cell drawn
// in its own size at a screen position, and white with an alpha.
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

inline KestaRect ToKesta(const SheetRects::Rect& r)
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
