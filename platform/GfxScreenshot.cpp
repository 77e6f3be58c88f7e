/*
 * Encodes pixels as 8-bit PNG images, either from a surface into a file or from raw RGBA bytes
 * into memory. Both entry points gather tightly packed rows and pass them with a stdio stream to
 * WritePng, which leaves the stream open. Flushing and closing it is therefore up to the caller,
 * and the memory version depends on that happening before it reads the result.
 */
#include "platform/GfxScreenshot.h"

#include "platform/GfxResources.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace plat {

namespace {

struct FileCloser {
    // unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Rows of 8-bit channels, R G B (A), top to bottom.
std::vector<uint8_t> ToRgb(const gfx::PixelBuffer& pixels, bool alpha)
{
    const uint32_t channels = alpha ? 4 : 3;
    std::vector<uint8_t> out(static_cast<size_t>(pixels.Width()) * pixels.Height() * channels);
    uint8_t* o = out.data();
    for (uint32_t y = 0; y < pixels.Height(); ++y) {
        for (uint32_t x = 0; x < pixels.Width(); ++x) {
            // Unpacking puts alpha in the top byte whatever the source format: 0x80102030 is
            // stored as 10 20 30, then 80 if alpha is wanted. The const buffer selects the const
            // At, which leaves the map of clear runs valid.
            const uint32_t argb = gfx::UnpackArgb(pixels.Layout(), gfx::LoadPixel(pixels.Layout(), pixels.At(x, y)));
            *o++ = static_cast<uint8_t>(argb >> 16);
            *o++ = static_cast<uint8_t>(argb >> 8);
            *o++ = static_cast<uint8_t>(argb);
            if (alpha)
                *o++ = static_cast<uint8_t>(argb >> 24);
        }
    }
    return out;
}

bool WritePng(std::FILE* file, const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height, bool alpha)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this setjmp, so a failure in any later call ends in
    // this branch, which frees both structs.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t rowBytes = static_cast<size_t>(width) * (alpha ? 4 : 3);
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, rgb.data() + y * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

Result SaveSurfacePng(GfxSurface* surface, std::string_view pathUtf8)
{
    auto* s = static_cast<gfx::SurfaceImpl*>(surface);
    if (!s || s->IsDepth())
        return GFXERR_INVALIDCALL;
    const gfx::PixelBuffer& pixels = s->Pixels();
    // A format without alpha bits is saved as plain RGB, three bytes a pixel.
    const bool alpha = pixels.Layout().a.bits != 0;
    const std::vector<uint8_t> rgb = ToRgb(pixels, alpha);
    // A string_view need not end in a zero byte, which fopen requires.
    const std::string path(pathUtf8);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file || !WritePng(file.get(), rgb, pixels.Width(), pixels.Height(), alpha))
        return RESULT_FAIL;
    // Buffered bytes may fail to reach the disk only now, and FileCloser discards the result of
    // fclose, so the flush decides success.
    return std::fflush(file.get()) == 0 ? RESULT_OK : RESULT_FAIL;
}

}  // namespace plat

namespace plat {

std::vector<uint8_t> EncodePngRgba(const uint8_t* rgba, uint32_t width, uint32_t height)
{
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    if (!stream)
        return {};
    const std::vector<uint8_t> pixels(rgba, rgba + size_t(width) * height * 4);
    const bool written = WritePng(stream, pixels, width, height, true);
    // open_memstream brings buffer and size up to date on a flush or close, so they are read only
    // after this. The buffer belongs to the caller and is freed even when encoding failed, in
    // which case the result is empty.
    std::fclose(stream);
    std::vector<uint8_t> out;
    if (written)
        out.assign(buffer, buffer + size);
    std::free(buffer);
    return out;
}

}  // namespace plat
