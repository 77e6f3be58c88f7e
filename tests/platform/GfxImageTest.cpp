// The image services: PNG, TGA and DDS decoding and information, damaged
// files, loading into surfaces with filters and the colour key, saving.
#include "platform/GfxDds.h"
#include "platform/GfxFormat.h"
#include "platform/GfxImage.h"

#include "tests/platform/GfxTestSupport.h"
#include "tests/platform/ImageFixtures.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

using namespace plat;
using namespace imagetest;

namespace {

::testing::AssertionResult Decodes(const Bytes& file, const std::vector<uint32_t>& want, Format format,
                                   uint32_t width = 0)
{
    // Decodes the file, then asks for its information separately and requires both answers to
    // agree. A width of 0 leaves the expected width unchecked; the pixel comparison still fixes
    // the number of pixels.
    DecodedImage image;
    const Result r = DecodeImageFromFileInMemory(file.data(), file.size(), &image);
    if (r != RESULT_OK)
        return ::testing::AssertionFailure() << "result " << std::hex << r;
    if (width && image.info.width != width)
        return ::testing::AssertionFailure() << "width " << image.info.width;
    if (image.info.format != format)
        return ::testing::AssertionFailure() << "format " << image.info.format << ", want " << format;
    if (image.argb != want) {
        auto f = ::testing::AssertionFailure() << std::hex << "pixels";
        // Prints the decoded pixels in hexadecimal, with "!" after those that differ. Pixels
        // beyond the end of the expected list are printed without the mark.
        for (size_t i = 0; i < image.argb.size(); ++i)
            f << " " << image.argb[i] << (i < want.size() && image.argb[i] != want[i] ? "!" : "");
        return f;
    }
    // The information call must report the same size and format without handing out pixels, and
    // describe a texture of depth 1.
    ImageInfo info{};
    if (GetImageInfoFromFileInMemory(file.data(), file.size(), &info) != RESULT_OK ||
        info.width != image.info.width || info.height != image.info.height || info.format != format ||
        info.depth != 1 || info.resourceType != RTYPE_TEXTURE)
        return ::testing::AssertionFailure() << "info differs from the decoded image";
    return ::testing::AssertionSuccess();
}

// Every prefix of a file is refused without a crash.
void ExpectEveryTruncationFails(const Bytes& file)
{
    // Starts with no bytes at all and stops one short of the whole file. Any result but RESULT_OK
    // will do, so the tests do not depend on which check notices the cut.
    for (size_t n = 0; n < file.size(); ++n) {
        DecodedImage image;
        EXPECT_NE(DecodeImageFromFileInMemory(file.data(), n, &image), RESULT_OK) << "length " << n;
    }
}

// For tests that care about the result code alone; the decoded pixels are dropped.
Result Decode(const Bytes& file)
{
    DecodedImage image;
    return DecodeImageFromFileInMemory(file.data(), file.size(), &image);
}

// The CRC of PNG chunks (and zlib), bit by bit.
uint32_t Crc32(const uint8_t* p, size_t n)
{
    // Starts from all ones and is inverted at the end, as PNG requires; without either step the
    // patched header would get a CRC that a decoder rejects.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // 0u - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// ---- PNG ------------------------------------------------------------------------------

struct PngCase {
    // Shown by SCOPED_TRACE when the case fails.
    const char* name;
    PngSpec spec;
    // One 0xAARRGGBB word a pixel, row by row. The decoder gives this form for each kind of file;
    // format below tells which format is reported for the file itself.
    std::vector<uint32_t> want;
    Format format;
};

// The samples are listed channel by channel in PNG order, one 16-bit value each whatever the bit
// depth. The RGBA samples 255, 128, 0, 64 are therefore expected back as 0x40FF8000.
PngSpec Png(uint32_t w, uint32_t h, int type, int depth, std::vector<uint16_t> samples)
{
    PngSpec s;
    s.width = w;
    s.height = h;
    s.colorType = type;
    s.bitDepth = depth;
    s.samples = std::move(samples);
    return s;
}

// The spec is taken by value and returned changed, so calls can be nested inside the case table.
// The alpha list may be shorter than the palette: entries past its end are expected to be opaque.
PngSpec WithPalette(PngSpec s, std::vector<uint32_t> palette, std::vector<uint8_t> alpha = {})
{
    s.palette = std::move(palette);
    s.paletteAlpha = std::move(alpha);
    return s;
}

// The transparent value is a grey level for grey images and a packed 0xRRGGBB colour for RGB ones,
// as the cases with 7 and 0x010203 show.
PngSpec WithTransparent(PngSpec s, int transparent)
{
    s.transparent = transparent;
    return s;
}

// Narrow samples are expected to spread over the full byte: 2-bit grey 1 becomes 1 x 85 = 0x55 and
// 4-bit grey 5 becomes 5 x 17 = 0x55. 16-bit samples come down to 8 bits, 0x6464 to 0x64. A pixel
// that matches the transparent colour gets alpha 0 but keeps its colour.
TEST(GfxImagePng, EveryColourTypeAndDepthBecomesArgb)
{
    // Entry 15 breaks the row of greys, so index 15 is recognised by a colour with three different
    // channels.
    const std::vector<uint32_t> pal16 = {0x000000, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555,
                                         0x666666, 0x777777, 0x888888, 0x999999, 0xAAAAAA, 0xBBBBBB,
                                         0xCCCCCC, 0xDDDDDD, 0xEEEEEE, 0x102030};
    const PngCase cases[] = {
        {"rgba8", Png(2, 1, PNG_COLOR_TYPE_RGBA, 8, {255, 128, 0, 64, 1, 2, 3, 4}), {0x40FF8000, 0x04010203},
         FMT_A8R8G8B8},
        {"rgb8", Png(2, 1, PNG_COLOR_TYPE_RGB, 8, {255, 128, 0, 1, 2, 3}), {0xFFFF8000, 0xFF010203}, FMT_X8R8G8B8},
        {"grey1", Png(4, 1, PNG_COLOR_TYPE_GRAY, 1, {0, 1, 1, 0}),
         {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000}, FMT_X8R8G8B8},
        {"grey2", Png(4, 1, PNG_COLOR_TYPE_GRAY, 2, {0, 1, 2, 3}),
         {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}, FMT_X8R8G8B8},
        {"grey4", Png(3, 1, PNG_COLOR_TYPE_GRAY, 4, {0, 5, 15}), {0xFF000000, 0xFF555555, 0xFFFFFFFF},
         FMT_X8R8G8B8},
        {"grey8", Png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 100}), {0xFF000000, 0xFF646464}, FMT_X8R8G8B8},
        {"grey16", Png(3, 1, PNG_COLOR_TYPE_GRAY, 16, {0, 100 * 257, 0xFFFF}),
         {0xFF000000, 0xFF646464, 0xFFFFFFFF}, FMT_X8R8G8B8},
        {"greyalpha8", Png(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 200}), {0xC80A0A0A}, FMT_A8R8G8B8},
        {"greyalpha16", Png(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {10 * 257, 200 * 257}), {0xC80A0A0A},
         FMT_A8R8G8B8},
        {"rgb16", Png(1, 1, PNG_COLOR_TYPE_RGB, 16, {0xFFFF, 0x8080, 0x0101}), {0xFFFF8001}, FMT_X8R8G8B8},
        {"rgba16", Png(1, 1, PNG_COLOR_TYPE_RGBA, 16, {0x0101, 0x0202, 0x0303, 0x8080}), {0x80010203},
         FMT_A8R8G8B8},
        {"palette1", WithPalette(Png(2, 1, PNG_COLOR_TYPE_PALETTE, 1, {1, 0}), {0x102030, 0xA0B0C0}),
         {0xFFA0B0C0, 0xFF102030}, FMT_X8R8G8B8},
        {"palette2", WithPalette(Png(4, 1, PNG_COLOR_TYPE_PALETTE, 2, {3, 2, 1, 0}), {1, 2, 3, 4}),
         {0xFF000004, 0xFF000003, 0xFF000002, 0xFF000001}, FMT_X8R8G8B8},
        {"palette4", WithPalette(Png(2, 1, PNG_COLOR_TYPE_PALETTE, 4, {15, 7}), pal16), {0xFF102030, 0xFF777777},
         FMT_X8R8G8B8},
        {"palette8", WithPalette(Png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {2, 0}), {0x010101, 0x020202, 0x030303}),
         {0xFF030303, 0xFF010101}, FMT_X8R8G8B8},
        {"palette8 with alpha",
         WithPalette(Png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}), {0x102030, 0xA0B0C0}, {0x7F}),
         {0x7F102030, 0xFFA0B0C0}, FMT_A8R8G8B8},
        {"grey8 with a transparent level", WithTransparent(Png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {7, 8}), 7),
         {0x00070707, 0xFF080808}, FMT_A8R8G8B8},
        {"rgb8 with a transparent colour",
         WithTransparent(Png(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 1, 2, 4}), 0x010203),
         {0x00010203, 0xFF010204}, FMT_A8R8G8B8},
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = WritePng(c.spec);
        EXPECT_TRUE(Decodes(file, c.want, c.format, c.spec.width));
        // Asked again here because Decodes does not compare the file format or the number of mip
        // levels.
        ImageInfo info{};
        ASSERT_EQ(GetImageInfoFromFileInMemory(file.data(), file.size(), &info), RESULT_OK);
        EXPECT_EQ(info.imageFileFormat, IFF_PNG);
        EXPECT_EQ(info.mipLevels, 1u);
    }
}

