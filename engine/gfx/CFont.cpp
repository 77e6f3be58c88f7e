/*
 * Draws Shift-JIS text by fetching each glyph's bitmap from the platform font and writing it pixel
 * by pixel into locked memory. A drawing call locks the target once, and for each glyph DrawGlyph
 * fetches the bitmap, places it on the baseline, picks a blit for the pixel format, clips and
 * writes. The glyphs share one buffer, so a bitmap lasts only until the next fetch. Begin reads
 * the target's format to decide whether anti-aliasing is possible, so SetTarget has to come before
 * it.
 */
#include "engine/gfx/CFont.h"

#include "engine/core/KestaLog.h"
#include "engine/file/KestaSjis.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/Kesta3D.h"
#include "platform/PlatText.h"

#include <array>
#include <cstring>

using plat::Format;

namespace {

// Fonts taller than this are refused before their glyph buffer is made.
constexpr uint32_t kMaxFontSize = 2048;
constexpr uint16_t kFullWidthSpace = 0x8140;
// The measuring buffer in GetStringWidth is one byte longer, which leaves room for the terminator.
constexpr uint32_t kStringWidthBytes = 1023;

// Alpha of the 65 grey levels: 0, then 4 x level - 1 (3, 7 ... 255).
constexpr std::array<uint8_t, 65> MakeGrayAlpha()
{
    std::array<uint8_t, 65> table{};
    for (uint32_t level = 1; level <= 64; ++level)
        table[level] = static_cast<uint8_t>(4 * level - 1);
    return table;
}
constexpr std::array<uint8_t, 65> kGrayAlpha = MakeGrayAlpha();

uint32_t R(uint32_t c) { return c >> 16 & 0xFF; }
uint32_t G(uint32_t c) { return c >> 8 & 0xFF; }
uint32_t B(uint32_t c) { return c & 0xFF; }

// The destination pixel of each blit, from the colour and (grey blits) the
// source level.
uint32_t PackMono8888(uint32_t c, uint32_t) { return c | 0xFF000000u; }
uint16_t PackMono565(uint32_t c, uint32_t)
{
    // Each channel keeps its top bits: 0xFF8040 gives 0xF800 | 0x0400 | 0x0008 = 0xFC08.
    return static_cast<uint16_t>((R(c) & 0xF8) << 8 | (G(c) >> 2) << 5 | B(c) >> 3);
}
uint16_t PackMono1555(uint32_t c, uint32_t)
{
    // The top bit is the alpha of A1R5G5B5 and is ignored by X1R5G5B5, so one blit serves both
    // formats.
    return static_cast<uint16_t>(0x8000 | (R(c) >> 3) << 10 | (G(c) >> 3) << 5 | B(c) >> 3);
}
uint16_t PackMono4444(uint32_t c, uint32_t)
{
    return static_cast<uint16_t>(0xF000 | (R(c) >> 4) << 8 | (G(c) >> 4) << 4 | B(c) >> 4);
}
// The level goes into alpha alone and the colour stays at full strength; the alpha byte of the
// colour passed in is dropped. Level 32 gives alpha 0x7F.
uint32_t PackGray8888(uint32_t c, uint32_t level) { return uint32_t{kGrayAlpha[level]} << 24 | (c & 0xFFFFFF); }
uint16_t PackGray4444(uint32_t c, uint32_t level)
{
    // Only the top four bits of the alpha survive: level 32 has alpha 0x7F, which becomes 0x7000
    // in the pixel.
    return static_cast<uint16_t>((kGrayAlpha[level] & 0xF0) << 8 | (R(c) & 0xF0) << 4 | (G(c) >> 4) << 4 | B(c) >> 4);
}

// Walks the source rectangle row by row. Mono sources write their set
// pixels only; grey sources write every pixel, empty ones too.
template <class Pixel, Pixel (*Pack)(uint32_t, uint32_t), bool Gray>
void BlitWith(const CFont::BlitRecord& dest, const CFont::BlitRecord& source, uint32_t color)
{
    // Mono pixels are all alike, so the value is packed once here; the mono packers ignore the
    // level.
    const Pixel set = Pack(color, 64);
    for (int32_t sy = source.top, dy = dest.top; sy < source.bottom; ++sy, ++dy) {
        // The row address leaves out source.left because sx counts from the start of the row. The
        // destination pointer starts at dest.left instead and moves on with each pixel, drawn or
        // not.
        const uint8_t* src = source.bits + static_cast<ptrdiff_t>(sy) * source.pitch;
        auto* dst = reinterpret_cast<Pixel*>(dest.bits + static_cast<ptrdiff_t>(dy) * dest.pitch) + dest.left;
        for (int32_t sx = source.left; sx < source.right; ++sx, ++dst) {
            // Mono rows hold eight pixels a byte, leftmost in the highest bit: sx = 10 tests byte
            // 1 with mask 0x20.
            if (Gray) {
                // The cap keeps the index inside the 65 entries of kGrayAlpha.
                const uint32_t level = src[sx] > 64 ? 64 : src[sx];
                *dst = Pack(color, level);
            } else if (src[sx >> 3] & (0x80 >> (sx & 7))) {
                *dst = set;
            }
        }
    }
}

void LogLine(const char* text)
{
    KestaLog::Print("%s", text);
}

}  // namespace

