// The sample data set as the normal build made it (build/data.bin), checked
// with the project's own readers: the archive and its directory, the member
// list against data/sample/inventory.tsv, the LZSS rule, every image, sound
// and music file, and every image loaded through the engine's textures.
// The sanitizer build runs these on the normal build's data.bin.
#include "engine/core/KestaMemory.h"
#include "engine/file/KestaFile.h"
#include "engine/gfx/CFontSprite2D.h"
#include "engine/gfx/KestaFontSprite.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/sound/KestaSound.h"
#include "engine/file/KestaSjis.h"
#include "game/shell/SheetRects.h"
#include "platform/AudioWave.h"
#include "platform/GfxImage.h"
#include "platform/OggDecoder.h"
#include "platform/PlatModule.h"
#include "platform/PlatText.h"
#include "tools/mvsample/Inventory.h"

#include "tests/engine/gfx/FontTestSupport.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

namespace {

using Bytes = std::vector<uint8_t>;

// 48 shifted left by 20 bits is 50,331,648 bytes, or 48 MiB.
constexpr size_t kMaxArchiveBytes = 48u << 20;

// One archive member in three views: its directory record, the bytes as they lie in the archive,
// and the bytes after unpacking. Empty content stands for a member that is empty, lies outside the
// archive or does not decode.
struct Member {
    KestaFile::KestaPackEntry entry;
    std::string path;
    Bytes stored;
    Bytes content;  // as a whole-file load gives it
};

// The archive read once for every test.
struct SampleSet {
    // Empty when the whole set was read. The constructor stops at the first archive error, which
    // leaves the later fields empty, so a test has to check this before it uses them.
    std::string error;
    Bytes archive;
    std::vector<Member> members;
    // The pointers lead into members, so members must not grow or be reassigned once this map is
    // filled, and a copy of the set would still point into the first one.
    std::map<std::string, const Member*> byPath;
    std::vector<mvsample::InventoryEntry> inventory;

    SampleSet()
    {
        const std::string text = testfiles::ReadWholeFile(MV_DATA_BIN);
        archive.assign(text.begin(), text.end());
        // The size is tested first because both the tag and the count after it are read from these
        // 8 bytes.
        if (archive.size() < 8 || std::memcmp(archive.data(), "PACK", 4) != 0) {
            error = std::string(MV_DATA_BIN) + " is missing or no PACK archive: build the normal tree first";
            return;
        }
        uint32_t count = 0;
        std::memcpy(&count, archive.data() + 4, 4);
        // The product is taken in 64 bits because count comes from the file: a huge value must not
        // wrap round to a small size and pass the test.
        if (8 + uint64_t{count} * sizeof(KestaFile::KestaPackEntry) > archive.size()) {
            error = "the directory does not fit in the archive";
            return;
        }
        for (uint32_t i = 0; i < count; ++i) {
            Member m;
            // The records follow each other from byte 8, so record i starts at 8 + i *
            // sizeof(entry). Copying the bytes out avoids reading a record at an address that may
            // not suit its alignment.
            std::memcpy(&m.entry, archive.data() + 8 + i * sizeof m.entry, sizeof m.entry);
            // A name that fills its whole field has no terminating zero, so the length is capped
            // at the size of the field.
            m.path.assign(m.entry.name, strnlen(m.entry.name, sizeof m.entry.name));
            // A member that reaches past the end keeps empty stored bytes instead of ending the
            // load. The tests then report it by its path, through PackEntryInside and the check
            // for empty content.
            if (uint64_t{m.entry.offset} + m.entry.size <= archive.size())
                m.stored.assign(archive.begin() + m.entry.offset, archive.begin() + m.entry.offset + m.entry.size);
            // The extra byte keeps the request above zero for an empty member. The buffer comes
            // from the engine's allocator because UnpackLzss gets the pointer by address and may
            // replace it; what it leaves there is read and then freed with MemFree.
            void* buffer = Kesta::MemAlloc(m.stored.size() + 1);
            std::memcpy(buffer, m.stored.data(), m.stored.size());
            uint32_t size = static_cast<uint32_t>(m.stored.size());
            if (KestaFile::UnpackLzss(&buffer, &size))
                m.content.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
            Kesta::MemFree(buffer);
            members.push_back(std::move(m));
        }
        // This runs after the last push_back, since a growing vector moves its elements and would
        // leave earlier pointers dangling. Of two members with the same path, the later one stays
        // in the map.
        for (const Member& m : members)
            byPath[m.path] = &m;
        const std::string inv = testfiles::ReadWholeFile(MV_SAMPLE_SOURCES "/inventory.tsv");
        if (!mvsample::ParseInventory(inv, &inventory, &error))
            error = "inventory.tsv: " + error;
    }
};

// The set is built on the first call and then shared by the tests of the process. It is handed out
// as const, so one test cannot change what the next one sees.
const SampleSet& Set()
{
    static const SampleSet set;
    return set;
}

class SampleData : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the bodies can rely on a set
    // that was read completely.
    void SetUp() override { ASSERT_EQ(Set().error, ""); }
};

