// The image file readers behind GfxImage.h, and what they share: bounds,
// little-endian reads and pixels described by channel masks. Internal to the
// image services (and their fuzz targets).
#pragma once

#include "platform/GfxFormat.h"
#include "platform/GfxImage.h"

#include <cstddef>
#include <cstdint>

namespace plat::img {

// ---- One reader per file kind -----------------------------------------------
// Each checks its own header; the info call reads no more than the header.

bool IsPng(const uint8_t* data, size_t size);
Result ReadPngInfo(const uint8_t* data, size_t size, ImageInfo* info);
Result DecodePng(const uint8_t* data, size_t size, DecodedImage* image);
// DecodePng's two ways, apart for their comparison: the direct path for
// plain 8-bit RGBA files, true when it took the file (false leaves it to
// libpng, the image then holding anything), and libpng for every file.
bool DecodePngDirectly(const uint8_t* data, size_t size, DecodedImage* image);
Result DecodePngWithLibpng(const uint8_t* data, size_t size, DecodedImage* image);

bool IsDds(const uint8_t* data, size_t size);
Result ReadDdsInfo(const uint8_t* data, size_t size, ImageInfo* info);
Result DecodeDds(const uint8_t* data, size_t size, DecodedImage* image);

Result ReadTgaInfo(const uint8_t* data, size_t size, ImageInfo* info);
Result DecodeTga(const uint8_t* data, size_t size, DecodedImage* image);

// ---- Shared pieces ------------------------------------------------------------

inline bool IsValidSize(uint32_t width, uint32_t height)
{
    return width >= 1 && height >= 1 && width <= kMaxImageSize && height <= kMaxImageSize;
}

ImageInfo MakeInfo(uint32_t width, uint32_t height, Format format, ImageFileFormat fileFormat,
                   uint32_t mipLevels = 1);

// Sizes the pixel buffer for the info's size; RESULT_OUTOFMEMORY when it
// cannot be had. Pixels a buffer already held keep their values: the reader
// writes every pixel.
Result AllocatePixels(DecodedImage* image, const ImageInfo& info);
// Sizes `words` to `count`; false when the memory cannot be had. A buffer
// too small is let go before the new one is taken: what it held is not
// moved over, as the reader writes every pixel anew.
bool SizeWords(PixelWords* words, size_t count);

inline uint32_t LoadLe16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
inline uint32_t LoadLe32(const uint8_t* p) { return LoadLe16(p) | LoadLe16(p + 2) << 16; }

// A little-endian pixel of 1 to 4 bytes whose channels are given by masks.
// A luminance layout has its grey level in `r`; a colour channel without a
// mask reads 0, alpha without a mask 255.
struct MaskedLayout {
    uint32_t bytesPerPixel = 0;
    uint32_t r = 0, g = 0, b = 0, a = 0;  // masks
    bool luminance = false;
};

// True when every mask is one run of bits inside the pixel.
bool IsValidLayout(const MaskedLayout& layout);
uint32_t LoadMaskedPixel(const MaskedLayout& layout, const uint8_t* p);
uint32_t ToArgb(const MaskedLayout& layout, uint32_t pixel);
// The device format with exactly this layout, else A8R8G8B8 or X8R8G8B8.
Format FormatOf(const MaskedLayout& layout);

}  // namespace plat::img