// Pixels that tell every position apart.
std::vector<uint32_t> Pattern(uint32_t w, uint32_t h)
{
    // Red steps by 20 across, green by 30 down, and blue is x + y: x = 6, y = 4 gives 0x8078780A.
    // The steps stay within their own bytes up to x = 12 and y = 8. In larger images they run into
    // the next channel, alpha included, so compare with this array and not with computed channels.
    std::vector<uint32_t> argb;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            argb.push_back(0x80000000u | (x * 20) << 16 | (y * 30) << 8 | (x + y));
    return argb;
}

TEST(GfxImagePng, InterlacedImagesArriveInPlace)
{
    const std::vector<uint32_t> argb = Pattern(7, 5);
    // Starts without samples; the loop below takes the ARGB words apart and appends them in the
    // order red, green, blue, alpha.
    PngSpec spec = Png(7, 5, PNG_COLOR_TYPE_RGBA, 8, {});
    for (uint32_t p : argb)
        spec.samples.insert(spec.samples.end(), {static_cast<uint16_t>((p >> 16) & 0xFF),
                                                 static_cast<uint16_t>((p >> 8) & 0xFF),
                                                 static_cast<uint16_t>(p & 0xFF), static_cast<uint16_t>(p >> 24)});
    // Interlacing sends the pixels in seven passes. At 7 x 5 none of them is empty: they carry 1,
    // 1, 2, 4, 4, 9 and 14 pixels, 35 in all. A pass put in the wrong place shows up in the
    // pattern.
    spec.interlaced = true;
    EXPECT_TRUE(Decodes(WritePng(spec), argb, FMT_A8R8G8B8));
}

TEST(GfxImagePng, DamagedFilesFail)
{
    const Bytes good = PngFromArgb(9, 7, Pattern(9, 7));
    // The undamaged file must decode first, or the failures below would prove nothing.
    ASSERT_EQ(Decode(good), RESULT_OK);
    ExpectEveryTruncationFails(good);

    // A pixel byte changed inside the compressed data breaks its checksum.
    Bytes flipped = good;
    // IEND takes the last 12 bytes of a PNG and the CRC of the chunk before it another 4. When
    // that chunk is an IDAT, 20 bytes from the end is still inside its data.
    flipped[flipped.size() - 20] ^= 0x55;
    EXPECT_EQ(Decode(flipped), GFXXERR_INVALIDDATA);

    // Wider than the limit: refused at the header.
    Bytes wide = good;
    const uint32_t tooWide = kMaxImageSize + 1;
    // The width is at bytes 16 to 19, high byte first, after the 8-byte signature, the chunk
    // length and "IHDR".
    for (int i = 0; i < 4; ++i)
        wide[16 + i] = static_cast<uint8_t>(tooWide >> (24 - 8 * i));
    ImageInfo info{};
    EXPECT_EQ(GetImageInfoFromFileInMemory(wide.data(), wide.size(), &info), GFXXERR_INVALIDDATA);
    EXPECT_EQ(Decode(wide), GFXXERR_INVALIDDATA);
}

