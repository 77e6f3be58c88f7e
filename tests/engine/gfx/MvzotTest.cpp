// The font builder, run as a program: the fonts it writes load through the
// engine with their sheets, hold what the engine's own builder makes, in the
// colour asked for; the game's eight fonts come from the shared table; bad
// arguments, faces and character lists give a message and a non-zero exit.
#include "engine/gfx/CBaseFontSheet.h"
#include "engine/gfx/CTexture.h"
#include "tools/common/GameFonts.h"

#include "tests/engine/file/ToolRunner.h"
#include "tests/engine/gfx/FontTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace enginetest {
namespace {

// Runs the builder as a separate program on the engine's program folder, then loads its fonts from
// there by relative name, as the engine does with its own files.
class MvzotTest : public FontTest {
protected:
    filetest::ToolResult Run(const std::vector<std::string>& args)
    {
        return filetest::RunTool(MVZOT_PATH, args, ProgramFolder() + "/stderr.txt");
    }
    // A character list file (UTF-8) in the program folder; its path.
    std::string List(const std::string& name, const std::string& utf8)
    {
        // The tool is its own process, so it gets the full path and not the relative name used for
        // writing.
        Write(name, Bytes(utf8.begin(), utf8.end()));
        return ProgramFolder() + "/" + name;
    }
    Held<CBaseFontSheet> Load(const std::string& zot)
    {
        Held<CBaseFontSheet> sheet(new CBaseFontSheet(nullptr));
        // A failed load is reported but the sheet is still returned, so tests that go on to use it
        // check it first.
        EXPECT_TRUE(sheet->CreateFromFile(zot.c_str(), ".tga", FORMAT_TEXTURE)) << zot;
        return sheet;
    }
    bool Exists(const std::string& relative) const
    {
        return std::filesystem::exists(ProgramFolder() + "/" + relative);
    }
};

TEST_F(MvzotTest, AFontHoldsWhatTheEnginesBuilderMakes)
{
    // Three hiragana, two kanji and three letters make the 8 glyphs; the line break and the tab in
    // the list do not count.
    const std::string list = List("chars.txt", u8"あいう\n漢字\tABC");
    const auto r = Run({"build", ProgramFolder(), "font_test", "--size", "20", "--color", "black", "--chars", list});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(std::string(r.out.begin(), r.out.end()).find("font_test: 8 glyphs"), std::string::npos);
    ASSERT_TRUE(Exists("font_test.zot"));
    ASSERT_TRUE(Exists("font/font_test_00.tga"));
    Held<CBaseFontSheet> loaded = Load("font_test.zot");
    ASSERT_TRUE(loaded);

    // The same list, in code order, built here.
    Held<CFont> font = MakeFont(20);
    Held<CBaseFontSheet> built(new CBaseFontSheet(nullptr));
    // ABC stands first here though it ends the list file, because the tool puts characters in code
    // order. In another order the glyphs would get other indices and both tables would differ.
    ASSERT_TRUE(built->Build("ABCあいう漢字", font.get(), true));
    EXPECT_EQ(loaded->GetIndexTable(), built->GetIndexTable());
    ASSERT_EQ(loaded->GetGlyphCount(), 8);
    for (int32_t i = 0; i < 8; ++i) {
        const KestaFontGlyph &a = loaded->GetGlyphTable()[static_cast<size_t>(i)],
                             &b = built->GetGlyphTable()[static_cast<size_t>(i)];
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
    }
    int32_t size = 0;
    loaded->GetFontSize(&size);
    EXPECT_EQ(size, 20);

    // The sheet is cut to 32 rows (the power of two below its one row of
    // glyphs, so the loader does not stretch it); its pixels are the built
    // alpha in black.
    CTexture* sheet = loaded->GetSheet(0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetImageWidth(), static_cast<uint32_t>(built->GetSheetWidth()));
    EXPECT_EQ(sheet->GetImageHeight(), 32u);
    const std::vector<uint32_t> got = Pixels(sheet), want = Pixels(built->GetSheet(0));
    // The two textures can differ in width, so the same pixel sits at a different offset in each
    // and needs its own row length.
    const uint32_t width = sheet->GetWidth(), builtWidth = built->GetSheet(0)->GetWidth();
    size_t ink = 0;
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < sheet->GetImageWidth(); ++x) {
            const uint32_t p = got[y * width + x];
            // The colour must be black even where the alpha is zero. From the built sheet only the
            // alpha is compared, as its colour was not asked for.
            ASSERT_EQ(p & 0xFFFFFF, 0u) << x << "," << y;
            ASSERT_EQ(p >> 24, want[y * builtWidth + x] >> 24) << x << "," << y;
            ink += (p >> 24) != 0;
        }
    // Without this count, two blank sheets would agree and pass.
    EXPECT_GT(ink, 100u);
}

