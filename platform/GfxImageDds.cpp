// DDS: the top level of a plain 2D image whose pixels are 8 to 32 bits
// described by channel masks (RGB with or without alpha, luminance with or
// without alpha, alpha alone). Rows are width x bytes per pixel long, without
// padding. Compressed (four-character-code), cube and volume images are not
// read.
#include "platform/GfxDds.h"
#include "platform/GfxImageCodec.h"

#include <algorithm>
#include <cstring>

namespace plat {

// Fills `out`, which must have room for kFileHeaderSize bytes. Fields not put here stay zero from
// the memset: without the mip-count flag ParseHeader takes one level, and with zero second caps it
// sees neither a cube nor a volume.
void dds::WriteArgbHeader(uint8_t* out, uint32_t width, uint32_t height)
{
    std::memset(out, 0, kFileHeaderSize);
    // Stores the low byte first whatever the machine's byte order, as LoadLe32 reads it back:
    // 0x00FF0000 becomes 00 00 FF 00.
    const auto put = [out](size_t offset, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(kOffMagic, kMagic);
    put(kOffSize, kHeaderSize);
    put(kOffFlags, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT);
    put(kOffHeight, height & 0xFFFF);
    put(kOffWidth, width & 0xFFFF);
    put(kOffPfSize, kPixelFormatSize);
    put(kOffPfFlags, DDPF_RGB | DDPF_ALPHAPIXELS);
    put(kOffPfBitCount, 32);
    put(kOffPfRedMask, 0x00FF0000);
    put(kOffPfGreenMask, 0x0000FF00);
    put(kOffPfBlueMask, 0x000000FF);
    put(kOffPfAlphaMask, 0xFF000000);
}

namespace img {

namespace {

struct DdsHeader {
    uint32_t width = 0, height = 0, mipLevels = 1;
    MaskedLayout layout;
};

bool ParseHeader(const uint8_t* d, size_t size, DdsHeader* h)
{
    using namespace dds;
    // The size test must come before the field loads, since IsDds vouches for four bytes only.
    if (!IsDds(d, size) || size < kFileHeaderSize || LoadLe32(d + kOffSize) != kHeaderSize ||
        LoadLe32(d + kOffPfSize) != kPixelFormatSize)
        return false;
    const uint32_t flags = LoadLe32(d + kOffPfFlags);
    const uint32_t bitCount = LoadLe32(d + kOffPfBitCount);
    // Leaves 8, 16, 24 or 32 bits, so bytesPerPixel is 1 to 4 and never zero.
    if ((flags & DDPF_FOURCC) || (flags & (DDPF_RGB | DDPF_LUMINANCE | DDPF_ALPHA)) == 0 ||
        (LoadLe32(d + kOffCaps2) & (DDSCAPS2_CUBEMAP | DDSCAPS2_VOLUME)) || bitCount % 8 != 0 || bitCount < 8 ||
        bitCount > 32)
        return false;
    h->width = LoadLe32(d + kOffWidth);
    h->height = LoadLe32(d + kOffHeight);
    // The count means something only with its flag; a flagged count of 0 is taken as 1.
    if (LoadLe32(d + kOffFlags) & DDSD_MIPMAPCOUNT)
        h->mipLevels = std::max<uint32_t>(1, LoadLe32(d + kOffMipCount));

    MaskedLayout& l = h->layout;
    l.bytesPerPixel = bitCount / 8;
    l.luminance = (flags & DDPF_LUMINANCE) != 0;
    // Luminance keeps its one mask in `r`, and the green and blue masks in the file are ignored.
    // Alpha-only files leave all three at 0.
    if (flags & (DDPF_RGB | DDPF_LUMINANCE)) {
        l.r = LoadLe32(d + kOffPfRedMask);
        l.g = l.luminance ? 0 : LoadLe32(d + kOffPfGreenMask);
        l.b = l.luminance ? 0 : LoadLe32(d + kOffPfBlueMask);
    }
    // Without either flag the file's alpha mask is ignored, so the pixels read as opaque.
    if (flags & (DDPF_ALPHAPIXELS | DDPF_ALPHA))
        l.a = LoadLe32(d + kOffPfAlphaMask);
    return IsValidSize(h->width, h->height) && IsValidLayout(l);
}

}  // namespace

bool IsDds(const uint8_t* data, size_t size) { return size >= 4 && LoadLe32(data) == dds::kMagic; }

Result ReadDdsInfo(const uint8_t* data, size_t size, ImageInfo* info)
{
    DdsHeader h;
    if (!ParseHeader(data, size, &h))
        return GFXXERR_INVALIDDATA;
    *info = MakeInfo(h.width, h.height, FormatOf(h.layout), IFF_DDS, h.mipLevels);
    return RESULT_OK;
}

Result DecodeDds(const uint8_t* data, size_t size, DecodedImage* image)
{
    DdsHeader h;
    if (!ParseHeader(data, size, &h))
        return GFXXERR_INVALIDDATA;
    const size_t rowBytes = size_t{h.width} * h.layout.bytesPerPixel;
    // ParseHeader has ensured that the subtraction cannot wrap and rowBytes is not zero. Dividing
    // avoids an overflowing product: a 4 x 4 image of 32 bits has 16-byte rows, so 63 bytes hold 3
    // rows and are refused, before any pixels are allocated.
    if ((size - dds::kFileHeaderSize) / rowBytes < h.height)
        return GFXXERR_INVALIDDATA;
    const Result r = AllocatePixels(image, MakeInfo(h.width, h.height, FormatOf(h.layout), IFF_DDS, h.mipLevels));
    if (Failed(r))
        return r;
    const uint8_t* p = data + dds::kFileHeaderSize;
    for (uint32_t& argb : image->argb) {
        argb = ToArgb(h.layout, LoadMaskedPixel(h.layout, p));
        p += h.layout.bytesPerPixel;
    }
    return RESULT_OK;
}

}  // namespace img

}  // namespace plat
