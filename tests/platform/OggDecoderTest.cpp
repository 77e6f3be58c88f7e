/*
 * Tests Ogg Vorbis decoding on streams encoded on the spot and on one damaged file from the seed
 * folder. DecodeOgg takes a whole buffer in one call, while OggDecoder is opened on a byte source,
 * read in pieces and rewound. Read counts frames, not samples, and returns 0 at the end, so the
 * stereo buffers here hold two values for each frame asked for. The last test checks the memory
 * byte source by itself.
 */
#include "platform/OggDecoder.h"
#include "tests/support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

using audiotest::Bytes;

TEST(OggDecoder, DecodesToTheLengthEncoded)
{
    const struct {
        uint16_t channels;
        uint32_t rate, frames;
    } cases[] = {{2, 44100, 5000}, {1, 44100, 3001}, {1, 22050, 700}};
    for (const auto& c : cases) {
        const Bytes ogg = audiotest::OggVorbis(c.channels, c.rate, audiotest::Square(c.frames, c.channels, 100, 8000));
        plat::OggInfo info{};
        int64_t decoded = 0;
        std::vector<int16_t> samples;
        ASSERT_TRUE(plat::DecodeOgg(ogg.data(), ogg.size(), &info, &decoded, &samples)) << c.channels;
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.rate, c.rate);
        EXPECT_EQ(info.frames, c.frames);
        EXPECT_EQ(decoded, c.frames);
        // Samples are interleaved: 5000 stereo frames give 10000 values, 3001 mono frames give
        // 3001.
        EXPECT_EQ(samples.size(), size_t{c.frames} * c.channels);
    }
}

TEST(OggDecoder, RewindGivesTheSameSamples)
{
    const Bytes ogg = audiotest::OggVorbis(2, 44100, audiotest::Square(3000, 2, 64, 10000, true));
    auto decoder = plat::OggDecoder::Open(plat::MemoryByteSource(ogg));
    ASSERT_NE(decoder, nullptr);
    // Room for 4000 frames while the stream has 3000. The last 1000 stay zero in both buffers, so
    // comparing them whole also notices a write past the returned count.
    std::vector<int16_t> a(2 * 4000), b(2 * 4000);
    ASSERT_EQ(decoder->Read(a.data(), 4000), 3000);
    EXPECT_EQ(decoder->Read(a.data(), 10), 0) << "the end";
    ASSERT_TRUE(decoder->Rewind());
    ASSERT_EQ(decoder->Read(b.data(), 4000), 3000);
    EXPECT_EQ(a, b);
    EXPECT_GT(a[2 * 520], 0);
    EXPECT_LT(a[2 * 520 + 1], 0) << "the right channel is the inverted left";
}

TEST(OggDecoder, DamagedStreamsNeverReadOutside)
{
    // Long enough that the headers (about 3.5 KB) are a small part.
    const Bytes ogg = audiotest::OggVorbis(2, 44100, audiotest::Square(60000, 2, 90, 12000));
    const std::ptrdiff_t cut = static_cast<std::ptrdiff_t>(ogg.size() * 4 / 5);
    // The damage starts at nine tenths and hits every 97th byte, so the headers and most of the
    // audio stay whole and the stream must still open.
    Bytes flipped = ogg;
    for (size_t i = ogg.size() * 9 / 10; i < ogg.size(); i += 97)
        flipped[i] ^= 0x5A;
    Bytes threeChannels = audiotest::OggVorbis(3, 44100, audiotest::Square(100, 3, 10, 100));
    // The 58 bytes of the first page are a 27-byte page header, one segment length and the 30-byte
    // Vorbis identification header; the other two headers are absent, so opening must fail. Three
    // channels is a sound stream that is refused for its format.
    const struct {
        const char* name;
        Bytes bytes;
        bool opens;
    } cases[] = {
        {"empty", {}, false},
        {"garbage", Bytes(5000, 0x4F), false},
        {"first page only", Bytes(ogg.begin(), ogg.begin() + 58), false},
        {"cut short", Bytes(ogg.begin(), ogg.begin() + cut), true},
        {"bits flipped in the last tenth", flipped, true},
        {"three channels", threeChannels, false},
    };
    for (const auto& c : cases) {
        std::string error;
        auto decoder = plat::OggDecoder::Open(plat::MemoryByteSource(c.bytes), &error);
        EXPECT_EQ(decoder != nullptr, c.opens) << c.name << ": " << error;
        if (!decoder) {
            // A refusal has to leave a reason, whatever was wrong with the bytes.
            EXPECT_FALSE(error.empty()) << c.name;
            continue;
        }
        std::vector<int16_t> buf(2 * 1024);
        int64_t total = 0;
        // A negative result ends the loop just as 0 does, so the total counts only decoded frames.
        for (int64_t n; (n = decoder->Read(buf.data(), 1024)) > 0;)
            total += n;
        EXPECT_LT(total, 60000) << c.name << ": a damaged stream decodes less than it was";
        EXPECT_GT(total, 0) << c.name << ": what is whole still decodes";
    }
    std::string error;
    EXPECT_EQ(plat::OggDecoder::Open(plat::MemoryByteSource(threeChannels), &error), nullptr);
    EXPECT_EQ(error, "a channel count or rate the mixer cannot play");
    EXPECT_EQ(plat::OggDecoder::Open(nullptr, &error), nullptr);
}

