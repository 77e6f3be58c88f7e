// The font renderer and the font manager: creation, the blits, clipping,
// the string layouts, the anti-alias fallback and the stack of fonts.
#include "engine/gfx/CFont.h"
#include "engine/gfx/CFontMgr.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaFont.h"

#include "tests/engine/gfx/FontTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace enginetest {
namespace {

using plat::Format;

// The colour every drawing test uses: r 0xC0, g 0x80, b 0x40.
constexpr uint32_t kColor = 0x80C08040;

// ---- Blits and clipping, on plain memory -----------------------------------------------

struct BlitCase {
    const char* name;
    void (*blit)(const CFont::BlitRecord&, const CFont::BlitRecord&, uint32_t);
    bool wide;  // 32-bit destination pixels
    // The three pixels from dest.left on. A 16-bit format keeps its value in the low half with the
    // high half zero, which is how the loop below reads it back.
    std::vector<uint32_t> want;
};

// The alpha of the colour itself, 0x80, plays no part: a fully covered pixel comes out opaque. The
// mono blits leave the destination alone where the source is empty, while the grey blits write the
// colour there with alpha 0.
TEST(FontBlit, EachFormatPacksTheColourAsItsTableSays)
{
    // Source pixel 0 covered, 1 barely (grey level 1), 2 empty; the mono
    // source sets pixel 0 only.
    uint8_t mono[4] = {0x80, 0, 0, 0};
    // A grey level becomes alpha as 4 x level - 1, so 64 gives 255 and 1 gives 3, while level 0
    // stays 0. A 4444 pixel keeps the top four bits of that alpha, so 3 falls to 0 and pixel 1
    // ends up the same as the empty pixel 2.
    uint8_t gray[4] = {64, 1, 0, 0};
    // For 565 the colour packs as 24 << 11, 32 << 5 and 8, which is 0xC000 + 0x400 + 8 = 0xC408.
    // For 1555 it is the alpha bit 0x8000 + 0x6000 + 0x200 + 8 = 0xE208.
    const BlitCase cases[] = {
        {"mono 8888", &CFont::BlitMono8888, true, {0xFFC08040, 0xAAAAAAAA, 0xAAAAAAAA}},
        {"mono 565", &CFont::BlitMono565, false, {0xC408, 0xAAAA, 0xAAAA}},
        {"mono 1555", &CFont::BlitMono1555, false, {0xE208, 0xAAAA, 0xAAAA}},
        {"mono 4444", &CFont::BlitMono4444, false, {0xFC84, 0xAAAA, 0xAAAA}},
        {"grey 8888", &CFont::BlitGray8888, true, {0xFFC08040, 0x03C08040, 0x00C08040}},
        {"grey 4444", &CFont::BlitGray4444, false, {0xFC84, 0x0C84, 0x0C84}},
    };
    for (const BlitCase& c : cases) {
        const bool isGray = c.blit == &CFont::BlitGray8888 || c.blit == &CFont::BlitGray4444;
        // The 0xAA fill tells an untouched pixel from one written as 0. Sixteen bytes are exactly
        // the four 32-bit pixels of the wide row, so a wide blit has no room to spare on the
        // right.
        std::vector<uint8_t> dest(16, 0xAA);
        const int32_t bpp = c.wide ? 4 : 2;
        // Destination pixel 1 of a row of 4: the blit starts at dest.left.
        const CFont::BlitRecord d{1, 0, 4, 1, 4 * bpp, dest.data()};
        const CFont::BlitRecord s{0, 0, 3, 1, 4, isGray ? gray : mono};
        c.blit(d, s, kColor);
        for (size_t i = 0; i < 3; ++i) {
            // Zeroed for each pixel because a 16-bit format copies two bytes and the comparison
            // uses four.
            uint32_t got = 0;
            std::memcpy(&got, dest.data() + (i + 1) * static_cast<size_t>(bpp), static_cast<size_t>(bpp));
            EXPECT_EQ(got, c.want[i]) << c.name << " pixel " << i;
        }
        uint32_t before = 0;
        std::memcpy(&before, dest.data(), static_cast<size_t>(bpp));
        EXPECT_EQ(before & 0xFFFF, 0xAAAAu) << c.name << ": nothing left of dest.left";
    }
}

// Nine pixels make row 0 run on into a second byte, so the step from the last bit of one byte to
// the first of the next is covered. Row 1 shows that the source pitch, not the two bytes in use,
// leads to the next row. The colour has alpha 0 and still comes out opaque.
TEST(FontBlit, MonoBitsAreReadMostSignificantFirst)
{
    // Row 0: bits 0x21 0x80 = pixels 2, 7 and 8; row 1 starts 4 bytes on.
    uint8_t src[8] = {0x21, 0x80, 0, 0, 0x01, 0, 0, 0};
    // Ten columns for a blit nine wide: column 9 has to stay 0. The destination pitch of 40 bytes
    // is ten pixels of four bytes.
    uint32_t dest[2][10] = {};
    CFont::BlitMono8888({0, 0, 9, 2, 40, reinterpret_cast<uint8_t*>(dest)}, {0, 0, 9, 2, 4, src}, 0x123456);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool set = (y == 0 && (x == 2 || x == 7 || x == 8)) || (y == 1 && x == 7);
            EXPECT_EQ(dest[y][x], set ? 0xFF123456u : 0u) << x << "," << y;
        }
}