CFont::CFont(CBaseMgr* manager) : CDeviceObject(manager) {}

CFont::~CFont()
{
    KestaLog::PrintRed("CFont Destruct");
    KestaLog::NewLine();
    m_face.reset();
    m_glyphBuffer.bits.reset();
    SetTarget(nullptr);
}

bool CFont::Create(const char* face, uint32_t size, bool italic, bool bold)
{
    LogLine(" : フォントバッファ用メモリ確保 : ");
    m_glyphBuffer.bits.reset();
    m_glyphBuffer.capacity = 0;
    // The limit also keeps the 32-bit capacity from overflowing: 2048 x 2048 x 4 is 16,777,216. A
    // size above it leaves the buffer null and takes the same way out as a failed allocation.
    if (size <= kMaxFontSize)
        m_glyphBuffer.bits.reset(static_cast<uint8_t*>(Kesta::MemAlloc(size_t{size} * size * 4)));
    if (!m_glyphBuffer.bits) {
        KestaLog::PrintRed("フォントバッファ用メモリの確保に失敗");
        return false;
    }
    m_glyphBuffer.capacity = size * size * 4;
    LogLine(" } ");
    plat::FontRequest request;
    request.faceUtf8 = face ? plat::Cp932ToUtf8(face) : std::string();
    request.height = static_cast<int32_t>(size);
    request.weight = bold ? 1000 : 0;
    request.italic = italic;
    std::string error;
    m_face = plat::GlyphFont::Create(request, &error);
    // The face is checked: text must not silently come out in another font.
    if (!m_face) {
        KestaLog::PrintRed("%s", plat::Utf8ToCp932("フォントを作れません: " + error).c_str());
        return false;
    }
    // Size and metrics change only once the new face exists.
    m_size = size;
    m_textMetrics = m_face->Metrics();
    KestaLog::Print("FONT FACE [ %s ] : FONT SIZE [ %u ] : ", face, size);
    return true;
}

uint32_t CFont::GetGlyph(plat::GlyphFont* face, uint16_t code, plat::GlyphMetrics* metrics, GlyphBuffer* buffer,
                         bool antiAlias)
{
    if (!face)
        return plat::kGlyphError;
    const plat::GlyphFormat format = antiAlias ? plat::GLYPH_GRAY65 : plat::GLYPH_MONO;
    // The first call passes no buffer and only asks for the byte count; the second, at the end,
    // writes the bitmap.
    const uint32_t bytes = face->GetGlyph(code, format, metrics, 0, nullptr);
    if (bytes == plat::kGlyphError)
        return bytes;
    // The buffer follows the glyph: a glyph larger than the font's cell
    // must not run past it.
    if (bytes > buffer->capacity) {
        Kesta::MemPtr<uint8_t> grown(static_cast<uint8_t*>(Kesta::MemAlloc(bytes)));
        if (!grown)
            return plat::kGlyphError;
        // The old buffer is given up only after the larger one has been allocated, so a failed
        // allocation leaves it usable. Nothing is copied over, since the glyph is fetched afresh
        // below.
        buffer->bits = std::move(grown);
        buffer->capacity = bytes;
    }
    return face->GetGlyph(code, format, metrics, buffer->capacity, buffer->bits.get());
}

