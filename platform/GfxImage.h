// Image files for the graphics device: what an image file held in memory says
// about itself, its pixels decoded, loading it into a surface, and saving a
// texture to a file.
//
// Readers: PNG (libpng, every colour type and bit depth, brought to 8 bits a
// channel), TGA (true-colour 15/16/24/32-bit, grey 8-bit and grey + alpha
// 16-bit, colour-mapped with 8-bit indices; uncompressed or RLE; either
// origin) and DDS (uncompressed RGB, luminance and alpha-only layouts of 8 to
// 32 bits described by their channel masks; top level of a plain 2D image).
// The kind of file is told by its first bytes (PNG signature, "DDS "); other
// data are tried as TGA, whose header has no signature.
//
// Damaged or unsupported data give GFXXERR_INVALIDDATA; nothing is read
// outside the data given. Images are at most kMaxImageSize pixels wide and
// high, and no pixel buffer is allocated before the data are known to be able
// to hold that many pixels.
#pragma once

#include "platform/GfxDevice.h"
#include "platform/PlatBigBlock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace plat {

// The largest width and height of an image file that is read.
constexpr uint32_t kMaxImageSize = 16384;

// Kinds of image file, numbered as the engine stores them.
enum ImageFileFormat : uint32_t {
    IFF_BMP = 0,
    IFF_JPG = 1,
    IFF_TGA = 2,
    IFF_PNG = 3,
    IFF_DDS = 4,
    IFF_PPM = 5,
    IFF_DIB = 6,
    IFF_HDR = 7,
    IFF_PFM = 8,
};

// What an image file says about itself, in the order the engine keeps it.
// `format` is the file's own pixel format when the device can store it, else
// the 32-bit format that holds its decoded pixels: A8R8G8B8 when the file has
// alpha (an alpha channel, a transparent palette entry or colour), X8R8G8B8
// when not.
struct ImageInfo {
    uint32_t width;
    uint32_t height;
    uint32_t depth;       // 1
    uint32_t mipLevels;   // levels the file holds (DDS), else 1; only the first is read
    Format format;
    ResourceType resourceType;  // RTYPE_TEXTURE
    ImageFileFormat imageFileFormat;
};

