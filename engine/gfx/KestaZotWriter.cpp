/*
 * Turns a font description into the bytes of a font file, or takes such a description from an
 * existing sheet. BuildZot runs Check before it touches the output, because the writing code
 * narrows values to 8 and 16 bits and copies names without testing them again. The file is sized
 * once, filled with zeros and then written at fixed offsets: header, character index, sheet names,
 * glyph records.
 */
#include "engine/gfx/KestaZotWriter.h"

#include <cstring>

namespace KestaZot {
namespace {

// Stores the low 16 bits, low byte first, so 0x1234 becomes 34 12. Higher bits are dropped.
void Put16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

bool Check(const ZotFont& font, std::string* error)
{
    // Sets the message and gives false, so each test can report and return in one statement.
    auto fail = [&](const std::string& why) {
        *error = why;
        return false;
    };
    if (font.fontSize > 0xFF)
        return fail("the font size " + std::to_string(font.fontSize) + " does not fit in a byte");
    if (font.sheetWidth > 0xFFFF || font.sheetHeight > 0xFFFF)
        return fail("a sheet side above 65535 pixels");
    if (font.sheetNames.size() > kMaxSheets)
        return fail(std::to_string(font.sheetNames.size()) + " sheets, more than 32");
    // A name of exactly 32 bytes is allowed; it fills its field and has no 0 after it.
    for (const std::string& name : font.sheetNames)
        if (name.size() > kNameSize || name.find('\0') != std::string::npos)
            return fail("the sheet name \"" + name + "\" is longer than 32 bytes or holds a 0 byte");
    // The value kNoGlyph marks characters without a glyph, so no real glyph may reach that number.
    if (font.glyphs.size() >= kNoGlyph)
        return fail(std::to_string(font.glyphs.size()) + " glyphs, more than a glyph number can reach");
    if (font.index.size() != kIndexEntries)
        return fail("the character index does not have 12844 entries");
    for (uint16_t glyph : font.index)
        if (glyph != kNoGlyph && glyph >= font.glyphs.size())
            return fail("the character index names glyph " + std::to_string(glyph) + ", which does not exist");
    // Unused records pass whatever the number of sheets; other records must name an existing one.
    // With 2 sheets, 0 and 1 are accepted.
    for (const KestaFontGlyph& g : font.glyphs)
        if (g.sheet != kUnusedSheet && g.sheet >= font.sheetNames.size())
            return fail("a glyph lies on sheet " + std::to_string(g.sheet) + ", which does not exist");
    return true;
}

}  // namespace

ZotFont FromSheet(const CBaseFontSheet& sheet, std::vector<std::string> sheetNames)
{
    ZotFont font;
    int32_t size = 0;
    sheet.GetFontSize(&size);
    font.fontSize = static_cast<uint32_t>(size);
    font.sheetWidth = static_cast<uint32_t>(sheet.GetSheetWidth());
    font.sheetHeight = static_cast<uint32_t>(sheet.GetSheetHeight());
    font.sheetNames = std::move(sheetNames);
    font.index = sheet.GetIndexTable();
    const auto& table = sheet.GetGlyphTable();
    // The table can be longer than the part in use, so only the counted records are copied.
    font.glyphs.assign(table.begin(), table.begin() + sheet.GetGlyphCount());
    return font;
}

bool BuildZot(const ZotFont& font, std::vector<uint8_t>* file, std::string* error)
{
    // On failure the output keeps its old contents. On success the error text is not cleared, so
    // callers must go by the return value.
    if (!Check(font, error))
        return false;
    const size_t sheets = font.sheetNames.size();
    std::vector<uint8_t>& out = *file;
    // The zero fill also supplies the padding behind short sheet names, which are copied below
    // without a terminator.
    out.assign(kNamesOffset + kNameSize * sheets + kGlyphRecordSize * font.glyphs.size(), 0);
    // Four bytes: the three letters and the literal's own terminating 0.
    std::memcpy(out.data(), "ZOT", 4);
    out[4] = static_cast<uint8_t>(font.fontSize);
    out[5] = static_cast<uint8_t>(sheets);
    Put16(&out[6], font.sheetWidth);
    Put16(&out[8], font.sheetHeight);
    Put16(&out[10], static_cast<uint32_t>(font.glyphs.size()));
    // Two bytes per character, so the index takes 2 x 12844 = 25688 bytes.
    for (uint32_t i = 0; i < kIndexEntries; ++i)
        Put16(&out[kIndexOffset + 2 * i], font.index[i]);
    for (size_t i = 0; i < sheets; ++i)
        std::memcpy(&out[kNamesOffset + kNameSize * i], font.sheetNames[i].data(), font.sheetNames[i].size());
    uint8_t* r = &out[kNamesOffset + kNameSize * sheets];
    for (const KestaFontGlyph& g : font.glyphs) {
        // A record is four single bytes followed by four 16-bit edges, 12 bytes written in all.
        // The field order is part of the file format and must not change.
        r[0] = g.sheet;
        r[1] = static_cast<uint8_t>(g.a);
        r[2] = static_cast<uint8_t>(g.cellWidth);
        r[3] = static_cast<uint8_t>(g.c);
        Put16(r + 4, static_cast<uint16_t>(g.left));
        Put16(r + 6, static_cast<uint16_t>(g.top));
        Put16(r + 8, static_cast<uint16_t>(g.right));
        Put16(r + 10, static_cast<uint16_t>(g.bottom));
        r += kGlyphRecordSize;
    }
    return true;
}

}  // namespace KestaZot
