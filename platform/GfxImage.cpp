#include "platform/GfxImage.h"

#include "platform/GfxFormat.h"
#include "platform/GfxImageCodec.h"
#include "platform/GfxImageFilter.h"
#include "platform/GfxResources.h"
#include "platform/GfxScreenshot.h"

#include <cstring>
#include <memory>
#include <new>

namespace plat {

// ---- Shared pieces of the readers ----------------------------------------------

namespace img {

ImageInfo MakeInfo(uint32_t width, uint32_t height, Format format, ImageFileFormat fileFormat, uint32_t mipLevels)
{
    return {width, height, 1, mipLevels, format, RTYPE_TEXTURE, fileFormat};
}

bool SizeWords(PixelWords* words, size_t count)
{
    try {
        if (count > words->capacity())
            PixelWords().swap(*words);
        words->resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

Result AllocatePixels(DecodedImage* image, const ImageInfo& info)
{
    // Every reader writes every pixel, so a buffer kept from an earlier
    // image is not cleared first.
    if (!SizeWords(&image->argb, static_cast<size_t>(info.width) * info.height))
        return RESULT_OUTOFMEMORY;
    image->info = info;
    return RESULT_OK;
}

namespace {

bool IsOneRun(uint32_t mask)
{
    if (mask == 0)
        return true;
    const uint32_t run = mask >> __builtin_ctz(mask);
    return (run & (run + 1)) == 0;
}

// The set bits of a word. Without a popcount instruction in the baseline
// the builtin is a library call, made for every channel of every pixel.
uint32_t BitCount(uint32_t x)
{
    x -= (x >> 1) & 0x55555555u;
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return (x * 0x01010101u) >> 24;
}

// A masked channel widened or cut to 8 bits.
uint32_t Channel8(uint32_t pixel, uint32_t mask, uint32_t absent)
{
    if (mask == 0)
        return absent;
    const uint32_t shift = static_cast<uint32_t>(__builtin_ctz(mask));
    const uint32_t bits = BitCount(mask);
    const uint32_t v = (pixel & mask) >> shift;
    return bits >= 8 ? v >> (bits - 8) : gfx::WidenChannel(v, bits);
}

constexpr uint32_t MaskOf(gfx::Channel c) { return c.bits ? ((1u << c.bits) - 1u) << c.shift : 0; }

// The colour formats a surface can have, which an image format may match.
constexpr Format kSurfaceFormats[] = {FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_R5G6B5,  FMT_X1R5G5B5,
                                      FMT_A1R5G5B5, FMT_A4R4G4B4, FMT_X4R4G4B4};

}  // namespace

bool IsValidLayout(const MaskedLayout& layout)
{
    if (layout.bytesPerPixel < 1 || layout.bytesPerPixel > 4)
        return false;
    const uint64_t inside = (uint64_t{1} << (8 * layout.bytesPerPixel)) - 1;
    for (uint32_t mask : {layout.r, layout.g, layout.b, layout.a})
        if ((mask & ~inside) != 0 || !IsOneRun(mask))
            return false;
    return true;
}

uint32_t LoadMaskedPixel(const MaskedLayout& layout, const uint8_t* p)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < layout.bytesPerPixel; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

uint32_t ToArgb(const MaskedLayout& layout, uint32_t pixel)
{
    const uint32_t a = Channel8(pixel, layout.a, 255);
    const uint32_t r = Channel8(pixel, layout.r, 0);
    if (layout.luminance)
        return a << 24 | r << 16 | r << 8 | r;
    return a << 24 | r << 16 | Channel8(pixel, layout.g, 0) << 8 | Channel8(pixel, layout.b, 0);
}

Format FormatOf(const MaskedLayout& layout)
{
    if (!layout.luminance) {
        for (Format f : kSurfaceFormats) {
            const gfx::FormatLayout& l = *gfx::FindLayout(f);
            if (l.bytesPerPixel == layout.bytesPerPixel && MaskOf(l.r) == layout.r && MaskOf(l.g) == layout.g &&
                MaskOf(l.b) == layout.b && MaskOf(l.a) == layout.a)
                return f;
        }
    }
    return layout.a ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
}

}  // namespace img

// ---- Reading ------------------------------------------------------------------

namespace {

struct Reader {
    Result (*info)(const uint8_t*, size_t, ImageInfo*);
    Result (*decode)(const uint8_t*, size_t, DecodedImage*);
};

// PNG and DDS are told by their signatures; anything else may be TGA.
Reader ReaderFor(const uint8_t* data, size_t size)
{
    if (img::IsPng(data, size))
        return {img::ReadPngInfo, img::DecodePng};
    if (img::IsDds(data, size))
        return {img::ReadDdsInfo, img::DecodeDds};
    return {img::ReadTgaInfo, img::DecodeTga};
}

}  // namespace

Result GetImageInfoFromFileInMemory(const void* data, size_t size, ImageInfo* info)
{
    if (!data || !info)
        return GFXERR_INVALIDCALL;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    return ReaderFor(bytes, size).info(bytes, size, info);
}

Result DecodeImageFromFileInMemory(const void* data, size_t size, DecodedImage* image)
{
    if (!data || !image)
        return GFXERR_INVALIDCALL;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    DecodedImage decoded;
    const Result r = ReaderFor(bytes, size).decode(bytes, size, &decoded);
    if (Succeeded(r))
        *image = std::move(decoded);
    return r;
}

// ---- Loading into a surface -------------------------------------------------------

namespace {

bool IsKnownFilter(uint32_t filter)
{
    return filter == IMAGE_FILTER_DEFAULT || (filter >= IMAGE_FILTER_NONE && filter <= IMAGE_FILTER_TRIANGLE);
}

bool Inside(const Rect& r, uint32_t width, uint32_t height)
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           r.right <= static_cast<int64_t>(width) && r.bottom <= static_cast<int64_t>(height);
}

Rect Whole(uint32_t width, uint32_t height)
{
    return {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

// The decoded pixels of an image being loaded, in a buffer the thread keeps
// from one load to the next: images are loaded one after another, and a
// buffer handed back to the system and taken again costs its page faults
// again (huge pages for a big one). Buffers above kKeptScratchBytes are let
// go after the load.
constexpr size_t kKeptScratchBytes = size_t{16} << 20;

struct PixelScratch {
    DecodedImage& image = Kept();

    PixelScratch() = default;
    ~PixelScratch()
    {
        if (image.argb.capacity() * sizeof(uint32_t) > kKeptScratchBytes)
            PixelWords().swap(image.argb);
    }
    PixelScratch(const PixelScratch&) = delete;
    PixelScratch& operator=(const PixelScratch&) = delete;

    static DecodedImage& Kept()
    {
        thread_local DecodedImage kept;
        return kept;
    }
};

// The colour key: pixels of exactly that ARGB value become transparent black.
void ApplyColorKey(DecodedImage* image, uint32_t colorKey)
{
    if (colorKey == 0)
        return;
    for (uint32_t& p : image->argb)
        if (p == colorKey)
            p = 0;
}

// One row of ARGB pixels in the surface's format. The 32-bit formats take
// the words as they are (alpha set where the format has none), in one loop
// the compiler vectorises; the 16-bit ones cut each channel.
void StoreRow(const gfx::FormatLayout& layout, const uint32_t* argb, uint32_t width, uint8_t* p)
{
    if (layout.bytesPerPixel == 4) {
        const uint32_t opaque = layout.a.bits ? 0 : 0xFF000000u;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t v = argb[x] | opaque;
            std::memcpy(p + size_t{x} * 4, &v, 4);
        }
        return;
    }
    for (uint32_t x = 0; x < width; ++x, p += layout.bytesPerPixel)
        gfx::StorePixel(layout, p, gfx::PackArgb(layout, argb[x]));
}

// Decodes the image for a load into `image`, checks the source rectangle
// (null: the whole image) and applies the colour key.
Result DecodeForLoad(const void* data, size_t size, const Rect* sourceRect, uint32_t colorKey, DecodedImage& image,
                     Rect* from)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const Result r = ReaderFor(bytes, size).decode(bytes, size, &image);
    if (Failed(r))
        return r;
    *from = sourceRect ? *sourceRect : Whole(image.info.width, image.info.height);
    if (!Inside(*from, image.info.width, image.info.height))
        return GFXERR_INVALIDCALL;
    ApplyColorKey(&image, colorKey);
    return RESULT_OK;
}

// Writes `from` of the image, scaled to width x height, as rows of the
// layout's pixels `pitch` bytes apart from `bits`.
void WriteScaled(const DecodedImage& image, const Rect& from, uint32_t width, uint32_t height, uint32_t filter,
                 const gfx::FormatLayout& layout, uint8_t* bits, int32_t pitch)
{
    img::ScaleImage(image, from, width, height,
                    filter == IMAGE_FILTER_DEFAULT ? IMAGE_FILTER_TRIANGLE : static_cast<ImageFilter>(filter),
                    [&](uint32_t y, const uint32_t* argb) {
                        StoreRow(layout, argb, width, bits + static_cast<ptrdiff_t>(y) * pitch);
                    });
}

}  // namespace

Result LoadSurfaceFromFileInMemory(GfxSurface* surface, const Rect* destRect, const void* data, size_t size,
                                   const Rect* sourceRect, uint32_t filter, uint32_t colorKey,
                                   ImageInfo* sourceInfo)
{
    if (!surface || !data || !IsKnownFilter(filter))
        return GFXERR_INVALIDCALL;
    SurfaceDesc desc{};
    if (Failed(surface->GetDesc(&desc)))
        return GFXERR_INVALIDCALL;
    const gfx::FormatLayout* layout = gfx::FindLayout(desc.format);
    const Rect to = destRect ? *destRect : Whole(desc.width, desc.height);
    if (!layout || layout->depth || !Inside(to, desc.width, desc.height))
        return GFXERR_INVALIDCALL;

    PixelScratch scratch;
    DecodedImage& image = scratch.image;
    Rect from{};
    Result r = DecodeForLoad(data, size, sourceRect, colorKey, image, &from);
    if (Failed(r))
        return r;
    LockedRect locked{};
    r = surface->LockRect(&locked, &to, 0);
    if (Failed(r))
        return r;
    WriteScaled(image, from, static_cast<uint32_t>(to.right - to.left), static_cast<uint32_t>(to.bottom - to.top),
                filter, *layout, static_cast<uint8_t*>(locked.bits), locked.pitch);
    surface->UnlockRect();
    if (sourceInfo)
        *sourceInfo = image.info;
    return RESULT_OK;
}

void ReleaseLoadBuffer() { PixelWords().swap(PixelScratch::Kept().argb); }

// ---- Pixels prepared ahead ---------------------------------------------------------

PreparedSurfacePixels::PreparedSurfacePixels() = default;
PreparedSurfacePixels::~PreparedSurfacePixels() = default;
PreparedSurfacePixels::PreparedSurfacePixels(PreparedSurfacePixels&&) noexcept = default;
PreparedSurfacePixels& PreparedSurfacePixels::operator=(PreparedSurfacePixels&&) noexcept = default;

Format PreparedSurfacePixels::GetFormat() const { return pixels_ ? pixels_->GetFormat() : FMT_UNKNOWN; }
uint32_t PreparedSurfacePixels::Width() const { return pixels_ ? pixels_->Width() : 0; }
uint32_t PreparedSurfacePixels::Height() const { return pixels_ ? pixels_->Height() : 0; }

Result PrepareSurfacePixels(const void* data, size_t size, const Rect* sourceRect, Format format, uint32_t width,
                            uint32_t height, uint32_t filter, uint32_t colorKey, PreparedSurfacePixels* prepared)
{
    if (!data || !prepared || !IsKnownFilter(filter) || width == 0 || height == 0)
        return GFXERR_INVALIDCALL;
    const gfx::FormatLayout* layout = gfx::FindLayout(format);
    if (!layout || layout->depth)
        return GFXERR_INVALIDCALL;
    PixelScratch scratch;
    DecodedImage& image = scratch.image;
    Rect from{};
    const Result r = DecodeForLoad(data, size, sourceRect, colorKey, image, &from);
    if (Failed(r))
        return r;
    std::unique_ptr<gfx::PixelBuffer> pixels;
    try {
        pixels = std::make_unique<gfx::PixelBuffer>(*layout, width, height);
    } catch (const std::bad_alloc&) {
        return RESULT_OUTOFMEMORY;
    }
    WriteScaled(image, from, width, height, filter, *layout, pixels->Row(0), pixels->Pitch());
    prepared->info_ = image.info;
    prepared->pixels_ = std::move(pixels);
    return RESULT_OK;
}

Result LoadSurfaceFromPreparedPixels(GfxSurface* surface, PreparedSurfacePixels* prepared)
{
    if (!surface || !prepared || !prepared->pixels_)
        return GFXERR_INVALIDCALL;
    SurfaceDesc desc{};
    if (Failed(surface->GetDesc(&desc)) || desc.format != prepared->GetFormat() || desc.width != prepared->Width() ||
        desc.height != prepared->Height())
        return GFXERR_INVALIDCALL;
    const Rect to = Whole(desc.width, desc.height);
    LockedRect locked{};
    const Result r = surface->LockRect(&locked, &to, 0);
    if (Failed(r))
        return r;
    gfx::PixelBuffer& pixels = *prepared->pixels_;
    auto* own = dynamic_cast<gfx::SurfaceImpl*>(surface);
    // The device's own surface takes the prepared store over: the pixels
    // are not copied, nor the surface's zero pages touched.
    if (!own || !own->Pixels().Swap(pixels)) {
        const size_t rowBytes = size_t{desc.width} * pixels.Layout().bytesPerPixel;
        for (uint32_t y = 0; y < desc.height; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.bits) + static_cast<ptrdiff_t>(y) * locked.pitch, pixels.Row(y),
                        rowBytes);
    }
    surface->UnlockRect();
    prepared->pixels_.reset();
    return RESULT_OK;
}

// ---- Saving -----------------------------------------------------------------------

Result SaveTextureToFile(std::string_view pathUtf8, ImageFileFormat fileFormat, GfxTexture* texture)
{
    if (!texture || fileFormat != IFF_PNG)
        return GFXERR_INVALIDCALL;
    GfxRef<GfxSurface> level;
    const Result r = texture->GetSurfaceLevel(0, level.Put());
    if (Failed(r))
        return r;
    return SaveSurfacePng(level.Get(), pathUtf8);
}

}  // namespace plat