// What mvpack list checks: sorted, unique CRCs of the stored names, every
// member inside the archive; and the size limit.
TEST_F(SampleData, TheArchiveIsSoundAndSmall)
{
    const SampleSet& s = Set();
    EXPECT_LT(s.archive.size(), kMaxArchiveBytes);
    for (size_t i = 0; i < s.members.size(); ++i) {
        const Member& m = s.members[i];
        const std::string name = KestaFile::NormalizeName(m.path);
        // The stored CRC must be that of the normalized name, not of the path as it is spelled in
        // the record.
        EXPECT_EQ(KestaFile::Crc32(name.data(), name.size()), m.entry.crc) << m.path;
        EXPECT_TRUE(KestaFile::PackEntryInside(m.entry, s.archive.size())) << m.path;
        if (i > 0) {
            // Strictly less proves two things at once: the records are sorted, and no two
            // neighbours, hence no two records, share a CRC.
            EXPECT_LT(s.members[i - 1].entry.crc, m.entry.crc) << m.path;
        }
        EXPECT_LE(m.path.size(), 64u);
    }
}

TEST_F(SampleData, TheMembersAreTheInventoryAndFollowTheLzssRule)
{
    const SampleSet& s = Set();
    std::set<std::string> listed;
    for (const mvsample::InventoryEntry& e : s.inventory) {
        listed.insert(e.path);
        const auto it = s.byPath.find(e.path);
        if (it == s.byPath.end()) {
            ADD_FAILURE() << e.path << " is listed but not in the archive";
            continue;
        }
        const Member& m = *it->second;
        // A member counts as wrapped when it has at least 8 bytes and starts with the LZSS tag.
        // This must agree with the inventory in both directions: a missing wrapper fails just as
        // an unplanned one does.
        const bool wrapped = m.stored.size() >= 8 && std::memcmp(m.stored.data(), "LZSS", 4) == 0;
        EXPECT_EQ(wrapped, e.lzss) << e.path;
        // Reading through a handle involves no unpacking, so the stored bytes must already be the
        // content.
        if (e.access == mvsample::Access::Handle) {
            EXPECT_EQ(m.stored, m.content) << e.path << ": a handle gives the stored bytes";
        }
        EXPECT_FALSE(m.content.empty()) << e.path << " is empty or does not decode";
    }
    for (const Member& m : s.members)
        EXPECT_TRUE(listed.count(m.path)) << m.path << " is in the archive but not in the inventory";
    // The loops above look paths up in a map and a set, which merge doubles. A path stored twice
    // would pass both of them, but it makes members one longer than the inventory and fails here.
    EXPECT_EQ(s.members.size(), s.inventory.size());
}

// Compares the path exactly and returns a pointer into the kSheets table, or nullptr for an image
// that has no rectangles described.
const SheetRects::Sheet* FindSheet(const std::string& path)
{
    for (const SheetRects::Sheet& sheet : SheetRects::kSheets)
        if (path == sheet.path)
            return &sheet;
    return nullptr;
}