TEST(GfxImagePng, AHugeHeaderOverLittleDataIsRefusedBeforeDecoding)
{
    // 16384 x 16384 of grey that compresses to almost nothing still needs far
    // more compressed bytes than a deflate stream of this file could expand to.
    PngSpec spec = Png(kMaxImageSize, 16, PNG_COLOR_TYPE_GRAY, 8,
                       std::vector<uint16_t>(size_t{kMaxImageSize} * 16, 0));
    // 16 rows are written honestly and must decode, so the patched height is the one thing that
    // makes the file fail later.
    Bytes file = WritePng(spec);
    ASSERT_EQ(Decode(file), RESULT_OK);
    // The height patched to 16384, with the header chunk's CRC (over "IHDR"
    // and its data, bytes 12 to 28) made again.
    const uint32_t h = kMaxImageSize;
    // The height follows the width, at bytes 20 to 23.
    for (int i = 0; i < 4; ++i)
        file[20 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
    // 17 bytes are the four of the type and the 13 of the header data; the CRC comes right after
    // them, at 12 + 17 = 29. With the old CRC the header would no longer match, and the size check
    // would not be what is tested.
    const uint32_t crc = Crc32(file.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        file[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    ImageInfo info{};
    // The size is within the limit, so reading the header alone succeeds. The refusal belongs to
    // decoding.
    ASSERT_EQ(GetImageInfoFromFileInMemory(file.data(), file.size(), &info), RESULT_OK);
    EXPECT_EQ(info.height, kMaxImageSize);
    // The header promises 268,435,456 bytes of pixels. Deflate expands at most about 1032 to 1, so
    // that would take some 260,000 compressed bytes, far more than 16 rows of zeros need.
    EXPECT_EQ(Decode(file), GFXXERR_INVALIDDATA);
}

// ---- TGA ------------------------------------------------------------------------------

TgaSpec Tga(uint8_t type, uint8_t bits, uint8_t descriptor, uint16_t w, uint16_t h, Bytes pixels)
{
    // Colour map fields are not set here; the colour-mapped tests fill them in afterwards. The
    // pixels are the bytes as stored in an uncompressed file, blue first for 24 and 32 bits.
    TgaSpec s;
    s.imageType = type;
    s.pixelBits = bits;
    s.descriptor = descriptor;
    s.width = w;
    s.height = h;
    s.pixels = std::move(pixels);
    return s;
}

// As PngCase, for TGA: want holds ARGB words, while format is the one reported for the file, for
// example FMT_A1R5G5B5 for 16-bit pixels with an alpha bit.
struct TgaCase {
    const char* name;
    TgaSpec spec;
    std::vector<uint32_t> want;
    Format format;
};

// The low four bits of the descriptor count the alpha bits and 0x20 means top row first, so 0x28
// declares 8 alpha bits and 0x21 declares one. Whether the top bit of a 16-bit pixel is alpha
// depends on this: 0x7C00 is opaque red under 0x20, and its like in a map under 0x21 is
// transparent.
TEST(GfxImageTga, EveryPixelKindBecomesArgb)
{
    // Stored top-left first; 5-bit values 16 widen to 0x84.
    TgaSpec mapped24 = Tga(1, 8, 0x20, 3, 1, {2, 4, 3});
    mapped24.mapBits = 24;
    // The first stored entry has index 2, so a pixel value v reads entry v - 2. Pixels 2, 4, 3
    // take entries 0, 2 and 1. The entries are stored blue first: 30 20 10 is the colour 0x102030.
    mapped24.mapFirst = 2;
    mapped24.colorMap = {0x30, 0x20, 0x10, 0x33, 0x22, 0x11, 0x40, 0x80, 0xFF};
    TgaSpec mapped16 = Tga(1, 8, 0x21, 2, 1, {1, 0});
    mapped16.mapBits = 16;
    // 0x7C00 is red with the top bit clear, 0x801F is blue with it set. The pixels 1, 0 therefore
    // give opaque blue and then red with alpha 0.
    mapped16.colorMap = LeBytes({0x7C00, 0x801F}, 2);
    TgaSpec mapped32 = Tga(1, 8, 0x28, 1, 1, {0});
    mapped32.mapBits = 32;
    mapped32.colorMap = LeBytes({0x80FF8040}, 4);
    const TgaCase cases[] = {
        {"true colour 32", Tga(2, 32, 0x28, 2, 1, LeBytes({0x80FF8040, 0x00010203}, 4)), {0x80FF8040, 0x00010203},
         FMT_A8R8G8B8},
        {"32 bits without declared alpha keep the fourth byte",
         Tga(2, 32, 0x20, 1, 1, LeBytes({0x40FF8040}, 4)), {0x40FF8040}, FMT_A8R8G8B8},
        {"true colour 24", Tga(2, 24, 0x20, 2, 1, LeBytes({0xFF8040, 0x010203}, 3)), {0xFFFF8040, 0xFF010203},
         FMT_X8R8G8B8},
        {"16 bits with an alpha bit", Tga(2, 16, 0x21, 3, 1, LeBytes({0xFC00, 0x03E0, 0x4210}, 2)),
         {0xFFFF0000, 0x0000FF00, 0x00848484}, FMT_A1R5G5B5},
        {"16 bits without alpha", Tga(2, 16, 0x20, 2, 1, LeBytes({0x7C00, 0x801F}, 2)), {0xFFFF0000, 0xFF0000FF},
         FMT_X1R5G5B5},
        {"15 bits", Tga(2, 15, 0x20, 1, 1, LeBytes({0x83E0}, 2)), {0xFF00FF00}, FMT_X1R5G5B5},
        {"grey 8", Tga(3, 8, 0x20, 2, 1, {0, 100}), {0xFF000000, 0xFF646464}, FMT_X8R8G8B8},
        {"grey and alpha 16", Tga(3, 16, 0x28, 1, 1, {100, 0x80}), {0x80646464}, FMT_A8R8G8B8},
        {"colour-mapped, 24-bit entries from index 2", mapped24, {0xFF102030, 0xFFFF8040, 0xFF112233},
         FMT_X8R8G8B8},
        {"colour-mapped, 16-bit entries with alpha", mapped16, {0xFF0000FF, 0x00FF0000}, FMT_A1R5G5B5},
        {"colour-mapped, 32-bit entries", mapped32, {0x80FF8040}, FMT_A8R8G8B8},
    };
    for (const TgaCase& c : cases) {
        // Adding 8 to the image type turns types 1, 2 and 3 into their run-length forms 9, 10 and
        // 11. The spec keeps the same plain pixels, and both files must decode alike.
        for (bool rle : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (rle ? ", run-length" : ", plain"));
            TgaSpec spec = c.spec;
            if (rle)
                spec.imageType |= 8;
            const Bytes file = WriteTga(spec);
            EXPECT_TRUE(Decodes(file, c.want, c.format, spec.width));
            // A cut must be noticed from the length alone, in the header, the colour map, the
            // pixels or the middle of a packet.
            ExpectEveryTruncationFails(file);
        }
    }
}

// Bit 0x20 puts the first stored row at the top and bit 0x10 runs the rows from right to left.
// With 0x00 the first row, A B, is the bottom one, so the image reads C D A B from the top. With
// 0x10 it is also mirrored and reads D C B A.
TEST(GfxImageTga, BothOriginsAndBothDirections)
{
    // Stream A B C D of a 2 x 2 image, as the descriptor places it.
    const uint32_t A = 0xFF0000AA, B = 0xFF0000BB, C = 0xFF0000CC, D = 0xFF0000DD;
    const struct {
        uint8_t descriptor;
        std::vector<uint32_t> want;  // top-down, left to right
    } cases[] = {
        {0x20, {A, B, C, D}},  // top-left
        {0x00, {C, D, A, B}},  // bottom-left
        {0x30, {B, A, D, C}},  // top-right
        {0x10, {D, C, B, A}},  // bottom-right
    };
    for (const auto& c : cases) {
        // Type 10 is the run-length form of type 2; the origin has to apply to unpacked pixels
        // just as to plain ones.
        for (uint8_t type : {2, 10}) {
            SCOPED_TRACE(::testing::Message() << "descriptor " << int{c.descriptor} << " type " << int{type});
            EXPECT_TRUE(Decodes(WriteTga(Tga(type, 24, c.descriptor, 2, 2, LeBytes({A, B, C, D}, 3))), c.want,
                                FMT_X8R8G8B8));
        }
    }
}

TEST(GfxImageTga, PacketsRunAcrossRowsAndStopAtTheLastPixel)
{
    // One repeated packet of 128 covers a 3 x 2 image; the rest is dropped.
    TgaSpec spec = Tga(10, 24, 0x20, 3, 2, {});
    // Made without pixels, so WriteTga leaves room for packets written by hand.
    Bytes file = WriteTga(spec);
    // The high bit of a packet's first byte marks a repeated pixel and the low seven bits hold the
    // count less one: 0xFF repeats 128 times. The pixel 01 02 03 is blue, green, red, hence
    // 0xFF030201. The image takes 6 of the 128.
    file.insert(file.end(), {0xFF, 0x01, 0x02, 0x03});
    EXPECT_TRUE(Decodes(file, std::vector<uint32_t>(6, 0xFF030201), FMT_X8R8G8B8));

    // A raw packet of two, then a repeated one that crosses into row two.
    Bytes mixed = WriteTga(spec);
    // 0x01 starts two raw pixels and 0x83 repeats one pixel four times. Two raw pixels and the
    // first repeat fill row one; the other three repeats fill row two.
    mixed.insert(mixed.end(), {0x01, 1, 1, 1, 2, 2, 2, 0x83, 9, 9, 9});
    EXPECT_TRUE(Decodes(mixed, {0xFF010101, 0xFF020202, 0xFF090909, 0xFF090909, 0xFF090909, 0xFF090909},
                        FMT_X8R8G8B8));
}

TEST(GfxImageTga, UnreadableFilesFail)
{
    // The map holds a single 24-bit entry, and with mapFirst = 2 that is index 2. The pixel value
    // 3 lies just past it and the value 1, tried next, just before it. The indices are pixel data,
    // so these two files are tested by decoding.
    TgaSpec mapped = Tga(1, 8, 0x20, 2, 1, {2, 3});
    mapped.mapBits = 24;
    mapped.mapFirst = 2;
    mapped.colorMap = {1, 2, 3};
    EXPECT_EQ(Decode(WriteTga(mapped)), GFXXERR_INVALIDDATA) << "index past the map";
    mapped.pixels = {1, 2};
    EXPECT_EQ(Decode(WriteTga(mapped)), GFXXERR_INVALIDDATA) << "index before the map";

    // These fail by their header fields, so the information call has to refuse them as well as the
    // decoder.
    const TgaSpec bad[] = {
        Tga(0, 24, 0x20, 1, 1, {1, 2, 3}),   // no image data
        Tga(4, 24, 0x20, 1, 1, {1, 2, 3}),   // unknown type
        Tga(2, 8, 0x20, 1, 1, {1}),          // true colour of 8 bits
        Tga(3, 24, 0x20, 1, 1, {1, 2, 3}),   // grey of 24 bits
        Tga(1, 8, 0x20, 1, 1, {0}),          // colour-mapped without a map
        Tga(2, 24, 0x20, 0, 1, {}),          // no width
    };
    for (const TgaSpec& s : bad) {
        const Bytes file = WriteTga(s);
        ImageInfo info{};
        EXPECT_EQ(GetImageInfoFromFileInMemory(file.data(), file.size(), &info), GFXXERR_INVALIDDATA)
            << "type " << int{s.imageType};
        EXPECT_EQ(Decode(file), GFXXERR_INVALIDDATA);
    }

    // A header of 16384 x 16384 run-length pixels over a few bytes is refused
    // before anything is allocated: no packet gives more than 128 pixels.
    Bytes huge = WriteTga(Tga(10, 32, 0x20, 0, 0, {}));
    // Bytes 12 and 13 hold the width and 14 and 15 the height, low byte first: 00 40 is 16384.
    huge[12] = huge[14] = 0x00;
    huge[13] = huge[15] = 0x40;
    // One packet of five bytes can yield 128 pixels at most, while the header asks for
    // 268,435,456.
    huge.insert(huge.end(), {0xFF, 1, 2, 3, 4});
    EXPECT_EQ(Decode(huge), GFXXERR_INVALIDDATA);
}

// ---- DDS ------------------------------------------------------------------------------

struct DdsCase {
    const char* name;
    uint32_t pfFlags, bitCount;
    // In the order red, green, blue, alpha. The luminance cases use the first mask for the grey
    // level and A8 uses the last one alone.
    uint32_t masks[4];
    // Pixel words as they lie in the file, bitCount bits each. Their number is also the width of
    // the one-row image.
    std::vector<uint32_t> stored;
    std::vector<uint32_t> want;
    Format format;
};

// The masks decide where a channel lies. Under A8B8G8R8 the word 0x80402010 has red 0x10 in its
// lowest byte and becomes 0x80102040. Narrow channels spread over the byte: 0x8F84 in A4R4G4B4
// becomes 0x88FF8844. Without an alpha mask the pixel is opaque whatever its spare bits hold, and
// the file with alpha alone decodes to black.
TEST(GfxImageDds, UncompressedLayoutsBecomeArgb)
{
    using namespace dds;
    const uint32_t rgb = DDPF_RGB, rgba = DDPF_RGB | DDPF_ALPHAPIXELS;
    const DdsCase cases[] = {
        {"A8R8G8B8", rgba, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {0x80FF8040}, {0x80FF8040}, FMT_A8R8G8B8},
        {"X8R8G8B8", rgb, 32, {0xFF0000, 0xFF00, 0xFF, 0}, {0x12345678}, {0xFF345678}, FMT_X8R8G8B8},
        {"A8B8G8R8", rgba, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, {0x80402010}, {0x80102040}, FMT_A8R8G8B8},
        {"R8G8B8", rgb, 24, {0xFF0000, 0xFF00, 0xFF, 0}, {0xFF8040}, {0xFFFF8040}, FMT_X8R8G8B8},
        {"R5G6B5", rgb, 16, {0xF800, 0x07E0, 0x001F, 0}, {0xF800, 0x07E0, 0x001F},
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, FMT_R5G6B5},
        {"A1R5G5B5", rgba, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}, {0x7C00, 0x801F}, {0x00FF0000, 0xFF0000FF},
         FMT_A1R5G5B5},
        {"X1R5G5B5", rgb, 16, {0x7C00, 0x03E0, 0x001F, 0}, {0xFC00}, {0xFFFF0000}, FMT_X1R5G5B5},
        {"A4R4G4B4", rgba, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, {0x8F84}, {0x88FF8844}, FMT_A4R4G4B4},
        {"X4R4G4B4", rgb, 16, {0x0F00, 0x00F0, 0x000F, 0}, {0x8F84}, {0xFFFF8844}, FMT_X4R4G4B4},
        {"L8", DDPF_LUMINANCE, 8, {0xFF, 0, 0, 0}, {0x64}, {0xFF646464}, FMT_X8R8G8B8},
        {"A8L8", DDPF_LUMINANCE | DDPF_ALPHAPIXELS, 16, {0xFF, 0, 0, 0xFF00}, {0x8064}, {0x80646464},
         FMT_A8R8G8B8},
        {"A8", DDPF_ALPHA, 8, {0, 0, 0, 0xFF}, {0x80}, {0x80000000}, FMT_A8R8G8B8},
    };
    for (const DdsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t w = static_cast<uint32_t>(c.stored.size());
        // bitCount / 8 is the number of bytes written for a pixel, low byte first, so a 24-bit
        // pixel takes three and its rows are written without a fourth.
        const Bytes file = WriteDds(w, 1, c.pfFlags, c.bitCount, c.masks, LeBytes(c.stored, c.bitCount / 8));
        EXPECT_TRUE(Decodes(file, c.want, c.format, w));
        ExpectEveryTruncationFails(file);
    }
}

TEST(GfxImageDds, TheTopLevelOfAMipmappedFileIsRead)
{
    Bytes file = DdsFromArgb(2, 2, {1, 2, 3, 4});
    // The flags are stored low byte first, so 0x02 in the third byte is 0x20000, the flag that
    // says the mipmap count field is valid.
    file[dds::kOffFlags + 2] |= 0x02;  // mipmap count present
    // Sets the low byte of the count to 2: the 2 x 2 level and the 1 x 1 level appended next.
    file[dds::kOffMipCount] = 2;
    file.insert(file.end(), {9, 9, 9, 9});  // the 1 x 1 level
    ImageInfo info{};
    ASSERT_EQ(GetImageInfoFromFileInMemory(file.data(), file.size(), &info), RESULT_OK);
    EXPECT_EQ(info.mipLevels, 2u);
    EXPECT_EQ(info.imageFileFormat, IFF_DDS);
    // Still four pixels: the bytes of the smaller level must not show up in the image.
    EXPECT_TRUE(Decodes(file, {1, 2, 3, 4}, FMT_A8R8G8B8));
}

TEST(GfxImageDds, UnsupportedOrDamagedHeadersFail)
{
    using namespace dds;
    const Bytes good = DdsFromArgb(2, 1, {1, 2});
    // Returns a copy of the good file with one 32-bit field overwritten, low byte first. The good
    // file stays as it is, so a case carries no change but its own.
    const auto patched = [&good](size_t offset, uint32_t v) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i)
            b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
        return b;
    };
    // Each file differs from a valid 2 x 1 one in a single field. Setting 16 bits leaves masks
    // such as 0xFF0000 above the pixel's top bit, and a height of 5000 needs 2 x 5000 x 4 = 40,000
    // bytes where the file has 8.
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"compressed", patched(kOffPfFlags, DDPF_FOURCC)},
        {"no pixel kind", patched(kOffPfFlags, DDPF_ALPHAPIXELS)},
        {"cube map", patched(kOffCaps2, DDSCAPS2_CUBEMAP)},
        {"volume", patched(kOffCaps2, DDSCAPS2_VOLUME)},
        {"12 bits", patched(kOffPfBitCount, 12)},
        {"40 bits", patched(kOffPfBitCount, 40)},
        {"a mask in two runs", patched(kOffPfRedMask, 0x00F00F00)},
        {"a mask beyond the pixel", patched(kOffPfBitCount, 16)},
        {"header size", patched(kOffSize, 100)},
        {"pixel format size", patched(kOffPfSize, 0)},
        {"no width", patched(kOffWidth, 0)},
        {"too wide", patched(kOffWidth, kMaxImageSize + 1)},
        {"taller than the data", patched(kOffHeight, 5000)},
    };
    for (const auto& c : cases) {
        DecodedImage image;
        EXPECT_EQ(DecodeImageFromFileInMemory(c.file.data(), c.file.size(), &image), GFXXERR_INVALIDDATA) << c.name;
    }
}

