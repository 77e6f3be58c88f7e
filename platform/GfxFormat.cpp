/*
 * Converts packed pixels to and from 32-bit ARGB, driven by one constant table of channel widths
 * and shifts. Callers look a format up once and pass its layout to the other functions, which keep
 * no state. Loading and unpacking are separate steps, as are packing and storing.
 */
#include "platform/GfxFormat.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace plat::gfx {

namespace {

// Zero width gives a zero mask; reading it yields 255, writing it adds no bits.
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

// Keeps the top bits without rounding: 0x80 in five bits becomes 16.
uint32_t Put(uint32_t value8, Channel c) { return c.bits ? (value8 >> (8 - c.bits)) << c.shift : 0; }

}  // namespace

const FormatLayout* FindLayout(Format format)
{
    // The result points into the static table, so it stays valid and is not freed.
    const auto it = std::find_if(std::begin(kLayouts), std::end(kLayouts),
                                 [format](const FormatLayout& l) { return l.format == format; });
    return it == std::end(kLayouts) ? nullptr : it;
}

uint32_t UnpackArgb(const FormatLayout& layout, uint32_t pixel)
{
    return Get(pixel, layout.a) << 24 | Get(pixel, layout.r) << 16 | Get(pixel, layout.g) << 8 |
           Get(pixel, layout.b);
}

uint32_t PackArgb(const FormatLayout& layout, uint32_t argb)
{
    // Opaque mid-grey 0xFF808080 packs to 0x8410 in R5G6B5; black in X1R5G5B5 gives 0x8000, from
    // the unused bit.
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
    // Copying bytes lets p have any alignment.
    if (layout.bytesPerPixel == 4) {
        std::memcpy(p, &pixel, 4);
        return;
    }
    const uint16_t v = static_cast<uint16_t>(pixel);
    std::memcpy(p, &v, 2);
}

void FillPixels(const FormatLayout& layout, uint8_t* p, uint32_t count, uint32_t pixel)
{
    if (layout.bytesPerPixel == 4) {
        // Writes through a typed pointer, so p must be aligned to the pixel size.
        uint32_t* q = reinterpret_cast<uint32_t*>(p);
        std::fill(q, q + count, pixel);
        return;
    }
    uint16_t* q = reinterpret_cast<uint16_t*>(p);
    std::fill(q, q + count, static_cast<uint16_t>(pixel));
}

}  // namespace plat::gfx
