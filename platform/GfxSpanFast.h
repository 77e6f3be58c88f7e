// Fast spans: the pixels of one span whose depth and diffuse colour are the
// same across it, shaded several at a time for 32-bit targets, point-sampled
// 32-bit textures, the stage-0 selections and products of texture and
// diffuse, any depth and alpha comparison and the common blends. The kernels
// live in GfxSpanKernel.inc and are compiled once per vector width.
// Internal to the device.
#pragma once

#include <cstdint>

namespace plat::gfx {

// A comparison of a value against a constant as a range: pass where
// low < value < high. NOTEQUAL is no range; the fast spans leave it out.
struct RangeTest {
    int32_t low, high;
};

// `a func b` for a value a and a constant b in 0..maxValue, as a range of a.
// False for NOTEQUAL.
bool RangeOf(uint32_t func, int32_t b, int32_t maxValue, RangeTest* range);
// `a func b` for a constant a and a value b in 0..maxValue, as a range of b.
bool RangeOfSwapped(uint32_t func, int32_t a, int32_t maxValue, RangeTest* range);

// How the texels of a span are found.
enum class SpanFetch {
    None,        // no texture: the colour is the diffuse one
    Contiguous,  // one texel per pixel along a texture row, all inside it
    Near,        // along a texture row, u stepping forward by less than two texels
    Row,         // along a texture row, u stepping freely (masked when wrapping)
    Free,        // u and v both stepping along the span (masked when wrapping)
    Count
};

enum class SpanBlend {
    None,
    SrcAlpha,          // source alpha, inverse source alpha, add
    SrcAlphaOneAlpha,  // the same for colour; alpha: one, inverse source alpha
    AddSrcAlpha,       // source alpha, one, add
    Count
};

// What the diffuse colour changes in the texel.
enum class SpanModulate { None, Alpha, All };

// Rows of pixels to shade: `rows` spans of `count` pixels, one below the
// other, the first starting at `target` (and `depth`). Along a span u and v
// step by du and dv; from one row's first pixel to the next's by uRow, vRow.
// A job with `extents` covers rows of differing extent inside that
// rectangle, as small triangles do: row r covers the pixels extents[3r] to
// extents[3r + 2] - 1 of the rectangle's row (none when the first is not
// smaller), whose values are those of their column and row. A job of two
// triangles side by side (`joined`) takes the pixels from extents[3r + 1]
// on from the second one's values: u2 and v2 at the job's first pixel,
// stepping by du2, dv2 along a row and uRow2, vRow2 down; otherwise
// extents[3r + 1] is the row's end.
struct SpanJob {
    uint32_t* target;
    uint32_t* targetEnd;  // one past the target's last pixel
    int32_t targetPitch;  // in pixels
    uint32_t targetOr;    // bits a target without alpha keeps set
    uint16_t* depth;      // null: no depth test and no depth write
    uint16_t* depthEnd;
    int32_t depthPitch;   // in depth values
    bool depthWrite;
    uint32_t z;
    RangeTest depthTest;  // of the stored depth
    const uint8_t* texture;
    const uint8_t* textureEnd;
    int32_t pitch;  // of the texture, in bytes
    int64_t u, du, uRow, v, dv, vRow;
    uint32_t uMask, vMask;  // all ones inside the texture, size - 1 when wrapping
    uint32_t texelOr;       // channels the stage does not take from the texture
    uint32_t diffuse;       // with the channels the stage does not take from it set
    SpanModulate modulate;
    bool alphaTesting;
    RangeTest alphaTest;
    int32_t count, rows;
    const int32_t* extents;
    bool joined;
    int64_t u2, du2, uRow2, v2, dv2, vRow2;
};

using SpanKernel = void (*)(const SpanJob& job);

// Kernels by fetch and blend, for one vector width.
struct SpanKernelTable {
    SpanKernel kernels[static_cast<int>(SpanFetch::Count)][static_cast<int>(SpanBlend::Count)];

    SpanKernel Get(SpanFetch f, SpanBlend b) const { return kernels[static_cast<int>(f)][static_cast<int>(b)]; }
};

const SpanKernelTable& Sse2SpanKernels();
const SpanKernelTable& Avx2SpanKernels();

}  // namespace plat::gfx