// A chained stream whose second link has another format ends with the first.
TEST(OggDecoder, ChainEndsWhereTheFormatChanges)
{
    // Chaining is plain concatenation. Both links hold 1500 frames, so a result of 3000 would mean
    // the stereo link had been played as mono.
    Bytes chain = audiotest::OggVorbis(1, 44100, audiotest::Square(1500, 1, 30, 5000), 1);
    const Bytes second = audiotest::OggVorbis(2, 44100, audiotest::Square(1500, 2, 30, 5000), 2);
    chain.insert(chain.end(), second.begin(), second.end());
    plat::OggInfo info{};
    int64_t decoded = 0;
    ASSERT_TRUE(plat::DecodeOgg(chain.data(), chain.size(), &info, &decoded));
    EXPECT_EQ(info.channels, 1u);
    EXPECT_EQ(decoded, 1500);
}

// Two chained links with pages missing and cut, made by the Ogg fuzz target
// from the music seeds: seeking back in it used to leave the system's Ogg
// framing with more bytes handed out than it held, and the next page moved a
// negative length. Opening, reading to the end and rewinding stay sound.
TEST(OggDecoder, DamagedChainRewindsByOpeningAgain)
{
    std::ifstream in(std::string(MV_SEED_DIR) + "/fuzz_ogg/damaged_chain.ogg", std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty, so this also stops the test when the seed is
    // missing.
    ASSERT_GT(file.size(), 20000u);
    auto decoder = plat::OggDecoder::Open(plat::MemoryByteSource(file));
    ASSERT_NE(decoder, nullptr);
    std::vector<int16_t> buf(2 * 4096);
    // Leaves the decoder at its end, so each Rewind below starts from an exhausted stream.
    const auto drain = [&] {
        int64_t total = 0;
        for (int64_t n; (n = decoder->Read(buf.data(), 4096)) > 0;)
            total += n;
        return total;
    };
    const int64_t first = drain();
    EXPECT_GT(first, 0);
    // Repeated because a rewind could leave state behind that only shows in a later pass. Frame
    // counts are compared, not the samples.
    for (int pass = 0; pass < 3; ++pass) {
        ASSERT_TRUE(decoder->Rewind());
        EXPECT_EQ(drain(), first) << "pass " << pass;
    }
}

TEST(OggDecoder, MemorySourceSeeksInsideOnly)
{
    auto src = plat::MemoryByteSource({1, 2, 3, 4});
    char b[8];
    // The position just past the last byte is allowed and reads nothing. From there one step
    // forward would be 5, and -5 from the end would be -1; both are refused, as is an origin of 7.
    EXPECT_TRUE(src->Seek(4, SEEK_SET));
    EXPECT_EQ(src->Read(b, 8), 0u);
    EXPECT_FALSE(src->Seek(1, SEEK_CUR));
    EXPECT_FALSE(src->Seek(-5, SEEK_END));
    EXPECT_FALSE(src->Seek(0, 7));
    // Lands on 4 - 3 = 1, so three bytes remain and the request for 8 comes back short, starting
    // with the value 2.
    EXPECT_TRUE(src->Seek(-3, SEEK_END));
    EXPECT_EQ(src->Tell(), 1);
    EXPECT_EQ(src->Read(b, 8), 3u);
    EXPECT_EQ(b[0], 2);
}

}  // namespace
