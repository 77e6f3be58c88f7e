/*
 * Keeps a font as texture sheets plus a table that finds each character's cell on them. The table
 * is filled in one of two ways: Build draws the characters with a CFont, and CreateFromMemory
 * reads a finished ZOT file. Both end in the same state, where GetCharIndex turns a code into a
 * slot of m_index, which holds a position in m_glyphs or kNoGlyph. Both also start from Clear,
 * which drops the sheets and tables but not the font; the font is held only after Build, and
 * Rebuild depends on it.
 */
#include "engine/gfx/CBaseFontSheet.h"

#include "engine/core/KestaLog.h"
#include "engine/core/KestaMemory.h"
#include "engine/file/KestaFile.h"
#include "engine/file/KestaSjis.h"
#include "engine/gfx/CFont.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/CTextureMgr.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaTexture.h"

#include <cstring>
#include <string>

namespace {

// The three ranges of two-byte codes, tried in this order; a code takes the
// first that holds it, at its distance from the range's first code.
struct CodeRange {
    uint16_t first, last;
};
constexpr CodeRange kCodeRanges[] = {{0x8041, 0x9FFF}, {0xC082, 0xEEFF}, {0xCA23, 0xFC4F}};

constexpr uint32_t kWhite = 0xFFFFFFFF;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The three letters match in either case, but the fourth byte must be 0.
bool IsSignature(const uint8_t* p)
{
    auto upper = [](uint8_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    return upper(p[0]) == 'Z' && upper(p[1]) == 'O' && upper(p[2]) == 'T' && p[3] == 0;
}

// Glyph records store a, the cell width and c as signed bytes; Build refuses a value outside that
// range because the cast would change it.
bool FitsInt8(int32_t v) { return v >= -128 && v <= 127; }

// The sheet and glyph counts of a ZOT file's header (either output may be
// null), checked against the 32 sheet slots and against what the file
// holds before anything is read behind them. False for data too short for
// the header, a wrong signature or counts that do not fit; the counts are
// then still given when the header could be read.
bool ReadCounts(const uint8_t* d, uint32_t size, uint32_t* sheets, uint32_t* glyphs)
{
    if (!d || size < KestaZot::kNamesOffset || !IsSignature(d))
        return false;
    const uint32_t sheetCount = d[5];
    const uint32_t glyphCount = Le16(d + 10);
    if (sheets)
        *sheets = sheetCount;
    if (glyphs)
        *glyphs = glyphCount;
    // The name table and the glyph records lie back to back, so the space needed grows with both
    // counts. A sheet count above kMaxSheets fails even when the file is long enough.
    const uint64_t needed = uint64_t{KestaZot::kNamesOffset} + uint64_t{KestaZot::kNameSize} * sheetCount +
                            uint64_t{KestaZot::kGlyphRecordSize} * glyphCount;
    return sheetCount <= KestaZot::kMaxSheets && needed <= size;
}

// Sheet `i`'s name in the name table; a name of all 32 bytes has no
// terminator.
std::string SheetName(const uint8_t* names, int32_t i)
{
    // One byte longer than the field and zeroed, so that a full-length name still ends in a NUL.
    char name[KestaZot::kNameSize + 1] = {};
    std::memcpy(name, names + size_t{KestaZot::kNameSize} * static_cast<size_t>(i), KestaZot::kNameSize);
    return name;
}

// The smallest power of two whose square holds `area` pixels.
uint32_t SquareSide(uint64_t area)
{
    // For 100 cells of 26 x 26 the area is 67600; 256 squared is only 65536, so the side becomes
    // 512. An area of 0 gives 1, and the bound of 2^20 limits the doubling.
    uint64_t side = 1;
    while (side * side < area && side < (1u << 20))
        side *= 2;
    return static_cast<uint32_t>(side);
}

}  // namespace

// The index starts out full of kNoGlyph, so a lookup before anything is built or loaded finds
// nothing.
CBaseFontSheet::CBaseFontSheet(CBaseMgr* manager)
    : CDeviceObject(manager), m_index(KestaZot::kIndexEntries, KestaZot::kNoGlyph)
{
}

CBaseFontSheet::~CBaseFontSheet()
{
    Clear();
    if (m_font)
        m_font->Release();
    m_font = nullptr;
}

uint16_t CBaseFontSheet::GetCharIndex(uint16_t code)
{
    if (code <= 0xFF)
        return code;
    for (const CodeRange& r : kCodeRanges) {
        // The 16-bit subtraction wraps for codes below the range, so one comparison tests both
        // ends. 0x82A0 gives 0x025F in the first range. 0xE040 is too far from 0x8041 (0x5FFF) and
        // takes the second range, giving 0x1FBE, a little past the 0x1FBB of 0x9FFC. Single-byte
        // codes never get here; they are their own index.
        const auto offset = static_cast<uint16_t>(code - r.first);
        if (offset <= static_cast<uint16_t>(r.last - r.first))
            return offset;
    }
    return KestaZot::kNoGlyph;
}

// Leaves m_font and m_antiAlias alone, which lets Rebuild draw again with the same settings. The
// sheet size becomes 0 as well, so Build has to set it again before calling AddSheet.
void CBaseFontSheet::Clear()
{
    for (CTexture*& sheet : m_sheets) {
        if (sheet)
            sheet->Release();
        sheet = nullptr;
    }
    m_glyphs.clear();
    m_index.assign(KestaZot::kIndexEntries, KestaZot::kNoGlyph);
    m_sheetWidth = m_sheetHeight = m_sheetCount = m_fontSize = m_glyphCount = 0;
}

const KestaFontGlyph* CBaseFontSheet::FindGlyph(uint16_t code) const
{
    const uint16_t index = GetCharIndex(code);
    if (index >= KestaZot::kIndexEntries)
        return nullptr;
    const uint16_t glyph = m_index[index];
    // After Build m_glyphs is longer than the number of glyphs stored, so the limit is
    // m_glyphCount and not the vector's size.
    if (glyph == KestaZot::kNoGlyph || glyph >= m_glyphCount)
        return nullptr;
    return &m_glyphs[glyph];
}

// Looks only at the first character of the string. When it returns false the outputs are left
// untouched.
bool CBaseFontSheet::GetCharMetrics(const char* character, int32_t* a, int32_t* cellWidth, int32_t* c) const
{
    if (!character)
        return false;
    uint16_t code = 0;
    Kesta::ReadSjisChar(character, &code);
    const KestaFontGlyph* glyph = FindGlyph(code);
    if (!glyph)
        return false;
    if (a)
        *a = glyph->a;
    if (cellWidth)
        *cellWidth = glyph->cellWidth;
    if (c)
        *c = glyph->c;
    return true;
}

// Appends an empty sheet of the current size to m_sheets, which owns it until Clear releases it.
// Build relies on the count limit here to end its search for room when a character is too wide for
// any sheet.
bool CBaseFontSheet::AddSheet()
{
    CTextureMgr* textures = KestaTexture::GetManager();
    if (m_sheetCount >= kBuildSheetLimit - 1 || !textures)
        return false;
    CTexture* sheet = textures->Create(static_cast<uint32_t>(m_sheetWidth), static_cast<uint32_t>(m_sheetHeight),
                                       FORMAT_TEXTURE);
    if (!sheet)
        return false;
    m_sheets[m_sheetCount++] = sheet;
    return true;
}

bool CBaseFontSheet::Build(const char* characters, CFont* font, bool antiAlias)
{
    if (!font || !characters)
        return false;
    Clear();
    // A different font gains its reference before the old one is released; the same font keeps the
    // reference it already has.
    if (font != m_font) {
        font->AddRef();
        if (m_font)
            m_font->Release();
        m_font = font;
    }
    m_antiAlias = antiAlias;

    const uint32_t size = font->GetSize();
    const uint32_t cell = size + 2;
    KestaDeviceCaps caps{};
    Kesta3D::GetDeviceCaps(&caps);
    // strlen counts bytes, so a two-byte character is reckoned as two cells and the estimate errs
    // on the large side.
    const uint32_t side = SquareSide(uint64_t{std::strlen(characters)} * cell * cell);
    // Width and height are cut to the device limits separately, so a sheet need not be square;
    // what no longer fits goes on further sheets.
    m_sheetWidth = static_cast<int32_t>(side < caps.maxTextureWidth ? side : caps.maxTextureWidth);
    m_sheetHeight = static_cast<int32_t>(side < caps.maxTextureHeight ? side : caps.maxTextureHeight);
    m_fontSize = static_cast<int32_t>(size);
    const uint32_t rowsPerSheet = static_cast<uint32_t>(m_sheetHeight) / cell;
    // One record for each index slot is enough, because a slot receives a glyph at most once.
    m_glyphs.assign(KestaZot::kIndexEntries, KestaFontGlyph{KestaZot::kUnusedSheet, 0, 0, 0, 0, 0, 0, 0});
    if (!AddSheet())
        return false;

    // One fill per row of the sheet being filled; sized from the sheet, so a
    // small font's many rows stay inside it.
    std::vector<int32_t> rowFill(rowsPerSheet, 0);
    uint32_t row = 0;
    bool failed = false;
    for (const char* p = characters; *p && !failed;) {
        uint16_t code = 0;
        p += Kesta::ReadSjisChar(p, &code);
        const uint16_t index = GetCharIndex(code);
        // A character outside the index can never be found: nothing to store.
        if (index >= KestaZot::kIndexEntries)
            continue;
        // Retries the same character until it is placed or fails: a full row leads to the next
        // row, and past the last row a new sheet starts again at row 0. Rows already left are not
        // revisited.
        for (;;) {
            if (row >= rowsPerSheet) {
                rowFill.assign(rowsPerSheet, 0);
                row = 0;
                if (rowsPerSheet == 0 || !AddSheet()) {
                    failed = true;
                    break;
                }
            }
            // Set on every attempt, because the last sheet may have just changed. From Begin
            // onward each way out of the attempt calls End.
            font->SetTarget(m_sheets[m_sheetCount - 1]);
            font->Begin(false);
            KestaCharMetrics abc{};
            font->GetCharMetrics(code, &abc);
            // One pixel of margin on either side of the glyph, matching the two pixels that cell
            // adds to the font's height.
            const int32_t cellWidth = abc.b + 2;
            // A cell that would end exactly at the right edge also moves on: with a width of 256,
            // a fill of 230 and a cell of 26 go to the next row.
            if (rowFill[row] + cellWidth >= m_sheetWidth) {
                font->End();
                ++row;
                continue;
            }
            // A character that occurs again in the input already has its glyph, so nothing is
            // drawn or stored for it.
            if (m_index[index] == KestaZot::kNoGlyph) {
                if (!FitsInt8(abc.a) || !FitsInt8(cellWidth) || !FitsInt8(abc.c)) {
                    font->End();
                    failed = true;
                    break;
                }
                // The stored rectangle includes the margin while the glyph is drawn one pixel
                // inside it. With b = 20 and a fill of 44, the cell spans x 44 to 66 and drawing
                // starts at 45.
                const int32_t left = rowFill[row], top = static_cast<int32_t>(row * cell);
                if (antiAlias)
                    font->DrawCharAA(left + 1, top + 1, kWhite, code);
                else
                    font->DrawChar(left + 1, top + 1, kWhite, code);
                m_glyphs[static_cast<size_t>(m_glyphCount)] = {
                    static_cast<uint8_t>(m_sheetCount - 1), static_cast<int8_t>(abc.a),
                    static_cast<int8_t>(cellWidth),         static_cast<int8_t>(abc.c),
                    static_cast<int16_t>(left),             static_cast<int16_t>(top),
                    static_cast<int16_t>(left + cellWidth), static_cast<int16_t>(top + static_cast<int32_t>(cell))};
                // The index receives the position just written, and only then does the count grow.
                m_index[index] = static_cast<uint16_t>(m_glyphCount++);
                rowFill[row] += cellWidth;
            }
            font->End();
            break;
        }
    }
    // Detaches the font from the last sheet on success and failure alike.
    font->SetTarget(nullptr);
    if (failed) {
        KestaLog::PrintRed("フォントシートの生成に失敗 [ %d 枚 ]", m_sheetCount);
        KestaLog::NewLine();
        return false;
    }
    for (int32_t i = 0; i < m_sheetCount; ++i)
        m_sheets[i]->Update();
    return true;
}

bool CBaseFontSheet::Rebuild(const char* characters)
{
    if (!m_font)
        return false;
    CFont* font = m_font;
    // The extra reference keeps the font alive for the whole call, whatever happens to m_font
    // meanwhile.
    font->AddRef();
    const bool built = Build(characters, font, m_antiAlias);
    font->Release();
    return built;
}

bool CBaseFontSheet::CreateFromFile(const char* file, const char* sheetExtension, int32_t formatCode)
{
    void* buffer = nullptr;
    uint32_t size = 0;
    if (!file || !KestaFile::Load(file, &buffer, &size))
        return false;
    // The buffer can go when this function returns: CreateFromMemory copies the index, glyphs and
    // names and keeps no pointer into the data.
    Kesta::MemPtr<uint8_t> data(static_cast<uint8_t*>(buffer));
    return CreateFromMemory(data.get(), size, sheetExtension, formatCode);
}

bool CBaseFontSheet::LoadSheets(const uint8_t* names, const char* sheetExtension, int32_t formatCode)
{
    CTextureMgr* textures = KestaTexture::GetManager();
    for (int32_t i = 0; i < m_sheetCount; ++i) {
        const std::string name = SheetName(names, i);
        if (!sheetExtension || !textures)
            continue;
        // The first character decides where sheets come from. With ".abc", a sheet named "font0"
        // is loaded from the file "font0.abc"; a string without the leading dot is itself handed
        // to CreateFromZIM along with the sheet's name. With a null extension no sheet is loaded,
        // but the metrics can still be used.
        if (sheetExtension[0] == '.')
            m_sheets[i] = textures->CreateFromFile((name + sheetExtension).c_str(), formatCode, 0);
        else
            m_sheets[i] = textures->CreateFromZIM(sheetExtension, name.c_str(), formatCode);
    }
    return true;
}

std::vector<std::string> CBaseFontSheet::SheetFilesOf(const char* file, const char* sheetExtension)
{
    std::vector<std::string> files;
    void* buffer = nullptr;
    uint32_t size = 0;
    // An extension without a leading dot means the sheets are not separate files, so the list
    // stays empty.
    if (!file || !sheetExtension || sheetExtension[0] != '.' || !KestaFile::LoadQuietly(file, &buffer, &size))
        return files;
    const Kesta::MemPtr<uint8_t> data(static_cast<uint8_t*>(buffer));
    uint32_t sheetCount = 0;
    if (!ReadCounts(data.get(), size, &sheetCount, nullptr))
        return files;
    for (uint32_t i = 0; i < sheetCount; ++i)
        files.push_back(SheetName(data.get() + KestaZot::kNamesOffset, static_cast<int32_t>(i)) + sheetExtension);
    return files;
}

bool CBaseFontSheet::CreateFromMemory(const void* data, uint32_t size, const char* sheetExtension, int32_t formatCode)
{
    const auto* d = static_cast<const uint8_t*>(data);
    uint32_t sheetCount = 0, glyphCount = 0;
    if (!ReadCounts(d, size, &sheetCount, &glyphCount)) {
        // Logged only when the signature matches, which also means ReadCounts got far enough to
        // fill in both counts for the message. Data of another kind are refused without a log
        // line.
        if (d && size >= KestaZot::kNamesOffset && IsSignature(d)) {
            KestaLog::PrintRed("ZOTファイルが壊れています [ シート %u 枚 : グリフ %u 個 : %u バイト ]", sheetCount,
                               glyphCount, size);
            KestaLog::NewLine();
        }
        return false;
    }
    // Reached only after the counts have passed, so refused data leave the current sheets and font
    // as they were.
    Clear();
    if (m_font)
        m_font->Release();
    // A loaded sheet has no font to draw with, so Rebuild returns false from here on.
    m_font = nullptr;
    m_fontSize = d[4];
    // Must be set before LoadSheets, which loops up to m_sheetCount.
    m_sheetCount = static_cast<int32_t>(sheetCount);
    m_sheetWidth = Le16(d + 6);
    m_sheetHeight = Le16(d + 8);
    m_glyphCount = static_cast<int32_t>(glyphCount);
    LoadSheets(d + KestaZot::kNamesOffset, sheetExtension, formatCode);

    uint32_t brokenEntries = 0;
    for (uint32_t i = 0; i < KestaZot::kIndexEntries; ++i) {
        uint16_t glyph = Le16(d + KestaZot::kIndexOffset + 2 * i);
        // Valid positions run from 0 to glyphCount - 1: with 100 glyphs, an entry of 100 is
        // replaced by kNoGlyph. The character then counts as missing and the rest of the file
        // stays usable.
        if (glyph != KestaZot::kNoGlyph && glyph >= glyphCount) {
            glyph = KestaZot::kNoGlyph;
            ++brokenEntries;
        }
        m_index[i] = glyph;
    }
    if (brokenEntries > 0) {
        KestaLog::PrintRed("ZOTファイルの文字索引がグリフ数を超えています [ %u 文字 ]", brokenEntries);
        KestaLog::NewLine();
    }
    m_glyphs.resize(glyphCount);
    // The records begin after the last name, so their start depends on the sheet count; ReadCounts
    // has already made sure that all of them lie inside the data.
    const uint8_t* records = d + KestaZot::kNamesOffset + KestaZot::kNameSize * sheetCount;
    for (uint32_t i = 0; i < glyphCount; ++i) {
        // Four single bytes (sheet, a, cell width, c) come first, then left, top, right and bottom
        // as 16-bit little-endian values, in the same order as the record Build fills.
        const uint8_t* r = records + KestaZot::kGlyphRecordSize * i;
        m_glyphs[i] = {r[0],
                       static_cast<int8_t>(r[1]),
                       static_cast<int8_t>(r[2]),
                       static_cast<int8_t>(r[3]),
                       static_cast<int16_t>(Le16(r + 4)),
                       static_cast<int16_t>(Le16(r + 6)),
                       static_cast<int16_t>(Le16(r + 8)),
                       static_cast<int16_t>(Le16(r + 10))};
    }
    return true;
}
