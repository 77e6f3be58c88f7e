/*
 * The WAVE parser is run over small images built in memory, and the rule for playable formats over
 * a table of field values. Most images come from RiffWave, which lays out a list of chunks;
 * WithSize then falsifies one chunk's size field where a damaged file is wanted. Each parse case
 * names the expected status and, on success, where the sample data starts and how long it is. A
 * failed parse must leave the caller's result untouched.
 */
#include "platform/AudioWave.h"
#include "tests/support/AudioFixtures.h"

#include <gtest/gtest.h>

namespace {

using audiotest::Bytes;
using audiotest::Chunk;
using audiotest::FormatBody;
using audiotest::RiffWave;
using plat::WaveStatus;

// Yields 1, 8, 15 and so on, so neighbouring bytes differ and the first one is not zero.
Bytes Samples(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * 7 + 1);
    return b;
}

// Patches the 32-bit size of the chunk whose header starts at `at`.
Bytes WithSize(Bytes image, size_t at, uint32_t size)
{
    // The size follows the four-letter chunk name and is stored lowest byte first. Only this field
    // changes; the image keeps its real length.
    for (int i = 0; i < 4; ++i)
        image[at + 4 + i] = static_cast<uint8_t>(size >> (8 * i));
    return image;
}

// The offset and size count only when the status is Ok; the failing cases carry zeros there that
// are not compared.
struct ParseCase {
    const char* name;
    Bytes image;
    WaveStatus status;
    uint32_t dataOffset;
    uint32_t dataSize;
};

TEST(AudioWave, ChunkWalk)
{
    const Bytes fmt = FormatBody(1, 2, 44100, 16);
    // Offsets add up from a 12-byte RIFF header and 8 bytes for each chunk header: 12 + 8 + 16 + 8
    // = 44 in the plain case. A 10-byte LIST adds 18, giving 62, and a 3-byte chunk adds 8 + 3 + 1
    // = 12, giving 56. In the damaged images 36 is the header right after the format chunk. A size
    // of 9 is one byte too many there, and 0xFFFFFFF0 would wrap a 32-bit end offset back into the
    // image.
    const ParseCase cases[] = {
        {"plain", RiffWave({{"fmt ", fmt}, {"data", Samples(8)}}), WaveStatus::Ok, 44, 8},
        {"LIST between fmt and data", RiffWave({{"fmt ", fmt}, {"LIST", Samples(10)}, {"data", Samples(8)}}),
         WaveStatus::Ok, 62, 8},
        // The pad byte after an odd chunk is skipped, so "data" is found.
        {"odd chunk with its pad byte", RiffWave({{"fmt ", fmt}, {"junk", Samples(3)}, {"data", Samples(4)}}),
         WaveStatus::Ok, 56, 4},
        {"data before fmt", RiffWave({{"data", Samples(4)}, {"fmt ", fmt}}), WaveStatus::Ok, 20, 4},
        {"fmt with extra size", RiffWave({{"fmt ", FormatBody(1, 2, 44100, 16, true)}, {"data", Samples(4)}}),
         WaveStatus::Ok, 46, 4},
        {"second data chunk ignored", RiffWave({{"data", Samples(2)}, {"data", Samples(6)}, {"fmt ", fmt}}),
         WaveStatus::Ok, 20, 2},
        {"float format", RiffWave({{"fmt ", FormatBody(3, 2, 44100, 32)}, {"data", Samples(8)}}), WaveStatus::NotPcm, 0, 0},
        {"short fmt", RiffWave({{"fmt ", Bytes(fmt.begin(), fmt.begin() + 14)}, {"data", Samples(8)}}),
         WaveStatus::ShortFormat, 0, 0},
        {"no data", RiffWave({{"fmt ", fmt}, {"LIST", Samples(4)}}), WaveStatus::NoData, 0, 0},
        {"no fmt", RiffWave({{"LIST", Samples(4)}, {"data", Samples(4)}}), WaveStatus::NoFormat, 0, 0},
        {"empty data", RiffWave({{"fmt ", fmt}, {"data", {}}}), WaveStatus::EmptyData, 0, 0},
        {"data larger than the image", WithSize(RiffWave({{"fmt ", fmt}, {"data", Samples(8)}}), 36, 9),
         WaveStatus::ChunkOutside, 0, 0},
        {"huge chunk before data", WithSize(RiffWave({{"fmt ", fmt}, {"LIST", Samples(4)}, {"data", Samples(8)}}), 36,
                                            0xFFFFFFF0u),
         WaveStatus::ChunkOutside, 0, 0},
        {"fmt larger than the image", WithSize(RiffWave({{"fmt ", fmt}}), 12, 0xFFFFFFFFu), WaveStatus::ChunkOutside, 0, 0},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, WaveStatus::NotRiffWave, 0, 0},
        {"not WAVE", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, WaveStatus::NotRiffWave, 0, 0},
        {"too short", Bytes{'R', 'I', 'F', 'F'}, WaveStatus::NotRiffWave, 0, 0},
        {"header only", RiffWave({}), WaveStatus::NoFormat, 0, 0},
    };
    for (const ParseCase& c : cases) {
        plat::WaveImage image{};
        // A marker no case expects, so a parser that writes its output before failing is noticed.
        image.dataSize = 12345;
        EXPECT_EQ(plat::ParseWave(c.image.data(), c.image.size(), &image), c.status) << c.name;
        if (c.status == WaveStatus::Ok) {
            EXPECT_EQ(image.dataOffset, c.dataOffset) << c.name;
            EXPECT_EQ(image.dataSize, c.dataSize) << c.name;
            EXPECT_EQ(image.format.formatTag, 1) << c.name;
            EXPECT_EQ(image.format.channels, 2) << c.name;
            EXPECT_EQ(image.format.samplesPerSec, 44100u) << c.name;
            // 44100 frames of 4 bytes each make 176400.
            EXPECT_EQ(image.format.avgBytesPerSec, 176400u) << c.name;
            EXPECT_EQ(image.format.blockAlign, 4) << c.name;
            EXPECT_EQ(image.format.bitsPerSample, 16) << c.name;
        } else {
            EXPECT_EQ(image.dataSize, 12345u) << c.name << ": the output is left alone on failure";
        }
    }
}

