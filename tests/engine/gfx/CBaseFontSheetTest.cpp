// Font sheets: the compact character index, the sheet builder, the ZOT
// reader with its checks, the sheets it loads, and the ZOT writer.
#include "engine/gfx/CBaseFontSheet.h"
#include "engine/file/KestaLzss.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/KestaZimWriter.h"
#include "engine/gfx/KestaZotWriter.h"
#include "platform/GfxTgaWriter.h"

#include "tests/engine/file/FileTestUtil.h"
#include "tests/engine/gfx/FontTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace enginetest {
namespace {

using KestaZot::ZotFont;

Held<CBaseFontSheet> NewSheet() { return Held<CBaseFontSheet>(new CBaseFontSheet(nullptr)); }

TEST(FontSheetIndex, CodesFoldOntoTheIndex)
{
    // Each range subtracts its own base: 0x8041 for the first, 0xC082 for the second and 0xCA23
    // for the third. So 0x889F gives 0x889F - 0x8041 = 2142, and 0xE040 gives 8126, the same as
    // 0x9FFF. The second and third ranges overlap as well: 0xE69F - 0xC082 and 0xF040 - 0xCA23 are
    // both 9757. Codes outside the ranges give 0xFFFF.
    const struct {
        uint16_t code;
        uint16_t index;
    } cases[] = {
        {0x0000, 0},      {0x0041, 0x41},   {0x00FF, 255},                          // single bytes
        {0x8041, 0},      {0x8140, 255},    {0x889F, 2142},  {0x9FFF, 8126},        // first range
        {0xC082, 0},      {0xE040, 8126},   {0xEEFF, 11901},                        // second range
        {0xEF00, 9437},   {0xFC4B, 12840},  {0xFC4E, 12843}, {0xFC4F, 12844},       // third range
        {0xE69F, 9757},   {0xF040, 9757},                                           // one shared index
        {0x0100, 0xFFFF}, {0x8040, 0xFFFF}, {0xA000, 0xFFFF}, {0xC081, 0xFFFF},     // outside the ranges
        {0xFC50, 0xFFFF}, {0xFFFF, 0xFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CBaseFontSheet::GetCharIndex(c.code), c.index) << std::hex << c.code;
}

// With the default null extension only the header, index and glyphs are read, so a test needs no
// sheet pictures on disk.
bool Read(CBaseFontSheet& sheet, const Bytes& file, const char* extension = nullptr)
{
    return sheet.CreateFromMemory(file.data(), static_cast<uint32_t>(file.size()), extension, FORMAT_TEXTURE);
}

using FontSheetTest = FontTest;

TEST_F(FontSheetTest, AFileReadsBackAsWritten)
{
    const ZotFont font = SmallZotFont();
    auto sheet = NewSheet();
    ASSERT_TRUE(Read(*sheet, ZotBytes(font)));
    int32_t size = 0;
    sheet->GetFontSize(&size);
    EXPECT_EQ(size, 20);
    EXPECT_EQ(sheet->GetSheetCount(), 2);
    EXPECT_EQ(sheet->GetSheetWidth(), 64);
    EXPECT_EQ(sheet->GetSheetHeight(), 32);
    EXPECT_EQ(sheet->GetGlyphCount(), 4);
    EXPECT_EQ(sheet->GetSheet(0), nullptr) << "no extension, no sheets";
    const KestaFontGlyph* a = sheet->FindGlyph(0x82A0);
    ASSERT_NE(a, nullptr);
    // The values are those SmallZotFont put in. The negative `a` and `c` show that both survive
    // the file as signed numbers.
    EXPECT_EQ(a->sheet, 1);
    EXPECT_EQ(a->a, -1);
    EXPECT_EQ(a->c, -2);
    EXPECT_EQ(a->right, 22);

    int32_t aw = 0, width = 0, cw = 0;
    // Only the first character of the string is measured, so the 'x' behind 'B' plays no part.
    EXPECT_TRUE(sheet->GetCharMetrics("Bx", &aw, &width, &cw));
    EXPECT_EQ((std::vector<int32_t>{aw, width, cw}), (std::vector<int32_t>{0, 11, 1}));
    EXPECT_TRUE(sheet->GetCharMetrics("あ", nullptr, &width, nullptr)) << "every output is optional";
    EXPECT_EQ(width, 22);
    EXPECT_FALSE(sheet->GetCharMetrics("C", &aw, &width, &cw));
    EXPECT_FALSE(sheet->GetCharMetrics("\xFD\x40", &aw, &width, &cw)) << "outside the index";
    EXPECT_FALSE(sheet->GetCharMetrics(nullptr, &aw, &width, &cw));
    // Rebuild draws with the font kept from an earlier Build, and a sheet read from a file has
    // none.
    EXPECT_FALSE(sheet->Rebuild("A")) << "a font read from a file cannot be built again";
}

TEST_F(FontSheetTest, DamagedHeadersAreRefusedBeforeAnythingIsRead)
{
    const Bytes good = ZotBytes(SmallZotFont());
    // Makes a copy of the good file, cuts it or pads it with zeros to `size`, then writes `bytes`
    // at `at`. The resize comes first, so `at` plus the patch must fit in the new size. An empty
    // patch changes the length alone.
    auto patched = [&](size_t at, std::vector<uint8_t> bytes, size_t size) {
        Bytes b = good;
        b.resize(size, 0);
        for (size_t i = 0; i < bytes.size(); ++i)
            b[at + i] = bytes[i];
        return b;
    };
    // The header is 12 bytes: the sheet count is at 5, the width at 6, the height at 8 and the
    // glyph count at 10. The index brings the total to 25700; then come 32 bytes for each sheet
    // name and 12 for each glyph. A fifth glyph thus needs 12 more bytes and gets 11. The files
    // with 33 and 255 sheets are long enough, so the limit of 32 alone refuses them. The last case
    // loads although its index still names glyphs that are no longer there.
    const struct {
        const char* name;
        Bytes file;
        bool loads;
    } cases[] = {
        {"as written", good, true},
        {"signature in lower case", patched(0, {'z', 'o', 't'}, good.size()), true},
        {"signature in mixed case", patched(0, {'Z', 'o', 'T'}, good.size()), true},
        {"another signature", patched(0, {'Z', 'I', 'M'}, good.size()), false},
        {"no 0 after the signature", patched(3, {'!'}, good.size()), false},
        {"one byte short of the last glyph", patched(0, {}, good.size() - 1), false},
        {"shorter than the index", patched(0, {}, 25699), false},
        {"empty", Bytes(), false},
        {"more glyphs than the file holds", patched(10, {5, 0}, good.size() + 11), false},
        {"33 sheets", patched(5, {33}, good.size() + 32 * 33), false},
        {"255 sheets", patched(5, {255}, good.size() + 32 * 255), false},
        {"32 sheets, all there", patched(5, {32}, good.size() + 32 * 30), true},
        {"no sheet and no glyph", patched(5, {0, 64, 0, 32, 0, 0, 0}, 25700), true},
    };
    for (const auto& c : cases) {
        // A fresh sheet for each case keeps an earlier successful load from hiding a failure.
        auto sheet = NewSheet();
        EXPECT_EQ(Read(*sheet, c.file), c.loads) << c.name;
    }
    auto sheet = NewSheet();
    EXPECT_FALSE(sheet->CreateFromMemory(nullptr, 100000, nullptr, FORMAT_TEXTURE));
}

TEST_F(FontSheetTest, IndexEntriesPastTheGlyphTableFindNothing)
{
    Bytes file = ZotBytes(SmallZotFont());
    // 'B' now names glyph 4 and 'C' glyph 0xFFFE; there are four.
    const uint32_t b = KestaZot::kIndexOffset + 2 * 'B', c = KestaZot::kIndexOffset + 2 * 'C';
    // Entries are two bytes, low byte first. The high byte of 'B' is already 0, since its old
    // value was below 4, so one write is enough. Glyphs run from 0 to 3, which makes 4 the
    // smallest number that is out of range.
    file[b] = 4;
    file[c] = 0xFE;
    file[c + 1] = 0xFF;
    // The log has to be redirected before the load, because the reader reports the damage while it
    // loads.
    UseLogFile();
    auto sheet = NewSheet();
    ASSERT_TRUE(Read(*sheet, file));
    EXPECT_EQ(sheet->FindGlyph('B'), nullptr);
    EXPECT_EQ(sheet->FindGlyph('C'), nullptr);
    EXPECT_NE(sheet->FindGlyph('A'), nullptr) << "the rest of the font stays usable";
    // The reader replaces the bad entry in its own table, so code that uses the table directly
    // sees no glyph either.
    EXPECT_EQ(sheet->GetIndexTable()['B'], KestaZot::kNoGlyph);
    EXPECT_NE(LogText().find("[ 2 "), std::string::npos) << "the damage is logged with its count";
}

TEST_F(FontSheetTest, SheetsAreLoadedAndShared)
{
    WriteSheetImage("font/t_00.tga");
    ZotFont font = SmallZotFont();
    // The second name fills all 32 bytes and so has no terminator.
    font.sheetNames[1] = "font/a_name_of_thirty_two_bytes0";
    ASSERT_EQ(font.sheetNames[1].size(), 32u);
    WriteSheetImage(font.sheetNames[1] + ".tga");
    Write("t.zot", ZotBytes(font));

    auto first = NewSheet(), second = NewSheet();
    ASSERT_TRUE(first->CreateFromFile("t.zot", ".tga", FORMAT_TEXTURE));
    // The other spelling of the file name also checks that the lookup ignores case.
    ASSERT_TRUE(second->CreateFromFile("T.ZOT", ".tga", FORMAT_TEXTURE));
    ASSERT_NE(first->GetSheet(0), nullptr);
    ASSERT_NE(first->GetSheet(1), nullptr);
    EXPECT_EQ(first->GetSheet(0), second->GetSheet(0)) << "the texture manager shares a loaded sheet";
    // One reference belongs to each of the two font sheets and the manager counts none of its own,
    // so releasing `second` below brings the count down to 1.
    EXPECT_EQ(first->GetSheet(0)->GetRefCount(), 2u);
    EXPECT_EQ(first->GetSheet(0)->GetImageWidth(), 64u);
    second.reset();
    EXPECT_EQ(first->GetSheet(0)->GetRefCount(), 1u);

    // A sheet that is missing leaves its slot empty; the font still loads.
    font.sheetNames[1] = "font/missing";
    Write("m.zot", ZotBytes(font));
    auto missing = NewSheet();
    ASSERT_TRUE(missing->CreateFromFile("m.zot", ".tga", FORMAT_TEXTURE));
    EXPECT_NE(missing->GetSheet(0), nullptr);
    EXPECT_EQ(missing->GetSheet(1), nullptr);
    EXPECT_FALSE(NewSheet()->CreateFromFile("absent.zot", ".tga", FORMAT_TEXTURE));
}

TEST_F(FontSheetTest, AnExtensionWithoutADotNamesAZimArchive)
{
    Bytes archive;
    std::string error;
    // The picture is 4 pixels wide while the font's header says 64, so a width of 4 below proves
    // that the sheet came from the archive.
    ASSERT_TRUE(KestaZim::BuildZim({{"font/t_00", 4, 2, 1, Bytes(32, 0x7F)}}, &archive, &error)) << error;
    Write("sheets.zim", archive);
    Write("t.zot", ZotBytes(SmallZotFont()));
    auto sheet = NewSheet();
    // "sheets.zim" contains a dot but does not begin with one. ".tga" in the test above is
    // appended to each sheet name; this string names one archive in which the sheets are looked up
    // by name.
    ASSERT_TRUE(sheet->CreateFromFile("t.zot", "sheets.zim", FORMAT_TEXTURE));
    ASSERT_NE(sheet->GetSheet(0), nullptr);
    EXPECT_EQ(sheet->GetSheet(0)->GetImageWidth(), 4u);
    EXPECT_EQ(sheet->GetSheet(1), nullptr) << "not in the archive";
}

// ---- Building from a font --------------------------------------------------------------

TEST_F(FontSheetTest, BuildPlacesEachCharacterOnceInItsCell)
{
    Held<CFont> font = MakeFont(20);
    ASSERT_TRUE(font);
    auto sheet = NewSheet();
    // 'A' twice, あ, 漢, a character outside the index and one whose index
    // is past the table: 10 bytes in all.
    const char* list = "AあA漢\xFD\x40\xFC\x4F";
    // The side is chosen from the length of the list in bytes, not from the distinct characters.
    // 10 x 22 x 22 is 4840 pixels, more than the 4096 of a 64 x 64 sheet, so the side becomes 128.
    // A cell is 22 high because the 20-pixel font gets a border of one pixel above and below.
    ASSERT_TRUE(sheet->Build(list, font.get(), true));
    // The repeated 'A' and the two codes that have no slot in the index add no glyph, and they do
    // not make Build fail.
    EXPECT_EQ(sheet->GetGlyphCount(), 3);
    EXPECT_EQ(sheet->GetSheetCount(), 1);
    EXPECT_EQ(sheet->GetSheetWidth(), 128) << "10 x 22 x 22 pixels need a side of 128";
    EXPECT_EQ(sheet->GetSheetHeight(), 128);
    EXPECT_EQ(sheet->GetFont(), font.get());
    // One reference is the test's and one the sheet's, which keeps the font for Rebuild.
    EXPECT_EQ(font->GetRefCount(), 2u);
    EXPECT_EQ(font->GetTarget(), nullptr) << "the builder lets go of the last sheet";

    // Carries the right edge of one cell to the next: the first starts at 0 and each later one
    // where its neighbour ended. All three fit in the first row, so top stays 0.
    int32_t left = 0;
    for (const char* c : {"A", "あ", "漢"}) {
        const KestaFontGlyph* g = sheet->FindGlyph(Code(c));
        ASSERT_NE(g, nullptr) << c;
        KestaCharMetrics abc{};
        font->GetCharMetrics(Code(c), &abc);
        EXPECT_EQ(g->sheet, 0);
        EXPECT_EQ(g->a, abc.a) << c;
        EXPECT_EQ(g->c, abc.c) << c;
        // The cell is the drawn width `b` plus one border pixel on each side; `a` and `c` are
        // stored beside it and take no room on the sheet.
        EXPECT_EQ(g->cellWidth, abc.b + 2) << c;
        EXPECT_EQ(g->left, left) << c;
        EXPECT_EQ(g->right - g->left, g->cellWidth);
        EXPECT_EQ(g->top, 0);
        EXPECT_EQ(g->bottom, 22);
        left = g->right;
    }

    // Each glyph is drawn in white as the font draws it, one pixel into its
    // cell; the border and the rest of the sheet stay empty.
    const KestaFontGlyph* kan = sheet->FindGlyph(Code("漢"));
    // The reference target has the size of the sheet and the glyph is drawn at its final position,
    // so pixels can be compared at equal coordinates.
    Held<CTexture> alone = MakeTarget(128, 128);
    font->SetTarget(alone.get());
    font->Begin(false);
    font->DrawCharAA(kan->left + 1, kan->top + 1, 0xFFFFFFFF, Code("漢"));
    font->End();
    font->SetTarget(nullptr);
    const auto built = Pixels(sheet->GetSheet(0)), drawn = Pixels(alone.get());
    for (int y = 0; y < 128; ++y)
        for (int x = kan->left; x < 128; ++x) {
            const size_t i = static_cast<size_t>(y * 128 + x);
            ASSERT_EQ(built[i] >> 24, drawn[i] >> 24) << x << "," << y;
        }
    // Row 0 is the border above all three glyphs, so the index is simply x.
    for (int x = 0; x < 128; ++x)
        ASSERT_EQ(built[static_cast<size_t>(x)] >> 24, 0u) << "the top border, " << x;
}

TEST_F(FontSheetTest, CodesThatShareAnIndexShareTheFirstGlyph)
{
    Held<CFont> font = MakeFont(12);
    ASSERT_TRUE(font);
    auto sheet = NewSheet();
    // Both codes fold to index 9757. Once 0xE69F has taken the slot, 0xF040 counts as already
    // present and is not drawn, so looking up either code gives the picture of the first.
    ASSERT_TRUE(sheet->Build("\xE6\x9F\xF0\x40", font.get(), false));
    EXPECT_EQ(sheet->GetGlyphCount(), 1);
    EXPECT_EQ(sheet->FindGlyph(0xF040), sheet->FindGlyph(0xE69F));
    EXPECT_NE(sheet->FindGlyph(0xE69F), nullptr);
}

TEST_F(FontSheetTest, RebuildStartsOverWithTheSameFont)
{
    Held<CFont> font = MakeFont(16);
    ASSERT_TRUE(font);
    auto sheet = NewSheet();
    ASSERT_TRUE(sheet->Build("ABC", font.get(), true));
    // Used only to show that a sheet existed. It is not touched after Rebuild, which may have
    // released it.
    CTexture* old = sheet->GetSheet(0);
    ASSERT_NE(old, nullptr);
    ASSERT_TRUE(sheet->Rebuild("XYZあ"));
    EXPECT_EQ(sheet->GetGlyphCount(), 4);
    EXPECT_EQ(sheet->FindGlyph('A'), nullptr);
    EXPECT_NE(sheet->FindGlyph('Y'), nullptr);
    // Still the test's reference and the sheet's: building again must not add another to the same
    // font.
    EXPECT_EQ(font->GetRefCount(), 2u);
    EXPECT_FALSE(sheet->Build("A", nullptr, true));
    EXPECT_FALSE(sheet->Build(nullptr, font.get(), true));
}

TEST_F(FontSheetTest, BuiltFontsSurviveTheWriterAndTheReader)
{
    Held<CFont> font = MakeFont(18);
    ASSERT_TRUE(font);
    auto built = NewSheet();
    ASSERT_TRUE(built->Build("Miraveth　ミラヴェス漢字ｶﾅ", font.get(), true));
    // A built sheet has no file names, so the caller supplies them. One name is given for the one
    // sheet this short text fills.
    const ZotFont zot = KestaZot::FromSheet(*built, {"font/x_00"});
    EXPECT_EQ(zot.glyphs.size(), static_cast<size_t>(built->GetGlyphCount()));
    auto read = NewSheet();
    ASSERT_TRUE(Read(*read, ZotBytes(zot)));
    EXPECT_EQ(read->GetIndexTable(), built->GetIndexTable());
    ASSERT_EQ(read->GetGlyphCount(), built->GetGlyphCount());
    for (int32_t i = 0; i < read->GetGlyphCount(); ++i) {
        const KestaFontGlyph &a = read->GetGlyphTable()[static_cast<size_t>(i)],
                             &b = built->GetGlyphTable()[static_cast<size_t>(i)];
        // Comparing raw bytes covers the whole record, so a field that the writer or the reader
        // loses shows up without being listed here.
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
    }
    EXPECT_EQ(read->GetSheetWidth(), built->GetSheetWidth());
}

TEST(ZotWriter, FontsTheFormatCannotHoldAreRefused)
{
    // Each case changes one thing in a valid font, so the refusal can have no other cause. Most
    // values are the first past a limit: size 256 does not fit one byte, side 65536 does not fit
    // two, index 4 follows glyphs 0 to 3, and sheet 2 follows sheets 0 and 1. A 0 inside a name
    // would end it early when it is read back.
    const struct {
        const char* name;
        void (*change)(ZotFont&);
    } cases[] = {
        {"font size", [](ZotFont& f) { f.fontSize = 256; }},
        {"sheet side", [](ZotFont& f) { f.sheetWidth = 65536; }},
        {"33 sheets", [](ZotFont& f) { f.sheetNames.resize(33, "s"); }},
        {"a long name", [](ZotFont& f) { f.sheetNames[0] = std::string(33, 'n'); }},
        {"a 0 in a name", [](ZotFont& f) { f.sheetNames[0] = std::string("a\0b", 3); }},
        {"index length", [](ZotFont& f) { f.index.pop_back(); }},
        {"index past the glyphs", [](ZotFont& f) { f.index[7] = 4; }},
        {"glyph on no sheet", [](ZotFont& f) { f.glyphs[0].sheet = 2; }},
        {"65535 glyphs", [](ZotFont& f) { f.glyphs.resize(65535, f.glyphs[0]); }},
    };
    for (const auto& c : cases) {
        ZotFont font = SmallZotFont();
        c.change(font);
        Bytes file{1};
        std::string error;
        EXPECT_FALSE(KestaZot::BuildZot(font, &file, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    ZotFont unused = SmallZotFont();
    // This value is also beyond the two sheets, so the range check has to let it through as a
    // special case.
    unused.glyphs[1].sheet = KestaZot::kUnusedSheet;
    Bytes file;
    std::string error;
    EXPECT_TRUE(KestaZot::BuildZot(unused, &file, &error)) << "an unused record lies on no sheet";
    // 25700 bytes of header and index, 64 for two names and 48 for four glyphs make 25812.
    EXPECT_EQ(file.size(), 25700u + 2 * 32 + 4 * 12);
}

// ---- Fuzz seeds ------------------------------------------------------------------------

// The seeds of fuzz_zot (tests/fuzz/seeds/fuzz_zot) are made here:
// MV_UPDATE_SEEDS=1 writes them. Every committed seed must load, so the
// fuzzer starts from fonts the reader takes.
TEST_F(FontSheetTest, EverySeedLoads)
{
    Held<CFont> face = MakeFont(12);
    ASSERT_TRUE(face);
    auto built = NewSheet();
    ASSERT_TRUE(built->Build("Miraveth ミラヴェス　物語ｶﾅ\x82\xA0", face.get(), true));
    ZotFont lower = SmallZotFont(8);
    lower.glyphs.resize(1);
    // The index is cleared after the glyphs are cut to one; an old entry pointing at glyph 1 or
    // above would make the writer refuse the font.
    lower.index.assign(KestaZot::kIndexEntries, KestaZot::kNoGlyph);
    lower.index['A'] = 0;
    Bytes lowerFile = ZotBytes(lower);
    // Patched after writing, because the writer produces the signature in capitals. Only the first
    // letter changes, which gives a signature in mixed case.
    lowerFile[0] = 'z';
    Bytes wrapped;
    const Bytes small = ZotBytes(SmallZotFont());
    // This seed loads only if CreateFromFile unpacks LZSS before it looks for the signature.
    ASSERT_TRUE(KestaLzss::Encode(small.data(), small.size(), &wrapped));
    const struct {
        const char* name;
        Bytes file;
    } seeds[] = {
        {"small.zot", small},
        {"built.zot", ZotBytes(KestaZot::FromSheet(*built, {"font/b_00"}))},
        {"lower.zot", lowerFile},
        {"lzss.zot", wrapped},
    };
    const std::string dir = std::string(MV_SEED_DIR) + "/fuzz_zot";
    const char* update = std::getenv("MV_UPDATE_SEEDS");
    for (const auto& seed : seeds) {
        // Without the variable the files on disk are loaded, not the ones just made, so a change
        // to the fonts above does not reach the seeds until they are written again. Writing comes
        // before loading, so new seeds are checked in the same run.
        if (update && std::string(update) == "1")
            filetest::WriteFile(dir + "/" + seed.name, seed.file);
        auto sheet = NewSheet();
        EXPECT_TRUE(sheet->CreateFromFile((dir + "/" + seed.name).c_str(), nullptr, FORMAT_TEXTURE)) << seed.name;
        EXPECT_GT(sheet->GetGlyphCount(), 0) << seed.name;
    }
}

// ---- Building on a device with small textures ------------------------------------------

// Textures of at most 32 x 32: each sheet holds one row of glyphs.
class SmallSheetTest : public FontSheetTest {
protected:
    void SetUp() override
    {
        // The real capabilities are read first and only the two size limits replaced, so the rest
        // of the device behaves as usual. This has to happen before the base SetUp, so that the
        // limits are already in place when it runs.
        plat::GfxRef<plat::GfxSystem> real(plat::CreateGfxSystem());
        plat::DeviceCaps caps{};
        ASSERT_EQ(real->GetDeviceCaps(0, plat::DEVTYPE_HAL, &caps), plat::RESULT_OK);
        caps.maxTextureWidth = m_side.first;
        caps.maxTextureHeight = m_side.second;
        answers.deviceCaps = caps;
        FontSheetTest::SetUp();
    }

    // `count` different kanji of level 1, from 亜 on.
    static std::string Kanji(int count)
    {
        std::string list;
        for (uint32_t code = 0x889F; count > 0; ++code) {
            // Skips values that are not valid trail bytes: below 0x40, above 0xFC, and 0x7F. After
            // 0x88FC the next code used is therefore 0x8940. For 2200 characters the lead byte
            // gets as far as 0x94, still inside the first lead byte range.
            if ((code & 0xFF) < 0x40 || (code & 0xFF) > 0xFC || (code & 0xFF) == 0x7F)
                continue;
            list.push_back(static_cast<char>(code >> 8));
            list.push_back(static_cast<char>(code & 0xFF));
            --count;
        }
        return list;
    }

    // Largest texture width and height. SetUp reads it, so a derived fixture must set it before
    // calling this SetUp.
    std::pair<uint32_t, uint32_t> m_side{32, 32};
};

TEST_F(SmallSheetTest, ThirtyOneSheetsAreTheMost)
{
    Held<CFont> font = MakeFont(20);
    ASSERT_TRUE(font);
    // A 20-pixel kanji needs about 21 of the 32 columns: one per sheet.
    auto fits = NewSheet();
    ASSERT_TRUE(fits->Build(Kanji(31).c_str(), font.get(), true));
    EXPECT_EQ(fits->GetSheetCount(), 31);
    EXPECT_EQ(fits->GetGlyphCount(), 31);
    // Each kanji takes two bytes, so offset 60 is the 31st, which lies alone on sheet 30. The
    // temporary string lives until the end of this statement, long enough for Code to read it.
    EXPECT_EQ(fits->FindGlyph(Code(Kanji(31).c_str() + 60))->sheet, 30);
    EXPECT_NE(fits->GetSheet(30), nullptr);

    UseLogFile();
    auto tooMany = NewSheet();
    // The 32nd kanji would need a 32nd sheet. The builder stops at 31, one fewer than the reader
    // accepts from a file, and the sheets made so far remain after the failure.
    EXPECT_FALSE(tooMany->Build(Kanji(32).c_str(), font.get(), true));
    EXPECT_EQ(tooMany->GetSheetCount(), 31);
    EXPECT_NE(LogText().find("[ 31 "), std::string::npos);
}

class TallSheetTest : public SmallSheetTest {
protected:
    void SetUp() override
    {
        // Must come before the base SetUp, which copies these limits into the device's
        // capabilities.
        m_side = {8, 4096};
        SmallSheetTest::SetUp();
    }
};

TEST_F(TallSheetTest, SmallFontsFillMoreRowsThanAFixedTableWouldHold)
{
    // A 1-pixel font on sheets 8 wide: cells 3 high, two glyphs a row. The
    // long run of 'A' in front makes the sheet 4096 high: 1365 rows.
    Held<CFont> font = MakeFont(1);
    ASSERT_TRUE(font);
    // The repeated 'A' adds a single glyph but counts in full towards the sheet size, which drives
    // the height up to the limit. 2200 kanji and one 'A' are 2201 glyphs, or about 1101 rows at
    // two a row: more than 1024, yet within the 1365 that fit, so one sheet is enough.
    const std::string list = std::string(500000, 'A') + Kanji(2200);
    auto sheet = NewSheet();
    ASSERT_TRUE(sheet->Build(list.c_str(), font.get(), true));
    EXPECT_EQ(sheet->GetSheetHeight(), 4096);
    EXPECT_EQ(sheet->GetSheetCount(), 1);
    int32_t lowest = 0;
    for (int32_t i = 0; i < sheet->GetGlyphCount(); ++i)
        lowest = std::max<int32_t>(lowest, sheet->GetGlyphTable()[static_cast<size_t>(i)].top);
    // Rows are 3 pixels high and start at 0, so top / 3 is the row number.
    EXPECT_GT(lowest / 3, 1024) << "rows past the 1024th are used";
}

}  // namespace
}  // namespace enginetest
