/*
 * Finds a font file through fontconfig, opens it with FreeType and renders single characters,
 * given as CP932 codes, into metrics and padded bitmaps. Create settles the match, the scale and
 * the synthetic styles before a font object exists, so later calls work on a ready face. A code
 * goes through the shared CP932 table to Unicode, then to a glyph index, an outline and a
 * rendering, which Impl caches and from which widths and bitmap are answered. Each new rendering
 * changes that cache and the face, so calls on one font object must not overlap between threads.
 */
#include "platform/PlatFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace plat {
namespace {

// Create's error text spells this limit out, so the two must change together.
constexpr int32_t kMaxHeight = 2048;
constexpr int32_t kBoldWeight = 600;
// The slant of a synthesised italic: x += 0.21 y (about 12 degrees).
constexpr FT_Fixed kItalicShear = 0x0366A;

bool IsLeadByte(uint32_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrailByte(uint32_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// CP932 to Unicode for every 16-bit code, made once through iconv.
class Cp932Table {
public:
    Cp932Table() : m_table(65536, 0)
    {
        iconv_t cd = iconv_open("UTF-32LE", "CP932");
        if (cd == reinterpret_cast<iconv_t>(-1))
            return;
        // Control characters are no characters to draw.
        for (uint32_t code = 0x20; code < 0x100; ++code)
            if (!IsLeadByte(code) && code != 0x7F)
                m_table[code] = Convert(cd, code, 1);
        // A pair is stored under lead x 256 + trail: the bytes 0x82 0xA0 land at index 0x82A0 and
        // give U+3042.
        for (uint32_t lead = 0x81; lead <= 0xFC; ++lead)
            if (IsLeadByte(lead))
                for (uint32_t trail = 0x40; trail <= 0xFC; ++trail)
                    if (IsTrailByte(trail))
                        m_table[lead << 8 | trail] = Convert(cd, lead << 8 | trail, 2);
        iconv_close(cd);
    }

    uint32_t operator[](uint16_t code) const { return m_table[code]; }

private:
    // Gives the code point for one character of `length` bytes, or 0 unless iconv consumes the
    // whole input and produces exactly one 4-byte unit. A sequence that yields two code points
    // therefore counts as no character.
    static uint32_t Convert(iconv_t cd, uint32_t code, size_t length)
    {
        char in[2] = {static_cast<char>(length == 2 ? code >> 8 : code), static_cast<char>(code & 0xFF)};
        uint8_t out[8] = {};
        char* src = in;
        char* dst = reinterpret_cast<char*>(out);
        size_t srcLeft = length, dstLeft = sizeof out;
        // Returns the shared descriptor to its initial state, so that a failed conversion cannot
        // affect the next code.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0 ||
            sizeof out - dstLeft != 4)
            return 0;
        return uint32_t{out[0]} | uint32_t{out[1]} << 8 | uint32_t{out[2]} << 16 | uint32_t{out[3]} << 24;
    }

    std::vector<uint32_t> m_table;
};

const Cp932Table& Cp932()
{
    static const Cp932Table table;
    return table;
}

// The match fontconfig gives for a family name: the file, the face index in
// it and whether one of its family names is the requested one.
struct FaceMatch {
    std::string file;
    int index = 0;
    std::string family;
    bool sameFamily = false;
};

// Fills `match` with fontconfig's best answer, which may be of another family; refusing that is
// left to Create through `sameFamily`.
bool FindFace(const std::string& face, FaceMatch* match)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found)
        return false;
    FcChar8* text = nullptr;
    if (FcPatternGetString(found, FC_FILE, 0, &text) == FcResultMatch)
        match->file = reinterpret_cast<const char*>(text);
    FcPatternGetInteger(found, FC_INDEX, 0, &match->index);
    // A font can carry several family names, for example one per language, so each is compared,
    // ignoring case. The first is kept for Family() and the error text.
    for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &text) == FcResultMatch; ++i) {
        if (i == 0)
            match->family = reinterpret_cast<const char*>(text);
        if (FcStrCmpIgnoreCase(text, reinterpret_cast<const FcChar8*>(face.c_str())) == 0)
            match->sameFamily = true;
    }
    FcPatternDestroy(found);
    return !match->file.empty();
}

// The pixel height of an em that makes the cell (the face's Windows ascent
// plus descent, else its ascender minus descender) `height` pixels high, and
// the ascent in the same scale.
struct CellScale {
    double emPixels;
    int32_t ascent;
};

