// The direct PNG path against libpng: random files built chunk by chunk
// (every filter, compression level and window size, IDAT split anywhere,
// other chunks, damage of every kind) decode byte for byte as libpng decodes
// them, fail where libpng fails, and the plain ones take the direct path.
#include "platform/GfxImage.h"
#include "platform/GfxImageCodec.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace plat;

namespace {

using Bytes = std::vector<uint8_t>;

// PNG stores its integers high byte first, so the shifts run 24, 16, 8, 0: a width of 70 is
// appended as 00 00 00 46.
void PutBe32(Bytes* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<uint8_t>(v >> (24 - 8 * i)));
}

// A chunk is length, type, body and CRC. The CRC is computed here from what was appended, so a
// body that was damaged beforehand still gets a matching CRC and passes that check.
void PutChunk(Bytes* out, const char* type, const Bytes& body)
{
    // The length counts the body alone, without the four type bytes or the CRC.
    PutBe32(out, static_cast<uint32_t>(body.size()));
    // Taken after the length, because the CRC covers type and body but not the length. It is an
    // index and not a pointer, since the inserts below may move the buffer.
    const size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), body.begin(), body.end());
    PutBe32(out, static_cast<uint32_t>(crc32(0, out->data() + start, static_cast<uInt>(out->size() - start))));
}

// Predicts from left (a), above (b) and upper left (c) by taking the one nearest to a + b - c.
// Ties go to a, then b, and a decoder must break them the same way. With a = 10, b = 20, c = 12: p
// = 18, the distances are 8, 2 and 6, so b is chosen.
int PaethOf(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// The rows of RGBA bytes, each filtered with its own type (a type above 4 is
// written as it is, a damaged filter byte).
Bytes FilterRows(const Bytes& rgba, uint32_t width, uint32_t height, const std::vector<uint8_t>& filters)
{
    const size_t row = size_t{width} * 4;
    Bytes out;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t f = filters[y];
        out.push_back(f);
        // Both row pointers look into the unfiltered pixels, because a decoder predicts from rows
        // it has already restored, not from filtered bytes.
        const uint8_t* cur = &rgba[y * row];
        const uint8_t* up = y ? &rgba[(y - 1) * row] : nullptr;
        for (size_t i = 0; i < row; ++i) {
            // Neighbours outside the image count as 0. The left one is four bytes back, the same
            // channel of the previous RGBA pixel.
            const int a = i >= 4 ? cur[i - 4] : 0, b = up ? up[i] : 0, c = i >= 4 && up ? up[i - 4] : 0;
            int predicted = 0;
            if (f == 1)
                predicted = a;
            else if (f == 2)
                predicted = b;
            else if (f == 3)
                predicted = (a + b) / 2;
            else if (f == 4)
                predicted = PaethOf(a, b, c);
            // The difference wraps modulo 256 and the decoder's addition wraps back: 5 - 250 is
            // stored as 11, and 11 + 250 gives 5 again. For a type above 4 the prediction is 0, so
            // the bytes go out as they are.
            out.push_back(static_cast<uint8_t>(cur[i] - predicted));
        }
    }
    return out;
}

// Compresses in one call. A positive windowBits gives the zlib wrapping, a two-byte header and a
// four-byte Adler-32 at the end, and BuildFile counts on both when it picks a byte to damage.
Bytes Deflate(const Bytes& raw, int level, int windowBits)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The output must have room for the whole stream, since a single Z_FINISH call is expected to
    // reach Z_STREAM_END. The surplus is cut off with total_out afterwards.
    Bytes out(deflateBound(&z, static_cast<uLong>(raw.size())) + 16);
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Pixels with runs (long repeats, as drawn pictures have) and noise.
Bytes RandomPixels(std::mt19937& rng, uint32_t width, uint32_t height)
{
    Bytes rgba(size_t{width} * height * 4);
    std::uniform_int_distribution<int> byte(0, 255), run(1, 300), kind(0, 2);
    for (size_t i = 0; i < rgba.size();) {
        const int n = run(rng);
        const uint8_t pixel[4] = {static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng)),
                                  static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng))};
        // About one run in three is noise; the others repeat one pixel.
        const bool noise = kind(rng) == 0;
        // Runs are whole pixels, so i starts each one on a multiple of four and k % 4 matches the
        // channel. The last run is cut where the image ends.
        for (int k = 0; k < n * 4 && i < rgba.size(); ++k, ++i)
            rgba[i] = noise ? static_cast<uint8_t>(byte(rng)) : pixel[k % 4];
    }
    return rgba;
}

