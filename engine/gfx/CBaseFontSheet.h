// A font held as glyph sheets: the sheet textures, the character index and
// the glyph table. It is read from a ZOT font file or rendered from a font
// (Build).
//
// ZOT file, little-endian:
//   0      "ZOT" (any letter case) and a 0 byte
//   4      font size (the glyph cell height without its border), 8 bits
//   5      sheet count, 8 bits (at most 32)
//   6, 8   sheet width and height, 16 bits each
//   10     glyph count, 16 bits
//   12     the character index: 12,844 16-bit glyph numbers (0xFFFF: none)
//   25,700 the sheet names, 32 bytes each, padded with 0 bytes
//   then   the glyph records, 12 bytes each (KestaFontGlyph)
// Each glyph cell holds the glyph with a 1-pixel border around it.
#pragma once

#include "engine/core/CDeviceObject.h"

#include <cstdint>
#include <string>
#include <vector>

class CFont;
class CTexture;

// One glyph's place on its sheet, as a ZOT file stores it.
struct KestaFontGlyph {
    uint8_t sheet;     // 0xFF: an unused record
    int8_t a;          // left bearing
    int8_t cellWidth;  // the black box's width + 2
    int8_t c;          // right bearing
    int16_t left;      // the cell on the sheet
    int16_t top;
    int16_t right;     // left + cell width
    int16_t bottom;    // top + font size + 2
};
static_assert(sizeof(KestaFontGlyph) == 12, "a glyph record is 12 bytes");

namespace KestaZot {

constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kIndexEntries = 12844;
constexpr uint32_t kIndexOffset = kHeaderSize;
constexpr uint32_t kNamesOffset = kIndexOffset + kIndexEntries * 2;
constexpr uint32_t kNameSize = 32;
constexpr uint32_t kGlyphRecordSize = 12;
constexpr uint32_t kMaxSheets = 32;
constexpr uint16_t kNoGlyph = 0xFFFF;
constexpr uint8_t kUnusedSheet = 0xFF;

}  // namespace KestaZot

class CBaseFontSheet : public CDeviceObject {
public:
    explicit CBaseFontSheet(CBaseMgr* manager);
    // Frees the glyph table and releases the font and the sheet textures.
    ~CBaseFontSheet() override;

    // The sheet textures belong to the texture manager, which restores them.
    void OnLostDevice() override {}
    void OnResetDevice() override {}

    // The compact index of a character code (a single byte, or lead x 256 +
    // trail): the code itself up to 0xFF, then three ranges of two-byte codes
    // folded onto one table. 0xFFFF for codes outside them; an index of
    // 12,844 or more has no entry either.
    static uint16_t GetCharIndex(uint16_t code);

    // Renders every character of the Shift-JIS list with `font` in white
    // onto new sheets (at most 31). False when a sheet cannot be made, the
    // sheets run out or a glyph is too wide for its record.
    virtual bool Build(const char* characters, CFont* font, bool antiAlias);
    // Reads a ZOT file through the file system (absent or damaged: false).
    // Each sheet is loaded as its name followed by `sheetExtension` when that
    // begins with ".", else from the ZIM archive `sheetExtension` names; a
    // null extension loads no sheet. A sheet that fails to load leaves its
    // slot empty.
    virtual bool CreateFromFile(const char* file, const char* sheetExtension, int32_t formatCode);
    // The same from `size` bytes held in memory. False for a wrong
    // signature, more than 32 sheets, or counts the data cannot hold; index
    // entries past the glyph table are taken as characters without a glyph.
    virtual bool CreateFromMemory(const void* data, uint32_t size, const char* sheetExtension, int32_t formatCode);
    // The image files CreateFromFile loads as the sheets of a ZOT file with
    // an extension beginning with ".", in its order; none for a file that
    // cannot be read or CreateFromMemory refuses. Reads without a word in the
    // log (for loads ahead: the sheets' own loads log what they meet).
    static std::vector<std::string> SheetFilesOf(const char* file, const char* sheetExtension);
    // Builds again with the font and flag of the last Build; false for a
    // sheet that was read from a file.
    virtual bool Rebuild(const char* characters);
    // The first character's A, cell width and C (each output optional);
    // false when the font has no glyph for it.
    virtual bool GetCharMetrics(const char* character, int32_t* a, int32_t* cellWidth, int32_t* c) const;
    virtual void GetFontSize(int32_t* size) const { *size = m_fontSize; }

    // The glyph record of a character code, or null when it has none.
    const KestaFontGlyph* FindGlyph(uint16_t code) const;
    CTexture* GetSheet(int32_t i) const { return i >= 0 && i < kSheetSlots ? m_sheets[i] : nullptr; }
    int32_t GetSheetCount() const { return m_sheetCount; }
    int32_t GetSheetWidth() const { return m_sheetWidth; }
    int32_t GetSheetHeight() const { return m_sheetHeight; }
    int32_t GetGlyphCount() const { return m_glyphCount; }
    const std::vector<KestaFontGlyph>& GetGlyphTable() const { return m_glyphs; }
    const std::vector<uint16_t>& GetIndexTable() const { return m_index; }
    CFont* GetFont() const { return m_font; }

    static constexpr int32_t kSheetSlots = 32;
    // Build fails when it would need this many sheets.
    static constexpr int32_t kBuildSheetLimit = 32;

protected:
    // Back to an empty sheet: no glyphs, no sheets, no sizes.
    void Clear();

private:
    bool AddSheet();
    bool LoadSheets(const uint8_t* names, const char* sheetExtension, int32_t formatCode);

    CFont* m_font = nullptr;
    std::vector<KestaFontGlyph> m_glyphs;
    CTexture* m_sheets[kSheetSlots] = {};
    std::vector<uint16_t> m_index;
    int32_t m_sheetWidth = 0;
    int32_t m_sheetHeight = 0;
    int32_t m_sheetCount = 0;
    int32_t m_fontSize = 0;
    int32_t m_glyphCount = 0;
    bool m_antiAlias = false;
};
