/*
 * Encodes ARGB pixels as a run-length encoded TGA whose 16-bit pixels hold grey in the low byte
 * and alpha in the high byte. Each row is converted into a scratch buffer and packed separately,
 * so no packet crosses from one row into the next.
 */
#include "platform/GfxTgaWriter.h"

#include <cstddef>

namespace plat {
namespace {

constexpr uint8_t kRleGrey = 11;
constexpr uint8_t kTopToBottomWithAlpha8 = 0x20 | 8;
constexpr uint32_t kMaxPacket = 128;

uint16_t GreyAlpha(uint32_t argb)
{
    // The weights add up to 256 and 128 rounds, so white stays 255 and pure red gives 77.
    const uint32_t r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
    const uint32_t grey = (r * 77 + g * 151 + b * 28 + 128) >> 8;
    return static_cast<uint16_t>((argb >> 24) << 8 | grey);
}

void Put16(std::vector<uint8_t>* out, uint32_t value)
{
    out->push_back(static_cast<uint8_t>(value));
    out->push_back(static_cast<uint8_t>(value >> 8));
}

// Equal pixels from `at` on, at most a packet's worth.
uint32_t RunLength(const uint16_t* row, uint32_t at, uint32_t width)
{
    uint32_t n = 1;
    while (at + n < width && n < kMaxPacket && row[at + n] == row[at])
        ++n;
    return n;
}

void EncodeRow(const uint16_t* row, uint32_t width, std::vector<uint8_t>* out)
{
    uint32_t x = 0;
    while (x < width) {
        const uint32_t run = RunLength(row, x, width);
        if (run >= 2) {
            // The count is stored less one: five equal pixels give 0x84, 128 give 0xFF.
            out->push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            Put16(out, row[x]);
            x += run;
            continue;
        }
        // Raw pixels up to the next run of two or more.
        uint32_t n = 1;
        // For A B C C this stops at n = 2, leaving both C pixels to a run packet.
        while (x + n < width && n < kMaxPacket && RunLength(row, x + n, width) < 2)
            ++n;
        out->push_back(static_cast<uint8_t>(n - 1));
        for (uint32_t i = 0; i < n; ++i)
            Put16(out, row[x + i]);
        x += n;
    }
}

}  // namespace

bool EncodeTgaGreyAlpha(uint32_t width, uint32_t height, const uint32_t* argb, std::vector<uint8_t>* file)
{
    // The header has 16 bits for each dimension.
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF)
        return false;
    std::vector<uint8_t>& out = *file;
    // Replaces earlier contents; with the six bytes appended next, this makes the 18-byte header.
    out.assign({0, 0, kRleGrey, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Put16(&out, width);
    Put16(&out, height);
    out.push_back(16);
    out.push_back(kTopToBottomWithAlpha8);
    std::vector<uint16_t> row(width);
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* src = argb + size_t{y} * width;
        for (uint32_t x = 0; x < width; ++x)
            row[x] = GreyAlpha(src[x]);
        EncodeRow(row.data(), width, &out);
    }
    return true;
}

}  // namespace plat
