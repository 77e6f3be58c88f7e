#include "platform/GfxFormat.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace plat::gfx {

namespace {

constexpr Channel kNone = {0, 0};

constexpr FormatLayout kLayouts[] = {
    {FMT_A8R8G8B8, 4, {8, 24}, {8, 16}, {8, 8}, {8, 0}, kNone, false},
    {FMT_X8R8G8B8, 4, kNone, {8, 16}, {8, 8}, {8, 0}, {8, 24}, false},
    {FMT_R5G6B5, 2, kNone, {5, 11}, {6, 5}, {5, 0}, kNone, false},
    {FMT_X1R5G5B5, 2, kNone, {5, 10}, {5, 5}, {5, 0}, {1, 15}, false},
    {FMT_A1R5G5B5, 2, {1, 15}, {5, 10}, {5, 5}, {5, 0}, kNone, false},
    {FMT_A4R4G4B4, 2, {4, 12}, {4, 8}, {4, 4}, {4, 0}, kNone, false},
    {FMT_X4R4G4B4, 2, kNone, {4, 8}, {4, 4}, {4, 0}, {4, 12}, false},
    {FMT_D16, 2, kNone, kNone, kNone, kNone, kNone, true},
};

constexpr uint32_t Mask(Channel c) { return ((1u << c.bits) - 1u) << c.shift; }

uint32_t Get(uint32_t pixel, Channel c) { return WidenChannel((pixel & Mask(c)) >> c.shift, c.bits); }

uint32_t Put(uint32_t value8, Channel c) { return c.bits ? (value8 >> (8 - c.bits)) << c.shift : 0; }

}  // namespace

const FormatLayout* FindLayout(Format format)
{
    const auto it = std::find_if(std::begin(kLayouts), std::end(kLayouts),
                                 [format](const FormatLayout& l) { return l.format == format; });
    return it == std::end(kLayouts) ? nullptr : it;
}

uint32_t UnpackArgb(const FormatLayout& layout, uint32_t pixel)
{
    if (layout.bytesPerPixel == 4)  // A8R8G8B8 as it stands; X8R8G8B8 opaque
        return layout.a.bits ? pixel : pixel | 0xFF000000u;
    return Get(pixel, layout.a) << 24 | Get(pixel, layout.r) << 16 | Get(pixel, layout.g) << 8 |
           Get(pixel, layout.b);
}

uint32_t PackArgb(const FormatLayout& layout, uint32_t argb)
{
    if (layout.bytesPerPixel == 4)
        return layout.a.bits ? argb : argb | 0xFF000000u;
    return Put(argb >> 24, layout.a) | Put((argb >> 16) & 0xFF, layout.r) | Put((argb >> 8) & 0xFF, layout.g) |
           Put(argb & 0xFF, layout.b) | Mask(layout.x);
}

uint32_t LoadPixel(const FormatLayout& layout, const uint8_t* p)
{
    if (layout.bytesPerPixel == 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void StorePixel(const FormatLayout& layout, uint8_t* p, uint32_t pixel)
{
    if (layout.bytesPerPixel == 4) {
        std::memcpy(p, &pixel, 4);
        return;
    }
    const uint16_t v = static_cast<uint16_t>(pixel);
    std::memcpy(p, &v, 2);
}

void FillPixels(const FormatLayout& layout, uint8_t* p, uint32_t count, uint32_t pixel)
{
    const size_t bytes = static_cast<size_t>(count) * layout.bytesPerPixel;
    const __m128i v = layout.bytesPerPixel == 4 ? _mm_set1_epi32(static_cast<int>(pixel))
                                                : _mm_set1_epi16(static_cast<short>(pixel));
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
    // The pattern repeats every 4 bytes, so the rest is its first bytes.
    uint8_t rest[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), v);
    std::memcpy(p + i, rest, bytes - i);
}

}  // namespace plat::gfx