bool CFont::LockTarget(void** bits, int32_t* pitch, Format* format, uint32_t* width, uint32_t* height)
{
    if (m_target)
        return m_target->Lock(nullptr, bits, pitch, width, height, format);
    return Kesta3D::LockBackBuffer(bits, pitch, format, width, height);
}

void CFont::UnlockTarget()
{
    // Takes the same branch as LockTarget, so the target must not change between the two calls.
    if (!m_target) {
        Kesta3D::UnlockBackBuffer();
        return;
    }
    m_target->Unlock();
    if (m_updateAfterUnlock)
        m_target->Update();
}

void CFont::BlitMono1555(const BlitRecord& d, const BlitRecord& s, uint32_t c)
{
    BlitWith<uint16_t, PackMono1555, false>(d, s, c);
}
void CFont::BlitMono565(const BlitRecord& d, const BlitRecord& s, uint32_t c)
{
    BlitWith<uint16_t, PackMono565, false>(d, s, c);
}
void CFont::BlitMono4444(const BlitRecord& d, const BlitRecord& s, uint32_t c)
{
    BlitWith<uint16_t, PackMono4444, false>(d, s, c);
}
void CFont::BlitMono8888(const BlitRecord& d, const BlitRecord& s, uint32_t c)
{
    BlitWith<uint32_t, PackMono8888, false>(d, s, c);
}
void CFont::BlitGray4444(const BlitRecord& d, const BlitRecord& s, uint32_t c)
{
    BlitWith<uint16_t, PackGray4444, true>(d, s, c);
}
void CFont::BlitGray8888(const BlitRecord& d, const BlitRecord& s, uint32_t c)
{
    BlitWith<uint32_t, PackGray8888, true>(d, s, c);
}

bool CFont::ClipRect(BlitRecord* dest, BlitRecord* source, int32_t width, int32_t height)
{
    // The source edge moves inward by the part cut off: a glyph 8 wide at x = -3 has dest -3..5
    // and source 0..8, which become 0..5 and 3..8.
    if (dest->left < 0) {
        source->left -= dest->left;
        dest->left = 0;
    }
    if (dest->top < 0) {
        source->top -= dest->top;
        dest->top = 0;
    }
    if (dest->right > width) {
        source->right -= dest->right - width;
        dest->right = width;
    }
    if (dest->bottom > height) {
        source->bottom -= dest->bottom - height;
        dest->bottom = height;
    }
    // A rectangle wholly outside ends up reversed: 12..20 against width 10 becomes 12..10 and is
    // refused. Equal edges pass, and the blit loops then run zero times.
    return dest->right >= dest->left && dest->bottom >= dest->top;
}

void CFont::SetTarget(CTexture* texture)
{
    // The new reference is taken before the old one is released, so setting the current target
    // again cannot destroy it in between.
    if (texture)
        texture->AddRef();
    if (m_target)
        m_target->Release();
    m_target = texture;
}

CFont::Blit CFont::BlitFor(Format format, bool antiAlias)
{
    struct Row {
        Format format;
        Blit mono;
        Blit gray;
    };
    // A null grey entry means that format has no alpha levels to write. BlitFor also returns null
    // for formats not listed, and DrawGlyph then draws nothing.
    static const Row kBlits[] = {
        {plat::FMT_A8R8G8B8, &BlitMono8888, &BlitGray8888}, {plat::FMT_X8R8G8B8, &BlitMono8888, &BlitGray8888},
        {plat::FMT_R5G6B5, &BlitMono565, nullptr},          {plat::FMT_X1R5G5B5, &BlitMono1555, nullptr},
        {plat::FMT_A1R5G5B5, &BlitMono1555, nullptr},       {plat::FMT_A4R4G4B4, &BlitMono4444, &BlitGray4444},
        {plat::FMT_X4R4G4B4, &BlitMono4444, &BlitGray4444},
    };
    for (const Row& row : kBlits)
        if (row.format == format)
            return antiAlias ? row.gray : row.mono;
    return nullptr;
}