TEST_F(SampleData, EveryImageDecodesAndHoldsItsRectangles)
{
    int images = 0, sheets = 0;
    for (const mvsample::InventoryEntry& e : Set().inventory) {
        if (e.type != "png")
            continue;
        ++images;
        // at() throws when a listed path is not in the archive, which ends this test; the member
        // list test above reports such a path by name.
        const Member& m = *Set().byPath.at(e.path);
        plat::DecodedImage image;
        ASSERT_EQ(plat::DecodeImageFromFileInMemory(m.content.data(), m.content.size(), &image), plat::RESULT_OK)
            << e.path;
        const uint32_t w = image.info.width, h = image.info.height;
        EXPECT_EQ(image.info.imageFileFormat, plat::IFF_PNG);
        // The inventory gives a minimum size, and its "-" is read as 0 x 0, which any image meets.
        // Sheets are held to their exact size further down, because their rectangles are fixed
        // pixel positions.
        EXPECT_GE(w, static_cast<uint32_t>(e.minWidth)) << e.path;
        EXPECT_GE(h, static_cast<uint32_t>(e.minHeight)) << e.path;
        EXPECT_LE(std::max(w, h), 4096u) << e.path;
        const SheetRects::Sheet* sheet = FindSheet(e.path);
        if (!sheet)
            continue;
        ++sheets;
        EXPECT_EQ(w, static_cast<uint32_t>(sheet->width)) << e.path;
        EXPECT_EQ(h, static_cast<uint32_t>(sheet->height)) << e.path;
        // Every rectangle lies in the image and has something painted in it.
        for (int c = 0; c < sheet->count; ++c) {
            const SheetRects::Cell& cell = sheet->cells[c];
            for (int k = 0; k < cell.Count(); ++k) {
                // At() takes the cell's own number, not an index from zero: with first 10 and a
                // count of 3, the loop asks for cells 10, 11 and 12.
                const SheetRects::Rect r = cell.At(cell.first + k);
                // The signs are tested before the sums are cast to unsigned. This has to be an
                // ASSERT, because the pixel loop below would otherwise read outside the image.
                ASSERT_TRUE(r.x >= 0 && r.y >= 0 && uint32_t(r.x + r.w) <= w && uint32_t(r.y + r.h) <= h)
                    << e.path << " " << cell.name;
                bool painted = false;
                // Both loops stop at the first pixel whose top eight bits are not zero, so a
                // filled cell costs few reads and just an empty one is scanned in full.
                for (int y = r.y; y < r.y + r.h && !painted; ++y)
                    for (int x = r.x; x < r.x + r.w && !painted; ++x)
                        painted = (image.At(x, y) >> 24) != 0;
                EXPECT_TRUE(painted) << e.path << " " << cell.name << " " << cell.first + k;
            }
        }
    }
    EXPECT_EQ(images, 266);  // with the particle sheet of the effect files and the talk characters
    // Equality with the table's length shows that no sheet was skipped: one whose path the
    // inventory lacks, or lists under another type, would leave the count short.
    EXPECT_EQ(sheets, static_cast<int>(std::size(SheetRects::kSheets)));
}

