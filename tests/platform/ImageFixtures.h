// Image files made by our own code for the image tests: PNG through libpng in
// any colour type and bit depth, TGA and DDS byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imagetest {

using Bytes = std::vector<uint8_t>;

struct PngSpec {
    uint32_t width = 0, height = 0;
    int colorType = 6;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    std::vector<uint16_t> samples;    // every pixel's channels in file order, row after row
    std::vector<uint32_t> palette;    // 0xRRGGBB entries of a palette image
    std::vector<uint8_t> paletteAlpha;  // tRNS of a palette image
    int transparent = -1;  // tRNS of a grey (level) or RGB (0xRRGGBB, 8-bit) image; -1 none
    bool interlaced = false;
};
Bytes WritePng(const PngSpec& spec);

// An 8-bit RGBA PNG of ARGB pixels, row after row.
Bytes PngFromArgb(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);

struct TgaSpec {
    uint8_t imageType = 2;  // 1, 2, 3; 9, 10, 11 are written run-length encoded
    uint8_t pixelBits = 32;
    uint8_t descriptor = 0x28;  // top-left origin, 8 alpha bits
    uint16_t width = 0, height = 0;
    Bytes pixels;  // stored pixels (or 8-bit indices) in stream order, unencoded
    uint8_t mapBits = 0;  // colour map entry size; 0: no map
    uint16_t mapFirst = 0;
    Bytes colorMap;  // the entries, stored
    std::string id;
};
Bytes WriteTga(const TgaSpec& spec);

// A DDS file: the magic, a header with these pixel-format flags, bit count
// and masks (r, g, b, a), then the pixels as given.
Bytes WriteDds(uint32_t width, uint32_t height, uint32_t pfFlags, uint32_t bitCount, const uint32_t (&masks)[4],
               const Bytes& pixels);
// A DDS file of 32-bit ARGB pixels with the header the ZIM loader writes.
Bytes DdsFromArgb(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);

// Little-endian bytes of `count`-byte values.
Bytes LeBytes(const std::vector<uint32_t>& values, int count);

}  // namespace imagetest