struct Built {
    Bytes file;
    bool plain;  // nothing in it the direct path leaves to libpng
};

// The values run without gaps from kNone, so the test can loop over them up to kDamageKinds, which
// must stay last.
enum Damage {
    kNone,
    kBadFilterByte,
    kByteFlippedInStream,  // CRC made again: only the zlib stream is damaged
    kStreamCut,
    kStreamExtended,
    kAdlerWrong,
    kCrcWrong,
    kFileCut,
    kNoIend,
    kEmptyIdat,
    kChunkAfterIdat,
    kChunkBeforeIdat,
    kTransparency,
    kInterlaceFlag,
    kOtherColourType,
    kSmallWindow,
    kTrailingBytes,
    kDamageKinds,
};

// Each kind of damage is applied at the stage it belongs to: filter bytes before compression,
// stream damage before the chunks get their CRCs, file damage at the very end. Moving a step would
// make it test another check.
Built BuildFile(std::mt19937& rng, int damage)
{
    std::uniform_int_distribution<uint32_t> side(1, 70);
    const uint32_t width = side(rng), height = side(rng);
    const Bytes rgba = RandomPixels(rng, width, height);
    std::vector<uint8_t> filters(height);
    std::uniform_int_distribution<int> filter(0, 4);
    for (uint8_t& f : filters)
        f = static_cast<uint8_t>(filter(rng));
    if (damage == kBadFilterByte)
        filters[std::uniform_int_distribution<uint32_t>(0, height - 1)(rng)] =
            static_cast<uint8_t>(std::uniform_int_distribution<int>(5, 255)(rng));
    const int level = std::uniform_int_distribution<int>(0, 9)(rng);
    // 15 is the largest deflate window, 32 KB. The smaller ones are valid zlib streams too, but
    // such a file is not counted as plain.
    const int window = damage == kSmallWindow ? std::uniform_int_distribution<int>(9, 14)(rng) : 15;
    Bytes stream = Deflate(FilterRows(rgba, width, height, filters), level, window);
    // Picks a byte between the two-byte zlib header and the four-byte Adler-32. In a stream of 13
    // bytes that is 2 to 8, with the checksum at 9 to 12.
    std::uniform_int_distribution<size_t> inStream(2, stream.size() - 5);
    if (damage == kStreamCut)
        stream.resize(inStream(rng));
    if (damage == kStreamExtended)
        stream.push_back(static_cast<uint8_t>(rng()));
    if (damage == kAdlerWrong)
        stream.back() ^= 0x40;
    // The mask lies between 1 and 255, so the XOR cannot leave the byte unchanged.
    if (damage == kByteFlippedInStream)
        stream[inStream(rng)] ^= static_cast<uint8_t>(1 + rng() % 255);

    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    PutBe32(&ihdr, width);
    PutBe32(&ihdr, height);
    // Type 2 is RGB, type 6 is RGBA. Only the header changes; the rows still hold four bytes a
    // pixel.
    const uint8_t colourType = damage == kOtherColourType ? 2 : 6;
    ihdr.insert(ihdr.end(), {8, colourType, 0, 0, static_cast<uint8_t>(damage == kInterlaceFlag ? 1 : 0)});
    PutChunk(&file, "IHDR", ihdr);
    if (damage == kChunkBeforeIdat)
        PutChunk(&file, "tEXt", {'a', 0, 'b'});
    // The body has three two-byte samples, the layout for RGB. PNG does not allow this chunk with
    // colour type 6.
    if (damage == kTransparency)
        PutChunk(&file, "tRNS", {0, 1, 0, 2, 0, 3});
    // The stream in one to four IDAT chunks cut anywhere.
    std::vector<size_t> cuts = {0, stream.size()};
    for (int i = std::uniform_int_distribution<int>(0, 3)(rng); i > 0; --i)
        cuts.push_back(std::uniform_int_distribution<size_t>(0, stream.size())(rng));
    // The pieces run from one cut to the next, so the cuts must ascend. With 0 and the stream's
    // size among them, the pieces join up to the whole stream.
    std::sort(cuts.begin(), cuts.end());
    // Equal cuts would give an IDAT chunk without data, which is kept for the kind that asks for
    // it.
    if (damage != kEmptyIdat)
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (size_t i = 0; i + 1 < cuts.size(); ++i)
        PutChunk(&file, "IDAT", Bytes(stream.begin() + static_cast<std::ptrdiff_t>(cuts[i]),
                                      stream.begin() + static_cast<std::ptrdiff_t>(cuts[i + 1])));
    if (damage == kEmptyIdat)
        PutChunk(&file, "IDAT", {});
    if (damage == kChunkAfterIdat)
        PutChunk(&file, "tEXt", {'c', 0, 'd'});
    if (damage != kNoIend)
        PutChunk(&file, "IEND", {});
    if (damage == kTrailingBytes)
        file.insert(file.end(), {1, 2, 3});
    // Starts at 12, past the signature and the length of IHDR. The flipped bit may fall in a type,
    // a body, a CRC or a later chunk's length.
    if (damage == kCrcWrong)
        file[std::uniform_int_distribution<size_t>(12, file.size() - 1)(rng)] ^= 0x10;
    // Leaves at least the eight signature bytes and drops at least one byte.
    if (damage == kFileCut)
        file.resize(std::uniform_int_distribution<size_t>(8, file.size() - 1)(rng));
    return {file, damage == kNone || damage == kTrailingBytes};
}