// Sound effects 0.1-0.3 s, the jingles and narration about a second.
TEST_F(SampleData, EverySoundIsPcmWave)
{
    int sounds = 0;
    for (const mvsample::InventoryEntry& e : Set().inventory) {
        if (e.type != "wav")
            continue;
        ++sounds;
        const Member& m = *Set().byPath.at(e.path);
        plat::WaveImage wave;
        ASSERT_EQ(plat::ParseWave(m.stored.data(), m.stored.size(), &wave), plat::WaveStatus::Ok) << e.path;
        EXPECT_EQ(wave.format.formatTag, plat::WAVE_FORMAT_PCM);
        EXPECT_TRUE(plat::IsPlayablePcm(wave.format)) << e.path;
        EXPECT_EQ(wave.format.samplesPerSec, 44100u);
        EXPECT_EQ(wave.format.bitsPerSample, 16);
        const bool stereo = e.path == "nalation/titlecall.wav";
        EXPECT_EQ(wave.format.channels, stereo ? 2 : 1) << e.path;
        // A 16-bit sample takes 2 bytes, so one second is 88,200 bytes in mono and 176,400 in
        // stereo. A mono file with 17,640 bytes of data lasts 0.2 s.
        const double seconds = wave.dataSize / (2.0 * wave.format.channels * 44100);
        const bool longer = e.path.compare(0, 9, "nalation/") == 0 || e.path.find("fanfare") != std::string::npos ||
                            e.path.find("chaptertitle") != std::string::npos ||
                            e.path == "SE/levelup.wav" || e.path == "SE/stageclear.wav" || e.path == "SE/gameover.wav";
        EXPECT_GE(seconds, longer ? 0.6 : 0.1) << e.path;
        EXPECT_LE(seconds, longer ? 1.4 : 0.3) << e.path;
    }
    // The fixed total also fails when the inventory loses its sounds, where the loop alone would
    // pass without a check.
    EXPECT_EQ(sounds, 59 + 28);
}

// The planned length the generator wrote into the comment header.
int64_t PlannedFrames(const Bytes& ogg, bool* loops)
{
    // The search covers the first 8192 bytes, or the whole file if it is shorter, so both tags
    // have to stand near the start.
    const std::string head(ogg.begin(), ogg.begin() + std::min<size_t>(ogg.size(), 8192));
    const size_t samples = head.find("SAMPLES=");
    const size_t loop = head.find("LOOP=");
    // When a tag is absent, loops is left untouched. The caller presets it to false and stops on
    // any length that is not above zero.
    if (samples == std::string::npos || loop == std::string::npos)
        return -1;
    *loops = head[loop + 5] == '1';
    // Skips the 8 characters of "SAMPLES=" and reads digits up to the first other character:
    // "SAMPLES=132300" gives 132300 frames, which is 3 s at 44,100 per second.
    return std::atoll(head.c_str() + samples + 8);
}

TEST_F(SampleData, EveryTrackDecodesToItsPlannedLength)
{
    int tracks = 0;
    for (const mvsample::InventoryEntry& e : Set().inventory) {
        if (e.type != "ogg")
            continue;
        ++tracks;
        const Member& m = *Set().byPath.at(e.path);
        bool loops = false;
        const int64_t planned = PlannedFrames(m.stored, &loops);
        ASSERT_GT(planned, 0) << e.path;
        plat::OggInfo info{};
        int64_t decoded = 0;
        ASSERT_TRUE(plat::DecodeOgg(m.stored.data(), m.stored.size(), &info, &decoded)) << e.path;
        EXPECT_EQ(info.channels, 2u);
        EXPECT_EQ(info.rate, 44100u);
        // The frame count in info and the separate count in decoded are both held to the plan, so
        // a stream that states the right length but decodes to fewer frames still fails.
        EXPECT_EQ(info.frames, planned) << e.path;
        EXPECT_EQ(decoded, planned) << e.path;
        const double seconds = planned / 44100.0;
        EXPECT_EQ(loops, e.path != "BGM/finale.ogg" && e.path != "BGM/gameover.ogg") << e.path;
        EXPECT_GE(seconds, 2.0) << e.path;
        EXPECT_LE(seconds, loops ? 4.0 : 3.0) << e.path;
    }
    EXPECT_EQ(tracks, 26);
}

// Every image through the engine's texture manager, from the archive
// mounted as the game mounts it. Under the sanitizers, where stretching an
// image over its texture is slow, one image of each size: images of one
// size take the same paths through the loader.
class SampleDataTextures : public enginetest::TextureTest {};