TEST(GfxImage, NullArgumentsAreInvalidCalls)
{
    ImageInfo info{};
    DecodedImage image;
    // One readable byte, so that the pointer is valid and the other argument alone decides the
    // result.
    const uint8_t byte = 0;
    EXPECT_EQ(GetImageInfoFromFileInMemory(nullptr, 10, &info), GFXERR_INVALIDCALL);
    EXPECT_EQ(GetImageInfoFromFileInMemory(&byte, 1, nullptr), GFXERR_INVALIDCALL);
    EXPECT_EQ(DecodeImageFromFileInMemory(nullptr, 10, &image), GFXERR_INVALIDCALL);
    // A valid pointer with no bytes counts as bad data, not as a bad call like a null pointer.
    EXPECT_EQ(GetImageInfoFromFileInMemory(&byte, 0, &info), GFXXERR_INVALIDDATA);
}

// ---- Loading into surfaces --------------------------------------------------------------

class GfxImageLoad : public gfxtest::DeviceTest {
protected:
    // Makes a texture with a single level. The managed pool is the default because the tests lock
    // levels to read them back. The helper returns a value, so it checks with EXPECT: ASSERT works
    // only in functions returning void.
    GfxRef<GfxTexture> Texture(uint32_t w, uint32_t h, Format format, Pool pool = POOL_MANAGED)
    {
        GfxRef<GfxTexture> t;
        EXPECT_EQ(device->CreateTexture(w, h, 1, 0, format, pool, t.Put()), RESULT_OK);
        return t;
    }
    // The one level of a texture, as its own reference. Where a test uses the result within a
    // larger expression, the reference lasts until that full expression ends.
    static GfxRef<GfxSurface> Level(GfxTexture* t)
    {
        GfxRef<GfxSurface> s;
        EXPECT_EQ(t->GetSurfaceLevel(0, s.Put()), RESULT_OK);
        return s;
    }
    // Raw words of a locked surface, row after row.
    static std::vector<uint32_t> Words(GfxSurface* s)
    {
        // Reads pixels as words in the surface's own format, not as ARGB: an R5G6B5 pixel comes
        // back as a value like 0xFC08. The format must be one that FindLayout knows, because its
        // result is used directly.
        SurfaceDesc desc{};
        s->GetDesc(&desc);
        const gfx::FormatLayout& layout = *gfx::FindLayout(desc.format);
        LockedRect locked{};
        EXPECT_EQ(s->LockRect(&locked, nullptr, LOCK_READONLY), RESULT_OK);
        std::vector<uint32_t> words;
        // Rows are pitch bytes apart, which may be more than width times bytesPerPixel. The
        // padding is left out here; RowBytes includes it.
        for (uint32_t y = 0; y < desc.height; ++y)
            for (uint32_t x = 0; x < desc.width; ++x)
                words.push_back(gfx::LoadPixel(
                    layout, static_cast<const uint8_t*>(locked.bits) + y * locked.pitch + x * layout.bytesPerPixel));
        s->UnlockRect();
        return words;
    }
    // Puts the arguments that tests vary first. A null rectangle means the whole surface or the
    // whole image, and a key of 0 means no colour key.
    Result Load(GfxSurface* s, const Bytes& file, uint32_t filter = IMAGE_FILTER_TRIANGLE, uint32_t key = 0,
                const Rect* to = nullptr, const Rect* from = nullptr, ImageInfo* info = nullptr)
    {
        return LoadSurfaceFromFileInMemory(s, to, file.data(), file.size(), from, filter, key, info);
    }
};