// An edge cut from the destination moves the same source edge by the same number of pixels: a
// right edge of 12 cut to 10 takes the source's from 4 to 2. A rectangle left with zero width
// still counts as visible; the result is false once an edge has crossed its opposite, as with left
// 12 and right 10. Both records are changed even then.
TEST(FontBlit, ClipRectCutsBothRectanglesAlike)
{
    using Edges = std::vector<int32_t>;  // left, top, right, bottom
    const struct {
        const char* name;
        Edges dest, source;
        bool visible;
        Edges wantDest, wantSource;
    } cases[] = {
        {"inside", {2, 3, 6, 8}, {0, 0, 4, 5}, true, {2, 3, 6, 8}, {0, 0, 4, 5}},
        {"left", {-3, 0, 4, 5}, {0, 0, 7, 5}, true, {0, 0, 4, 5}, {3, 0, 7, 5}},
        {"top", {0, -2, 4, 3}, {0, 0, 4, 5}, true, {0, 0, 4, 3}, {0, 2, 4, 5}},
        {"right", {8, 0, 12, 5}, {0, 0, 4, 5}, true, {8, 0, 10, 5}, {0, 0, 2, 5}},
        {"bottom", {0, 7, 4, 12}, {0, 0, 4, 5}, true, {0, 7, 4, 10}, {0, 0, 4, 3}},
        {"touching the right edge", {10, 0, 12, 5}, {0, 0, 2, 5}, true, {10, 0, 10, 5}, {0, 0, 0, 5}},
        {"past the right edge", {12, 0, 15, 5}, {0, 0, 3, 5}, false, {12, 0, 10, 5}, {0, 0, -2, 5}},
        {"above the top", {0, -9, 4, -4}, {0, 0, 4, 5}, false, {0, 0, 4, -4}, {0, 9, 4, 5}},
    };
    // ClipRect is checked on edges alone, so the records carry no pitch and no pixels.
    auto record = [](const Edges& e) { return CFont::BlitRecord{e[0], e[1], e[2], e[3], 0, nullptr}; };
    auto edges = [](const CFont::BlitRecord& r) { return Edges{r.left, r.top, r.right, r.bottom}; };
    for (const auto& c : cases) {
        CFont::BlitRecord d = record(c.dest), s = record(c.source);
        EXPECT_EQ(CFont::ClipRect(&d, &s, 10, 10), c.visible) << c.name;
        EXPECT_EQ(edges(d), c.wantDest) << c.name;
        EXPECT_EQ(edges(s), c.wantSource) << c.name;
    }
}

// ---- Fonts on the engine's device ------------------------------------------------------

// Columns and rows of the pixels with some alpha.
struct Ink {
    // The start values lose against the first inked pixel in every min and max. Right and bottom
    // are one past the last inked column and row, so they are at least 1 once something was found
    // and -1 means an empty picture.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Any() const { return right >= 0; }
};

// Index i of the row-major pixels is column i % width, row i / width. The default mask picks the
// alpha of a 32-bit pixel; for a 16-bit format without alpha the caller passes 0xFFFF, so that a
// nonzero pixel counts as ink.
Ink InkOf(const std::vector<uint32_t>& pixels, int width, uint32_t alphaMask = 0xFF000000)
{
    Ink ink;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (!(pixels[i] & alphaMask))
            continue;
        const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
        ink.left = std::min(ink.left, x);
        ink.top = std::min(ink.top, y);
        ink.right = std::max(ink.right, x + 1);
        ink.bottom = std::max(ink.bottom, y + 1);
    }
    return ink;
}