CellScale ScaleForCell(FT_Face face, int32_t height)
{
    double ascent = face->ascender, descent = -face->descender;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            ascent = os2->usWinAscent;
            descent = os2->usWinDescent;
        }
    }
    if (ascent + descent <= 0) {
        ascent = face->units_per_EM * 0.8;
        descent = face->units_per_EM * 0.2;
    }
    // With 2048 units per em, a Windows ascent of 1760 and descent of 640, a height of 24 gives an
    // em of 24 x 2048 / 2400 = 20.48 pixels and an ascent of 17.6, rounded to 18.
    const double em = height * face->units_per_EM / (ascent + descent);
    const auto scaledAscent = static_cast<int32_t>(std::lround(ascent * height / (ascent + descent)));
    // The clamp keeps the descent that Create derives, height minus ascent, from going negative.
    return {em, std::clamp(scaledAscent, 0, height)};
}

// Some faces give blank characters a contour that covers no pixel.
bool HasInk(const FT_Bitmap& bitmap)
{
    const uint32_t rowBytes = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (bitmap.width + 7) / 8 : bitmap.width;
    for (uint32_t y = 0; y < bitmap.rows; ++y) {
        const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        for (uint32_t x = 0; x < rowBytes; ++x)
            if (row[x] != 0)
                return true;
    }
    return false;
}

}  // namespace

// One rendered glyph, kept until the next code or format is asked for: the
// renderer asks for the widths, the size and the bitmap of the same glyph in
// a row.
struct RenderedGlyph {
    uint16_t code = 0;
    GlyphFormat format = GLYPH_GRAY65;
    bool valid = false;
    GlyphMetrics metrics{};
    uint32_t pitch = 0;
    std::vector<uint8_t> bits;
};

struct GlyphFont::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // These two say that the style must be synthesised, not that it was requested.
    bool bold = false;
    bool italic = false;
    RenderedGlyph last;

    ~Impl()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }

    // Loads, synthesises and renders the glyph into `last`; false when the
    // code is no character or FreeType fails.
    bool Render(uint16_t code, GlyphFormat format)
    {
        if (last.valid && last.code == code && last.format == format)
            return true;
        // From here on a failure leaves no cached glyph, so an older one cannot be returned in
        // place of the new code.
        last.valid = false;
        const uint32_t unicode = Cp932()[code];
        if (unicode == 0)
            return false;
        // Index 0, for a character the face lacks, is not refused: the face's substitute glyph is
        // drawn, and HasGlyph tells the two apart.
        const FT_UInt index = FT_Get_Char_Index(face, unicode);
        // Both layouts share one hinting so that a 1-bit glyph never leaves
        // the black box its grey twin reports.
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0)
            return false;
        FT_GlyphSlot slot = face->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (bold) {
                // The strength is 1/24 of the em in 26.6 pixels: an em of 24 pixels is 1536 units,
                // which gives 64, one pixel. The advance grows by the same amount so that
                // thickened neighbours keep their distance.
                const FT_Pos strength = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
                FT_Outline_EmboldenXY(&slot->outline, strength, strength);
                slot->advance.x += strength;
            }
            if (italic) {
                FT_Matrix shear{0x10000, kItalicShear, 0, 0x10000};
                FT_Outline_Transform(&slot->outline, &shear);
            }
        }
        if (FT_Render_Glyph(slot, format == GLYPH_MONO ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
            return false;
        Store(code, format, slot);
        return true;
    }

    void Store(uint16_t code, GlyphFormat format, FT_GlyphSlot slot)
    {
        const FT_Bitmap& bitmap = slot->bitmap;
        RenderedGlyph& g = last;
        g.code = code;
        g.format = format;
        // Rounds 26.6 to the nearest pixel: 800 (12.5 pixels) becomes 832 >> 6 = 13. It comes
        // before the blank test because a space still moves the pen.
        g.metrics.cellIncX = static_cast<int16_t>((slot->advance.x + 32) >> 6);
        g.metrics.cellIncY = 0;
        // A blank glyph is cached as valid with no bits, so GetGlyph answers 0 bytes and not an
        // error.
        if (bitmap.width == 0 || bitmap.rows == 0 || !HasInk(bitmap)) {
            g.metrics.blackBoxX = g.metrics.blackBoxY = 1;
            g.metrics.originX = g.metrics.originY = 0;
            g.pitch = 0;
            g.bits.clear();
            g.valid = true;
            return;
        }
        g.metrics.blackBoxX = bitmap.width;
        g.metrics.blackBoxY = bitmap.rows;
        g.metrics.originX = slot->bitmap_left;
        g.metrics.originY = slot->bitmap_top;
        const uint32_t rowBytes = format == GLYPH_MONO ? (bitmap.width + 7) / 8 : bitmap.width;
        // Rows end on 4 bytes: 13 pixels take 2 bytes in mono, padded to 4, and 13 in grey, padded
        // to 16. The zero fill below covers the padding.
        g.pitch = (rowBytes + 3) & ~3u;
        g.bits.assign(size_t{g.pitch} * bitmap.rows, 0);
        for (uint32_t y = 0; y < bitmap.rows; ++y) {
            const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
            uint8_t* dst = g.bits.data() + size_t{y} * g.pitch;
            // Mono rows already have the requested bit order and are copied; grey 255 becomes
            // (16320 + 127) / 255 = 64, 128 becomes 32 and 1 becomes 0.
            if (format == GLYPH_MONO) {
                std::memcpy(dst, src, rowBytes);
                continue;
            }
            // 256 levels to the 65 the renderer works with.
            for (uint32_t x = 0; x < bitmap.width; ++x)
                dst[x] = static_cast<uint8_t>((src[x] * 64 + 127) / 255);
        }
        g.valid = true;
    }
};