// 0x80FF8040 in R5G6B5 has red 31, green 32 and blue 8: 0xF800 + 0x0400 + 0x0008 = 0xFC08. In
// formats with unused bits these are expected to be set, so X1R5G5B5 gives 0xFE08 and X4R4G4B4
// gives 0xFF84.
TEST_F(GfxImageLoad, PixelsAreConvertedToEverySurfaceFormat)
{
    const Bytes file = PngFromArgb(1, 1, {0x80FF8040});
    const struct {
        Format format;
        uint32_t word;
    } cases[] = {
        {FMT_A8R8G8B8, 0x80FF8040}, {FMT_X8R8G8B8, 0xFFFF8040}, {FMT_R5G6B5, 0xFC08}, {FMT_X1R5G5B5, 0xFE08},
        {FMT_A1R5G5B5, 0xFE08},     {FMT_A4R4G4B4, 0x8F84},     {FMT_X4R4G4B4, 0xFF84},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        GfxRef<GfxTexture> t = Texture(1, 1, c.format);
        GfxRef<GfxSurface> s = Level(t.Get());
        ASSERT_EQ(Load(s.Get(), file), RESULT_OK);
        EXPECT_EQ(Words(s.Get()), std::vector<uint32_t>{c.word});
    }
}

TEST_F(GfxImageLoad, TheColourKeyMakesExactMatchesTransparentBlack)
{
    // The second pixel has the key's colour but alpha 0xFE. It must survive, because the key is
    // compared with all 32 bits, alpha included.
    const Bytes file = PngFromArgb(3, 1, {0xFFFF00FF, 0xFEFF00FF, 0xFF102030});
    GfxRef<GfxTexture> t = Texture(3, 1, FMT_A8R8G8B8);
    GfxRef<GfxSurface> s = Level(t.Get());
    ASSERT_EQ(Load(s.Get(), file, IMAGE_FILTER_NONE, 0xFFFF00FF), RESULT_OK);
    EXPECT_EQ(Words(s.Get()), (std::vector<uint32_t>{0x00000000, 0xFEFF00FF, 0xFF102030}));
    ASSERT_EQ(Load(s.Get(), file, IMAGE_FILTER_NONE, 0), RESULT_OK) << "key 0 is no key";
    // The second load covers the whole level again, so the pixel that the key had cleared shows
    // its colour.
    EXPECT_EQ(Words(s.Get())[0], 0xFFFF00FFu);
}

// Enlarging 2 pixels to 4 puts the destination centres at -0.25, 0.25, 0.75 and 1.25 in source
// pixels. From 0 and 255 that gives 0, 63.75, 191.25 and 255, rounded to 00, 40, BF and FF; the
// outer two repeat the edge pixel.
TEST_F(GfxImageLoad, FiltersScaleARow)
{
    // Grey levels of a row of pixels (blue channel), scaled across.
    const struct {
        const char* name;
        uint32_t filter;
        std::vector<uint32_t> source;
        // Its length is the width of the level, so source and want together set the scale. Both
        // are one row high, so nothing is scaled down the image.
        std::vector<uint32_t> want;  // ARGB
    } cases[] = {
        {"linear enlarges centre to centre", IMAGE_FILTER_LINEAR, {0, 255}, {0xFF000000, 0xFF000040, 0xFF0000BF, 0xFF0000FF}},
        {"triangle enlarges like linear", IMAGE_FILTER_TRIANGLE, {0, 255}, {0xFF000000, 0xFF000040, 0xFF0000BF, 0xFF0000FF}},
        {"the default is the triangle", IMAGE_FILTER_DEFAULT, {0, 255}, {0xFF000000, 0xFF000040, 0xFF0000BF, 0xFF0000FF}},
        {"point enlarges by repeating", IMAGE_FILTER_POINT, {0, 255}, {0xFF000000, 0xFF000000, 0xFF0000FF, 0xFF0000FF}},
        {"none copies and leaves transparent black", IMAGE_FILTER_NONE, {0, 255}, {0xFF000000, 0xFF0000FF, 0, 0}},
        {"triangle shrinking weighs every pixel", IMAGE_FILTER_TRIANGLE, {0, 0, 255, 255, 0, 0}, {0xFF000020, 0xFF0000BF, 0xFF000020}},
        {"linear shrinking takes the nearest two", IMAGE_FILTER_LINEAR, {0, 0, 255, 255, 0, 0}, {0xFF000000, 0xFF0000FF, 0xFF000000}},
        {"point shrinking takes the centre", IMAGE_FILTER_POINT, {0, 255, 0, 0, 0, 255}, {0xFF0000FF, 0xFF000000, 0xFF0000FF}},
        {"none shrinking cuts", IMAGE_FILTER_NONE, {10, 20, 30, 40, 50, 60}, {0xFF00000A, 0xFF000014, 0xFF00001E}},
    };
    // Shrinking 6 pixels to 3, the triangle reaches two source pixels to each side. The first
    // centre is 0.5, with weights 0.25, 0.75, 0.75 and 0.25 out of 2. Only the last one meets 255,
    // and 255 x 0.125 = 31.9 gives 0x20. Linear keeps a reach of one, so it averages pixels 0 and
    // 1 and sees nothing of it. Point takes pixels 1, 3 and 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> argb;
        for (uint32_t v : c.source)
            argb.push_back(0xFF000000 | v);
        GfxRef<GfxTexture> t = Texture(static_cast<uint32_t>(c.want.size()), 1, FMT_A8R8G8B8);
        GfxRef<GfxSurface> s = Level(t.Get());
        ASSERT_EQ(Load(s.Get(), PngFromArgb(static_cast<uint32_t>(argb.size()), 1, argb), c.filter), RESULT_OK);
        EXPECT_EQ(Words(s.Get()), c.want);
    }
}