TEST_F(MvzotTest, MonoFontsAreWhollyCoveredOrEmpty)
{
    const std::string list = List("chars.txt", u8"永A");
    ASSERT_EQ(Run({"build", ProgramFolder(), "m", "--size", "16", "--mono", "--chars", list}).status, 0);
    Held<CBaseFontSheet> loaded = Load("m.zot");
    ASSERT_TRUE(loaded && loaded->GetSheet(0));
    const std::vector<uint32_t> pixels = Pixels(loaded->GetSheet(0));
    // Mono glyphs have no soft edges, so an alpha between 0 and 0xFF would mean that smoothing was
    // still on.
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p >> 24 == 0 || p >> 24 == 0xFF; }));
    EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p == 0xFFFFFFFF; }))
        << "white by default";
}

TEST_F(MvzotTest, TheGamesEightFontsComeFromTheTable)
{
    // Five katakana, the full-width space, two kanji, three letters and two half-width kana add up
    // to the 13 glyphs expected of each font.
    const std::string list = List("game.txt", u8"ミラヴェス　物語ABCｶﾅ");
    // In game mode a list is given as name=path, the name saying which of the table's character
    // sets the file supplies.
    const auto r = Run({"game", ProgramFolder(), "--chars", std::string(gamefonts::kGameCharacters) + "=" + list});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const gamefonts::GameFont& row : gamefonts::kGameFonts) {
        SCOPED_TRACE(row.stem);
        Held<CBaseFontSheet> font = Load(std::string(row.stem) + ".zot");
        ASSERT_TRUE(font);
        int32_t size = 0;
        font->GetFontSize(&size);
        EXPECT_EQ(static_cast<uint32_t>(size), row.size);
        EXPECT_EQ(font->GetGlyphCount(), 13) << "the list's characters, the full-width space among them";
        ASSERT_NE(font->GetSheet(0), nullptr);
        const std::vector<uint32_t> pixels = Pixels(font->GetSheet(0));
        // Soft edges vary in alpha, so the colour is read from the first fully covered pixel; one
        // must exist, or the font is blank.
        const auto covered = std::find_if(pixels.begin(), pixels.end(), [](uint32_t p) { return p >> 24 == 0xFF; });
        ASSERT_NE(covered, pixels.end());
        EXPECT_EQ(*covered & 0xFFFFFF, row.color & 0xFFFFFF);
    }
    // --only limits the run.
    std::filesystem::remove(ProgramFolder() + "/font_rubi8.zot");
    std::filesystem::remove(ProgramFolder() + "/font_black20.zot");
    // Both files were deleted just above, so the one that is back must come from this run, and the
    // one still missing shows that the option held the others back.
    ASSERT_EQ(Run({"game", ProgramFolder(), "--only", "font_rubi8", "--chars", "game=" + list}).status, 0);
    EXPECT_TRUE(Exists("font_rubi8.zot"));
    EXPECT_FALSE(Exists("font_black20.zot"));
}

