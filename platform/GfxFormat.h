// Pixel layouts of the formats the software device stores, and conversions
// between them and 32-bit ARGB. Internal to the device.
#pragma once

#include "platform/GfxTypes.h"

#include <cstdint>

namespace plat::gfx {

// One channel of a packed pixel: its width in bits and its lowest bit.
struct Channel {
    uint8_t bits;
    uint8_t shift;
};

struct FormatLayout {
    Format format;
    uint8_t bytesPerPixel;
    Channel a, r, g, b;  // a.bits 0: no alpha (reads as 255)
    Channel x;           // unused bits, written as ones
    bool depth;
};

// The layout of a format the device can store, or null.
const FormatLayout* FindLayout(Format format);

inline bool IsColorFormat(Format format)
{
    const FormatLayout* l = FindLayout(format);
    return l && !l->depth;
}
inline bool IsDepthFormat(Format format)
{
    const FormatLayout* l = FindLayout(format);
    return l && l->depth;
}

// A channel of `bits` bits widened to 8 by repeating its bits (31 -> 255).
constexpr uint32_t WidenChannel(uint32_t v, uint32_t bits)
{
    if (bits == 0)
        return 255;
    uint32_t r = 0;
    for (int shift = 8 - static_cast<int>(bits); shift > -static_cast<int>(bits); shift -= bits)
        r |= shift >= 0 ? v << shift : v >> -shift;
    return r & 0xFF;
}

// A packed pixel value of a colour layout as ARGB.
uint32_t UnpackArgb(const FormatLayout& layout, uint32_t pixel);
// ARGB as a packed pixel value: channels are cut to their width.
uint32_t PackArgb(const FormatLayout& layout, uint32_t argb);

// Reads and writes one pixel of a colour layout at `p`.
uint32_t LoadPixel(const FormatLayout& layout, const uint8_t* p);
void StorePixel(const FormatLayout& layout, uint8_t* p, uint32_t pixel);

// Fills `count` pixels from `p` with one packed value.
void FillPixels(const FormatLayout& layout, uint8_t* p, uint32_t count, uint32_t pixel);

}  // namespace plat::gfx
