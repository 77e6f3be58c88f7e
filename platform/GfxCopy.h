// Rectangle copies, scaled copies and fills between pixel buffers.
// Internal to the device; rectangles are checked by the caller.
#pragma once

#include "platform/GfxResources.h"

namespace plat::gfx {

// Same format, same size: `from` of `src` to (x, y) of `dst`.
void CopyPixels(const PixelBuffer& src, const Rect& from, PixelBuffer& dst, int32_t x, int32_t y);

// Any colour formats: `from` scaled onto `to`, sampling at pixel centres,
// nearest or with 1/256-step linear weights inside `from`.
void StretchPixels(const PixelBuffer& src, const Rect& from, PixelBuffer& dst, const Rect& to, bool linear);

// Every pixel of `area` set to one packed value.
void FillRect(PixelBuffer& dst, const Rect& area, uint32_t pixel);

}  // namespace plat::gfx
