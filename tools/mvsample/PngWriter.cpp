/*
 * Encodes a canvas as a PNG in memory: the rows go to libpng straight from the canvas's pixels,
 * and libpng hands its output to Append, which adds it to the caller's vector. The setjmp must
 * stand before the calls that can fail, since libpng reports an error by jumping back to it.
 */
#include "tools/mvsample/PngWriter.h"

#include <png.h>

namespace mvsample {
namespace {

void Append(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Given because libpng replaces a null flush function with its stdio one, which would take the
// vector for a FILE.
void NoFlush(png_structp) {}

}  // namespace

bool EncodePng(const Canvas& canvas, std::vector<uint8_t>* out, std::string* error)
{
    out->clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Null when either creation failed, so one test covers both.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        *error = "libpng could not start";
        return false;
    }
    // Nonzero only on the way back from a libpng error; `out` may by then hold part of a file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *error = "libpng failed to encode the image";
        return false;
    }
    png_set_write_fn(png, out, &Append, &NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.Width()), static_cast<png_uint_32>(canvas.Height()), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Flat placeholder rows repeat the row above: the Up filter turns them
    // into zeros, which zlib stores in a few bytes.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(canvas.Width()) * 4;
    for (int y = 0; y < canvas.Height(); ++y)
        png_write_row(png, const_cast<png_bytep>(canvas.Pixels().data() + y * stride));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace mvsample