// The sizes become signed here because ClipRect compares them with coordinates that may be
// negative. On false the target is not locked and must not be unlocked.
bool CFont::Lock(LockedTarget* target)
{
    void* bits = nullptr;
    uint32_t width = 0, height = 0;
    if (!LockTarget(&bits, &target->pitch, &target->format, &width, &height))
        return false;
    target->bits = static_cast<uint8_t*>(bits);
    target->width = static_cast<int32_t>(width);
    target->height = static_cast<int32_t>(height);
    return true;
}

void CFont::DrawGlyph(const LockedTarget& target, int32_t x, int32_t y, uint32_t color, uint16_t code, bool antiAlias)
{
    plat::GlyphMetrics gm{};
    const uint32_t bytes = GetGlyph(m_face.get(), code, &gm, &m_glyphBuffer, antiAlias);
    // A glyph without pixels, such as a blank, ends here, which also keeps the division by
    // blackBoxY below from dividing by zero.
    if (bytes == plat::kGlyphError || bytes == 0 || gm.blackBoxY == 0)
        return;
    const auto boxWidth = static_cast<int32_t>(gm.blackBoxX);
    const auto boxHeight = static_cast<int32_t>(gm.blackBoxY);
    // originY is the height of the box's top above the baseline: with ascent 20, originY 15 and y
    // 100 the top row is 105.
    BlitRecord dest{x, m_textMetrics.ascent - gm.originY + y, 0, 0, target.pitch, target.bits};
    dest.right = dest.left + boxWidth;
    dest.bottom = dest.top + boxHeight;
    // The row length is worked out from the byte count, rounded down to a multiple of four: 144
    // bytes over 12 rows make a pitch of 12.
    const auto rowPitch = static_cast<int32_t>(bytes / gm.blackBoxY) & ~3;
    BlitRecord source{0, 0, boxWidth, boxHeight, rowPitch, m_glyphBuffer.bits.get()};
    const Blit blit = BlitFor(target.format, antiAlias);
    if (blit && ClipRect(&dest, &source, target.width, target.height))
        blit(dest, source, color);
}

bool CFont::DrawOne(int32_t x, int32_t y, uint32_t color, uint16_t code, bool antiAlias)
{
    LockedTarget target{};
    if (!Lock(&target))
        return false;
    // The result tells only whether the target could be locked; a glyph that is missing or clipped
    // away still counts as success.
    DrawGlyph(target, x, y, color, code, antiAlias);
    UnlockTarget();
    return true;
}

bool CFont::DrawChar(int32_t x, int32_t y, uint32_t color, uint16_t code) { return DrawOne(x, y, color, code, false); }

bool CFont::DrawCharAA(int32_t x, int32_t y, uint32_t color, uint16_t code)
{
    // Falls back to the mono blit when Begin found no suitable target.
    return DrawOne(x, y, color, code, m_antiAliasPossible);
}

int32_t CFont::DrawText(int32_t x, int32_t y, uint32_t color, const char* text, bool antiAlias, bool proportional)
{
    LockedTarget target{};
    // The text is tested first, so a null string never leaves a lock behind.
    if (!text || !Lock(&target))
        return 0;
    const int32_t height = m_textMetrics.height;
    const int32_t startX = x;
    for (const char* p = text; *p;) {
        uint16_t code = 0;
        p += Kesta::ReadSjisChar(p, &code);
        // A code without metrics leaves all three widths at 0, so the blanks below still advance
        // by their cell sizes.
        KestaCharMetrics abc{};
        GetCharMetrics(code, &abc);
        // Fixed pitch starts every character at its left bearing.
        const int32_t bearing = proportional ? 0 : abc.a;
        switch (code) {
        case '\n':
        case '\r':
            y += height;
            x = startX;
            break;
        // A tab is a fixed advance of four cells, not a move to a tab stop: 96 pixels at height
        // 24.
        case '\t': x += bearing + 4 * height; break;
        case ' ': x += bearing + height / 2; break;
        case kFullWidthSpace: x += bearing + height; break;
        case '\b':
            // Only proportional text steps back a cell; fixed pitch falls through and treats the
            // code as an ordinary character.
            if (proportional) {
                x -= height;
                break;
            }
            [[fallthrough]];
        default:
            DrawGlyph(target, x + bearing, y, color, code, antiAlias);
            // Proportional text advances by B alone, without A or C. Fixed pitch uses half a cell
            // for single-byte codes and a whole one for two-byte codes, 12 and 24 at height 24;
            // the bearing shifts the glyph but not the pen.
            x += proportional ? abc.b : code < 0x100 ? height / 2 : height;
            break;
        }
    }
    UnlockTarget();
    // Line breaks put x back to startX, so this covers the last line only.
    return x - startX;
}

