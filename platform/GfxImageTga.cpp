// TGA: colour-mapped (8-bit indices), true-colour and grey images, stored
// plainly or run-length encoded, from either corner.
//
// A 32-bit pixel's fourth byte is always taken as alpha; a 16-bit pixel's top
// bit only when the descriptor declares an alpha bit (many writers leave it
// 0 in opaque images).
#include "platform/GfxImageCodec.h"

#include <algorithm>
#include <vector>

namespace plat::img {

namespace {

constexpr size_t kHeaderSize = 18;

enum ImageKind : uint32_t { kColorMapped = 1, kTrueColor = 2, kGrey = 3 };
constexpr uint32_t kRleBit = 8;

// Descriptor bits.
constexpr uint32_t kAlphaBits = 0x0F;
constexpr uint32_t kRightToLeft = 0x10;
constexpr uint32_t kTopToBottom = 0x20;

struct TgaHeader {
    uint32_t width = 0, height = 0;
    uint32_t kind = 0;
    bool rle = false;
    bool rightToLeft = false, topToBottom = false;
    MaskedLayout color;       // of a pixel, or of a colour-map entry
    uint32_t storedBytes = 0; // bytes of one stored pixel (an index when colour-mapped)
    uint32_t mapFirst = 0, mapLength = 0;
    size_t mapOffset = 0, pixelOffset = 0;
};

// A stored colour of 15, 16, 24 or 32 bits: B, G, R (and A) from the low bits.
bool ColorLayout(uint32_t bits, bool alpha16, MaskedLayout* layout)
{
    switch (bits) {
    case 15:
    case 16:
        *layout = {2, 0x7C00, 0x03E0, 0x001F, bits == 16 && alpha16 ? 0x8000u : 0u, false};
        return true;
    case 24: *layout = {3, 0xFF0000, 0xFF00, 0xFF, 0, false}; return true;
    case 32: *layout = {4, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, false}; return true;
    default: return false;
    }
}

bool GreyLayout(uint32_t bits, MaskedLayout* layout)
{
    if (bits == 8)
        *layout = {1, 0xFF, 0, 0, 0, true};
    else if (bits == 16)
        *layout = {2, 0xFF, 0, 0, 0xFF00, true};
    return bits == 8 || bits == 16;
}

bool ParseHeader(const uint8_t* d, size_t size, TgaHeader* h)
{
    if (size < kHeaderSize)
        return false;
    const uint32_t idLength = d[0], mapType = d[1], type = d[2];
    const uint32_t mapBits = d[7], pixelBits = d[16], descriptor = d[17];
    h->mapFirst = LoadLe16(d + 3);
    h->mapLength = LoadLe16(d + 5);
    h->width = LoadLe16(d + 12);
    h->height = LoadLe16(d + 14);
    h->kind = type & ~kRleBit;
    h->rle = (type & kRleBit) != 0;
    h->rightToLeft = (descriptor & kRightToLeft) != 0;
    h->topToBottom = (descriptor & kTopToBottom) != 0;
    const bool alpha16 = (descriptor & kAlphaBits) != 0;
    if (mapType > 1 || type > (kGrey | kRleBit) || h->kind < kColorMapped || h->kind > kGrey ||
        !IsValidSize(h->width, h->height))
        return false;

    MaskedLayout map;
    if (mapType == 1 && !ColorLayout(mapBits, alpha16, &map))
        return false;
    bool ok = false;
    switch (h->kind) {
    case kColorMapped:
        ok = mapType == 1 && pixelBits == 8 && h->mapLength > 0;
        h->color = map;
        h->storedBytes = 1;
        break;
    case kTrueColor:
        ok = ColorLayout(pixelBits, alpha16, &h->color);
        h->storedBytes = h->color.bytesPerPixel;
        break;
    default:
        ok = GreyLayout(pixelBits, &h->color);
        h->storedBytes = h->color.bytesPerPixel;
        break;
    }
    const size_t mapBytes = mapType == 1 ? size_t{h->mapLength} * map.bytesPerPixel : 0;
    h->mapOffset = kHeaderSize + idLength;
    h->pixelOffset = h->mapOffset + mapBytes;
    return ok && h->pixelOffset <= size;
}

// Turns stored pixels into ARGB: directly, or through the colour map.
class PixelReader {
public:
    PixelReader(const uint8_t* data, const TgaHeader& h) : h_(h), plainArgb_(IsPlainArgb(h.color))
    {
        if (h.kind != kColorMapped)
            return;
        palette_.resize(h.mapLength);
        for (uint32_t i = 0; i < h.mapLength; ++i)
            palette_[i] = ToArgb(h.color, LoadMaskedPixel(h.color, data + h.mapOffset + i * h.color.bytesPerPixel));
    }

