// The font physical layer over the engine's font sprites inside the headless
// harness, with fonts built by mvzot from IPAGothic: fonts added and
// selected by size, characters measured, and characters drawn (what reaches
// the font sprite, and that it shows on the screen).
#include "game/adv/FontPhysicalLayer.h"
#include "tests/engine/file/ToolRunner.h"
#include "tests/game/adv/TalkScene.h"
#include "tests/harness/Harness.h"

#include "engine/gfx/KestaFontSprite.h"
#include "platform/PlatProcess.h"
#include "platform/PlatText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Characters of the fonts; "ん" and "x" are left out on purpose.
const char kChars[] = "あ、。「」　AWi ";
// The stem with ".zot" names the font file, and with "_00.tga" its texture in the "font" folder;
// the tool is given the bare stem.
const char* const kFont26 = "adv_font26";
const char* const kFont12 = "adv_font12";

std::filesystem::path Folder() { return plat::ExecutableFolder(); }

std::string Zot(const char* stem) { return std::string(stem) + ".zot"; }

class FontLayerScene : public ::testing::Test {
protected:
    // Runs once, before the first test, since the tests share the two built fonts and only load
    // them.
    static void SetUpTestSuite()
    {
        const std::string list = (Folder() / "adv_font_chars.txt").string();
        // The stream is a temporary that closes at the end of this statement, so the whole list is
        // on disk before the tool reads it.
        std::ofstream(list) << plat::Cp932ToUtf8(kChars);
        for (const auto& [stem, size] : {std::pair{kFont26, "26"}, std::pair{kFont12, "12"}}) {
            const auto r = filetest::RunTool(MVZOT_PATH,
                                             {"build", Folder().string(), stem, "--size", size, "--color", "white",
                                              "--chars", list},
                                             (Folder() / "adv_font_err.txt").string());
            ASSERT_EQ(r.status, 0) << r.err;
        }
    }
    // Removing a file that does not exist is no error, so this also clears up after a build that
    // stopped halfway.
    static void TearDownTestSuite()
    {
        for (const char* stem : {kFont26, kFont12}) {
            std::filesystem::remove(Folder() / Zot(stem));
            std::filesystem::remove(Folder() / "font" / (std::string(stem) + "_00.tga"));
        }
        for (const char* name : {"adv_font_chars.txt", "adv_font_err.txt"})
            std::filesystem::remove(Folder() / name);
        // A folder that still holds other files cannot be removed; with the error code that
        // failure is ignored instead of thrown.
        std::error_code ec;
        std::filesystem::remove(Folder() / "font", ec);  // the fonts' folder, once empty
    }
    void SetUp() override
    {
        // The hooks go in before Boot because the load hook creates the font layer; the check
        // after Boot shows that it ran. Fonts can be added only from then on.
        talkscene::Reset();
        talkscene::Current().load = [this] { font = std::make_unique<FontPhysicalLayer>(); };
        talkscene::Current().frame = [this] {
            // Empty until a test sets it, so frames before that, including any during Boot, touch
            // no font.
            if (!draw)
                return;
            // A test's drawing must fall between beginFonts and endFonts, and renderFonts follows
            // once both fonts are closed.
            font->beginFonts();
            draw();
            font->endFonts();
            font->renderFonts();
        };
        talkscene::Current().release = [this] { font.reset(); };
        ASSERT_TRUE(h.Boot());
        ASSERT_NE(font, nullptr);
        ASSERT_TRUE(font->addFont(Zot(kFont26).c_str(), 26));
        ASSERT_TRUE(font->addFont(Zot(kFont12).c_str(), 12));
    }
    void TearDown() override
    {
        EXPECT_EQ(h.Finish(), 0);
        talkscene::Reset();
    }
    // The font's own glyph cell of a character: width and height.
    std::pair<int32_t, int32_t> Glyph(const char* text)
    {
        // No glyph is -7 wide, so a call that writes nothing shows up in the comparisons.
        int32_t w = -7, h = -7;
        // Measures with the font selected at the time of the call, so a test must select its size
        // first.
        KestaFontSprite::GetCharSize(font->currentFont(), text, &w, &h);
        return {w, h};
    }
    // The characters the last frame queued.
    std::vector<harness::DrawRecord> Queued()
    {
        return harness::DrawRecorder::OfKind(h.Draws().LastFrame(), KestaDrawKind::FontChar);
    }

    std::unique_ptr<FontPhysicalLayer> font;
    std::function<void()> draw;
    // Declared last and so destroyed first, while the font and draw members that the hooks reach
    // through this still exist.
    harness::Harness h{{&talkscene::Init, &talkscene::Main}};
};

}  // namespace