// Adds one drawing helper to the shared fixture. Draw takes the string call as a member pointer,
// so the mono and grey calls can be compared on targets that are otherwise alike.
class CFontTest : public FontTest {
protected:
    // The string drawn at (x, y) into a fresh target: the pixels and the
    // call's result.
    std::vector<uint32_t> Draw(CFont& font, int32_t (CFont::*call)(int32_t, int32_t, uint32_t, const char*),
                               const char* text, int32_t x, int32_t y, int32_t* advance = nullptr,
                               Format format = plat::FMT_A8R8G8B8)
    {
        Held<CTexture> target = MakeTarget(128, 64, format);
        // The target is set before Begin and read back after End, once the font has finished with
        // it.
        font.SetTarget(target.get());
        font.Begin(false);
        const int32_t moved = (font.*call)(x, y, kColor, text);
        font.End();
        // Leaves the font without a target, so a later Begin in the same test does not go on
        // drawing into this one.
        font.SetTarget(nullptr);
        if (advance)
            *advance = moved;
        return Pixels(target.get());
    }
};

TEST_F(CFontTest, CreationSucceedsOrSaysItFailed)
{
    // Has to come before the first Create, since the test reads the creation lines back from this
    // file.
    UseLogFile();
    Held<CFont> font(Fonts().Create("IPAGothic", 20, false, false));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetSize(), 20u);
    EXPECT_EQ(font->GetRefCount(), 1u);
    EXPECT_EQ(font->GetTextMetrics().height, 20);
    // A face fontconfig cannot give is a failure, never a font that draws
    // in something else.
    EXPECT_EQ(Fonts().Create("No Such Family Anywhere", 20, false, false), nullptr);
    // A size of 5000 is refused although the face exists; this is the second of the two failures
    // counted below.
    EXPECT_EQ(Fonts().Create("IPAGothic", 5000, false, false), nullptr);
    // Dropped before the log is read, because the destructor's line is one of those looked for.
    font.reset();
    const std::string log = LogText();
    EXPECT_NE(log.find("FONT FACE [ IPAGothic ] : FONT SIZE [ 20 ] : "), std::string::npos);
    EXPECT_NE(log.find("Success!"), std::string::npos);
    EXPECT_NE(log.find("No Such Family Anywhere"), std::string::npos) << "the reason is logged";
    size_t failures = 0;
    for (size_t at = log.find("Failed!"); at != std::string::npos; at = log.find("Failed!", at + 1))
        ++failures;
    EXPECT_EQ(failures, 2u);
    EXPECT_NE(log.find("CFont Destruct"), std::string::npos);
}

// With a 20-pixel font a single-byte character moves on by 10 and a double-byte one by 20,
// whatever the glyph's width. The result is measured from the start of the last line and leaves
// out the x of 5: "AB\nC" gives 10, for the C alone. The mono and the grey call have to agree.
TEST_F(CFontTest, FixedPitchAdvancesByCells)
{
    Held<CFont> font = MakeFont(20);
    ASSERT_TRUE(font);
    KestaCharMetrics space{}, wide{};
    font->GetCharMetrics(' ', &space);
    // 0x8140 is the full-width space in Shift-JIS, the character of the full-width case in the
    // table.
    font->GetCharMetrics(0x8140, &wide);
    const struct {
        const char* text;
        int32_t fixed;
        const char* why;
    } cases[] = {
        {"AB", 20, "two single-byte characters take half a cell each"},
        {"あ", 20, "a double-byte character takes a cell"},
        {"Aあi", 40, "mixed"},
        {"\t", 80, "a tab: four cells (control characters have no widths)"},
        {"A\tB", 100, "a tab between"},
        {" ", space.a + 10, "a space: A and half a cell"},
        {"　", wide.a + 20, "a full-width space: A and a cell"},
        {"\b", 10, "a backspace is a character here"},
        {"AB\nC", 10, "a line feed starts the line again"},
        {"AB\rあ", 20, "so does a carriage return"},
        {"", 0, "nothing"},
    };
    for (const auto& c : cases) {
        Held<CTexture> target = MakeTarget(64, 64);
        font->SetTarget(target.get());
        font->Begin(false);
        EXPECT_EQ(font->DrawString(5, 0, kColor, c.text), c.fixed) << c.why;
        EXPECT_EQ(font->DrawStringAA(5, 0, kColor, c.text), c.fixed) << c.why;
        font->End();
    }
    font->SetTarget(nullptr);
}

