// Writing ZOT font files: used by the font builder (tools/mvzot) and by
// tests that need fixtures. The game itself only reads them
// (CBaseFontSheet).
#pragma once

#include "engine/gfx/CBaseFontSheet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KestaZot {

// What a ZOT file holds. `index` has kIndexEntries entries.
struct ZotFont {
    uint32_t fontSize = 0;
    uint32_t sheetWidth = 0;
    uint32_t sheetHeight = 0;
    std::vector<std::string> sheetNames;  // Shift-JIS, at most 32 bytes each
    std::vector<uint16_t> index = std::vector<uint16_t>(kIndexEntries, kNoGlyph);
    std::vector<KestaFontGlyph> glyphs;
};

// The font of a built or loaded sheet (its first GetGlyphCount() records),
// with the given sheet names.
ZotFont FromSheet(const CBaseFontSheet& sheet, std::vector<std::string> sheetNames);

// Lays out the file. Fails, saying why in `error`, when the font size is
// above 255, a sheet side above 65535, there are more than 32 sheets or a
// name is longer than 32 bytes or holds a 0 byte, there are 65535 glyphs or
// more, the index has the wrong length or names a glyph that does not exist,
// or a glyph record names a sheet that does not exist (0xFF, unused, aside).
bool BuildZot(const ZotFont& font, std::vector<uint8_t>* file, std::string* error);

}  // namespace KestaZot
