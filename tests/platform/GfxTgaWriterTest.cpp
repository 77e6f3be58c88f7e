// The grey + alpha TGA writer, read back by the image reader.
#include "platform/GfxImage.h"
#include "platform/GfxTgaWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Pixels = std::vector<uint32_t>;

// Grey + alpha as the reader gives it back.
uint32_t Grey(uint32_t level, uint32_t alpha) { return alpha << 24 | level << 16 | level << 8 | level; }

// Packets never cross a row: walks the packets and checks that every row
// ends on a packet boundary.
bool RowsEndOnPackets(const std::vector<uint8_t>& file, uint32_t width, uint32_t height)
{
    // The packets start right after the 18-byte TGA header.
    size_t at = 18;
    for (uint32_t y = 0; y < height; ++y) {
        uint32_t x = 0;
        while (x < width) {
            if (at >= file.size())
                return false;
            const uint8_t head = file[at++];
            // The low seven bits hold the length less one, so a packet covers 1 to 128 pixels.
            // With the top bit set, one two-byte grey and alpha pair is repeated; otherwise n
            // pairs follow. 0x81 is thus 2 pixels in 2 bytes, 0x01 is 2 pixels in 4.
            const uint32_t n = (head & 0x7F) + 1u;
            at += head & 0x80 ? 2 : 2 * n;
            x += n;
        }
        // A packet that ran into the next row leaves x past the width.
        if (x != width)
            return false;
    }
    // Exact equality rejects trailing bytes as well as a last packet cut short.
    return at == file.size();
}

TEST(GfxTgaWriter, PixelsSurviveTheWayBack)
{
    Pixels noise(300 * 3);
    uint32_t seed = 12345;
    for (uint32_t& p : noise) {
        // A fixed seed and wrapping unsigned arithmetic give the same noise on every run.
        seed = seed * 1103515245 + 12345;
        p = Grey(seed >> 16 & 0xFF, seed >> 8 & 0x3);  // few alphas: runs and raw pixels mixed
    }
    Pixels runs(130 * 2, Grey(0xFF, 0));
    // Index 129 ends the first row: 129 equal pixels, one more than a packet holds, then a
    // different one. The second row is a single run of 130.
    runs[129] = Grey(7, 200);
    const struct {
        const char* name;
        uint32_t width, height;
        Pixels argb;
    } cases[] = {
        {"one pixel", 1, 1, {Grey(0x80, 0x40)}},
        {"a run longer than a packet, then one pixel", 130, 2, runs},
        {"noise", 300, 3, noise},
        {"alternating", 5, 1, {Grey(1, 1), Grey(2, 2), Grey(1, 1), Grey(2, 2), Grey(1, 1)}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> file;
        ASSERT_TRUE(plat::EncodeTgaGreyAlpha(c.width, c.height, c.argb.data(), &file)) << c.name;
        EXPECT_TRUE(RowsEndOnPackets(file, c.width, c.height)) << c.name;
        plat::DecodedImage image;
        ASSERT_EQ(plat::DecodeImageFromFileInMemory(file.data(), file.size(), &image), plat::RESULT_OK) << c.name;
        EXPECT_EQ(image.info.width, c.width);
        EXPECT_EQ(image.info.height, c.height);
        EXPECT_EQ(image.info.format, plat::FMT_A8R8G8B8);
        // An exact match also requires that the luma of a grey pixel is its own level.
        EXPECT_EQ(image.argb, c.argb) << c.name;
    }
}

TEST(GfxTgaWriter, ColoursBecomeTheirLuma)
{
    const Pixels argb = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF, 0x00000000};
    std::vector<uint8_t> file;
    ASSERT_TRUE(plat::EncodeTgaGreyAlpha(5, 1, argb.data(), &file));
    plat::DecodedImage image;
    ASSERT_EQ(plat::DecodeImageFromFileInMemory(file.data(), file.size(), &image), plat::RESULT_OK);
    // The three primaries add up to white, 77 + 150 + 28 = 255, and alpha passes through
    // unchanged.
    EXPECT_EQ(image.argb, (Pixels{Grey(77, 255), Grey(150, 255), Grey(28, 255), Grey(255, 0x80), Grey(0, 0)}));
}

TEST(GfxTgaWriter, SidesMustFitTheHeader)
{
    const Pixels one = {0};
    std::vector<uint8_t> file = {1, 2, 3};
    EXPECT_FALSE(plat::EncodeTgaGreyAlpha(0, 1, one.data(), &file));
    EXPECT_FALSE(plat::EncodeTgaGreyAlpha(1, 0, one.data(), &file));
    // TGA stores each side in 16 bits, so 65535 is the largest. `one` holds a single pixel, so the
    // refusal must come before any pixels are read.
    EXPECT_FALSE(plat::EncodeTgaGreyAlpha(65536, 1, one.data(), &file));
    EXPECT_EQ(file, (std::vector<uint8_t>{1, 2, 3})) << "nothing written on failure";
}

}  // namespace