// Here a glyph moves on by b, the width of its black box, without its bearings. Blanks have no box
// to go by and take fixed steps: 10 for a space, 20 for a full-width space and 80 for a tab. A
// backspace goes back a whole cell of 20, where the fixed-pitch calls above count it as a
// character of 10.
TEST_F(CFontTest, ProportionalAdvancesByBlackBoxes)
{
    Held<CFont> font = MakeFont(20);
    ASSERT_TRUE(font);
    auto b = [&](const char* c) {
        KestaCharMetrics m{};
        font->GetCharMetrics(Code(c), &m);
        return m.b;
    };
    const struct {
        const char* text;
        int32_t want;
    } cases[] = {
        {"AB", b("A") + b("B")}, {"i漢", b("i") + b("漢")}, {"\t", 80},     {"A\bB", b("A") - 20 + b("B")},
        {" ", 10},               {"　", 20},                 {"AB\nC", b("C")},
    };
    Held<CTexture> target = MakeTarget(64, 64);
    font->SetTarget(target.get());
    font->Begin(false);
    for (const auto& c : cases) {
        EXPECT_EQ(font->DrawStringP(0, 0, kColor, c.text), c.want) << c.text;
        EXPECT_EQ(font->DrawStringPAA(0, 0, kColor, c.text), c.want) << c.text;
    }
    font->End();
    font->SetTarget(nullptr);
}

// DrawString adds the bearing a to each glyph's x and DrawChar does not, so the test adds it by
// hand. The second glyph starts from 7 + 10, half a cell after the first, and not from where the
// W's ink ends.
TEST_F(CFontTest, AStringDrawsEachGlyphAsDrawCharWouldAtItsBearing)
{
    Held<CFont> font = MakeFont(20);
    ASSERT_TRUE(font);
    KestaCharMetrics w{}, a{};
    font->GetCharMetrics('W', &w);
    font->GetCharMetrics(Code("あ"), &a);
    const std::vector<uint32_t> string = Draw(*font, &CFont::DrawString, "Wあ", 7, 9);

    Held<CTexture> target = MakeTarget(128, 64);
    font->SetTarget(target.get());
    font->Begin(false);
    EXPECT_TRUE(font->DrawChar(7 + w.a, 9, kColor, 'W'));
    EXPECT_TRUE(font->DrawChar(7 + 10 + a.a, 9, kColor, Code("あ")));
    font->End();
    font->SetTarget(nullptr);
    EXPECT_EQ(string, Pixels(target.get()));

    // The glyph sits on the baseline, `ascent` below y.
    const Ink ink = InkOf(string, 128);
    // Needed before the bounds: an empty picture has top 1 << 30 and bottom -1, and would pass
    // both.
    ASSERT_TRUE(ink.Any());
    EXPECT_GE(ink.top, 9);
    // The glyph may reach one row below the 20-pixel cell.
    EXPECT_LE(ink.bottom, 9 + 20 + 1);
    // Mono pixels take the colour at full alpha.
    EXPECT_TRUE(std::all_of(string.begin(), string.end(), [](uint32_t p) { return p == 0 || p == 0xFFC08040; }));
}

TEST_F(CFontTest, GreyGlyphsCarryTheirLevelsInAlpha)
{
    Held<CFont> font = MakeFont(20);
    ASSERT_TRUE(font);
    const std::vector<uint32_t> mono = Draw(*font, &CFont::DrawString, "あ", 2, 2);
    const std::vector<uint32_t> gray = Draw(*font, &CFont::DrawStringAA, "あ", 2, 2);
    std::vector<uint32_t> alphas;
    for (uint32_t p : gray) {
        // A pixel with alpha 0 may be untouched, 0, or an empty glyph pixel, 0x00C08040, so the
        // colour is checked just where there is alpha.
        if (p >> 24) {
            ASSERT_EQ(p & 0xFFFFFF, 0xC08040u);
        }
        alphas.push_back(p >> 24);
    }
    // Sorting and dropping repeats leaves the distinct alphas in rising order, so the size tells
    // how many levels were used and the last entry is the highest.
    std::sort(alphas.begin(), alphas.end());
    alphas.erase(std::unique(alphas.begin(), alphas.end()), alphas.end());
    EXPECT_GT(alphas.size(), 8u) << "edges in between";
    EXPECT_EQ(alphas.back(), 255u);
    for (uint32_t alpha : alphas)
        ASSERT_TRUE(alpha == 0 || alpha % 4 == 3) << "levels of 4 x level - 1: " << alpha;
    // Grey glyphs write their empty pixels too (alpha 0), inside the box.
    EXPECT_TRUE(std::count(gray.begin(), gray.end(), 0x00C08040u) > 0);
    // The mono glyph skips its empty pixels, so the colour with alpha 0 cannot turn up there.
    EXPECT_EQ(std::count(mono.begin(), mono.end(), 0x00C08040u), 0);
}