    // False for an index outside the colour map.
    bool Read(const uint8_t* p, uint32_t* argb) const
    {
        if (h_.kind != kColorMapped) {
            const uint32_t stored = LoadMaskedPixel(h_.color, p);
            if (plainArgb_)
                *argb = h_.color.a ? stored : stored | 0xFF000000u;
            else
                *argb = ToArgb(h_.color, stored);
            return true;
        }
        const uint32_t entry = *p - h_.mapFirst;
        if (*p < h_.mapFirst || entry >= h_.mapLength)
            return false;
        *argb = palette_[entry];
        return true;
    }

private:
    // 24- and 32-bit B, G, R (A) bytes are already an ARGB word.
    static bool IsPlainArgb(const MaskedLayout& l)
    {
        return !l.luminance && l.bytesPerPixel >= 3 && l.r == 0xFF0000 && l.g == 0xFF00 && l.b == 0xFF &&
               (l.a == 0 || l.a == 0xFF000000u);
    }

    const TgaHeader& h_;
    const bool plainArgb_;
    std::vector<uint32_t> palette_;
};

// Places the pixels in stream order into the image, minding the origin.
class PixelPlacer {
public:
    PixelPlacer(const TgaHeader& h, DecodedImage* image) : h_(h), image_(image) {}

    size_t Left() const { return size_t{h_.width} * h_.height - next_; }

    void Put(uint32_t argb)
    {
        const uint32_t x = h_.rightToLeft ? h_.width - 1 - column_ : column_;
        const uint32_t y = h_.topToBottom ? row_ : h_.height - 1 - row_;
        image_->argb[size_t{y} * h_.width + x] = argb;
        ++next_;
        if (++column_ == h_.width) {
            column_ = 0;
            ++row_;
        }
    }

private:
    const TgaHeader& h_;
    DecodedImage* image_;
    size_t next_ = 0;
    uint32_t column_ = 0, row_ = 0;  // of the next pixel in stream order
};

bool ReadPlain(const uint8_t* p, const PixelReader& reader, uint32_t stored, PixelPlacer& placer)
{
    for (; placer.Left() > 0; p += stored) {
        uint32_t argb;
        if (!reader.Read(p, &argb))
            return false;
        placer.Put(argb);
    }
    return true;
}

// Packets: a count byte (top bit set: one pixel repeated; clear: that many
// pixels stored), 1 to 128 pixels each. Packets may run across rows; what
// runs past the last pixel is dropped.
bool ReadRle(const uint8_t* p, const uint8_t* end, const PixelReader& reader, uint32_t stored,
             PixelPlacer& placer)
{
    while (placer.Left() > 0) {
        if (p == end)
            return false;
        const uint32_t packet = *p++;
        const size_t count = std::min<size_t>((packet & 0x7F) + 1, placer.Left());
        const bool repeated = (packet & 0x80) != 0;
        uint32_t argb = 0;
        for (size_t i = 0; i < count; ++i) {
            if (i == 0 || !repeated) {
                if (static_cast<size_t>(end - p) < stored || !reader.Read(p, &argb))
                    return false;
                p += stored;
            }
            placer.Put(argb);
        }
    }
    return true;
}

}  // namespace

Result ReadTgaInfo(const uint8_t* data, size_t size, ImageInfo* info)
{
    TgaHeader h;
    if (!ParseHeader(data, size, &h))
        return GFXXERR_INVALIDDATA;
    *info = MakeInfo(h.width, h.height, FormatOf(h.color), IFF_TGA);
    return RESULT_OK;
}

Result DecodeTga(const uint8_t* data, size_t size, DecodedImage* image)
{
    TgaHeader h;
    if (!ParseHeader(data, size, &h))
        return GFXXERR_INVALIDDATA;
    // Plain pixels must all be there; a packet of 1 + stored bytes gives at
    // most 128 pixels.
    const size_t pixels = size_t{h.width} * h.height;
    const size_t available = size - h.pixelOffset;
    const size_t most = h.rle ? available / (1 + h.storedBytes) * 128 : available / h.storedBytes;
    if (most < pixels)
        return GFXXERR_INVALIDDATA;
    const Result r = AllocatePixels(image, MakeInfo(h.width, h.height, FormatOf(h.color), IFF_TGA));
    if (Failed(r))
        return r;
    const PixelReader reader(data, h);
    PixelPlacer placer(h, image);
    const uint8_t* const p = data + h.pixelOffset;
    const bool ok = h.rle ? ReadRle(p, data + size, reader, h.storedBytes, placer)
                          : ReadPlain(p, reader, h.storedBytes, placer);
    return ok ? RESULT_OK : GFXXERR_INVALIDDATA;
}

}  // namespace plat::img
