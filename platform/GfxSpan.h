// Span shaders: shade the pixels x0 .. x1 - 1 of row y from interpolated
// values at x0 and their steps. The generic span follows every state; fast
// spans cover the common state combinations with the same arithmetic.
// Internal to the device.
#pragma once

#include "platform/GfxRaster.h"

#include <cstdint>

namespace plat::gfx {

using SpanFunc = void (*)(const Pipeline& p, const SpanStart& s, int32_t y, int32_t x0, int32_t x1);

void GenericSpan(const Pipeline& p, const SpanStart& s, int32_t y, int32_t x0, int32_t x1);

// What a primitive offers beyond the states: whether depth and colours are
// the same over it.
struct SpanHints {
    bool constantZ = false;
    bool constantDiffuse = false;
};

// A fast span for the states and the primitive, or null.
SpanFunc FastSpanFor(const Pipeline& p, const SpanHints& hints);

}  // namespace plat::gfx
