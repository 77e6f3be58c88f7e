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

// What a primitive offers beyond the states: whether depth and the diffuse
// colour are the same over it, and then their values.
struct SpanHints {
    bool constantZ = false;
    bool constantDiffuse = false;
    int64_t z = 0;         // fixed point
    uint32_t diffuse = 0;  // ARGB
};

// Works out p->fast from the states (once per draw).
void PrepareFastSpans(Pipeline* p);

// A fast span for the states and the primitive, or null. Keeps what it
// takes from the primitive in p->fast.
SpanFunc FastSpanFor(Pipeline* p, const SpanHints& hints);

// One row a primitive covers: pixels x0 .. x1 - 1 of row y and the values
// at x0.
struct SpanRow {
    int32_t y, x0, x1;
    SpanStart s;
};

// Rows a triangle's spans are handed over in at most.
constexpr int32_t kSpanBandRows = 32;

// Whether rows shaded with span, whose texels step by (du, dv) along a row,
// gain from being handed to DrawSpanRows in bands.
bool WantsBands(const Pipeline& p, SpanFunc span, int64_t du, int64_t dv);

// Shades rows of one primitive (which covers each pixel once) with a span
// FastSpanFor gave or GenericSpan, in an order that keeps the texels the
// rows read in the cache; every pixel gets what span would give it.
void DrawSpanRows(const Pipeline& p, SpanFunc span, const SpanRow* rows, int32_t count);

// Shades the rows y0 .. y1 - 1 of columns x0 .. x1 - 1 with the fast span
// FastSpanFor gave, `first` holding the values at (x0, y0) and `rowStep`
// their change from one row to the next. False when the rectangle's
// texels need addressing the kernels do not do; the caller then goes span
// by span.
bool DrawFastRect(const Pipeline& p, const SpanStart& first, const SpanStart& rowStep, int32_t y0, int32_t y1,
                  int32_t x0, int32_t x1);

// Rows of one primitive, or of two side by side, that differ in extent:
// row r is row y0 + r and covers columns x0 + extents[3r] .. x0 +
// extents[3r + 2] - 1 (none when the first is not smaller), all inside
// columns x0 .. x0 + width - 1; from column x0 + extents[3r + 1] on its
// pixels are the second primitive's (for one primitive it is the end).
struct SpanShape {
    int32_t y0, x0, width, rows;
    const int32_t* extents;
};

// Whether DrawFastShape may take the rows span would shade, and whether
// they change nothing at all.
bool TakesShapes(SpanFunc span);
bool DrawsNothing(SpanFunc span);

// Shades a shape with the fast span FastSpanFor gave in one call to the
// kernels, `first` holding the values at (x0, y0) and `rowStep` their change
// from one row to the next; the values of every pixel must be those of its
// column and row without saturation. False when the kernels cannot take the
// shape whole (addressing they do not do, rows wide enough to look for
// clear texels); the caller then goes span by span.
bool DrawFastShape(const Pipeline& p, const SpanStart& first, const SpanStart& rowStep, const SpanShape& shape);

// The same for two primitives side by side whose texels both step freely
// along a row (both turned), with the second's values and steps beside the
// first's. False also when the texels do not step so.
bool DrawFastJoinedShape(const Pipeline& p, const SpanStart& first, const SpanStart& rowStep,
                         const SpanStart& second, const SpanStart& secondRowStep, const SpanShape& shape);

// The kernels in use: AVX2 where the processor has it. Tests switch widths.
const SpanKernelTable& ActiveSpanKernels();
void UseSpanKernels(const SpanKernelTable* kernels);

}  // namespace plat::gfx