TEST_F(FontLayerScene, FontsAreAddedOnceAndSelectedBySize)
{
    EXPECT_EQ(font->fontCount(), 2u);
    // True although the file does not exist: a size already held is answered without loading
    // anything. The same name under the unused size 18 fails on the next line.
    EXPECT_TRUE(font->addFont("no_such_font.zot", 26)) << "size 26 is there already";
    EXPECT_FALSE(font->addFont("no_such_font.zot", 18));
    EXPECT_FALSE(font->addFont(nullptr, 19));
    EXPECT_EQ(font->fontCount(), 2u);
    EXPECT_EQ(font->getColor(), 0xFFFFFFFFu);

    EXPECT_TRUE(font->selectFont(26, 0x8000));
    EXPECT_EQ(font->getSize(), 26);
    EXPECT_EQ(font->getFlags(), 0x8000) << "the packed-spacing bit is kept";
    CFontSprite2D* at26 = font->currentFont();
    ASSERT_NE(at26, nullptr);
    // Each refused selection must leave font, size and flags as they were. 26 + 65536 has 26 in
    // its low 16 bits, so it would match if the size were cut to 16 bits before the lookup.
    for (const auto& [size, flags] : {std::pair<int32_t, uint16_t>{18, 0}, {20, 0x8000}, {-1, 0}, {26 + 65536, 0},
                                      {26, 0x0001}}) {
        EXPECT_FALSE(font->selectFont(size, flags)) << size << " " << flags;
        EXPECT_EQ(font->currentFont(), at26);
        EXPECT_EQ(font->getSize(), 26);
        EXPECT_EQ(font->getFlags(), 0x8000);
    }
    // 0xF000 is bits 12 to 15. Bit 15 alone is accepted on the next line, so the other three cause
    // the refusal.
    EXPECT_FALSE(font->selectFont(12, 0xF000)) << "flag bits 12-14 are part of the key";
    EXPECT_TRUE(font->selectFont(12, 0x8000));
    EXPECT_TRUE(font->selectFont(12, 0));
    EXPECT_NE(font->currentFont(), at26);
    EXPECT_TRUE(font->setColor(0x80FF0000));
    EXPECT_EQ(font->getColor(), 0x80FF0000u);
}

// Without packing a character takes the larger of its cell and its glyph, the cell being half the
// font size for one byte and the full size for two. With packing it takes the glyph's own width,
// but a space or a character without a glyph keeps its cell.
TEST_F(FontLayerScene, CharactersMeasureAsTheirCells)
{
    ASSERT_TRUE(font->selectFont(26, 0));
    const int32_t a = Glyph("A").first, w = Glyph("W").first, hira = Glyph("\x82\xA0").first;
    ASSERT_GT(a, 0);
    // Without this the "W" row could not show that a wide glyph overrides the 13-pixel half cell.
    EXPECT_GT(w, 13) << "a wide letter, wider than half a cell";
    struct Case {
        const char* text;
        bool packed;
        int32_t width;
    } const cases[] = {
        {"A", false, std::max(13, a)},
        {"W", false, w},
        {"\x82\xA0", false, std::max(26, hira)},
        {" ", false, 13},
        {"\x81\x40", false, 26},             // the two-byte space is a character like any other
        {"\x82\xF1", false, 26},             // ん: no glyph, its cell
        {"x", false, 13},                    // no glyph
        {"", false, 13},
        {nullptr, false, 13},
        {"A", true, a},
        {"\x82\xA0", true, hira},
        {" ", true, 13},
        {"\x82\xF1", true, 26},
        {"x", true, 13},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(font->selectFont(26, c.packed ? 0x8000 : 0));
        // Starts at -1 so that an output left unwritten fails, also for the empty and null texts,
        // which measure as a one-byte cell.
        int32_t width = -1, height = -1;
        font->measureChar(c.text, width, height);
        EXPECT_EQ(width, c.width) << (c.text ? c.text : "(null)") << (c.packed ? " packed" : "");
        EXPECT_EQ(height, 26);
    }
    // The same missing character now measures 12 instead of 26: the fallback cell follows the
    // selected size.
    ASSERT_TRUE(font->selectFont(12, 0));
    int32_t width = 0, height = 0;
    font->measureChar("\x82\xF1", width, height);
    EXPECT_EQ(width, 12);
    EXPECT_EQ(height, 12);
}