// CanAntiAlias is asked between Begin and End because its answer follows the current target. Where
// it is false, the grey calls still draw, using the mono glyphs.
TEST_F(CFontTest, AntiAliasingNeedsA32Or4444BitTarget)
{
    Held<CFont> font = MakeFont(16);
    ASSERT_TRUE(font);
    const struct {
        Format format;
        bool antiAlias;
    } cases[] = {
        {plat::FMT_A8R8G8B8, true},  {plat::FMT_X8R8G8B8, true},  {plat::FMT_A4R4G4B4, true},
        {plat::FMT_X4R4G4B4, true},  {plat::FMT_R5G6B5, false},   {plat::FMT_A1R5G5B5, false},
        {plat::FMT_X1R5G5B5, false},
    };
    for (const auto& c : cases) {
        Held<CTexture> target = MakeTarget(16, 16, c.format);
        font->SetTarget(target.get());
        font->Begin(false);
        EXPECT_EQ(font->CanAntiAlias(), c.antiAlias) << c.format;
        font->End();
    }
    font->SetTarget(nullptr);
    font->Begin(false);
    EXPECT_FALSE(font->CanAntiAlias()) << "the back buffer";
    font->End();

    // Into R5G6B5 the grey calls draw the 1-bit glyphs.
    const auto mono = Draw(*font, &CFont::DrawString, "漢字", 1, 1, nullptr, plat::FMT_R5G6B5);
    const auto gray = Draw(*font, &CFont::DrawStringAA, "漢字", 1, 1, nullptr, plat::FMT_R5G6B5);
    EXPECT_EQ(mono, gray);
    EXPECT_TRUE(std::all_of(gray.begin(), gray.end(), [](uint32_t p) { return p == 0 || p == 0xC408; }));
    // R5G6B5 has no alpha, so ink is looked for in all 16 bits; the default mask would find none.
    EXPECT_TRUE(InkOf(gray, 128, 0xFFFF).Any());
    // Into 4444 they draw grey.
    const auto gray4444 = Draw(*font, &CFont::DrawStringAA, "漢字", 1, 1, nullptr, plat::FMT_A4R4G4B4);
    // The top nibble of a 4444 pixel is its alpha. The remainder by 15 is 0 for both 0 and 15, so
    // a hit is a partly covered pixel: level 32 gives alpha 127, which is stored as 7.
    EXPECT_TRUE(std::any_of(gray4444.begin(), gray4444.end(), [](uint32_t p) { return (p >> 12) % 15 != 0; }));
}

// Clipping at the left has to skip source columns, not squeeze or shift the glyph. Drawn at -3,
// column x shows what column x + 3 shows when drawn at 0; the loop stops at x + 3 = 127 to stay
// within the row.
TEST_F(CFontTest, AGlyphLeftOfTheTargetShowsItsRightColumns)
{
    Held<CFont> font = MakeFont(20);
    ASSERT_TRUE(font);
    const auto whole = Draw(*font, &CFont::DrawString, "M", 0, 0);
    const auto clipped = Draw(*font, &CFont::DrawString, "M", -3, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x + 3 < 128; ++x)
            ASSERT_EQ(clipped[static_cast<size_t>(y * 128 + x)], whole[static_cast<size_t>(y * 128 + x + 3)])
                << x << "," << y;
    // At (120, 60) a target of 128 x 64 leaves 8 columns and 4 rows for the glyph.
    const auto below = Draw(*font, &CFont::DrawString, "M", 120, 60);
    EXPECT_TRUE(InkOf(below, 128).Any()) << "a glyph cut by the right and bottom edges keeps its visible part";
}

