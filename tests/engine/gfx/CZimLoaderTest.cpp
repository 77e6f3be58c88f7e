// ZIM archives: finding images by name, unpacking, converting every pixel
// type, the DDS image and its loading into a surface, damaged archives, the
// surface copies.
#include "engine/gfx/CZimLoader.h"

#include "engine/core/Kesta.h"
#include "engine/file/KestaFile.h"
#include "engine/file/KestaLzss.h"
#include "engine/file/KestaPackWriter.h"
#include "engine/gfx/KestaZimWriter.h"
#include "platform/GfxDds.h"
#include "platform/GfxDevice.h"
#include "platform/GfxImage.h"

#include "tests/engine/file/FileSystemTest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace filetest;
using KestaZim::ZimImage;

namespace {

// Load reports a failure by returning this text, and success by returning null. The tests compare
// the characters, not the pointer.
const char kCannotLoad[] = "Can't Load ZIM File";

// Packs the values in the byte order of the machine, four bytes each. The copy is a single memcpy,
// because an initializer_list keeps its elements side by side.
Bytes Floats(std::initializer_list<float> values)
{
    Bytes out(values.size() * 4);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

// Low byte first whatever the machine: 0x8421 becomes 0x21, 0x84. Bits above the sixteenth are
// dropped.
Bytes Le16(std::initializer_list<uint32_t> values)
{
    Bytes out;
    for (uint32_t v : values)
        out.insert(out.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    return out;
}

// Overwrites four bytes in place, low byte first. Nothing checks the range, so `at + 4` must not
// pass the end of the buffer.
void PutLe32(Bytes* b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        (*b)[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// Where entry `index` of an archive built from `images` begins.
size_t EntryOffset(const Bytes& archive, size_t index)
{
    // Entries have no index table: each header holds at offset 28 the stored size of its pixels,
    // and the next header follows those pixels. Entry `index - 1` must therefore exist and all
    // sizes before `index` must be right. The top byte is widened before its shift, as 0x80 or
    // more shifted by 24 would not fit an int.
    size_t at = CZimLoader::kFileHeaderSize;
    for (size_t i = 0; i < index; ++i)
        at += CZimLoader::kEntryHeaderSize + (archive[at + 28] | archive[at + 29] << 8 | archive[at + 30] << 16 |
                                              static_cast<size_t>(archive[at + 31]) << 24);
    return at;
}

class ZimTest : public FileSystemTest {
protected:
    // Uses EXPECT, since ASSERT needs a function that returns void. After a failed build the test
    // goes on with whatever is in `archive`, and the writer's message is in the log.
    static Bytes Build(const std::vector<ZimImage>& images)
    {
        Bytes archive;
        std::string error;
        EXPECT_TRUE(KestaZim::BuildZim(images, &archive, &error)) << error;
        return archive;
    }
    void Write(const std::string& name, const Bytes& archive) { WriteFile(P(name), archive); }

    // Loads and hands back the DDS pixels (after the header), or the error.
    static std::string LoadPixels(const char* archive, const char* image, Bytes* pixels)
    {
        // The loader is local and its DDS memory is not used after the return, so the pixels are
        // copied out here. On an error `*pixels` keeps what it held before.
        CZimLoader loader;
        if (const char* error = loader.Load(archive, image))
            return error;
        const uint8_t* dds = static_cast<const uint8_t*>(loader.GetDDSData());
        pixels->assign(dds + plat::dds::kFileHeaderSize, dds + loader.GetDDSSize());
        return "";
    }
};

// ---- Conversion -------------------------------------------------------------------

TEST_F(ZimTest, EveryPixelTypeBecomesBgraBytes)
{
    // Turning a NaN, an infinity or a float outside the target's range into an integer is
    // undefined in C++, so the last row of the table needs the clamp to come before the cast. NaN
    // of either sign has to become 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // In a 4-bit word blue is the top nibble and alpha the lowest, and each nibble is multiplied
    // by 17: 0x8421 gives 0x88, 0x44, 0x22, 0x11. A 16-bit value is divided by 257 and truncated,
    // which differs from taking its high byte: 0x8000 gives 127 and not 128, 0x0100 gives 0 and
    // not 1, 0xFF00 gives 254 and not 255. Floats are multiplied by 255 and truncated: 0.25 gives
    // 63.75, so 63.
    const struct {
        const char* name;
        uint32_t type;
        Bytes stored;  // two pixels
        Bytes want;    // B, G, R, A of each
    } cases[] = {
        {"4-bit words", 0, Le16({0x0F0F, 0x8421}), {0x00, 0xFF, 0x00, 0xFF, 0x88, 0x44, 0x22, 0x11}},
        {"bytes", 1, {1, 2, 3, 4, 250, 251, 252, 253}, {1, 2, 3, 4, 250, 251, 252, 253}},
        {"16-bit values, truncated", 2, Le16({0xFFFF, 0x8000, 0x0101, 0, 0x00FF, 0x0100, 0xFF00, 0xFDFF}),
         {255, 127, 1, 0, 0, 0, 254, 253}},
        {"floats, truncated", 3, Floats({1.0f, 0.5f, 0.0f, 0.25f, 0.999f, 0.1f, 0.004f, 0.003f}),
         {255, 127, 0, 63, 254, 25, 1, 0}},
        {"floats out of range, infinite and NaN are clamped", 3, Floats({2.0f, -1.0f, nan, inf, -inf, -0.0f, 1e30f, -nan}),
         {255, 0, 0, 255, 0, 0, 255, 0}},
    };
    for (const auto& c : cases) {
        // Types 4 to 7 are types 0 to 3 with the pixels packed by LZSS. The writer takes the
        // unpacked pixels in both cases and packs them itself, so the same `stored` and `want`
        // serve both passes.
        for (uint32_t lzss : {0u, 4u}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", type " << c.type + lzss);
            Write("a.zim", Build({{"img", 2, 1, c.type + lzss, c.stored}}));
            Bytes pixels;
            ASSERT_EQ(LoadPixels("a.zim", "img", &pixels), "");
            EXPECT_EQ(pixels, c.want);
        }
    }
}

TEST(ZimConvert, EveryTypeToEveryType)
{
    // One pixel of blue 15/15, green 0, red 5/15, alpha 10/15 in each type.
    // The floats nearest 1/3 and 2/3 lie just above them, so they scale back
    // to whole numbers before truncation.
    const Bytes pixel[4] = {Le16({0xF05A}), {0xFF, 0x00, 0x55, 0xAA}, Le16({0xFFFF, 0, 0x5555, 0xAAAA}),
                            Floats({1.0f, 0.0f, 1.0f / 3.0f, 2.0f / 3.0f})};
    // Convert works on unpacked pixels, so on either side type 4 + n means the same layout as type
    // n. That is why the samples are picked with `% 4`.
    for (uint32_t from = 0; from < 8; ++from) {
        for (uint32_t to = 0; to < 8; ++to) {
            SCOPED_TRACE(::testing::Message() << from << " to " << to);
            // Sixteen bytes hold the largest pixel, four floats. The 0xEE filling makes a byte
            // that Convert failed to write stand out.
            Bytes out(16, 0xEE);
            CZimLoader::Convert(1, 1, from, pixel[from % 4].data(), to, out.data());
            out.resize(pixel[to % 4].size());
            // Thirds have no exact float, and the way to them differs with the source type, 5 / 15
            // from a nibble or 85 / 255 from a byte. The last bits may differ, hence the tolerance
            // instead of a byte comparison.
            if (to % 4 == 3) {
                float got[4], want[4];
                std::memcpy(got, out.data(), 16);
                std::memcpy(want, pixel[3].data(), 16);
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(got[c], want[c], 1e-6f) << c;
                continue;
            }
            EXPECT_EQ(out, pixel[to % 4]);
        }
    }
    // A type above 7 on either side writes nothing.
    Bytes out(16, 0xEE);
    // First an unknown source type, then an unknown target type, into the same buffer. Its filling
    // must survive both calls.
    CZimLoader::Convert(1, 1, 8, pixel[1].data(), 1, out.data());
    CZimLoader::Convert(1, 1, 1, pixel[1].data(), 9, out.data());
    EXPECT_EQ(out, Bytes(16, 0xEE));
}

TEST(ZimConvert, SizesAndCompression)
{
    // A pixel takes 2, 4, 8 or 16 bytes for types 0 to 3, and types 4 to 7 report the same
    // unpacked size. An unknown type, an empty side or a side above 16384 gives 0. The largest
    // image, 16384 x 16384 x 16 bytes, is exactly 2^32, which a product in 32 bits would turn into
    // 0.
    const struct {
        uint32_t width, height, type;
        size_t size;
    } cases[] = {
        {2, 2, 0, 8},     {2, 2, 1, 16},    {2, 2, 2, 32},    {2, 2, 3, 64},
        {2, 2, 4, 8},     {2, 2, 5, 16},    {2, 2, 6, 32},    {2, 2, 7, 64},
        {2, 2, 8, 0},     {0, 5, 1, 0},     {5, 0, 1, 0},     {16385, 1, 1, 0},
        {1, 16385, 1, 0}, {16384, 16384, 3, size_t{1} << 32},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CZimLoader::GetDataSize(c.width, c.height, c.type), c.size)
            << c.width << " x " << c.height << " type " << c.type;
    // Goes on to 8 and 9 because a test for bit 2 or for `type >= 4` alone could accept numbers
    // beyond the last valid type.
    for (uint32_t type = 0; type < 10; ++type)
        EXPECT_EQ(CZimLoader::IsCompressed(type), type >= 4 && type <= 7) << type;
}

// ---- The DDS image ------------------------------------------------------------------

TEST_F(ZimTest, ATwoByTwoLzssEntryMakesThe144ByteDdsImage)
{
    // Row by row these are opaque green, opaque blue, opaque red and transparent black. Four
    // different pixels show up swapped channels as well as swapped rows or columns.
    const Bytes stored = Le16({0x0F0F, 0xF00F, 0x00FF, 0x0000});
    Write("a.zim", Build({{"tile", 2, 2, 4, stored}}));
    uint32_t w = 0, h = 0, type = 99;
    // With a null buffer ReadEntry only answers questions: it returns the unpacked size, 2 x 2 x 2
    // = 8 bytes, and fills in the dimensions. The type comes back as stored, with LZSS still in
    // it, and 99 beforehand proves that it was written.
    EXPECT_EQ(CZimLoader::ReadEntry("a.zim", "tile", &w, &h, nullptr, 0, &type), 8u);
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(type, 4u);

    CZimLoader loader;
    ASSERT_EQ(loader.Load("a.zim", "tile"), nullptr);
    ASSERT_EQ(loader.GetDDSSize(), 144u);
    const uint8_t* dds = static_cast<const uint8_t*>(loader.GetDDSData());
    // The four signature bytes and the 124-byte header. The comparison covers all 128 bytes, so
    // each field not set below has to be zero, among them the pitch at 20 and the caps at 108.
    Bytes want(128, 0);
    std::memcpy(want.data(), "DDS ", 4);
    PutLe32(&want, 4, 124);
    PutLe32(&want, 8, 0x1007);
    PutLe32(&want, 12, 2);
    PutLe32(&want, 16, 2);
    PutLe32(&want, 76, 32);
    PutLe32(&want, 80, 0x41);
    PutLe32(&want, 88, 32);
    PutLe32(&want, 92, 0x00FF0000);
    PutLe32(&want, 96, 0x0000FF00);
    PutLe32(&want, 100, 0x000000FF);
    PutLe32(&want, 104, 0xFF000000);
    EXPECT_EQ(Bytes(dds, dds + 128), want);
    EXPECT_EQ(Bytes(dds + 128, dds + 144),
              (Bytes{0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0, 0, 0, 0}));
    uint32_t width = 0, height = 0, pitch = 0;
    const void* data = nullptr;
    loader.GetSize(&width, &height);
    loader.GetData(&data, &pitch);
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(height, 2u);
    // The pitch is that of the converted pixels, 2 x 4 bytes, not of the stored 16-bit words. The
    // data pointer, however, is the start of the DDS header, so a reader of pixels must skip the
    // header first.
    EXPECT_EQ(pitch, 8u);
    EXPECT_EQ(data, loader.GetDDSData());
    // Each output pointer may be null. There is no result to compare; the calls have to return
    // without writing.
    loader.GetSize(nullptr, nullptr);
    loader.GetData(nullptr, nullptr);

    // The image loads into a surface as an image file held in memory.
    plat::GfxRef<plat::GfxSystem> system(plat::CreateGfxSystem());
    plat::PresentParameters pp;
    pp.backBufferWidth = pp.backBufferHeight = 8;
    pp.backBufferFormat = plat::FMT_A8R8G8B8;
    plat::GfxRef<plat::GfxDevice> device;
    ASSERT_EQ(system->CreateDevice(0, plat::DEVTYPE_HAL, nullptr, plat::CREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                   device.Put()),
              plat::RESULT_OK);
    plat::GfxRef<plat::GfxTexture> texture;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, texture.Put()),
              plat::RESULT_OK);
    plat::GfxRef<plat::GfxSurface> level;
    ASSERT_EQ(texture->GetSurfaceLevel(0, level.Put()), plat::RESULT_OK);
    plat::ImageInfo info{};
    ASSERT_EQ(plat::LoadSurfaceFromFileInMemory(level.Get(), nullptr, loader.GetDDSData(), loader.GetDDSSize(),
                                                nullptr, plat::IMAGE_FILTER_TRIANGLE, 0, &info),
              plat::RESULT_OK);
    EXPECT_EQ(info.imageFileFormat, plat::IFF_DDS);
    EXPECT_EQ(info.format, plat::FMT_A8R8G8B8);
    plat::LockedRect locked{};
    ASSERT_EQ(level->LockRect(&locked, nullptr, plat::LOCK_READONLY), plat::RESULT_OK);
    // Rows are stepped by the pitch the lock returned, which may be larger than 2 x 4 bytes. Read
    // as a little-endian word, the bytes B, G, R, A become 0xAARRGGBB, so the first pixel 00 FF 00
    // FF reads 0xFF00FF00.
    const auto at = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, static_cast<const uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
        return v;
    };
    EXPECT_EQ(at(0, 0), 0xFF00FF00u);
    EXPECT_EQ(at(1, 0), 0xFF0000FFu);
    EXPECT_EQ(at(0, 1), 0xFFFF0000u);
    EXPECT_EQ(at(1, 1), 0x00000000u);
    level->UnlockRect();

    // Comes last because the checks above read the loader's own memory. Free leaves the loader as
    // if nothing had been loaded: null data and size 0.
    loader.Free();
    EXPECT_EQ(loader.GetDDSData(), nullptr);
    EXPECT_EQ(loader.GetDDSSize(), 0u);
}

// ---- Finding images -------------------------------------------------------------------

TEST_F(ZimTest, NamesAreFoundWithoutRegardToCase)
{
    const Bytes one = {1, 2, 3, 4};
    // The case differs in the file name as well as in the image names. The third name has 15
    // characters, the most that the writer accepts.
    Write("Sheets.ZIM", Build({{"face_a", 1, 1, 1, one},
                               {"ICON", 1, 1, 1, {5, 6, 7, 8}},
                               {"fifteen_chars_x", 1, 1, 1, {9, 9, 9, 9}}}));
    Bytes pixels;
    EXPECT_EQ(LoadPixels("sheets.zim", "FACE_A", &pixels), "");
    EXPECT_EQ(pixels, one);
    EXPECT_EQ(LoadPixels("SHEETS.zim", "icon", &pixels), "");
    EXPECT_EQ(pixels, (Bytes{5, 6, 7, 8}));
    EXPECT_EQ(LoadPixels("sheets.zim", "Fifteen_Chars_X", &pixels), "");
    uint32_t w, h, type;
    EXPECT_EQ(CZimLoader::ReadEntry("sheets.zim", "Face_A", &w, &h, nullptr, 0, &type), 4u) << "any case";
    // Near misses: a prefix of a stored name, a stored name with one more character, 16 characters
    // of which the first 15 match, an empty name and a trailing control character. Comparing only
    // the shorter length, or cutting the request to 15 characters, would wrongly find some of
    // them.
    for (const char* missing : {"face", "face_a_", "fifteen_chars_xy", "", "icon\x01"})
        EXPECT_EQ(LoadPixels("sheets.zim", missing, &pixels), kCannotLoad) << missing;
    // Far longer than the 16 bytes a header has for the name, so the lookup must cope with a
    // request of any length.
    const std::string longName(400, 'a');
    EXPECT_EQ(LoadPixels("sheets.zim", longName.c_str(), &pixels), kCannotLoad);
}

TEST_F(ZimTest, AWrongStoredSizeMakesLaterEntriesUnreachable)
{
    Bytes archive = Build({{"a", 1, 1, 1, {1, 1, 1, 1}}, {"b", 1, 1, 1, {2, 2, 2, 2}}, {"c", 1, 1, 5, {3, 3, 3, 3}}});
    Bytes pixels;
    Write("a.zim", archive);
    // Proves that the last entry can be reached while the sizes are right, so that the failures
    // below come from the patched size alone.
    ASSERT_EQ(LoadPixels("a.zim", "c", &pixels), "");
    // The pixels of "a" take 4 bytes. With 5 stored, the search looks for the next header one byte
    // too late and reads a shifted name, so neither "b" nor "c" matches.
    PutLe32(&archive, EntryOffset(archive, 0) + 28, 5);
    Write("a.zim", archive);
    EXPECT_EQ(LoadPixels("a.zim", "a", &pixels), "") << "raw pixels are read by their unpacked size";
    EXPECT_EQ(pixels, (Bytes{1, 1, 1, 1}));
    EXPECT_EQ(LoadPixels("a.zim", "b", &pixels), kCannotLoad);
    EXPECT_EQ(LoadPixels("a.zim", "c", &pixels), kCannotLoad);
    // A stored size past the end of the archive ends the search too.
    PutLe32(&archive, EntryOffset(archive, 0) + 28, 0x7FFFFFFF);
    Write("a.zim", archive);
    EXPECT_EQ(LoadPixels("a.zim", "b", &pixels), kCannotLoad);
}

// The entry at `at` (4 x 4, type 5) made 1 x n with n x 4 bytes above what
// its stream gives, yet within what a stream of its length could give: the
// size check passes and the decoder runs out.
Bytes StreamEndingEarly(Bytes archive, size_t at)
{
    // The two low bytes of the stored size are enough, as 64 equal bytes pack into a stream far
    // below 65536 bytes.
    const uint32_t stored = archive[at + 28] | archive[at + 29] << 8;
    const uint32_t pixels = static_cast<uint32_t>(KestaLzss::MaxDecodedSize(stored) / 4);
    // The entry really unpacks to 16 pixels. If the limit were no higher than that, the new
    // dimensions would ask for nothing the stream lacks, and the case would test nothing.
    EXPECT_GT(pixels, 16u);
    // The header has the width at 16, the height at 20, the pixel type at 24 and the stored size
    // at 28. Only the dimensions change here; the stream and its stored size stay intact.
    PutLe32(&archive, at + 16, 1);
    PutLe32(&archive, at + 20, pixels);
    return archive;
}

TEST_F(ZimTest, DamagedArchivesGiveCantLoad)
{
    // One raw and one packed entry, because the two take different checks: raw pixels need their
    // full size in the file, a stream must also be able to give the size that the header claims.
    const Bytes good = Build({{"img", 2, 2, 1, Bytes(16, 7)}, {"packed", 4, 4, 5, Bytes(64, 9)}});
    const size_t img = EntryOffset(good, 0), packed = EntryOffset(good, 1);
    // Changes one 32-bit field in a copy, so each case has a single defect and `good` stays whole
    // for the next.
    const auto patched = [&good](size_t at, uint32_t v) {
        Bytes b = good;
        PutLe32(&b, at, v);
        return b;
    };
    Bytes lower = good;
    std::memcpy(lower.data(), "zIm", 3);
    Write("lower.zim", lower);
    Bytes pixels;
    EXPECT_EQ(LoadPixels("lower.zim", "img", &pixels), "") << "the signature in any case";

    // Each row breaks one rule. Type 0x80000001 would pass as type 1 if only its low bits were
    // looked at. The cut at 32 + 15 leaves the entry header whole and its 16 pixel bytes one
    // short. A width of 16384 makes "packed" claim 16384 x 4 x 4 = 262144 bytes, more than its
    // short stream could ever give.
    const struct {
        const char* name;
        Bytes archive;
        const char* image;
    } cases[] = {
        {"wrong signature", patched(0, 0x0050495A), "img"},
        {"no zero after the signature", patched(0, 0x204D495A), "img"},
        {"empty file", {}, "img"},
        {"header only", Bytes(good.begin(), good.begin() + 8), "img"},
        {"entry header cut", Bytes(good.begin(), good.begin() + 30), "img"},
        {"pixel type 8", patched(img + 24, 8), "img"},
        {"pixel type above 8", patched(img + 24, 0x80000001), "img"},
        {"no width", patched(img + 16, 0), "img"},
        {"width above the limit", patched(img + 16, plat::kMaxImageSize + 1), "img"},
        {"height above the limit", patched(img + 20, 0x10000), "img"},
        {"raw pixels cut short", Bytes(good.begin(), good.begin() + img + 32 + 15), "img"},
        {"stream cut short", Bytes(good.begin(), good.end() - 1), "packed"},
        {"stream larger than the file", patched(packed + 28, 0x1000), "packed"},
        {"stream too short for its size", patched(packed + 16, 16384), "packed"},
        {"stream ends early", StreamEndingEarly(good, packed), "packed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("bad.zim", c.archive);
        // A new loader for each row, so null data and size 0 afterwards show that a failed load
        // leaves no half-made image. EXPECT_STREQ also fails when Load returns null, that is, when
        // a damaged archive loads.
        CZimLoader loader;
        EXPECT_STREQ(loader.Load("bad.zim", c.image), kCannotLoad);
        EXPECT_EQ(loader.GetDDSData(), nullptr);
        EXPECT_EQ(loader.GetDDSSize(), 0u);
    }
    // Without this check the last row above could fail for another reason, the size check, and the
    // decoder's own refusal would go untested. The null buffer makes ReadEntry stop after the
    // size.
    Write("early.zim", StreamEndingEarly(good, packed));
    uint32_t w, h, type;
    EXPECT_GT(CZimLoader::ReadEntry("early.zim", "packed", &w, &h, nullptr, 0, &type), 64u)
        << "the size passes its check; the decoder is what refuses";
    // An archive that does not exist and a null archive name give the same text as a damaged one,
    // so a caller cannot tell them apart.
    CZimLoader loader;
    EXPECT_STREQ(loader.Load("missing.zim", "img"), kCannotLoad);
    EXPECT_STREQ(loader.Load(nullptr, "img"), kCannotLoad);
}

TEST_F(ZimTest, ReadEntryFillsOnlyABufferLargeEnough)
{
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    // Raw and packed entries share one rule: the buffer must hold the unpacked size, 2 x 1 x 4 = 8
    // bytes, whatever the stored size is.
    for (uint32_t type : {1u, 5u}) {
        Write("a.zim", Build({{"x", 2, 1, type, pixels}}));
        uint32_t w = 0, h = 0, t = 0;
        Bytes buffer(8, 0);
        // One byte short gives 0 and leaves the buffer untouched, with no partial copy. The result
        // 0 is therefore the sign of failure, even though the entry exists.
        EXPECT_EQ(CZimLoader::ReadEntry("a.zim", "x", &w, &h, buffer.data(), 7, &t), 0u);
        EXPECT_EQ(buffer, Bytes(8, 0));
        EXPECT_EQ(CZimLoader::ReadEntry("a.zim", "x", &w, &h, buffer.data(), 8, &t), 8u);
        EXPECT_EQ(buffer, pixels);
        EXPECT_EQ(t, type);
    }
}

TEST_F(ZimTest, ArchivesAreFoundInPackArchivesAndALaterLoadReplacesTheImage)
{
    Bytes pack;
    std::string error;
    ASSERT_TRUE(KestaFile::BuildPack({{"gfx/ui.zim", Build({{"a", 1, 1, 1, {1, 2, 3, 4}}, {"b", 1, 2, 1, Bytes(8, 5)}})}},
                                     &pack, &error))
        << error;
    WriteFile(P("data.bin"), pack);
    // From here the archive can be reached only through the pack, as no gfx/ui.zim was written to
    // disk. The first load also uses capitals and a backslash, so the lookup has to treat both
    // spellings as one name.
    KestaFile::SetPackFile(0, "data", "data.bin");
    CZimLoader loader;
    ASSERT_EQ(loader.Load("GFX\\UI.ZIM", "a"), nullptr);
    EXPECT_EQ(loader.GetDDSSize(), 132u);
    // The same loader again without Free between. The size must be that of the new image alone:
    // the 128-byte header plus 4 bytes for "a", then plus 8 for "b".
    ASSERT_EQ(loader.Load("gfx/ui.zim", "b"), nullptr);
    EXPECT_EQ(loader.GetDDSSize(), 136u);
}

// ---- The writer ---------------------------------------------------------------------

TEST(ZimWriter, RefusesWhatCouldNotBeRead)
{
    // Right for one pixel of type 1, or for two pixels of type 0 or 4.
    const Bytes four(4, 0);
    // Apart from the fault named, each row is kept valid, so that the writer cannot refuse it for
    // another reason: the image that is too wide brings pixels of the matching size, and the one
    // without height brings none. The name with a NUL gives its length explicitly, as the literal
    // alone would end after "a".
    const struct {
        const char* name;
        std::vector<ZimImage> images;
    } cases[] = {
        {"empty name", {{"", 1, 1, 1, four}}},
        {"16-byte name", {{"sixteen_chars_xx", 1, 1, 1, four}}},
        {"NUL in a name", {{std::string("a\0b", 3), 1, 1, 1, four}}},
        {"same name in another case", {{"Face", 1, 1, 1, four}, {"fACE", 1, 1, 1, four}}},
        {"type 8", {{"a", 1, 1, 8, four}}},
        {"no height", {{"a", 1, 0, 1, {}}}},
        {"too wide", {{"a", plat::kMaxImageSize + 1, 1, 1, Bytes(4 * (plat::kMaxImageSize + 1))}}},
        {"pixels of another size", {{"a", 1, 1, 1, Bytes(3)}}},
        {"pixels of another type", {{"a", 1, 1, 0, four}}},
    };
    for (const auto& c : cases) {
        Bytes archive;
        std::string error;
        EXPECT_FALSE(KestaZim::BuildZim(c.images, &archive, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    Bytes archive;
    std::string error;
    ASSERT_TRUE(KestaZim::BuildZim({{"a", 1, 1, 1, four}, {"b", 2, 1, 4, four}}, &archive, &error)) << error;
    EXPECT_EQ(Bytes(archive.begin(), archive.begin() + 8), (Bytes{'Z', 'I', 'M', 0, 2, 0, 0, 0}));
    // The word is split low byte first: blue 0x40, green 0x80, red 0xFF, alpha 0x80.
    EXPECT_EQ(KestaZim::BgraFromArgb({0x80FF8040}), (Bytes{0x40, 0x80, 0xFF, 0x80}));
}

// ---- Surface copies -------------------------------------------------------------------

TEST(ZimDither, StaysInRangeAndFollowsTheMatrices)
{
    // Each value is scaled down before the matrix entry is added, so that full white plus the
    // largest entry is just 255: 248 + 7 for Dither5, 241 + 14 for Dither4. A larger sum would no
    // longer fit the channel once shifted down. Eight steps each way cover the 4 x 4 matrices and
    // their repetition.
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            EXPECT_LE(CZimLoader::Dither5(255, x, y), 255u);
            EXPECT_LE(CZimLoader::Dither4(255, x, y), 255u);
        }
    }
    EXPECT_EQ(CZimLoader::Dither5(0, 1, 0), 4u);
    EXPECT_EQ(CZimLoader::Dither5(100, 2, 3), 103u);  // 24900 >> 8 = 97, + 6
    EXPECT_EQ(CZimLoader::Dither5(255, 0, 3), 255u);
    EXPECT_EQ(CZimLoader::Dither4(0, 3, 1), 6u);
    EXPECT_EQ(CZimLoader::Dither4(255, 2, 1), 255u);  // 241 + 14
    EXPECT_EQ(CZimLoader::Dither4(128, 5, 4), 129u);  // 121 + 8, (5, 4) wraps to (1, 0)
}

TEST_F(ZimTest, CopiesConvertIntoEverySurfaceFormat)
{
    // A flat 4 x 4 image of a 0x80, r 0xFF, g 0x80, b 0x40.
    Write("a.zim", Build({{"flat", 4, 4, 1, KestaZim::BgraFromArgb(std::vector<uint32_t>(16, 0x80FF8040))}}));
    CZimLoader loader;
    ASSERT_EQ(loader.Load("a.zim", "flat"), nullptr);
    // R5G6B5 at (0, 0), where the matrix adds 0: red 255 scales to 248, green 128 to 124, blue 64
    // to 62, which shift down to 31, 31 and 7, so 0xFBE7. At (1, 0) the matrix adds 4, green
    // reaches 128 and blue 66, which gives 32 and 8, so 0xFC08. The X formats receive the alpha
    // bits too. The single alpha bit is not dithered: 0x80 sets it at both places, though 124
    // would not.
    const struct {
        plat::Format format;
        uint32_t at00, at10;  // the words at (0, 0) and (1, 0)
    } cases[] = {
        {plat::FMT_A8R8G8B8, 0x80FF8040, 0x80FF8040}, {plat::FMT_X8R8G8B8, 0x80FF8040, 0x80FF8040},
        {plat::FMT_R5G6B5, 0xFBE7, 0xFC08},           {plat::FMT_X1R5G5B5, 0xFDE7, 0xFE08},
        {plat::FMT_A1R5G5B5, 0xFDE7, 0xFE08},         {plat::FMT_A4R4G4B4, 0x7F73, 0x8F84},
        {plat::FMT_X4R4G4B4, 0x7F73, 0x8F84},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        std::vector<uint32_t> words(16, 0xDEADBEEF);
        // Holds for the formats in this table, whose two 32-bit ones have the lowest numbers.
        const int32_t bytes = c.format <= plat::FMT_X8R8G8B8 ? 4 : 2;
        ASSERT_TRUE(loader.CopyToSurface(words.data(), 4 * bytes, c.format));
        // `v` starts at zero because a 16-bit format copies only two bytes into it; the upper half
        // must not hold leftovers.
        const auto word = [&](int x, int y) {
            uint32_t v = 0;
            std::memcpy(&v, reinterpret_cast<const uint8_t*>(words.data()) + y * 4 * bytes + x * bytes, bytes);
            return v;
        };
        EXPECT_EQ(word(0, 0), c.at00);
        EXPECT_EQ(word(1, 0), c.at10);
        EXPECT_EQ(word(2, 2), c.at00) << "both matrices hold 0 at (2, 2) as at (0, 0)";
        // With 16-bit pixels the image fills only the first 8 of the 16 words, so the last one
        // keeps its filling. With 32-bit pixels it is the pixel (3, 3).
        EXPECT_EQ(words[15], bytes == 4 ? c.at00 : 0xDEADBEEF) << "nothing past the last row";
    }

    // A rectangle: dither counted from its own top-left, written at (2, 1).
    std::vector<uint16_t> target(4 * 3, 0x1111);
    // The arguments are the target position, the source position, the size, then the target with
    // its pitch of 4 words. Had the matrix been counted from the source position (1, 1), the first
    // word written would be 0xFBE8, the value that here belongs to the last.
    ASSERT_TRUE(loader.CopyRectToSurface(2, 1, 1, 1, 2, 2, target.data(), 8, plat::FMT_R5G6B5));
    EXPECT_EQ(target, (std::vector<uint16_t>{0x1111, 0x1111, 0x1111, 0x1111, 0x1111, 0x1111, 0xFBE7, 0xFC08,
                                             0x1111, 0x1111, 0xFC08, 0xFBE8}));

    // Formats 27 to 29 write nothing and succeed; outside 21 to 30 fails.
    std::vector<uint32_t> untouched(16, 7);
    EXPECT_TRUE(loader.CopyToSurface(untouched.data(), 16, plat::FMT_A8));
    EXPECT_EQ(untouched, std::vector<uint32_t>(16, 7));
    EXPECT_FALSE(loader.CopyToSurface(untouched.data(), 16, plat::FMT_R8G8B8));
    EXPECT_FALSE(loader.CopyToSurface(untouched.data(), 16, plat::FMT_A2B10G10R10));
    // Starting at column 3, two columns would reach column 5 of an image 4 wide. Such a rectangle
    // is refused whole rather than clipped, as is a negative start, and the target keeps its
    // contents.
    EXPECT_FALSE(loader.CopyRectToSurface(0, 0, 3, 0, 2, 1, untouched.data(), 16, plat::FMT_A8R8G8B8));
    EXPECT_FALSE(loader.CopyRectToSurface(0, 0, -1, 0, 1, 1, untouched.data(), 16, plat::FMT_A8R8G8B8));
    EXPECT_EQ(untouched, std::vector<uint32_t>(16, 7));
    CZimLoader empty;
    EXPECT_FALSE(empty.CopyToSurface(untouched.data(), 16, plat::FMT_A8R8G8B8));
}

// ---- Fuzz seeds -------------------------------------------------------------------------

// The seeds of fuzz_zim (tests/fuzz/seeds/fuzz_zim) are made here with the
// writer: MV_UPDATE_SEEDS=1 writes them. Every committed seed must hold
// images that load, so the fuzzer starts from valid archives.
TEST_F(ZimTest, EverySeedLoads)
{
    std::vector<ZimImage> types;
    for (uint32_t type = 0; type < 8; ++type) {
        Bytes pixels(CZimLoader::GetDataSize(2, 2, type));
        // Types 3 and 7 hold floats, and arbitrary bytes could form NaN or huge values. The bytes
        // 00 00 00 3F repeat the float 0.5 instead. The other types get a varied pattern, i * 37
        // cut to a byte.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(type % 4 == 3 ? (i % 4 == 3 ? 0x3F : 0) : i * 37);
        types.push_back({"t" + std::to_string(type), 2, 2, type, pixels});
    }
    const struct {
        const char* name;
        Bytes archive;
        std::vector<const char*> images;
    } seeds[] = {
        {"types.zim", Build(types), {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"}},
        {"img.zim", Build({{"other", 1, 1, 1, {1, 2, 3, 4}}, {"IMG", 5, 3, 5, Bytes(60, 0x80)}}), {"img", "other"}},
    };
    const std::string dir = std::string(MV_SEED_DIR) + "/fuzz_zim";
    const char* update = std::getenv("MV_UPDATE_SEEDS");
    for (const auto& seed : seeds) {
        // Writing comes before loading, so a fresh seed is checked in the same run. Without the
        // variable the archives built above go unused, and the files already in the directory are
        // what gets loaded.
        if (update && std::string(update) == "1")
            WriteFile(dir + "/" + seed.name, seed.archive);
        for (const char* image : seed.images) {
            CZimLoader loader;
            EXPECT_EQ(loader.Load((dir + "/" + seed.name).c_str(), image), nullptr) << seed.name << " " << image;
        }
    }
}

}  // namespace