TEST_F(GfxImageLoad, AnImageStretchedOverALargerLevelKeepsItsColours)
{
    // 100 x 60 over 128 x 64: a flat image stays flat (the weights sum to
    // one), and the corners keep the corner pixels.
    std::vector<uint32_t> argb(100 * 60, 0xC0336699);
    // Four different corners in a flat image: 99 ends the first row, 59 * 100 starts the last one
    // and 59 * 100 + 99 ends it. A flipped or shifted image would swap them.
    argb[0] = 0xFF000000;
    argb[99] = 0xFF0000FF;
    argb[59 * 100] = 0xFF00FF00;
    argb[59 * 100 + 99] = 0xFFFF0000;
    GfxRef<GfxTexture> t = Texture(128, 64, FMT_A8R8G8B8);
    GfxRef<GfxSurface> s = Level(t.Get());
    ImageInfo info{};
    ASSERT_EQ(Load(s.Get(), PngFromArgb(100, 60, argb), IMAGE_FILTER_TRIANGLE, 0, nullptr, nullptr, &info),
              RESULT_OK);
    // The information describes the file, 100 x 60, not the 128 x 64 level it was stretched over.
    EXPECT_EQ(info.width, 100u);
    EXPECT_EQ(info.height, 60u);
    const std::vector<uint32_t> words = Words(s.Get());
    EXPECT_EQ(words[0], 0xFF000000u);
    EXPECT_EQ(words[127], 0xFF0000FFu);
    EXPECT_EQ(words[63 * 128], 0xFF00FF00u);
    EXPECT_EQ(words[63 * 128 + 127], 0xFFFF0000u);
    // Two pixels are skipped at each edge, where the corners blend in. Column 2 has its centre at
    // 2.5 x 100 / 128 - 0.5 = 1.45, more than one source pixel from column 0; column 1, at 0.67,
    // is still touched.
    for (uint32_t y = 2; y < 62; ++y)
        for (uint32_t x = 2; x < 126; ++x)
            ASSERT_EQ(words[y * 128 + x], 0xC0336699u) << x << ", " << y;
}

TEST_F(GfxImageLoad, ARectangleIsCopiedOneToOne)
{
    // The second tile of a 300 x 100 image: (256, 0) - (300, 100) into the
    // top-left of a 256 x 256 level; the rest of the level is left alone.
    const std::vector<uint32_t> argb = Pattern(300, 100);
    GfxRef<GfxTexture> t = Texture(256, 256, FMT_A8R8G8B8);
    GfxRef<GfxSurface> s = Level(t.Get());
    LockedRect locked{};
    ASSERT_EQ(s->LockRect(&locked, nullptr, 0), RESULT_OK);
    // A marker in the whole level shows afterwards which pixels the load wrote. Each row is found
    // through the pitch.
    for (uint32_t y = 0; y < 256; ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch), 256,
                    0x12345678u);
    s->UnlockRect();
    // Both rectangles are 44 x 100, so the triangle filter has nothing to scale and the pixels
    // must arrive unchanged.
    const Rect from{256, 0, 300, 100}, to{0, 0, 44, 100};
    ASSERT_EQ(Load(s.Get(), PngFromArgb(300, 100, argb), IMAGE_FILTER_TRIANGLE, 0, &to, &from), RESULT_OK);
    const std::vector<uint32_t> words = Words(s.Get());
    // Inside the rectangle, level pixel (x, y) is image pixel (256 + x, y); elsewhere the marker
    // must still be there.
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x)
            ASSERT_EQ(words[y * 256 + x], x < 44 && y < 100 ? argb[y * 300 + 256 + x] : 0x12345678u)
                << x << ", " << y;
}

TEST_F(GfxImageLoad, LoadsOneAfterAnotherSeeOnlyTheirOwnPixels)
{
    // The loader keeps its pixel buffer from load to load: a smaller image
    // after a larger one, and after a file that failed half-way, must show
    // nothing of them (the colour key of the first must not stick either).
    const Bytes large = PngFromArgb(40, 30, std::vector<uint32_t>(40 * 30, 0xFFAABBCC));
    const Bytes small = PngFromArgb(2, 2, {0xFF010203, 0x80040506, 0xFF070809, 0x000A0B0C});
    Bytes damaged = PngFromArgb(40, 30, std::vector<uint32_t>(40 * 30, 0xFFDDEEFF));
    // 30 bytes are more than IEND's 12 and the 4 of the CRC before it, so the cut reaches into the
    // chunk ahead of them.
    damaged.resize(damaged.size() - 30);
    GfxRef<GfxTexture> big = Texture(40, 30, FMT_A8R8G8B8);
    GfxRef<GfxTexture> t = Texture(4, 2, FMT_A8R8G8B8);
    GfxRef<GfxSurface> bigLevel = Level(big.Get());
    GfxRef<GfxSurface> s = Level(t.Get());
    // The key equals the colour of the whole image, so the level becomes transparent black. If the
    // key were kept, it would show in later loads.
    ASSERT_EQ(Load(bigLevel.Get(), large, IMAGE_FILTER_NONE, 0xFFAABBCC), RESULT_OK);
    EXPECT_EQ(Words(bigLevel.Get())[0], 0u);
    EXPECT_EQ(Load(bigLevel.Get(), damaged, IMAGE_FILTER_NONE), GFXXERR_INVALIDDATA);
    ASSERT_EQ(Load(s.Get(), small, IMAGE_FILTER_NONE), RESULT_OK);
    // The 2 x 2 image fills the left half of the 4 x 2 level. The right half must be transparent
    // black, not left-over pixels of the larger images. The last pixel, with alpha 0, keeps its
    // colour.
    EXPECT_EQ(Words(s.Get()), (std::vector<uint32_t>{0xFF010203, 0x80040506, 0, 0, 0xFF070809, 0x000A0B0C, 0, 0}));
}

TEST_F(GfxImageLoad, BadCallsWriteNothing)
{
    const Bytes file = PngFromArgb(4, 4, Pattern(4, 4));
    GfxRef<GfxTexture> t = Texture(4, 4, FMT_A8R8G8B8);
    GfxRef<GfxSurface> s = Level(t.Get());
    // Taken before the refused calls and compared after them, so a call that wrote something
    // before it failed is noticed.
    const std::vector<uint32_t> before = Words(s.Get());
    // On a 4 x 4 level and image, the first reaches one column too far, the second has no width
    // and the third starts left of the edge. Each is tried as the destination and as the source.
    const Rect outside{2, 2, 5, 4}, empty{1, 1, 1, 3}, negative{-1, 0, 2, 2};
    EXPECT_EQ(Load(nullptr, file), GFXERR_INVALIDCALL);
    EXPECT_EQ(LoadSurfaceFromFileInMemory(s.Get(), nullptr, nullptr, 4, nullptr, IMAGE_FILTER_NONE, 0, nullptr),
              GFXERR_INVALIDCALL);
    // Values that name no filter. The last one has a bit set far above the small numbers, so the
    // whole word has to be checked and not just its low part.
    for (uint32_t filter : {0u, 5u, 0x10004u})
        EXPECT_EQ(Load(s.Get(), file, filter), GFXERR_INVALIDCALL) << filter;
    for (const Rect& r : {outside, empty, negative}) {
        EXPECT_EQ(Load(s.Get(), file, IMAGE_FILTER_NONE, 0, &r, nullptr), GFXERR_INVALIDCALL);
        EXPECT_EQ(Load(s.Get(), file, IMAGE_FILTER_NONE, 0, nullptr, &r), GFXERR_INVALIDCALL);
    }
    Bytes damaged = file;
    damaged.resize(damaged.size() / 2);
    EXPECT_EQ(Load(s.Get(), damaged), GFXXERR_INVALIDDATA);
    EXPECT_EQ(Words(s.Get()), before);

    GfxRef<GfxSurface> depth;
    // A depth surface of the right size: it is its format that makes the load refuse it.
    ASSERT_EQ(device->CreateDepthStencilSurface(4, 4, FMT_D16, MULTISAMPLE_NONE, 0, false, depth.Put()), RESULT_OK);
    EXPECT_EQ(Load(depth.Get(), file), GFXERR_INVALIDCALL);

    // A default-pool level cannot be locked: the device's answer comes back.
    GfxRef<GfxTexture> unlockable = Texture(4, 4, FMT_A8R8G8B8, POOL_DEFAULT);
    EXPECT_EQ(Load(Level(unlockable.Get()).Get(), file), GFXERR_INVALIDCALL);
}

// ---- Pixels prepared ahead --------------------------------------------------------------