TEST_F(SampleDataTextures, TheEngineLoadsEveryImage)
{
    // This fixture does not derive from SampleData, so the check of the shared set has to be made
    // here.
    ASSERT_EQ(Set().error, "");
    ASSERT_TRUE(KestaFile::SetPackFile(1, "data", MV_DATA_BIN));
    std::set<std::pair<uint32_t, uint32_t>> sizes;
    for (const mvsample::InventoryEntry& e : Set().inventory) {
        if (e.type != "png")
            continue;
#ifdef MV_ONE_IMAGE_PER_SIZE
        const Member& m = *Set().byPath.at(e.path);
        plat::ImageInfo info{};
        ASSERT_EQ(plat::GetImageInfoFromFileInMemory(m.content.data(), m.content.size(), &info), plat::RESULT_OK);
        // insert() reports false in second when the size was seen before. Of two 64 x 64 images
        // the first is loaded and the second skipped.
        if (!sizes.insert({info.width, info.height}).second)
            continue;
#endif
        CTexture* texture = KestaTexture::CreateFromFile(e.path.c_str(), FORMAT_TEXTURE, 0);
        ASSERT_NE(texture, nullptr) << e.path;
        EXPECT_GE(texture->GetImageWidth(), static_cast<uint32_t>(e.minWidth)) << e.path;
        EXPECT_GE(texture->GetImageHeight(), static_cast<uint32_t>(e.minHeight)) << e.path;
        EXPECT_LE(texture->GetWidth(), 4096u);
        EXPECT_LE(texture->GetHeight(), 4096u);
        // Released inside the loop, so the textures of the whole set do not pile up in memory.
        KestaTexture::Release(texture);
    }
}

}  // namespace

namespace {

// The character list the fonts were made with, beside data.bin, as
// Shift-JIS codes.
std::vector<uint16_t> ListedCodes()
{
    std::string path = MV_DATA_BIN;
    // For "build/data.bin" this gives "build/charlist.txt". With no slash, rfind returns npos,
    // adding 1 wraps to 0, and the bare file name is left.
    path = path.substr(0, path.rfind('/') + 1) + "charlist.txt";
    const std::string sjis = plat::Utf8ToCp932(testfiles::ReadWholeFile(path));
    std::vector<uint16_t> codes;
    for (size_t i = 0; i < sjis.size();) {
        uint16_t code = 0;
        // The return value is the step to the next character, since the loop header has no
        // increment of its own. One-byte and two-byte characters can therefore stand side by side.
        i += Kesta::ReadSjisChar(sjis.c_str() + i, &code);
        if (code != '\n')
            codes.push_back(code);
    }
    return codes;
}

class SampleDataFonts : public enginetest::FontTest {};

// Every font through the engine's font sprites, from the archive: its sheets
// load, its glyph cells lie inside them, and every character of the list
// (the standard set and every character of the game's texts) has a glyph.
TEST_F(SampleDataFonts, TheEngineLoadsEveryFontWithEveryCharacter)
{
    ASSERT_EQ(Set().error, "");
    ASSERT_TRUE(KestaFile::SetPackFile(1, "data", MV_DATA_BIN));
    const std::vector<uint16_t> codes = ListedCodes();
    // A short or empty list would make the glyph search below pass too easily, so the length is
    // checked before any font is loaded.
    ASSERT_GT(codes.size(), 3500u) << "ASCII, JIS X 0208 rows 1-8 and the level-1 kanji at least";
    int fonts = 0;
    for (const mvsample::InventoryEntry& e : Set().inventory) {
        if (e.type != "zot")
            continue;
        ++fonts;
        CFontSprite2D* font = KestaFontSprite::Create(e.path.c_str(), ".tga", 1, 3048, false, FORMAT_TEXTURE);
        ASSERT_NE(font, nullptr) << e.path;
        ASSERT_GE(font->GetSheetCount(), 1);
        EXPECT_LE(font->GetSheetCount(), 32);
        for (int32_t i = 0; i < font->GetSheetCount(); ++i) {
            ASSERT_NE(font->GetSheet(i), nullptr) << e.path << " sheet " << i;
            EXPECT_LE(font->GetSheet(i)->GetImageWidth(), 4096u);
            EXPECT_LE(font->GetSheet(i)->GetImageHeight(), 4096u);
        }
        int32_t size = 0;
        font->GetFontSize(&size);
        for (const KestaFontGlyph& g : font->GetGlyphTable()) {
            // Table entries without a sheet have no cell to check. They must be passed over before
            // their sheet number is used as an index.
            if (g.sheet == KestaZot::kUnusedSheet)
                continue;
            ASSERT_LT(g.sheet, font->GetSheetCount()) << e.path;
            const CTexture* sheet = font->GetSheet(g.sheet);
            EXPECT_TRUE(g.left >= 0 && g.top >= 0 && g.right <= int32_t(sheet->GetImageWidth()) &&
                        g.bottom <= int32_t(sheet->GetImageHeight()))
                << e.path << ": a glyph cell outside its sheet at " << g.left << "," << g.top;
            // Cells are two pixels higher than the font size: a font of size 20 needs cells of 22.
            EXPECT_EQ(g.bottom - g.top, size + 2) << e.path;
        }
        int missing = 0;
        // The second condition is reached for absent glyphs alone, so missing counts them all
        // while the first five get a message. With 200 absent codes there are five lines, and the
        // check below shows 200.
        for (uint16_t code : codes)
            if (!font->FindGlyph(code) && ++missing <= 5)
                ADD_FAILURE() << e.path << " has no glyph for code " << std::hex << code;
        EXPECT_EQ(missing, 0) << e.path;
        KestaFontSprite::Release(font);
    }
    EXPECT_EQ(fonts, 8);
}

}  // namespace

