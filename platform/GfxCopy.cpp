/*
 * Copies, scales and fills rectangles of pixel buffers. Scaling first works out, for each axis,
 * which two source pixels feed every destination pixel and with what weight, then blends four
 * reads per pixel in ARGB and packs the result into the destination's format. Nothing here checks
 * bounds, so rectangles must already lie inside their buffers.
 */
#include "platform/GfxCopy.h"

#include "platform/GfxShade.h"

#include <cstring>
#include <vector>

namespace plat::gfx {

void CopyPixels(const PixelBuffer& src, const Rect& from, PixelBuffer& dst, int32_t x, int32_t y)
{
    // The source's pixel size serves both buffers, which is why the formats must match.
    const size_t rowBytes = static_cast<size_t>(from.right - from.left) * src.Layout().bytesPerPixel;
    for (int32_t row = 0; row < from.bottom - from.top; ++row)
        std::memmove(dst.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y + row)),
                     src.At(static_cast<uint32_t>(from.left), static_cast<uint32_t>(from.top + row)), rowBytes);
}

namespace {

// Where destination pixel i of `count` falls in a source span of `size`, in
// 1/256 pixels from the span's first pixel centre.
int64_t SourcePosition(int32_t i, int32_t count, int32_t size)
{
    // Doubling keeps the half-pixel centres in whole numbers, and 64 bits keep the product from
    // overflowing. Scaling 2 pixels to 4 gives -64, 64, 192 and 320.
    return (int64_t{2} * i + 1) * size * 256 / (int64_t{2} * count) - 128;
}

struct Tap {
    int32_t first, second;  // pixel offsets inside the source span
    uint32_t weight;        // of the second, in 1/256
};

// Source taps of every destination pixel along one axis.
std::vector<Tap> Taps(int32_t count, int32_t size, bool linear)
{
    std::vector<Tap> taps(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        if (!linear) {
            // Stays below size because 2i + 1 is less than 2 x count; 2 pixels scaled to 4 give 0,
            // 0, 1, 1. Weight 0 lets nearest sampling share the blending path.
            const int32_t nearest = static_cast<int32_t>((int64_t{2} * i + 1) * size / (int64_t{2} * count));
            taps[static_cast<size_t>(i)] = {nearest, nearest, 0};
            continue;
        }
        const int64_t p = SourcePosition(i, count, size);
        // The shift rounds down, also below zero: -64 gives whole -1 and weight 192. Both taps
        // then clamp to pixel 0, so the edge pixel is kept unblended, where a division would give
        // 0 and mix in pixel 1.
        const int64_t whole = p >> 8;
        const auto clampTo = [size](int64_t v) { return static_cast<int32_t>(v < 0 ? 0 : v >= size ? size - 1 : v); };
        taps[static_cast<size_t>(i)] = {clampTo(whole), clampTo(whole + 1), static_cast<uint32_t>(p & 0xFF)};
    }
    return taps;
}

uint32_t Read(const PixelBuffer& b, int32_t x, int32_t y)
{
    return UnpackArgb(b.Layout(), LoadPixel(b.Layout(), b.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y))));
}

}  // namespace

void StretchPixels(const PixelBuffer& src, const Rect& from, PixelBuffer& dst, const Rect& to, bool linear)
{
    const int32_t w = to.right - to.left, h = to.bottom - to.top;
    const std::vector<Tap> xs = Taps(w, from.right - from.left, linear);
    const std::vector<Tap> ys = Taps(h, from.bottom - from.top, linear);
    for (int32_t y = 0; y < h; ++y) {
        const Tap& ty = ys[static_cast<size_t>(y)];
        for (int32_t x = 0; x < w; ++x) {
            const Tap& tx = xs[static_cast<size_t>(x)];
            // Taps were clamped to the span, so pixels just outside the source rectangle never
            // bleed in.
            const int32_t x0 = from.left + tx.first, x1 = from.left + tx.second;
            const int32_t y0 = from.top + ty.first, y1 = from.top + ty.second;
            const uint32_t argb = Bilerp(Read(src, x0, y0), Read(src, x1, y0), Read(src, x0, y1), Read(src, x1, y1),
                                         tx.weight, ty.weight);
            StorePixel(dst.Layout(), dst.At(static_cast<uint32_t>(to.left + x), static_cast<uint32_t>(to.top + y)),
                       PackArgb(dst.Layout(), argb));
        }
    }
}

void FillRect(PixelBuffer& dst, const Rect& area, uint32_t pixel)
{
    for (int32_t y = area.top; y < area.bottom; ++y)
        FillPixels(dst.Layout(), dst.At(static_cast<uint32_t>(area.left), static_cast<uint32_t>(y)),
                   static_cast<uint32_t>(area.right - area.left), pixel);
}

}  // namespace plat::gfx
