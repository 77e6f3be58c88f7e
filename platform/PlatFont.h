// Glyph outlines for the engine's font renderer: a font made by face name,
// cell height, weight and slant, its text metrics, each character's A, B and
// C widths and its glyph bitmap, one bit per pixel or 65 grey levels, for a
// Shift-JIS (CP932) character code. Faces are found through fontconfig and
// rendered by FreeType.
//
// A face name resolves only to a font of that very family: when fontconfig
// answers with another family (it substitutes whatever it has), creation
// fails, so text is never drawn in a font nobody asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace plat {

// Glyph bitmap layouts, numbered as the font renderer asks for them.
enum GlyphFormat : uint32_t {
    GLYPH_MONO = 1,    // 1 bit a pixel, most significant bit first
    GLYPH_GRAY65 = 6,  // one byte a pixel, 0 (empty) to 64 (covered)
};

// Returned by GlyphFont::GetGlyph when there is no bitmap to give.
constexpr uint32_t kGlyphError = 0xFFFFFFFFu;

// What a face is asked for. `height` is the cell height in pixels (ascent
// plus descent); weights run from 0 (the face's own) over 400 (regular) to
// 1000, and 600 or more is drawn bold.
struct FontRequest {
    std::string faceUtf8;
    int32_t height = 0;
    int32_t weight = 0;
    bool italic = false;
};

// Metrics of the whole font, in pixels.
struct FontMetrics {
    int32_t height;   // ascent + descent: the requested cell height
    int32_t ascent;   // baseline below the top of the cell
    int32_t descent;  // bottom of the cell below the baseline
    int32_t maxCharWidth;
};

// Where a glyph's black box (the smallest rectangle around its ink) lies.
// An empty glyph (a space) has a 1 x 1 box and no bitmap.
struct GlyphMetrics {
    uint32_t blackBoxX;
    uint32_t blackBoxY;
    int32_t originX;  // left of the box, right of the pen
    int32_t originY;  // top of the box, above the baseline
    int16_t cellIncX;  // the pen's advance
    int16_t cellIncY;
};

// A: the pen to the black box; B: the box's width; C: the box to the next pen.
struct AbcWidths {
    int32_t a;
    uint32_t b;
    int32_t c;
};

class GlyphFont {
public:
    // Null with the reason in `error` when fontconfig has no font of the
    // requested family, FreeType cannot open it, or the height is not
    // between 1 and 2048.
    static std::unique_ptr<GlyphFont> Create(const FontRequest& request, std::string* error);
    ~GlyphFont();
    GlyphFont(const GlyphFont&) = delete;
    GlyphFont& operator=(const GlyphFont&) = delete;

    const FontMetrics& Metrics() const { return m_metrics; }
    // The font file and the family fontconfig answered with.
    const std::string& FilePath() const { return m_file; }
    const std::string& Family() const { return m_family; }

    // True when the face has a glyph of its own for the character (not the
    // face's substitute for missing characters).
    bool HasGlyph(uint16_t code);
    // The character's widths; false when the code is no character.
    bool GetAbcWidths(uint16_t code, AbcWidths* out);
    // The character's bitmap in `format`: rows top to bottom, each padded to
    // a multiple of 4 bytes. Returns the byte count of the bitmap (0 for an
    // empty glyph) and fills `metrics`; the bitmap is written only when
    // `buffer` is given, and then only when `bufferSize` holds all of it
    // (kGlyphError otherwise, nothing written). kGlyphError for a code that
    // is no character or an unknown format.
    uint32_t GetGlyph(uint16_t code, GlyphFormat format, GlyphMetrics* metrics, uint32_t bufferSize, void* buffer);

private:
    struct Impl;
    explicit GlyphFont(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> m_impl;
    FontMetrics m_metrics{};
    std::string m_file;
    std::string m_family;
};

// The version of the FreeType library in use, "major.minor.patch".
std::string FreeTypeVersion();

// The Unicode code point of a Shift-JIS (CP932) character code: a single
// byte below 0x100, else lead x 256 + trail. 0 when the code is no character
// (control characters included).
uint32_t Cp932CodeToUnicode(uint16_t code);

}  // namespace plat
