// The glyph outlines: faces by family through fontconfig, the cell metrics,
// the two bitmap layouts and the CP932 character codes.
#include "platform/PlatFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using plat::GlyphFont;

// The font tests load faces by family name and compare the metrics and bitmaps of single
// characters with rules that must hold at the tested sizes. Characters are passed as CP932 codes
// taken from string literals, and a glyph is fetched in two calls: one without a buffer for its
// size and box, one that fills the buffer. The checks rest on relations such as sums, bounds and
// padding, not on stored images. They need the IPAGothic family installed where fontconfig finds
// it.
std::unique_ptr<GlyphFont> Make(int32_t height, int32_t weight = 0, bool italic = false,
                                const std::string& face = "IPAGothic")
{
    plat::FontRequest request;
    request.faceUtf8 = face;
    request.height = height;
    request.weight = weight;
    request.italic = italic;
    std::string error;
    auto font = GlyphFont::Create(request, &error);
    // A failure is reported but the null pointer is still returned, so each caller asserts the
    // font before using it.
    EXPECT_TRUE(font) << error;
    return font;
}

// The text must arrive as CP932 bytes and hold at least one character. A second byte of zero is
// the terminator of a single-byte character; otherwise the lead byte goes on top, so 82 A0 becomes
// 0x82A0.
uint16_t Code(const char* sjis)
{
    const auto* b = reinterpret_cast<const uint8_t*>(sjis);
    return b[1] ? static_cast<uint16_t>(b[0] << 8 | b[1]) : b[0];
}