namespace {

// Every sound into the engine's sound slots as the game loads them (path,
// 1, 1, 1, 1), from the archive: as instances of the sound library, which
// reads them out of the archive at their offset, and, with the library
// missing, as PCM buffers.
TEST(SampleDataSounds, TheEngineLoadsEverySoundOnBothPaths)
{
    ASSERT_EQ(Set().error, "");
    for (const bool library : {true, false}) {
        // The test has no fixture, so each round opens the file and sound layers itself and closes
        // them at the end. The second round then starts fresh, without the library.
        ASSERT_TRUE(KestaFile::Initialize());
        ASSERT_TRUE(KestaFile::SetPackFile(1, "data", MV_DATA_BIN));
        // The module has to be hidden before the sound system starts, since IsOvikaPresent is
        // checked right after Initialize.
        plat::HideModule("Ovika.dll", !library);
        // The sounds are not released one by one, so the slots must hold all 87 at the same time.
        KestaSound::SetMaxCount(200);
        ASSERT_TRUE(KestaSound::Initialize());
        ASSERT_EQ(KestaSound::IsOvikaPresent(), library);
        int sounds = 0;
        for (const mvsample::InventoryEntry& e : Set().inventory) {
            if (e.type != "wav")
                continue;
            const uint32_t slot = KestaSound::CreateFromFile(e.path.c_str(), 1, true, true, 1);
            ASSERT_NE(slot, KESTA_SOUND_NONE) << e.path << (library ? " as an instance" : " as a buffer");
            const KestaSoundSlot* s = KestaSound::GetSlot(slot);
            ASSERT_NE(s, nullptr);
            // Exactly one of the two forms may be present: an instance with the library, a buffer
            // without it. A silent fallback to the other path fails here.
            EXPECT_EQ(s->instance != nullptr, library) << e.path;
            EXPECT_EQ(s->buffers[0] != nullptr, !library) << e.path;
            ++sounds;
        }
        EXPECT_EQ(sounds, 59 + 28);
        // The sounds go first, while the archive they were loaded from is still mounted. The
        // override is lifted before the next round sets its own.
        KestaSound::Reset();
        plat::ResetModuleOverrides();
        KestaFile::Finalize();
    }
}

}  // namespace
