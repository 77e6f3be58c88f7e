// Arbitrary bytes as a ZOT font file found through the file system (LZSS
// unwrapped): the header, sheet and glyph counts never make the reader or
// the layouts read outside the file or the tables, whatever they say; a font
// that loads finds for every character code either no glyph or a record of
// its own table, and lays strings out without drawing.
#include "engine/file/KestaFile.h"
#include "engine/gfx/CBaseFontSheet.h"
#include "engine/gfx/CFontSprite2D.h"
#include "tests/fuzz/FuzzMemFile.h"

#include <cstdlib>

namespace {

// Single bytes, kana, kanji, a code outside the index, controls and a lead
// byte cut off by the end.
const char kText[] = "A\tB\b C\nD\r\x82\xA0\x88\x9F\xE0\x40\xF0\x40\xFD\x40\xFC\x4F \x81\x40\xA1\x81";

void CheckFont(CFontSprite2D& font)
{
    const auto& table = font.GetGlyphTable();
    if (font.GetSheetCount() > 32 || table.size() != static_cast<size_t>(font.GetGlyphCount()))
        std::abort();
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
        const KestaFontGlyph* glyph = font.FindGlyph(static_cast<uint16_t>(code));
        if (glyph && (glyph < table.data() || glyph >= table.data() + table.size()))
            std::abort();
    }
    int32_t a = 0, width = 0, c = 0;
    for (const char* p = kText; *p; ++p) {
        font.GetCharMetrics(p, &a, &width, &c);
        font.GetCharSize(p, &width, &a);
    }
    for (int32_t spacing : {0, 3, -40}) {
        font.Begin(spacing);
        font.DrawString(kText, 10, 20, 0.0f, 0xFFFFFFFF);
        font.DrawStringP(kText, -5, 0, 0.0f, 0xFFFFFFFF);
        font.DrawChar(kText + 10, {0, 0, 8, 8}, 0.0f, 0xFFFFFFFF);
        (void)font.GetStringEnd(kText, 0, 0);
        (void)font.GetStringEndP(kText, 0, 0);
        font.End();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = WriteFuzzMemFile(data, size).path;
    KestaFile::Initialize();
    // A font sprite without a device: no sheet textures and no sprites, so
    // the layouts run and queue nothing.
    KestaHeld<CFontSprite2D> font(new CFontSprite2D(nullptr));
    if (font->CBaseFontSheet::CreateFromFile(path, nullptr, 14))
        CheckFont(*font);
    KestaFile::Finalize();
    return 0;
}