TEST(PlatFont, Cp932CodesMapToUnicode)
{
    // An expected 0 means that the code stands for no character: control codes, impossible second
    // bytes such as 0x00 and 0x7F, and unassigned places. Half-width forms lie at a fixed
    // distance, 0xA1 + 0xFEC0 = 0xFF61 and 0xDF + 0xFEC0 = 0xFF9F. 0x8740 and 0xFA40 exist in
    // CP932 but not in plain Shift JIS.
    const struct {
        uint16_t code;
        uint32_t unicode;
    } cases[] = {
        {0x41, 'A'},        {0x20, ' '},        {0xA1, 0xFF61},     {0xDF, 0xFF9F},   {0x8140, 0x3000},
        {0x82A0, 0x3042},   {0x889F, 0x4E9C},   {0x9872, 0x8155},   {0x8740, 0x2460}, {0xFA40, 0x2170},
        {0x0000, 0},        {0x09, 0},          {0x7F, 0},          {0x8100, 0},
        {0x817F, 0},        {0x81FD, 0},        {0xFCFC, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::Cp932CodeToUnicode(c.code), c.unicode) << std::hex << c.code;
}

TEST(PlatFont, FacesResolveToTheirOwnFamilyOnly)
{
    auto gothic = Make(20);
    ASSERT_TRUE(gothic);
    EXPECT_EQ(gothic->Family(), "IPAGothic");
    // The path may be a symbolic link with another name, so the name check uses the resolved file.
    // The returned buffer is allocated with malloc and must be freed here.
    char* real = realpath(gothic->FilePath().c_str(), nullptr);
    ASSERT_NE(real, nullptr) << gothic->FilePath();
    EXPECT_NE(std::string(real).find("ipag"), std::string::npos) << real;
    std::free(real);
    // The Japanese name of the same family answers the same face.
    auto japanese = Make(20, 0, false, u8"IPAゴシック");
    ASSERT_TRUE(japanese);
    EXPECT_EQ(japanese->FilePath(), gothic->FilePath());

    // fontconfig by itself answers an unknown name with its nearest match, so Create has to refuse
    // that match. The heights 0 and 4096 lie on either side of the allowed range.
    const struct {
        std::string face;
        int32_t height;
        const char* reason;
    } refused[] = {
        {"No Such Family Anywhere", 20, "No Such Family Anywhere"},
        {"", 20, "no face name"},
        {"IPAGothic", 0, "between 1 and 2048"},
        {"IPAGothic", 4096, "between 1 and 2048"},
    };
    for (const auto& r : refused) {
        plat::FontRequest request;
        request.faceUtf8 = r.face;
        request.height = r.height;
        std::string error;
        EXPECT_FALSE(GlyphFont::Create(request, &error)) << r.face << " " << r.height;
        EXPECT_NE(error.find(r.reason), std::string::npos) << error;
    }
}

TEST(PlatFont, TheCellIsTheRequestedHeight)
{
    for (int32_t height : {8, 12, 20, 26, 64}) {
        auto font = Make(height);
        ASSERT_TRUE(font);
        const plat::FontMetrics& m = font->Metrics();
        EXPECT_EQ(m.height, height);
        // Ascent and descent must share out the height exactly, with no pixel lost to rounding.
        EXPECT_EQ(m.ascent + m.descent, height);
        EXPECT_GT(m.ascent, m.descent) << height;
        // A full-width character fills about the cell; its ink stays inside it.
        plat::GlyphMetrics gm{};
        // A null buffer of size 0 asks for the metrics only.
        ASSERT_NE(font->GetGlyph(Code("漢"), plat::GLYPH_GRAY65, &gm, 0, nullptr), plat::kGlyphError);
        EXPECT_LE(gm.originY, m.ascent + 1) << height;
        // The lower edge of the ink, measured from the baseline. The box height is unsigned, so it
        // is cast before the subtraction: an origin of 17 with a box of 19 rows must give -2 and
        // not wrap.
        EXPECT_GE(gm.originY - static_cast<int32_t>(gm.blackBoxY), -m.descent - 1) << height;
        EXPECT_LE(gm.cellIncX, height) << height;
        // At height 20 the advance of a full-width character must lie between 15 and 20.
        EXPECT_GE(gm.cellIncX, height * 3 / 4) << height;
    }
}

TEST(PlatFont, WidthsAddUpToTheAdvance)
{
    auto font = Make(20);
    ASSERT_TRUE(font);
    // The set mixes half-width, full-width and empty characters, since the rule must hold for the
    // one-pixel box of a space as well.
    for (const char* c : {"A", "i", "W", "あ", "漢", "ｱ", "　", " "}) {
        plat::AbcWidths abc{};
        plat::GlyphMetrics gm{};
        ASSERT_TRUE(font->GetAbcWidths(Code(c), &abc)) << c;
        ASSERT_NE(font->GetGlyph(Code(c), plat::GLYPH_GRAY65, &gm, 0, nullptr), plat::kGlyphError);
        // The side bearings are signed and may be negative where ink reaches over the cell, so the
        // unsigned box width is cast before adding.
        EXPECT_EQ(abc.a + static_cast<int32_t>(abc.b) + abc.c, gm.cellIncX) << c;
        EXPECT_EQ(abc.b, gm.blackBoxX) << c;
    }
    // Half-width forms take half the full-width advance (give or take the
    // rounding of each to whole pixels).
    plat::GlyphMetrics half{}, full{};
    font->GetGlyph(Code("A"), plat::GLYPH_MONO, &half, 0, nullptr);
    font->GetGlyph(Code("Ａ"), plat::GLYPH_MONO, &full, 0, nullptr);
    EXPECT_NEAR(half.cellIncX * 2, full.cellIncX, 1);
    plat::AbcWidths none{};
    // 0x8100 is no character, so there are no widths to give.
    EXPECT_FALSE(font->GetAbcWidths(0x8100, &none));
}

TEST(PlatFont, BitmapsComeInBothLayouts)
{
    auto font = Make(24);
    ASSERT_TRUE(font);
    const uint16_t code = Code("田");
    plat::GlyphMetrics mono{}, gray{};
    const uint32_t monoBytes = font->GetGlyph(code, plat::GLYPH_MONO, &mono, 0, nullptr);
    const uint32_t grayBytes = font->GetGlyph(code, plat::GLYPH_GRAY65, &gray, 0, nullptr);
    ASSERT_GT(monoBytes, 0u);
    ASSERT_GT(grayBytes, 0u);
    // Rows are padded to 4 bytes: 1 bit a pixel, or one byte a pixel.
    EXPECT_EQ(monoBytes, (mono.blackBoxX + 31) / 32 * 4 * mono.blackBoxY);
    // A box 21 pixels wide takes (21 + 3) / 4 * 4 = 24 bytes a row here, and (21 + 31) / 32 * 4 =
    // 4 bytes in the 1-bit layout.
    EXPECT_EQ(grayBytes, (gray.blackBoxX + 3) / 4 * 4 * gray.blackBoxY);
    // One hinting for both: the 1-bit glyph keeps within the grey box.
    EXPECT_LE(mono.blackBoxX, gray.blackBoxX);
    EXPECT_LE(mono.blackBoxY, gray.blackBoxY);

    // 0xEE is 238 and so above the highest grey level of 64; a pixel that the call left unwritten
    // fails the range check below.
    std::vector<uint8_t> bits(grayBytes, 0xEE);
    ASSERT_EQ(font->GetGlyph(code, plat::GLYPH_GRAY65, nullptr, grayBytes, bits.data()), grayBytes);
    // The pitch is not returned separately, so it is worked out from the total size and the number
    // of rows.
    const uint32_t pitch = grayBytes / gray.blackBoxY;
    bool full = false;
    for (uint32_t y = 0; y < gray.blackBoxY; ++y)
        for (uint32_t x = 0; x < gray.blackBoxX; ++x) {
            ASSERT_LE(bits[y * pitch + x], 64u);
            full = full || bits[y * pitch + x] == 64;
        }
    EXPECT_TRUE(full) << "the strokes of 田 cover whole pixels";
    // The box of 田 has ink in its top row and left column.
    std::vector<uint8_t> monoBits(monoBytes);
    ASSERT_EQ(font->GetGlyph(code, plat::GLYPH_MONO, nullptr, monoBytes, monoBits.data()), monoBytes);
    const uint32_t monoPitch = monoBytes / mono.blackBoxY;
    bool leftColumn = false, topRow = false;
    // The top bit of a byte is its leftmost pixel, so 0x80 in the first byte of a row is column 0.
    for (uint32_t y = 0; y < mono.blackBoxY; ++y)
        leftColumn = leftColumn || (monoBits[y * monoPitch] & 0x80);
    // Pixel 10, for example, is in byte 1 under the mask 0x80 >> 2 = 0x20.
    for (uint32_t x = 0; x < mono.blackBoxX; ++x)
        topRow = topRow || (monoBits[x / 8] & (0x80 >> (x % 8)));
    EXPECT_TRUE(leftColumn);
    EXPECT_TRUE(topRow);
}

TEST(PlatFont, ASmallBufferGetsNothing)
{
    auto font = Make(20);
    ASSERT_TRUE(font);
    const uint16_t code = Code("字");
    const uint32_t bytes = font->GetGlyph(code, plat::GLYPH_GRAY65, nullptr, 0, nullptr);
    ASSERT_GT(bytes, 4u);
    // One byte too few. The fill value shows afterwards that nothing was written, not even the
    // rows that would have fitted.
    std::vector<uint8_t> small(bytes - 1, 0x5A);
    EXPECT_EQ(font->GetGlyph(code, plat::GLYPH_GRAY65, nullptr, bytes - 1, small.data()), plat::kGlyphError);
    for (uint8_t b : small)
        ASSERT_EQ(b, 0x5A);
    // 2 is not one of the supported formats, so even a size query must fail.
    EXPECT_EQ(font->GetGlyph(code, static_cast<plat::GlyphFormat>(2), nullptr, 0, nullptr), plat::kGlyphError);
    EXPECT_EQ(font->GetGlyph(0x8100, plat::GLYPH_MONO, nullptr, 0, nullptr), plat::kGlyphError);
}

TEST(PlatFont, EmptyGlyphsHaveAOnePixelBoxAndNoBitmap)
{
    auto font = Make(20);
    ASSERT_TRUE(font);
    for (const char* c : {" ", "　"}) {
        plat::GlyphMetrics gm{};
        // 0 means that there is nothing to draw, which is different from kGlyphError. The advance
        // is still valid, and a caller has to move on by it.
        EXPECT_EQ(font->GetGlyph(Code(c), plat::GLYPH_MONO, &gm, 0, nullptr), 0u) << c;
        EXPECT_EQ(gm.blackBoxX, 1u);
        EXPECT_EQ(gm.blackBoxY, 1u);
        EXPECT_GT(gm.cellIncX, 0);
    }
}

TEST(PlatFont, BoldAndItalicAreSynthesised)
{
    auto regular = Make(32), bold = Make(32, 1000), italic = Make(32, 0, true), light = Make(32, 500);
    ASSERT_TRUE(regular && bold && italic && light);
    // Adds up the coverage of all pixels as a measure of stroke weight. The first call also fills
    // the metrics that the checks below use.
    auto ink = [](GlyphFont& font, plat::GlyphMetrics* gm) {
        const uint16_t code = Code("川");
        const uint32_t bytes = font.GetGlyph(code, plat::GLYPH_GRAY65, gm, 0, nullptr);
        std::vector<uint8_t> bits(bytes);
        font.GetGlyph(code, plat::GLYPH_GRAY65, nullptr, bytes, bits.data());
        uint32_t sum = 0;
        for (uint8_t b : bits)
            sum += b;
        return sum;
    };
    plat::GlyphMetrics r{}, b{}, i{}, l{};
    const uint32_t regularInk = ink(*regular, &r);
    // Bold must have over a tenth more ink, so a difference from rounding alone does not pass.
    EXPECT_GT(ink(*bold, &b), regularInk * 11 / 10);
    EXPECT_GT(b.cellIncX, r.cellIncX);
    // Called only for the metrics; the amount of ink in a slanted glyph is not compared.
    ink(*italic, &i);
    EXPECT_GT(i.blackBoxX, r.blackBoxX) << "the slant widens the box";
    // The slant may change the box but not the advance, so italic text keeps the same spacing.
    EXPECT_EQ(i.cellIncX, r.cellIncX);
    EXPECT_EQ(ink(*light, &l), regularInk) << "below 600 the weight is the face's own";
}

TEST(PlatFont, CoverageIsTheFacesOwn)
{
    auto font = Make(16);
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->HasGlyph(Code("A")));
    EXPECT_TRUE(font->HasGlyph(Code("亜")));
    EXPECT_TRUE(font->HasGlyph(Code("ｱ")));
    // This code lies in the range CP932 leaves to users. The face has nothing for it, and no
    // substitute glyph may count as coverage.
    EXPECT_FALSE(font->HasGlyph(0xF040)) << "user-defined characters";
    EXPECT_FALSE(font->HasGlyph(0x8100));
    EXPECT_FALSE(font->HasGlyph(0x0000));
}

TEST(PlatFont, TheLibraryNamesItsVersion)
{
    const std::string version = plat::FreeTypeVersion();
    // Three numbers are joined by two dots.
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
}

}  // namespace