// Raw bytes of every row of a locked surface, its pitch's padding included.
std::vector<uint8_t> RowBytes(GfxSurface* s)
{
    // Compares more than Words does: the bytes between the end of a row and the next one count
    // too, so two ways of filling a level must agree on them as well.
    SurfaceDesc desc{};
    s->GetDesc(&desc);
    LockedRect locked{};
    EXPECT_EQ(s->LockRect(&locked, nullptr, LOCK_READONLY), RESULT_OK);
    const auto* bits = static_cast<const uint8_t*>(locked.bits);
    std::vector<uint8_t> bytes(bits, bits + static_cast<size_t>(locked.pitch) * desc.height);
    s->UnlockRect();
    return bytes;
}

TEST_F(GfxImageLoad, PreparedPixelsEqualALoadByteForByte)
{
    // Random images in the three kinds of file, loaded into levels of every
    // format and of other sizes with every filter, colour key and source
    // rectangle: the prepared pixels, put into a level, leave exactly the
    // bytes the load leaves.
    const Format formats[] = {FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_R5G6B5,  FMT_X1R5G5B5,
                              FMT_A1R5G5B5, FMT_A4R4G4B4, FMT_X4R4G4B4};
    const uint32_t filters[] = {IMAGE_FILTER_NONE, IMAGE_FILTER_POINT, IMAGE_FILTER_LINEAR, IMAGE_FILTER_TRIANGLE,
                                IMAGE_FILTER_DEFAULT};
    std::mt19937 random(62);
    // Both ends are included, so pick(0, 6) reaches all seven formats and pick(0, 4) all five
    // filters. The draws share one generator: adding or moving one changes each case after it.
    const auto pick = [&random](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(random); };
    for (int c = 0; c < 150; ++c) {
        const uint32_t w = pick(1, 70), h = pick(1, 70);
        std::vector<uint32_t> argb(size_t{w} * h);
        // About a quarter of the pixels get the colour used as the key below, since random words
        // would hardly ever match it.
        for (uint32_t& p : argb)
            p = pick(0, 3) == 0 ? 0xFF00FF00u : static_cast<uint32_t>(random());
        Bytes file;
        switch (pick(0, 2)) {
        case 0: file = PngFromArgb(w, h, argb); break;
        case 1: file = DdsFromArgb(w, h, argb); break;
        default: {
            TgaSpec tga;
            tga.width = static_cast<uint16_t>(w);
            tga.height = static_cast<uint16_t>(h);
            // Type 10 is the run-length form of type 2. The bit count and descriptor stay at the
            // defaults of TgaSpec.
            tga.imageType = pick(0, 1) ? 10 : 2;
            tga.pixels = LeBytes(argb, 4);
            file = WriteTga(tga);
        }
        }
        const Format format = formats[pick(0, 6)];
        const uint32_t filter = filters[pick(0, 4)];
        const uint32_t key = pick(0, 1) ? 0xFF00FF00u : 0;
        // Each side keeps the image's size about half of the time, so copies, scaling along one
        // axis and scaling along both occur.
        const uint32_t tw = pick(0, 1) ? w : pick(1, 80), th = pick(0, 1) ? h : pick(1, 80);
        Rect from{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
        // In about a third of the cases a part of the image. The right and bottom edges are drawn
        // from one past the left and top, so the rectangle has at least one pixel: at w = 1 it can
        // only be 0 to 1.
        if (pick(0, 2) == 0) {
            from.left = static_cast<int32_t>(pick(0, w - 1));
            from.top = static_cast<int32_t>(pick(0, h - 1));
            from.right = static_cast<int32_t>(pick(static_cast<uint32_t>(from.left) + 1, w));
            from.bottom = static_cast<int32_t>(pick(static_cast<uint32_t>(from.top) + 1, h));
        }
        // Drawn apart from the rectangle, so there are three kinds of source: null, a rectangle
        // spelling out the whole image, and a part of it.
        const bool wholeImage = pick(0, 1) == 0;
        const Rect* source = wholeImage ? nullptr : &from;
        SCOPED_TRACE(::testing::Message() << "case " << c << ": " << w << "x" << h << " to " << tw << "x" << th
                                          << " format " << format << " filter " << filter);

        GfxRef<GfxTexture> loaded = Texture(tw, th, format);
        // The direct load is the yardstick; the prepared pixels get the same file, source, filter
        // and key.
        ASSERT_EQ(Load(Level(loaded.Get()).Get(), file, filter, key, nullptr, source), RESULT_OK);
        PreparedSurfacePixels prepared;
        ASSERT_EQ(PrepareSurfacePixels(file.data(), file.size(), source, format, tw, th, filter, key, &prepared),
                  RESULT_OK);
        // The size of the image in the file, not of the source rectangle or of the level.
        EXPECT_EQ(prepared.Info().width, w);
        EXPECT_EQ(prepared.Info().height, h);
        EXPECT_EQ(prepared.GetFormat(), format);
        GfxRef<GfxTexture> taken = Texture(tw, th, format);
        ASSERT_EQ(LoadSurfaceFromPreparedPixels(Level(taken.Get()).Get(), &prepared), RESULT_OK);
        // A successful load takes the pixels out, so they serve one surface only.
        EXPECT_TRUE(prepared.Empty());
        ASSERT_EQ(RowBytes(Level(taken.Get()).Get()), RowBytes(Level(loaded.Get()).Get()));
    }
}

TEST_F(GfxImageLoad, PreparedPixelsFitOnlyTheirOwnSurface)
{
    const Bytes file = PngFromArgb(4, 4, Pattern(4, 4));
    PreparedSurfacePixels prepared;
    ASSERT_EQ(PrepareSurfacePixels(file.data(), file.size(), nullptr, FMT_A8R8G8B8, 4, 4, IMAGE_FILTER_TRIANGLE, 0,
                                   &prepared),
              RESULT_OK);
    // Another size or format, or a level that cannot be locked: nothing is
    // written and the pixels stay for a surface that fits.
    GfxRef<GfxTexture> wider = Texture(8, 4, FMT_A8R8G8B8);
    GfxRef<GfxTexture> other = Texture(4, 4, FMT_R5G6B5);
    // Size and format fit this one, so the lock is the only thing that can fail.
    GfxRef<GfxTexture> unlockable = Texture(4, 4, FMT_A8R8G8B8, POOL_DEFAULT);
    // Kept for comparison after the refused calls. The level of the other format is compared with
    // zeros instead, the content expected of a level nothing was loaded into.
    const std::vector<uint32_t> wideBefore = Words(Level(wider.Get()).Get());
    EXPECT_EQ(LoadSurfaceFromPreparedPixels(Level(wider.Get()).Get(), &prepared), GFXERR_INVALIDCALL);
    EXPECT_EQ(LoadSurfaceFromPreparedPixels(Level(other.Get()).Get(), &prepared), GFXERR_INVALIDCALL);
    EXPECT_EQ(LoadSurfaceFromPreparedPixels(Level(unlockable.Get()).Get(), &prepared), GFXERR_INVALIDCALL);
    EXPECT_EQ(LoadSurfaceFromPreparedPixels(nullptr, &prepared), GFXERR_INVALIDCALL);
    EXPECT_EQ(Words(Level(wider.Get()).Get()), wideBefore);
    EXPECT_EQ(Words(Level(other.Get()).Get()), std::vector<uint32_t>(16, 0));
    // Four refused calls must not have used up the pixels, since the load into the fitting surface
    // below needs them.
    ASSERT_FALSE(prepared.Empty());

    GfxRef<GfxTexture> fits = Texture(4, 4, FMT_A8R8G8B8);
    ASSERT_EQ(LoadSurfaceFromPreparedPixels(Level(fits.Get()).Get(), &prepared), RESULT_OK);
    EXPECT_EQ(Words(Level(fits.Get()).Get()), Pattern(4, 4));
    EXPECT_EQ(LoadSurfaceFromPreparedPixels(Level(fits.Get()).Get(), &prepared), GFXERR_INVALIDCALL)
        << "the pixels went with the first surface";
}

TEST_F(GfxImageLoad, PreparingFailsAsTheLoadFails)
{
    const Bytes file = PngFromArgb(4, 4, Pattern(4, 4));
    Bytes damaged = file;
    damaged.resize(damaged.size() / 2);
    const Rect outside{2, 2, 5, 4};
    GfxRef<GfxTexture> t = Texture(4, 4, FMT_A8R8G8B8);
    // Each case is run through both ways, with one thing wrong in it.
    const struct {
        const char* name;
        const Bytes* file;
        const Rect* from;
        Format format;
        uint32_t filter;
    } cases[] = {
        {"damaged data", &damaged, nullptr, FMT_A8R8G8B8, IMAGE_FILTER_TRIANGLE},
        {"a source outside the image", &file, &outside, FMT_A8R8G8B8, IMAGE_FILTER_TRIANGLE},
        {"an unknown filter", &file, nullptr, FMT_A8R8G8B8, 5},
    };
    for (const auto& c : cases) {
        PreparedSurfacePixels prepared;
        // The expected code is whatever Load returns for the same arguments, so the two ways
        // cannot drift apart unnoticed.
        EXPECT_EQ(PrepareSurfacePixels(c.file->data(), c.file->size(), c.from, c.format, 4, 4, c.filter, 0, &prepared),
                  Load(Level(t.Get()).Get(), *c.file, c.filter, 0, nullptr, c.from))
            << c.name;
        // After a failure there must be nothing left that could be put into a surface.
        EXPECT_TRUE(prepared.Empty()) << c.name;
    }
    // Bad calls that concern the target: a depth format and a width of 0 are refused here, though
    // no surface is involved yet. The last call has no data.
    PreparedSurfacePixels prepared;
    EXPECT_EQ(PrepareSurfacePixels(file.data(), file.size(), nullptr, FMT_D16, 4, 4, IMAGE_FILTER_NONE, 0, &prepared),
              GFXERR_INVALIDCALL);
    EXPECT_EQ(PrepareSurfacePixels(file.data(), file.size(), nullptr, FMT_A8R8G8B8, 0, 4, IMAGE_FILTER_NONE, 0,
                                   &prepared),
              GFXERR_INVALIDCALL);
    EXPECT_EQ(PrepareSurfacePixels(nullptr, 4, nullptr, FMT_A8R8G8B8, 4, 4, IMAGE_FILTER_NONE, 0, &prepared),
              GFXERR_INVALIDCALL);
}

TEST_F(GfxImageLoad, ATextureSavedAsPngReadsBack)
{
    const std::vector<uint32_t> argb = Pattern(5, 3);
    GfxRef<GfxTexture> t = Texture(5, 3, FMT_A8R8G8B8);
    // The pixels come in by way of a DDS file of the level's own size, so no scaling changes them
    // before they are saved.
    ASSERT_EQ(Load(Level(t.Get()).Get(), DdsFromArgb(5, 3, argb)), RESULT_OK);
    const std::string path = (std::filesystem::temp_directory_path() / "mv_saved_texture.png").string();
    ASSERT_EQ(SaveTextureToFile(path, IFF_PNG, t.Get()), RESULT_OK);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this a variable; without them it would
    // declare a function.
    const Bytes saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removed before the refused saves, so that the last check can tell whether one of them made a
    // file.
    std::filesystem::remove(path);
    EXPECT_TRUE(Decodes(saved, argb, FMT_A8R8G8B8));

    EXPECT_EQ(SaveTextureToFile(path, IFF_BMP, t.Get()), GFXERR_INVALIDCALL);
    EXPECT_EQ(SaveTextureToFile(path, IFF_PNG, nullptr), GFXERR_INVALIDCALL);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// ---- Fuzz seeds -------------------------------------------------------------------------

// The seeds of the image fuzz targets (tests/fuzz/seeds/fuzz_png, _tga, _dds)
// are made here: MV_UPDATE_SEEDS=1 writes them. Every committed seed must
// decode, so the fuzzers start from valid images.
TEST(GfxImageSeeds, EverySeedDecodes)
{
    // Two alpha values for three colours: the third entry has none and is opaque. The 15 samples
    // for 5 x 3 pixels are added by the loop.
    PngSpec palette = WithPalette(Png(5, 3, PNG_COLOR_TYPE_PALETTE, 4, {}), {0x102030, 0xA0B0C0, 0xFFFFFF}, {0, 0x80});
    for (int i = 0; i < 15; ++i)
        palette.samples.push_back(static_cast<uint16_t>(i % 3));
    PngSpec grey16 = Png(4, 4, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {});
    // 4 x 4 pixels of grey and alpha need 32 samples. The largest is 31 x 2000 = 62,000, still
    // within 16 bits.
    for (int i = 0; i < 32; ++i)
        grey16.samples.push_back(static_cast<uint16_t>(i * 2000));
    grey16.interlaced = true;
    // Nine pixels of one bit do not fill two bytes, so the rows of this seed end in unused bits.
    PngSpec grey1 = Png(9, 2, PNG_COLOR_TYPE_GRAY, 1, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0});
    // Type 9 is colour-mapped with run-length packets. The descriptor 0x01 means bottom row first
    // and one alpha bit, which the 16-bit map entries use.
    TgaSpec mapped = Tga(9, 8, 0x01, 4, 2, {0, 0, 0, 1, 2, 2, 1, 0});
    mapped.mapBits = 16;
    mapped.colorMap = LeBytes({0x801F, 0x03E0, 0x7C00}, 2);
    const uint32_t rgb565[4] = {0xF800, 0x07E0, 0x001F, 0};
    const uint32_t a8l8[4] = {0xFF, 0, 0, 0xFF00};
    const struct {
        // The directory below the seed root, which is also the name of the fuzz target that reads
        // it.
        const char* target;
        const char* name;
        Bytes file;
    } seeds[] = {
        {"fuzz_png", "rgba.png", PngFromArgb(4, 3, Pattern(4, 3))},
        {"fuzz_png", "palette.png", WritePng(palette)},
        {"fuzz_png", "grey16_interlaced.png", WritePng(grey16)},
        {"fuzz_png", "grey1.png", WritePng(grey1)},
        {"fuzz_tga", "rgb24.tga", WriteTga(Tga(2, 24, 0x00, 3, 2, LeBytes({1, 2, 3, 4, 5, 6}, 3)))},
        {"fuzz_tga", "rgba32_rle.tga", WriteTga(Tga(10, 32, 0x28, 5, 2, LeBytes(Pattern(5, 2), 4)))},
        {"fuzz_tga", "mapped_rle.tga", WriteTga(mapped)},
        {"fuzz_tga", "grey.tga", WriteTga(Tga(3, 8, 0x30, 2, 2, {0, 80, 160, 240}))},
        {"fuzz_dds", "argb.dds", DdsFromArgb(3, 2, Pattern(3, 2))},
        {"fuzz_dds", "r5g6b5.dds", WriteDds(2, 2, dds::DDPF_RGB, 16, rgb565, LeBytes({0xF800, 0x07E0, 0x001F, 0xFFFF}, 2))},
        {"fuzz_dds", "a8l8.dds",
         WriteDds(2, 1, dds::DDPF_LUMINANCE | dds::DDPF_ALPHAPIXELS, 16, a8l8, LeBytes({0x8040, 0xFF10}, 2))},
    };
    const std::filesystem::path root = MV_SEED_DIR;
    const char* update = std::getenv("MV_UPDATE_SEEDS");
    for (const auto& seed : seeds) {
        // Checked before writing and with ASSERT, which ends the test, so a seed that does not
        // decode is not written out.
        ASSERT_EQ(Decode(seed.file), RESULT_OK) << seed.name;
        // Anything but exactly "1" leaves the files alone, so an ordinary run does not touch the
        // source tree.
        if (update && std::string(update) == "1") {
            std::filesystem::create_directories(root / seed.target);
            std::ofstream(root / seed.target / seed.name, std::ios::binary)
                .write(reinterpret_cast<const char*>(seed.file.data()), static_cast<std::streamsize>(seed.file.size()));
        }
    }
    // Reads what lies in the directories, not just the list above, so seeds added by hand are
    // checked too. After an update this also reads back the files just written.
    for (const char* target : {"fuzz_png", "fuzz_tga", "fuzz_dds"}) {
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(root / target)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(Decode(file), RESULT_OK) << entry.path();
            ++count;
        }
        // An empty directory would pass the loop without a single check.
        EXPECT_GT(count, 0u) << target;
    }
}

}  // namespace