TEST(GfxImagePngDirect, DecodesEveryFileExactlyAsLibpng)
{
    std::mt19937 rng(20261218);
    // Files the direct path took, and files it is expected to take. Two of the 17 kinds are plain,
    // so 60 rounds give 120 of them.
    int direct = 0, plain = 0;
    for (int round = 0; round < 60; ++round) {
        for (int damage = kNone; damage < kDamageKinds; ++damage) {
            const Built built = BuildFile(rng, damage);
            const Bytes& f = built.file;
            const std::string what = "round " + std::to_string(round) + ", damage " + std::to_string(damage);

            DecodedImage byLibpng;
            // No result is written down per kind of damage: libpng's answer is the expected one,
            // whether it succeeds or fails.
            const Result libpng = img::DecodePngWithLibpng(f.data(), f.size(), &byLibpng);
            DecodedImage ours;
            // A kept buffer with other pixels in it, as loads use.
            ours.argb.assign(std::uniform_int_distribution<size_t>(0, 9000)(rng), 0xDEADBEEFu);
            const Result decoded = img::DecodePng(f.data(), f.size(), &ours);
            ASSERT_EQ(decoded, libpng) << what;
            if (Succeeded(libpng)) {
                ASSERT_TRUE(ours.argb == byLibpng.argb) << what;
                EXPECT_EQ(ours.info.width, byLibpng.info.width) << what;
                EXPECT_EQ(ours.info.height, byLibpng.info.height) << what;
                EXPECT_EQ(ours.info.format, byLibpng.info.format) << what;
                EXPECT_EQ(ours.info.mipLevels, byLibpng.info.mipLevels) << what;
                EXPECT_EQ(ours.info.imageFileFormat, byLibpng.info.imageFileFormat) << what;
            }

            DecodedImage alone;
            // Called on its own because DecodePng's result does not tell which path produced it.
            // Declining is allowed for files that are not plain; taking one means libpng must
            // accept it with the same pixels.
            const bool tookIt = img::DecodePngDirectly(f.data(), f.size(), &alone);
            if (tookIt) {
                ++direct;
                ASSERT_EQ(libpng, RESULT_OK) << what;
                ASSERT_TRUE(alone.argb == byLibpng.argb) << what;
            }
            if (built.plain) {
                ++plain;
                EXPECT_TRUE(tookIt) << what;
            }
        }
    }
    // Each plain file is already expected to be taken, so equal counts mean that no other file
    // was.
    EXPECT_EQ(direct, plain);
}

TEST(GfxImagePngDirect, ShortOrForeignBytesAreNotTaken)
{
    const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Up to 8 bytes this is a cut signature, beyond that the signature followed by zeros. 20 bytes
    // would be room for one empty chunk: length, type and CRC.
    for (size_t n = 0; n <= signature.size() + 12; ++n) {
        // Exactly n bytes on the heap, so a read past them is caught by the
        // sanitizers.
        Bytes file(signature.begin(), signature.begin() + static_cast<std::ptrdiff_t>(std::min(n, signature.size())));
        file.resize(n, 0);
        const std::unique_ptr<uint8_t[]> exact(new uint8_t[n ? n : 1]);
        std::copy(file.begin(), file.end(), exact.get());
        DecodedImage image;
        EXPECT_FALSE(img::DecodePngDirectly(exact.get(), n, &image)) << n << " bytes";
    }
}

}  // namespace