TEST_F(MvzotTest, WithoutAListEveryAddressableCodeTheFaceDrawsIsBuilt)
{
    // The small size lets thousands of glyphs fit on the single sheet expected below.
    const auto r = Run({"build", ProgramFolder(), "all", "--size", "8"});
    ASSERT_EQ(r.status, 0) << r.err;
    Held<CBaseFontSheet> font = Load("all.zot");
    ASSERT_TRUE(font);
    EXPECT_GT(font->GetGlyphCount(), 7000);
    EXPECT_LT(font->GetGlyphCount(), static_cast<int32_t>(KestaZot::kIndexEntries));
    EXPECT_EQ(font->GetSheetCount(), 1);
    // The samples reach from single-byte letters and half-width kana over kana and kanji to
    // circled digits and small Roman numerals, so a whole block of codes left out would show.
    for (const char* c : {"A", "~", "ｱ", "あ", "ヴ", "亜", "腕", "熙", "①", "ⅰ"})
        EXPECT_NE(font->FindGlyph(Code(c)), nullptr) << c;
    EXPECT_EQ(font->FindGlyph(0x8540), nullptr) << "an empty row of the code table";
    // Comparing the pointers proves that both codes lead to the same glyph entry, so they cannot
    // be given different glyphs.
    EXPECT_EQ(font->FindGlyph(0xF040), font->FindGlyph(0xE69F)) << "a user-defined code shares a kanji's index";
    EXPECT_EQ(font->FindGlyph('\t'), nullptr);
    // Characters that get no glyph in such a run are no error: the status stays 0 and the tool
    // mentions them on standard output.
    EXPECT_NE(std::string(r.out.begin(), r.out.end()).find("left out"), std::string::npos);
}

TEST_F(MvzotTest, BadArgumentsFacesAndListsFail)
{
    const std::string list = List("ok.txt", "A");
    // Status 2 is for arguments that are refused, 1 for a face or list that fails once the
    // arguments are accepted. Each message must also name the culprit or show the usage. The List
    // calls write their files while this table is built, before the first run. The byte 0xFF never
    // occurs in UTF-8, and the emoji is valid UTF-8 but has no Shift-JIS code.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{}, 2, "usage"},
        {{"make", ProgramFolder()}, 2, "usage"},
        {{"build", ProgramFolder(), "f"}, 2, "usage"},
        {{"build", ProgramFolder(), "f", "--size", "0"}, 2, "--size"},
        {{"build", ProgramFolder(), "f", "--size", "300"}, 2, "--size"},
        {{"build", ProgramFolder(), "f", "--size", "2x"}, 2, "--size"},
        {{"build", ProgramFolder(), "f", "--size", "20", "--color", "red"}, 2, "--color"},
        {{"build", ProgramFolder(), "f", "--size", "20", "--bold"}, 2, "usage"},
        {{"build", ProgramFolder(), "a_stem_too_long_for_a_sheet_name", "--size", "20"}, 2, "usage"},
        {{"game", ProgramFolder(), "--only", "font_nothing"}, 2, "usage"},
        {{"game", ProgramFolder(), "--chars", "nolist"}, 2, "usage"},
        {{"build", ProgramFolder(), "f", "--size", "20", "--face", "No Such Family Anywhere", "--chars", list}, 1,
         "fonts-ipafont-gothic"},
        {{"build", ProgramFolder(), "f", "--size", "20", "--chars", List("emoji.txt", u8"A\U0001F600")}, 1,
         "no Shift-JIS code"},
        {{"build", ProgramFolder(), "f", "--size", "20", "--chars", List("bad.txt", "A\xFF")}, 1, "not UTF-8"},
        {{"build", ProgramFolder(), "f", "--size", "20", "--chars", ProgramFolder() + "/none.txt"}, 1, "none.txt"},
    };
    for (const auto& c : cases) {
        const auto r = Run(c.args);
        const std::string all = c.args.empty() ? "" : c.args.back();
        EXPECT_EQ(r.status, c.status) << all << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << all << ": " << r.err;
    }
    // The build cases that get as far as a face or a list share the stem f, so one check after the
    // loop covers them.
    EXPECT_FALSE(Exists("f.zot")) << "a failed build writes nothing";
}

}  // namespace
}  // namespace enginetest