// No SetTarget comes before Begin, so the glyphs go to the back buffer. The pixels are read after
// End and counted by their exact colour.
TEST_F(CFontTest, WithoutATargetTheBackBufferIsDrawn)
{
    Held<CFont> font = MakeFont(20);
    ASSERT_TRUE(font);
    font->Begin(false);
    EXPECT_GT(font->DrawString(10, 10, 0xFF102030, "漢"), 0);
    EXPECT_TRUE(font->DrawChar(40, 10, 0xFF102030, 'A'));
    font->End();
    const std::vector<uint32_t> frame = BackBufferPixels();
    EXPECT_TRUE(std::count(frame.begin(), frame.end(), 0xFF102030u) > 20);
}

// GetStringWidth adds a + b + c for a character, where DrawString counts cells and DrawStringP
// black boxes. Control characters act as in DrawStringP: a tab adds 80, a backspace takes 20 away
// and a line feed starts again from 0. A null string has width 0.
TEST_F(CFontTest, StringWidthsAddWholeAdvances)
{
    Held<CFont> font = MakeFont(20);
    ASSERT_TRUE(font);
    auto width = [&](const std::string& s) { return font->GetStringWidth(s.c_str()); };
    KestaCharMetrics a{};
    font->GetCharMetrics('A', &a);
    EXPECT_EQ(width("A"), a.a + a.b + a.c);
    EXPECT_EQ(width("AB"), width("A") + width("B"));
    EXPECT_EQ(width("AB\nCD"), width("CD"));
    EXPECT_EQ(width("A\t"), width("A") + 80);
    EXPECT_EQ(width("A\b"), width("A") - 20);
    EXPECT_EQ(width("あ　"), width("あ") + width("　"));
    EXPECT_EQ(font->GetStringWidth(nullptr), 0);
    // Only the first 1023 bytes count; a character cut at the end counts as
    // its lead byte alone, which has no widths.
    EXPECT_EQ(width(std::string(1100, 'i')), 1023 * width("i"));
    // The two bytes of the last character would be numbers 1023 and 1024, so the limit keeps the
    // first and drops the second.
    EXPECT_EQ(width(std::string(1022, 'i') + "漢"), 1022 * width("i"));
}

// GetGlyph takes a buffer that may be too small and enlarges it, so the capacity afterwards covers
// the bytes it reports. A missing face and a code without a glyph both give kGlyphError.
TEST_F(CFontTest, GlyphsLargerThanTheCellGetABufferOfTheirSize)
{
    // A 1-pixel font sizes its buffer 4 bytes, but a glyph row alone takes 4.
    plat::FontRequest request;
    request.faceUtf8 = "IPAGothic";
    request.height = 1;
    auto face = plat::GlyphFont::Create(request, nullptr);
    ASSERT_TRUE(face);
    CFont::GlyphBuffer buffer;
    buffer.bits.reset(static_cast<uint8_t*>(Kesta::MemAlloc(4)));
    buffer.capacity = 4;
    plat::GlyphMetrics gm{};
    const uint32_t bytes = CFont::GetGlyph(face.get(), Code("W"), &gm, &buffer, true);
    ASSERT_NE(bytes, plat::kGlyphError);
    EXPECT_GE(buffer.capacity, bytes);
    // 0x81 is a lead byte in Shift-JIS, but 0x00 cannot follow one, so the code stands for no
    // character.
    EXPECT_EQ(CFont::GetGlyph(face.get(), 0x8100, &gm, &buffer, true), plat::kGlyphError);
    EXPECT_EQ(CFont::GetGlyph(nullptr, 'W', &gm, &buffer, true), plat::kGlyphError);

    // The same through a font of that size and a bold, slanted one.
    for (bool styled : {false, true}) {
        Held<CFont> tiny = MakeFont(1, styled, styled);
        ASSERT_TRUE(tiny);
        const auto pixels = Draw(*tiny, &CFont::DrawStringAA, "W漢", 3, 3);
        EXPECT_EQ(pixels.size(), 128u * 64u);
    }
}