TEST_F(FontLayerScene, CharactersAreCentredInTheirCellsAndTinted)
{
    ASSERT_TRUE(font->selectFont(26, 0));
    // The layer's colour is multiplied, channel by channel, into the colour passed with each
    // character.
    font->setColor(0xFF808080);
    draw = [this] {
        font->drawChar("\x82\xA0", 10.6f, 20.4f, 0xFFFFFFFF);  // あ
        font->drawChar("A", 40.25f, 20.0f, 0x80FF00FF);
        font->drawChar("\x81\x41", 60.0f, 20.0f, 0xFFFFFFFF);  // 、 at its left bearing
        font->drawChar(" ", 90.0f, 20.0f, 0xFFFFFFFF);         // nothing
        font->drawChar("\x82\xF1", 100.0f, 20.0f, 0xFFFFFFFF);  // ん: no glyph, nothing
        font->drawChar("", 110.0f, 20.0f, 0xFFFFFFFF);
        font->drawChar(nullptr, 110.0f, 20.0f, 0xFFFFFFFF);
    };
    ASSERT_TRUE(h.Step(2));
    const std::vector<harness::DrawRecord> queued = Queued();
    // Seven calls, three records: the space, the missing glyph, the empty text and the null queue
    // nothing.
    ASSERT_EQ(queued.size(), 3u);
    const auto [hiraW, hiraH] = Glyph("\x82\xA0");
    EXPECT_EQ(queued[0].text, "\x82\xA0");
    // The margin is halved as an integer, then the sum with the pen is floored. A glyph 23 wide
    // would give (26 - 23) / 2 = 1 and floor(11.6) = 11.
    EXPECT_EQ(queued[0].dest.x, std::floor(10.6f + static_cast<float>((26 - hiraW) / 2)));
    EXPECT_EQ(queued[0].dest.y, 20.0f);
    EXPECT_EQ(queued[0].dest.w, static_cast<float>(hiraW));
    EXPECT_EQ(queued[0].dest.h, static_cast<float>(hiraH));
    EXPECT_EQ(queued[0].z, 32767.0f);
    EXPECT_EQ(queued[0].color, 0xFF808080u) << "((0x80 + 1) x 0xFF) >> 8 = 0x80";
    EXPECT_EQ(queued[0].object, static_cast<const void*>(font->currentFont()));
    EXPECT_EQ(queued[1].dest.x, std::floor(40.25f + static_cast<float>((13 - Glyph("A").first) / 2)));
    // Alpha is ((0xFF + 1) x 0x80) >> 8 = 0x80; red and blue are ((0x80 + 1) x 0xFF) >> 8 = 0x80;
    // green is multiplied by 0 and stays 0.
    EXPECT_EQ(queued[1].color, 0x80800080u);
    int32_t bearing = 0, cell = 0, right = 0;
    ASSERT_TRUE(KestaFontSprite::GetCharMetrics(font->currentFont(), "\x81\x41", &bearing, &cell, &right));
    // Not centred like the other two: the comma keeps the offset the font itself gives it, so it
    // stays at the left of its cell.
    EXPECT_EQ(queued[2].dest.x, 60.0f + static_cast<float>(bearing));

    // The character reaches the screen: white glyph pixels inside its cell.
    const gfxtest::Image screen = talkscene::ReadBackBuffer();
    int lit = 0;
    for (int y = 20; y < 20 + hiraH; ++y)
        for (int x = static_cast<int>(queued[0].dest.x); x < queued[0].dest.x + hiraW; ++x)
            lit += screen.At(x, y) != talkscene::kClearColour;
    // A low bound that proves something was drawn there, not that the shape is right.
    EXPECT_GT(lit, 20);
}

TEST_F(FontLayerScene, PackedSpacingDrawsAtThePenWithTheGlyphsOwnSize)
{
    ASSERT_TRUE(font->selectFont(26, 0x8000));
    draw = [this] {
        font->drawChar("i", 30.5f, 7.25f, 0xFFFFFFFF);
        font->drawChar(" ", 50.0f, 7.0f, 0xFFFFFFFF);
    };
    ASSERT_TRUE(h.Step(2));
    const std::vector<harness::DrawRecord> queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    // The fractions survive: packed drawing neither centres nor floors the pen, unlike drawing in
    // cells.
    EXPECT_EQ(queued[0].dest.x, 30.5f);
    EXPECT_EQ(queued[0].dest.y, 7.25f);
    EXPECT_EQ(queued[0].dest.w, static_cast<float>(Glyph("i").first));
    // Each cached font had its frame begun and ended.
    const auto frame = h.Draws().LastFrame();
    // Two, though only the size 26 font drew: begin and end go to both fonts added in SetUp.
    EXPECT_EQ(harness::DrawRecorder::OfKind(frame, KestaDrawKind::Begin).size(), 2u);
    EXPECT_EQ(harness::DrawRecorder::OfKind(frame, KestaDrawKind::End).size(), 2u);
}

// No harness is booted, so no font can be added or selected, and the drawing calls must cope with
// having none. Measuring then writes 0 to both outputs instead of leaving them at -1.
TEST(FontLayerWithoutEngine, NothingIsDrawnAndCellsAreMeasured)
{
    FontPhysicalLayer font;
    EXPECT_FALSE(font.addFont("adv_font26.zot", 26));
    EXPECT_FALSE(font.selectFont(26, 0));
    font.beginFonts();
    font.drawChar("\x82\xA0", 0, 0, 0xFFFFFFFF);
    font.endFonts();
    font.renderFonts();
    int32_t width = -1, height = -1;
    font.measureChar("\x82\xA0", width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(FontPhysicalLayer::Modulate(0xFFFFFFFF, 0xFFFFFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(FontPhysicalLayer::Modulate(0x00000000, 0xFFFFFFFF), 0x00000000u);
    // Each channel is ((first + 1) x second) >> 8, so 0x7F with 0x80 gives (128 x 128) >> 8 =
    // 0x40. The added 1 lets 0xFF leave the other value unchanged.
    EXPECT_EQ(FontPhysicalLayer::Modulate(0x7F3F1F0F, 0x80808080), 0x40201008u);
}