GlyphFont::GlyphFont(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

GlyphFont::~GlyphFont() = default;

std::unique_ptr<GlyphFont> GlyphFont::Create(const FontRequest& request, std::string* error)
{
    auto fail = [&](const std::string& reason) {
        if (error)
            *error = reason;
        return nullptr;
    };
    if (request.faceUtf8.empty())
        return fail("no face name was given");
    if (request.height < 1 || request.height > kMaxHeight)
        return fail("the height " + std::to_string(request.height) + " is not between 1 and 2048 pixels");
    FaceMatch match;
    if (!FindFace(request.faceUtf8, &match))
        return fail("fontconfig finds no font at all for \"" + request.faceUtf8 + "\"");
    if (!match.sameFamily)
        return fail("fontconfig has no font of the family \"" + request.faceUtf8 + "\" (it offers \"" +
                    match.family + "\" instead)");

    auto impl = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl->library) != 0)
        return fail("FreeType cannot start");
    if (FT_New_Face(impl->library, match.file.c_str(), match.index, &impl->face) != 0)
        return fail("FreeType cannot open " + match.file);
    FT_Face face = impl->face;
    if (!FT_IS_SCALABLE(face))
        return fail(match.file + " holds no outlines");
    const CellScale scale = ScaleForCell(face, request.height);
    // At 72 dpi a point is a pixel, and the size is in 1/64: an em of 20.48 pixels is passed as
    // 1311.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(scale.emPixels * 64)), 72, 72) != 0)
        return fail("FreeType cannot scale " + match.file + " to " + std::to_string(request.height) + " pixels");
    // A face that is already bold or italic is not thickened or slanted a second time.
    impl->bold = request.weight >= kBoldWeight && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    impl->italic = request.italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);

    std::unique_ptr<GlyphFont> font(new GlyphFont(std::move(impl)));
    font->m_file = match.file;
    font->m_family = match.family;
    font->m_metrics.height = request.height;
    font->m_metrics.ascent = scale.ascent;
    // Taken as the remainder so that ascent and descent add up to the height in spite of rounding.
    font->m_metrics.descent = request.height - scale.ascent;
    font->m_metrics.maxCharWidth = static_cast<int32_t>((FT_MulFix(face->bbox.xMax - face->bbox.xMin,
                                                                   face->size->metrics.x_scale) + 63) >> 6);
    return font;
}

bool GlyphFont::HasGlyph(uint16_t code)
{
    const uint32_t unicode = Cp932()[code];
    return unicode != 0 && FT_Get_Char_Index(m_impl->face, unicode) != 0;
}

bool GlyphFont::GetAbcWidths(uint16_t code, AbcWidths* out)
{
    if (!m_impl->Render(code, GLYPH_GRAY65))
        return false;
    const GlyphMetrics& m = m_impl->last.metrics;
    out->a = m.originX;
    out->b = m.blackBoxX;
    // The remainder, so that A + B + C equals the advance: 13 with an origin of 1 and a box of 10
    // leaves 2. The cast keeps the sum signed, as C is negative when ink reaches past the advance.
    out->c = m.cellIncX - m.originX - static_cast<int32_t>(m.blackBoxX);
    return true;
}

// A caller can ask for the size with a null buffer and then again with a real one; the second call
// finds the glyph in the cache. When the buffer is too small, `metrics` is left untouched as well.
uint32_t GlyphFont::GetGlyph(uint16_t code, GlyphFormat format, GlyphMetrics* metrics, uint32_t bufferSize,
                             void* buffer)
{
    if ((format != GLYPH_MONO && format != GLYPH_GRAY65) || !m_impl->Render(code, format))
        return kGlyphError;
    const RenderedGlyph& g = m_impl->last;
    const auto size = static_cast<uint32_t>(g.bits.size());
    if (buffer && bufferSize < size)
        return kGlyphError;
    if (metrics)
        *metrics = g.metrics;
    if (buffer && size > 0)
        std::memcpy(buffer, g.bits.data(), size);
    return size;
}

std::string FreeTypeVersion()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return "";
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(library, &major, &minor, &patch);
    FT_Done_FreeType(library);
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

// Any 16-bit code is a valid index, as the table has 65536 entries.
uint32_t Cp932CodeToUnicode(uint16_t code) { return Cp932()[code]; }

}  // namespace plat