int32_t CFont::DrawString(int32_t x, int32_t y, uint32_t color, const char* text)
{
    return DrawText(x, y, color, text, false, false);
}

int32_t CFont::DrawStringAA(int32_t x, int32_t y, uint32_t color, const char* text)
{
    return DrawText(x, y, color, text, m_antiAliasPossible, false);
}

int32_t CFont::DrawStringP(int32_t x, int32_t y, uint32_t color, const char* text)
{
    return DrawText(x, y, color, text, false, true);
}

int32_t CFont::DrawStringPAA(int32_t x, int32_t y, uint32_t color, const char* text)
{
    return DrawText(x, y, color, text, m_antiAliasPossible, true);
}

bool CFont::GetCharMetrics(uint16_t code, KestaCharMetrics* out)
{
    *out = {};
    plat::AbcWidths abc{};
    if (!m_face || !m_face->GetAbcWidths(code, &abc))
        return false;
    // A and C come from the character's own glyph, so two-byte characters
    // get their true bearings; B is at least the black box.
    plat::GlyphMetrics gm{};
    // Without a buffer the call yields just the metrics, and m_glyphBuffer is left alone.
    if (m_face->GetGlyph(code, plat::GLYPH_GRAY65, &gm, 0, nullptr) == plat::kGlyphError)
        return false;
    out->a = abc.a;
    out->b = static_cast<int32_t>(abc.b > gm.blackBoxX ? abc.b : gm.blackBoxX);
    out->c = abc.c;
    return true;
}

void CFont::Begin(bool updateAfterUnlock)
{
    m_rendering = true;
    if (m_face)
        m_textMetrics = m_face->Metrics();
    m_updateAfterUnlock = updateAfterUnlock;
    // Without a texture target this stays false, so the AA calls draw mono into the back buffer.
    // The four formats accepted below are those with a grey blit in BlitFor.
    m_antiAliasPossible = false;
    if (m_target) {
        const Format f = m_target->GetFormat();
        m_antiAliasPossible = f == plat::FMT_A8R8G8B8 || f == plat::FMT_X8R8G8B8 || f == plat::FMT_A4R4G4B4 ||
                              f == plat::FMT_X4R4G4B4;
    }
}

void CFont::End() { m_rendering = false; }

int32_t CFont::GetStringWidth(const char* text)
{
    if (!text)
        return 0;
    char measured[kStringWidthBytes + 1] = {};
    // At most 1023 bytes are copied into a zeroed array, so the last byte remains the terminator
    // even for longer text.
    std::strncpy(measured, text, kStringWidthBytes);
    const int32_t height = m_textMetrics.height;
    int32_t x = 0;
    for (const char* p = measured; *p;) {
        uint16_t code = 0;
        p += Kesta::ReadSjisChar(p, &code);
        KestaCharMetrics abc{};
        GetCharMetrics(code, &abc);
        // A is added for blanks and control codes too; a line break then discards it along with
        // the rest of the line.
        x += abc.a;
        switch (code) {
        case '\n':
        case '\r': x = 0; break;
        case '\t': x += 4 * height; break;
        case '\b': x -= height; break;
        case ' ': x += height / 2; break;
        case kFullWidthSpace: x += height; break;
        // With A added above, a character counts A + B + C: 1, 10 and 2 move the pen by 13.
        // DrawText advances by other rules, so its result can differ from this width.
        default: x += abc.b + abc.c; break;
        }
    }
    return x;
}