TEST(AudioWave, NullImageIsNotAWave)
{
    // A null image is refused even though the size claims 100 bytes.
    EXPECT_EQ(plat::ParseWave(nullptr, 100, nullptr), WaveStatus::NotRiffWave);
    const Bytes ok = RiffWave({{"fmt ", FormatBody(1, 1, 22050, 8)}, {"data", Samples(3)}});
    // The result pointer is optional: null asks only for the status, which is how the seed tests
    // use it.
    EXPECT_EQ(plat::ParseWave(ok.data(), ok.size(), nullptr), WaveStatus::Ok);
}

TEST(AudioWave, PlayableFormats)
{
    // Playable means tag 1, one or two channels, 8 or 16 bits, a rate from 100 to 200000
    // inclusive, and a block of channels * bits / 8 bytes. Two channels of 16 bits therefore need
    // 4, and a block of 2 is refused.
    struct {
        uint16_t tag, channels;
        uint32_t rate;
        uint16_t bits, block;
        bool playable;
    } const cases[] = {
        {1, 1, 44100, 16, 2, true},   {1, 2, 44100, 16, 4, true},     {1, 2, 8000, 8, 2, true},
        {1, 1, 100, 8, 1, true},      {1, 1, 200000, 16, 2, true},    {1, 1, 99, 16, 2, false},
        {1, 1, 200001, 16, 2, false}, {1, 3, 44100, 16, 6, false},    {1, 0, 44100, 16, 0, false},
        {1, 2, 44100, 24, 6, false},  {1, 2, 44100, 16, 2, false},    {3, 2, 44100, 16, 4, false},
    };
    for (const auto& c : cases) {
        // The byte rate is derived from the same row, so it always agrees with the other fields
        // and cannot be the reason for a refusal.
        plat::WaveFormat f{c.tag, c.channels, c.rate, c.rate * c.block, c.block, c.bits, 0};
        EXPECT_EQ(plat::IsPlayablePcm(f), c.playable)
            << c.tag << " " << c.channels << " " << c.rate << " " << c.bits << " " << c.block;
    }
}

}  // namespace