// The test holds one reference and the font one more, hence 2. Replacing the target gives the old
// one back, and setting the same target again leaves its count as it was.
TEST_F(CFontTest, TheTargetIsHeldWhileSet)
{
    Held<CFont> font = MakeFont(12);
    ASSERT_TRUE(font);
    Held<CTexture> first = MakeTarget(8, 8), second = MakeTarget(8, 8);
    font->SetTarget(first.get());
    EXPECT_EQ(first->GetRefCount(), 2u);
    font->SetTarget(second.get());
    EXPECT_EQ(first->GetRefCount(), 1u);
    EXPECT_EQ(second->GetRefCount(), 2u);
    font->SetTarget(second.get());
    EXPECT_EQ(second->GetRefCount(), 2u);
    font.reset();
    EXPECT_EQ(second->GetRefCount(), 1u) << "the font lets its target go when it goes";
}

// The lock is taken before Begin and kept until after End. Drawing then reports no advance and no
// character instead of failing in some other way.
TEST_F(CFontTest, ALockedTargetDrawsNothing)
{
    Held<CFont> font = MakeFont(12);
    ASSERT_TRUE(font);
    Held<CTexture> target = MakeTarget(32, 32);
    ASSERT_TRUE(target->Lock(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    font->SetTarget(target.get());
    font->Begin(true);
    EXPECT_EQ(font->DrawString(0, 0, kColor, "AB"), 0);
    EXPECT_FALSE(font->DrawChar(0, 0, kColor, 'A'));
    font->End();
    target->Unlock();
    font->SetTarget(nullptr);
}

// ---- The manager's stack ---------------------------------------------------------------

TEST_F(CFontTest, TheStackHoldsSixteenFonts)
{
    EXPECT_EQ(Fonts().GetStackCapacity(), KestaFont::kStackCapacity);
    Held<CFont> font = MakeFont(12), extra = MakeFont(12);
    ASSERT_TRUE(font && extra);
    // An empty stack forwards nothing.
    EXPECT_EQ(Fonts().DrawString(0, 0, kColor, "A"), 0);
    EXPECT_FALSE(Fonts().DrawChar(0, 0, kColor, 'A'));
    // Popping an empty stack and pushing null both change nothing, so the top index stays at -1.
    Fonts().Pop();
    Fonts().Push(nullptr, false);
    EXPECT_EQ(Fonts().GetTopIndex(), -1);

    // The same font may be on the stack many times, and each push takes a reference: 16 and the
    // test's own make 17.
    for (int i = 0; i < 16; ++i)
        Fonts().Push(font.get(), false);
    EXPECT_EQ(Fonts().GetTopIndex(), 15);
    EXPECT_EQ(font->GetRefCount(), 17u);
    EXPECT_TRUE(font->IsRendering());
    Fonts().Push(extra.get(), false);
    EXPECT_EQ(Fonts().GetTopIndex(), 15) << "a full stack takes no more";
    EXPECT_FALSE(extra->IsRendering()) << "and begins nothing";
    EXPECT_EQ(extra->GetRefCount(), 1u);

    Held<CTexture> target = MakeTarget(64, 32);
    font->SetTarget(target.get());
    // In a 12-pixel font two half cells are 12 and a tab of four cells is 48. The target is set
    // after the pushes, while the font is already rendering.
    EXPECT_EQ(Fonts().DrawString(0, 0, kColor, "AB"), 12) << "forwarded to the top font";
    EXPECT_EQ(Fonts().DrawStringP(0, 0, kColor, "\t"), 48);
    font->SetTarget(nullptr);
    for (int i = 0; i < 16; ++i)
        Fonts().Pop();
    EXPECT_EQ(Fonts().GetTopIndex(), -1);
    EXPECT_EQ(font->GetRefCount(), 1u);
    EXPECT_FALSE(font->IsRendering()) << "popping ends the font";
}

TEST_F(CFontTest, AManagerLetsGoOfItsStackWhenItGoes)
{
    auto manager = std::make_unique<CFontMgr>(Kesta3D::GetManagerDevice(), 2);
    CFont* font = manager->Create("IPAGothic", 12, false, false);
    ASSERT_NE(font, nullptr);
    font->AddRef();  // kept beyond the manager
    manager->Push(font, false);
    // One reference from Create, one from AddRef and one from Push. The first belongs to the
    // manager's list and goes with the manager, so without the AddRef the font would be gone
    // before the checks below.
    EXPECT_EQ(font->GetRefCount(), 3u);
    manager.reset();
    EXPECT_EQ(font->GetRefCount(), 1u) << "one for the stack, one for the list";
    // The font outlives its manager here, so its pointer back must be cleared.
    EXPECT_EQ(font->GetManager(), nullptr);
    font->Release();
}

}  // namespace
}  // namespace enginetest