// Decoded pixels: 32-bit ARGB, rows top to bottom without padding. Big
// images are held in huge pages (PlatBigBlock.h).
using PixelWords = std::vector<uint32_t, BlockAllocator<uint32_t>>;
// Pixels compare with plain vectors of words by their words.
inline bool operator==(const PixelWords& a, const std::vector<uint32_t>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
inline bool operator==(const std::vector<uint32_t>& a, const PixelWords& b) { return b == a; }
inline bool operator!=(const PixelWords& a, const std::vector<uint32_t>& b) { return !(a == b); }
inline bool operator!=(const std::vector<uint32_t>& a, const PixelWords& b) { return !(b == a); }
struct DecodedImage {
    ImageInfo info{};
    PixelWords argb;

    uint32_t At(uint32_t x, uint32_t y) const { return argb[static_cast<size_t>(y) * info.width + x]; }
};

// How an image is fitted to a destination rectangle of another size.
//   IMAGE_FILTER_NONE: no scaling; the source's top-left part is copied and
//     destination pixels beyond the source become transparent black.
//   IMAGE_FILTER_POINT: the nearest source pixel.
//   IMAGE_FILTER_LINEAR: the four nearest source pixels, weighted by distance.
//   IMAGE_FILTER_TRIANGLE: a tent filter as wide as one destination pixel on
//     either side (one source pixel when enlarging), so every source pixel
//     counts when an image is shrunk.
// Pixel centres are mapped onto pixel centres; samples beyond the source
// rectangle's edge repeat its edge pixels. When both rectangles have the same
// size every filter copies the pixels unchanged.
enum ImageFilter : uint32_t {
    IMAGE_FILTER_NONE = 1,
    IMAGE_FILTER_POINT = 2,
    IMAGE_FILTER_LINEAR = 3,
    IMAGE_FILTER_TRIANGLE = 4,
    IMAGE_FILTER_DEFAULT = 0xFFFFFFFFu,  // the triangle filter
};

// Reads the image information from the file's header. RESULT_OK,
// GFXERR_INVALIDCALL (null data or info), GFXXERR_INVALIDDATA.
Result GetImageInfoFromFileInMemory(const void* data, size_t size, ImageInfo* info);

// Decodes the whole image (the first level of a DDS file).
Result DecodeImageFromFileInMemory(const void* data, size_t size, DecodedImage* image);

// Loads `sourceRect` of the image (null: all of it) into `destRect` of the
// surface (null: all of it), scaled by `filter` when the sizes differ, and
// converted to the surface's format (A8R8G8B8, X8R8G8B8, R5G6B5, X1R5G5B5,
// A1R5G5B5, A4R4G4B4, X4R4G4B4; channels are cut to their width). A non-zero
// `colorKey` (ARGB, alpha included) turns every source pixel of exactly that
// colour into transparent black before filtering. `sourceInfo`, when given,
// receives the image information. The surface must be lockable.
// GFXERR_INVALIDCALL: null surface or data, an unknown filter, a rectangle
// that is empty or does not lie inside its image or surface, a surface format
// other than the seven; GFXXERR_INVALIDDATA: the data cannot be decoded; the
// surface's own lock failure. Nothing is written unless the image decoded.
Result LoadSurfaceFromFileInMemory(GfxSurface* surface, const Rect* destRect, const void* data, size_t size,
                                   const Rect* sourceRect, uint32_t filter, uint32_t colorKey,
                                   ImageInfo* sourceInfo);

// Loads keep the decoded pixels' buffer of their thread for the next load
// (an image loaded is faulted in once); this gives the calling thread's
// back, for a thread that will load nothing for a while.
void ReleaseLoadBuffer();

// ---- Pixels prepared ahead -----------------------------------------------------------
// Loading an image in two halves, so that the first (reading the file's data,
// decoding, scaling, converting) can run on another thread: the pixels a load
// with LoadSurfaceFromFileInMemory would write into the whole of a surface
// from the whole image, held until a surface of their format and size takes
// them.

namespace gfx {
class PixelBuffer;
}

class PreparedSurfacePixels {
public:
    PreparedSurfacePixels();
    ~PreparedSurfacePixels();
    PreparedSurfacePixels(PreparedSurfacePixels&&) noexcept;
    PreparedSurfacePixels& operator=(PreparedSurfacePixels&&) noexcept;

    bool Empty() const { return !pixels_; }
    // The source image's information.
    const ImageInfo& Info() const { return info_; }
    Format GetFormat() const;
    uint32_t Width() const;
    uint32_t Height() const;

private:
    friend Result PrepareSurfacePixels(const void*, size_t, const Rect*, Format, uint32_t, uint32_t, uint32_t,
                                       uint32_t, PreparedSurfacePixels*);
    friend Result LoadSurfaceFromPreparedPixels(GfxSurface*, PreparedSurfacePixels*);

    ImageInfo info_{};
    std::unique_ptr<gfx::PixelBuffer> pixels_;
};

// The pixels that loading `sourceRect` of the image (null: all of it) with
// `filter` and `colorKey` into the whole of a surface of `format`, width x
// height, writes. Touches no device and no shared state: safe on any thread.
// Results as LoadSurfaceFromFileInMemory's; RESULT_OUTOFMEMORY when the
// pixels cannot be had.
Result PrepareSurfacePixels(const void* data, size_t size, const Rect* sourceRect, Format format, uint32_t width,
                            uint32_t height, uint32_t filter, uint32_t colorKey, PreparedSurfacePixels* prepared);

// Puts prepared pixels into a surface of exactly their format and size, as
// the load itself would have (the whole surface locked and written); the
// device's own surfaces take the prepared store over without a copy.
// `prepared` is empty after success. GFXERR_INVALIDCALL, with nothing
// written, for a null or empty argument or another format or size; the
// surface's own lock failure.
Result LoadSurfaceFromPreparedPixels(GfxSurface* surface, PreparedSurfacePixels* prepared);

// Writes level 0 of the texture to `pathUtf8` as an image file of the given
// kind. PNG only (8 bits a channel, with alpha when the format has it);
// GFXERR_INVALIDCALL for any other kind, a null texture or a depth format;
// RESULT_FAIL when the file cannot be written.
Result SaveTextureToFile(std::string_view pathUtf8, ImageFileFormat fileFormat, GfxTexture* texture);

}  // namespace plat
