/*
 * Turns descriptions of images into complete PNG, TGA and DDS files held in byte vectors. For PNG,
 * samples are packed into rows and handed to libpng, whose write callback appends to the result.
 * TGA and DDS headers go down in little-endian order with the pixels after them, and both DDS
 * writers start from the header WriteArgbHeader lays out. No state outlives a call. Pixel data for
 * TGA and DDS is not compared with the width and height, so a caller can describe a file whose
 * header and contents disagree.
 */
#include "tests/platform/ImageFixtures.h"

#include "platform/GfxDds.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace imagetest {

namespace {

// The default covers grey and palette images, where a pixel is one level or one index.
int ChannelsOf(int colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

// Rows as the file stores them: sub-byte samples packed from the high bits,
// 16-bit samples big-endian.
std::vector<Bytes> PackRows(const PngSpec& s)
{
    const int channels = ChannelsOf(s.colorType);
    const size_t perRow = size_t{s.width} * channels;
    // The bit count is rounded up to whole bytes: five 2-bit samples are 10 bits, (10 + 7) / 8 = 2
    // bytes. The zero fill matters because sub-byte samples are ORed into place.
    std::vector<Bytes> rows(s.height, Bytes((perRow * s.bitDepth + 7) / 8, 0));
    for (uint32_t y = 0; y < s.height; ++y) {
        for (size_t i = 0; i < perRow; ++i) {
            // Too few samples throw std::out_of_range here; extra ones are ignored.
            const uint32_t v = s.samples.at(y * perRow + i);
            if (s.bitDepth == 16) {
                rows[y][2 * i] = static_cast<uint8_t>(v >> 8);
                rows[y][2 * i + 1] = static_cast<uint8_t>(v);
            } else {
                const size_t bit = i * s.bitDepth;
                // At depth 2 the second sample starts at bit 2 and shifts left by 8 - 2 - 2 = 4,
                // so a 3 becomes 0x30. A sample must fit its bit depth, or it spills into its
                // neighbours.
                rows[y][bit / 8] |= static_cast<uint8_t>(v << (8 - s.bitDepth - bit % 8));
            }
        }
    }
    return rows;
}

void Append(png_structp png, png_bytep data, size_t size)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Nothing is buffered, yet the function must exist: given null, libpng installs its own flush,
// which takes the io pointer for a stdio FILE.
void Flush(png_structp) {}

void WritePngTo(Bytes* out, const PngSpec& s, std::vector<Bytes>& rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here with a non-zero result, which becomes an
    // exception for the caller.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png write failed");
    }
    png_set_write_fn(png, out, Append, Flush);
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colorType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (uint32_t c : s.palette)
        palette.push_back({static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    std::vector<png_byte> alpha(s.paletteAlpha.begin(), s.paletteAlpha.end());
    png_color_16 color{};
    // Palette alpha wins over a single transparent colour. It may be shorter than the palette; the
    // entries left over are opaque.
    if (!alpha.empty()) {
        png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    } else if (s.transparent >= 0) {
        // Both forms are filled in and libpng takes the one that fits the colour type: gray for a
        // grey image, the three 8-bit parts for RGB. Zero is a real colour here, so only negative
        // values mean none.
        color.gray = static_cast<png_uint_16>(s.transparent);
        color.red = static_cast<png_uint_16>((s.transparent >> 16) & 0xFF);
        color.green = static_cast<png_uint_16>((s.transparent >> 8) & 0xFF);
        color.blue = static_cast<png_uint_16>(s.transparent & 0xFF);
        png_set_tRNS(png, info, nullptr, 0, &color);
    }
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (Bytes& row : rows)
        pointers.push_back(row.data());
    // Takes full-width rows even for Adam7 and makes the interlace passes itself, which is why
    // PackRows need not know about them.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

// Lowest byte first: 0x1234 with a count of 2 gives 34 12. The count may not exceed 4, the width
// of the value.
void PutLe(Bytes* out, uint32_t v, int count)
{
    for (int i = 0; i < count; ++i)
        out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Run-length packets over the whole pixel stream: runs of two or more equal
// pixels repeat one pixel, anything else is stored as it is; at most 128
// pixels a packet.
Bytes EncodeRle(const Bytes& pixels, size_t bytesPerPixel)
{
    Bytes out;
    const size_t count = pixels.size() / bytesPerPixel;
    const auto same = [&](size_t a, size_t b) {
        return std::memcmp(&pixels[a * bytesPerPixel], &pixels[b * bytesPerPixel], bytesPerPixel) == 0;
    };
    for (size_t i = 0; i < count;) {
        size_t run = 1;
        // The cap of 128 lets length minus one fit the low seven bits of the packet byte; a run of
        // 5 is written as 0x84.
        while (i + run < count && run < 128 && same(i, i + run))
            ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), pixels.begin() + i * bytesPerPixel, pixels.begin() + (i + 1) * bytesPerPixel);
            i += run;
            continue;
        }
        size_t n = 1;
        // A raw packet stops before a pixel that equals its successor, leaving that pair to open a
        // run. A B C C becomes 01 A B, then 81 C.
        while (i + n < count && n < 128 && !(i + n + 1 < count && same(i + n, i + n + 1)))
            ++n;
        out.push_back(static_cast<uint8_t>(n - 1));
        out.insert(out.end(), pixels.begin() + i * bytesPerPixel, pixels.begin() + (i + n) * bytesPerPixel);
        i += n;
    }
    return out;
}

}  // namespace

Bytes WritePng(const PngSpec& spec)
{
    std::vector<Bytes> rows = PackRows(spec);
    Bytes out;
    WritePngTo(&out, spec, rows);
    return out;
}

Bytes PngFromArgb(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb)
{
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    // PNG wants red, green, blue, alpha: 0x80FF0010 becomes 255, 0, 16, 128. The defaults of
    // PngSpec, RGBA at 8 bits, match this order.
    for (uint32_t p : argb)
        spec.samples.insert(spec.samples.end(), {static_cast<uint16_t>((p >> 16) & 0xFF),
                                                 static_cast<uint16_t>((p >> 8) & 0xFF),
                                                 static_cast<uint16_t>(p & 0xFF), static_cast<uint16_t>(p >> 24)});
    return WritePng(spec);
}

Bytes WriteTga(const TgaSpec& s)
{
    Bytes out;
    // Entries take whole bytes, so 15 bits count as 2. Without a map this is 0, and the entry
    // count below must not divide by it.
    const uint32_t mapBytes = (s.mapBits + 7u) / 8u;
    out.push_back(static_cast<uint8_t>(s.id.size()));
    out.push_back(s.mapBits ? 1 : 0);
    out.push_back(s.imageType);
    PutLe(&out, s.mapFirst, 2);
    PutLe(&out, mapBytes ? static_cast<uint32_t>(s.colorMap.size() / mapBytes) : 0, 2);
    out.push_back(s.mapBits);
    PutLe(&out, 0, 4);  // origin
    PutLe(&out, s.width, 2);
    PutLe(&out, s.height, 2);
    out.push_back(s.pixelBits);
    out.push_back(s.descriptor);
    out.insert(out.end(), s.id.begin(), s.id.end());
    out.insert(out.end(), s.colorMap.begin(), s.colorMap.end());
    const size_t stored = (s.pixelBits + 7u) / 8u;
    // Bit 3 of the type marks run-length encoding: 9, 10 and 11 are 1, 2 and 3 with 8 added.
    const Bytes pixels = (s.imageType & 8) ? EncodeRle(s.pixels, stored) : s.pixels;
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

Bytes WriteDds(uint32_t width, uint32_t height, uint32_t pfFlags, uint32_t bitCount, const uint32_t (&masks)[4],
               const Bytes& pixels)
{
    using namespace plat::dds;
    Bytes out(kFileHeaderSize);
    WriteArgbHeader(out.data(), width, height);
    const auto put = [&out](size_t offset, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // These go in after WriteArgbHeader, which would otherwise overwrite them. The other header
    // fields keep the values it wrote, whatever the pixel format.
    put(kOffPfFlags, pfFlags);
    put(kOffPfBitCount, bitCount);
    put(kOffPfRedMask, masks[0]);
    put(kOffPfGreenMask, masks[1]);
    put(kOffPfBlueMask, masks[2]);
    put(kOffPfAlphaMask, masks[3]);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

Bytes DdsFromArgb(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb)
{
    Bytes out(plat::dds::kFileHeaderSize);
    plat::dds::WriteArgbHeader(out.data(), width, height);
    const Bytes pixels = LeBytes(argb, 4);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

Bytes LeBytes(const std::vector<uint32_t>& values, int count)
{
    Bytes out;
    for (uint32_t v : values)
        PutLe(&out, v, count);
    return out;
}

}  // namespace imagetest
