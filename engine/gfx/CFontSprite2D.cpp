/*
 * Lays Shift-JIS text out into glyph quads and queues them on 2D sprites, one for each glyph
 * sheet. Creation makes the sheets first and the sprites after them, since each sprite is bound to
 * its sheet's texture. Strings go through LayOut, which moves a pen and hands each glyph to a
 * callback that queues it or, when measuring, does nothing; single characters go through
 * RequestChar. Begin, End and Rendering pass the frame on to the sprites, and Begin's spacing also
 * governs measuring. The manager wraps creation in one log entry.
 */
#include "engine/gfx/CFontSprite2D.h"

#include "engine/core/KestaLog.h"
#include "engine/file/KestaSjis.h"
#include "engine/gfx/CSprite2D.h"
#include "engine/gfx/KestaSprite.h"

#include <utility>

namespace {

// The glyph's cell on its sheet.
KestaRect CellOf(const KestaFontGlyph& g)
{
    return {static_cast<float>(g.left), static_cast<float>(g.top), static_cast<float>(g.right - g.left),
            static_cast<float>(g.bottom - g.top)};
}

}  // namespace

CFontSprite2D::CFontSprite2D(CBaseMgr* manager) : CBaseFontSheet(manager) {}

CFontSprite2D::~CFontSprite2D()
{
    KestaLog::PrintRed("CFontSprite2D Destruct [%s]", GetName());
    KestaLog::NewLine();
    ReleaseSprites();
}

void CFontSprite2D::ReleaseSprites()
{
    // Each slot is cleared before its sprite is released, so a second call finds nothing left:
    // Rebuild calls this, and then MakeSprites calls it again.
    for (CSprite2D*& sprite : m_sprites)
        if (CSprite2D* held = std::exchange(sprite, nullptr))
            held->Release();
}

bool CFontSprite2D::MakeSprites(uint32_t capacity, bool depthSort)
{
    ReleaseSprites();
    m_depthSort = depthSort;
    // Straight from the manager: the font sprite's lock is held here, and a
    // module never takes another module's lock inside its own.
    CSprite2DMgr* sprites = KestaSprite::GetManager();
    for (int32_t i = 0; i < GetSheetCount(); ++i) {
        m_sprites[i] = sprites ? sprites->Create(capacity, 1, depthSort) : nullptr;
        // A failure at sheet i returns at once and keeps sprites 0 to i - 1, which m_sprites owns
        // until the next ReleaseSprites.
        if (!m_sprites[i])
            return false;
        m_sprites[i]->SetTexture(0, GetSheet(i));
    }
    return true;
}

template <class MakeSheets>
bool CFontSprite2D::CreateWith(uint32_t capacity, bool depthSort, MakeSheets makeSheets)
{
    // MakeSprites needs the sheet count that `makeSheets` sets, hence the order. The log line is
    // left open here; CreateLogged adds the verdict and the newline.
    KestaLog::Print(" : Texture {");
    if (!makeSheets()) {
        KestaLog::PrintRed("Failed!");
        return false;
    }
    KestaLog::Print("} Sprite {");
    const bool made = MakeSprites(capacity, depthSort);
    KestaLog::Print("} : SHEET COUNT [ %u ] : ", static_cast<uint32_t>(GetSheetCount()));
    return made;
}

bool CFontSprite2D::Create(const char* characters, uint32_t capacity, CFont* font, bool depthSort, bool antiAlias)
{
    return CreateWith(capacity, depthSort, [&] { return Build(characters, font, antiAlias); });
}

bool CFontSprite2D::CreateFromFile(const char* file, const char* sheetExtension, uint32_t capacity, bool depthSort,
                                   int32_t formatCode)
{
    return CreateWith(capacity, depthSort,
                      [&] { return CBaseFontSheet::CreateFromFile(file, sheetExtension, formatCode); });
}

void CFontSprite2D::Resize(uint32_t capacity)
{
    for (CSprite2D* sprite : m_sprites)
        if (sprite)
            sprite->Resize(capacity);
}

bool CFontSprite2D::Rebuild(const char* characters, uint32_t capacity)
{
    // The old sprites go before the sheets they draw are replaced. If the base rebuild fails, the
    // slots stay null and later draw calls queue nothing. Depth sorting is carried over from the
    // last MakeSprites.
    ReleaseSprites();
    return CBaseFontSheet::Rebuild(characters) && MakeSprites(capacity, m_depthSort);
}

void CFontSprite2D::Begin(int32_t spacing)
{
    for (CSprite2D* sprite : m_sprites)
        if (sprite)
            sprite->Begin();
    // Kept until the next Begin: a GetStringEnd called before that measures with the previous
    // spacing, which starts at 0.
    m_spacing = spacing;
}

void CFontSprite2D::End()
{
    for (CSprite2D* sprite : m_sprites)
        if (sprite)
            sprite->End();
}

void CFontSprite2D::Rendering()
{
    for (CSprite2D* sprite : m_sprites)
        if (sprite)
            sprite->Rendering();
}

template <class Place>
KestaPoint CFontSprite2D::LayOut(const char* text, int32_t x, int32_t y, Layout layout, bool measuring,
                                 Place place) const
{
    // Control codes and spaces only move the pen; a glyph goes to `place` and then moves it. At
    // size 16 with spacing 2 the fixed cell is 18, so from x = 0 a half-width letter moves the pen
    // to 9, and a tab after it adds 4 * 18 and leaves it at 81. In proportional layout the same
    // tab adds 64.
    int32_t size = 0;
    GetFontSize(&size);
    const bool fixed = layout == Layout::Fixed;
    const float cell = static_cast<float>(size + m_spacing);
    // Fixed pitch moves by cells, proportional layout by the font size.
    const float step = fixed ? cell : static_cast<float>(size);
    // The pen keeps fractions and is cut to whole pixels only when a glyph is placed. With a
    // 17-pixel cell, two half-width characters move it 8.5 each, 17 in all; cutting at each step
    // would give 16.
    float penX = static_cast<float>(x);
    int32_t lineY = y;
    // Null text counts as empty, so the result is then (x, y).
    for (const char* p = text ? text : ""; *p;) {
        uint16_t code = 0;
        p += Kesta::ReadSjisChar(p, &code);
        switch (code) {
        // Either code breaks the line, so a CR LF pair moves down twice.
        case '\n':
        case '\r':
            lineY += fixed && measuring ? size + m_spacing : size;
            penX = static_cast<float>(x);
            continue;
        case '\t': penX += 4 * step; continue;
        case '\b': penX -= step; continue;
        case ' ':
            // For size 15, a proportional space adds 7 when measuring and 7.5 when drawing.
            penX += fixed ? cell / 2 : measuring ? static_cast<float>(size / 2) : static_cast<float>(size) / 2;
            continue;
        default: break;
        }
        const KestaFontGlyph* glyph = FindGlyph(code);
        // Without a glyph the pen still moves, so a gap shows where the character was. In fixed
        // pitch that gap is a whole cell, even for a single-byte character.
        if (!glyph) {
            penX += fixed ? cell : static_cast<float>(size / 2);
            continue;
        }
        const auto pen = static_cast<int32_t>(penX);
        // The quad takes the glyph's size on its sheet, unscaled. A proportional glyph starts one
        // pixel right of the pen, which then moves by the cell width + 1: with a cell width of 10,
        // pen 20 draws at 21 and moves to 31.
        const KestaRect dest{static_cast<float>(fixed ? glyph->a + pen : pen + 1), static_cast<float>(lineY),
                             static_cast<float>(glyph->right - glyph->left),
                             static_cast<float>(glyph->bottom - glyph->top)};
        place(dest, *glyph);
        if (fixed)
            penX += code < 0x100 && m_halfWidth ? cell / 2 : cell;
        else
            penX += static_cast<float>(glyph->cellWidth + 1);
    }
    return {static_cast<int32_t>(penX), lineY};
}

void CFontSprite2D::QueueGlyph(const KestaRect& dest, const KestaFontGlyph& glyph, float z, KestaColor color)
{
    // A glyph whose sheet number is not below the sheet count, or whose slot is empty, is skipped;
    // LayOut still moves the pen past it.
    if (CSprite2D* sprite = glyph.sheet < GetSheetCount() ? m_sprites[glyph.sheet] : nullptr) {
        const KestaRect source = CellOf(glyph);
        sprite->DrawSquare(dest, z, &source, color, 1, false);
    }
}

void CFontSprite2D::DrawString(const char* text, int32_t x, int32_t y, float z, KestaColor color)
{
    LayOut(text, x, y, Layout::Fixed, false,
           [&](const KestaRect& dest, const KestaFontGlyph& glyph) { QueueGlyph(dest, glyph, z, color); });
}

void CFontSprite2D::DrawStringP(const char* text, int32_t x, int32_t y, float z, KestaColor color)
{
    LayOut(text, x, y, Layout::Proportional, false,
           [&](const KestaRect& dest, const KestaFontGlyph& glyph) { QueueGlyph(dest, glyph, z, color); });
}

KestaPoint CFontSprite2D::GetStringEnd(const char* text, int32_t x, int32_t y) const
{
    return LayOut(text, x, y, Layout::Fixed, true, [](const KestaRect&, const KestaFontGlyph&) {});
}

KestaPoint CFontSprite2D::GetStringEndP(const char* text, int32_t x, int32_t y) const
{
    return LayOut(text, x, y, Layout::Proportional, true, [](const KestaRect&, const KestaFontGlyph&) {});
}

template <class Request>
int32_t CFontSprite2D::RequestChar(const char* character, Request request)
{
    // The byte count returned means a glyph was found, even if its sheet has no sprite and nothing
    // was queued, so a caller can step through a string with it. Unlike in LayOut, spaces and
    // control codes are looked up like other characters.
    if (!character || !*character)
        return 0;
    uint16_t code = 0;
    const int32_t bytes = Kesta::ReadSjisChar(character, &code);
    const KestaFontGlyph* glyph = FindGlyph(code);
    if (!glyph)
        return 0;
    if (CSprite2D* sprite = glyph->sheet < GetSheetCount() ? m_sprites[glyph->sheet] : nullptr) {
        const KestaRect source = CellOf(*glyph);
        request(*sprite, source);
    }
    return bytes;
}

int32_t CFontSprite2D::DrawChar(const char* character, const KestaRect& dest, float z, KestaColor color)
{
    return RequestChar(character, [&](CSprite2D& sprite, const KestaRect& source) {
        sprite.DrawSquare(dest, z, &source, color, 1, false);
    });
}

int32_t CFontSprite2D::DrawCharRotate(const char* character, const KestaRect& dest, float z, KestaColor color,
                                      int32_t angle)
{
    return RequestChar(character, [&](CSprite2D& sprite, const KestaRect& source) {
        sprite.DrawSquareRotate(dest, z, &source, color, angle, 1, 0.0f, 0.0f, false);
    });
}

int32_t CFontSprite2D::DrawCharRotateXYZ(const char* character, const KestaRect& dest, float z, KestaColor color,
                                         int32_t ax, int32_t ay, int32_t az)
{
    return RequestChar(character, [&](CSprite2D& sprite, const KestaRect& source) {
        sprite.DrawSquareRotateXYZ(dest, z, &source, color, ax, ay, az, 1, false);
    });
}

int32_t CFontSprite2D::GetCharSize(const char* character, int32_t* width, int32_t* height) const
{
    uint16_t code = 0;
    // Null or empty input leaves `bytes` at 0, which skips the lookup and ends in -1 for both
    // sizes. Either output pointer may be null.
    const int32_t bytes = character && *character ? Kesta::ReadSjisChar(character, &code) : 0;
    const KestaFontGlyph* glyph = bytes ? FindGlyph(code) : nullptr;
    if (width)
        *width = glyph ? glyph->right - glyph->left : -1;
    if (height)
        *height = glyph ? glyph->bottom - glyph->top : -1;
    return glyph ? bytes : 0;
}

// ---- The manager --------------------------------------------------------------------

template <class Fill>
CFontSprite2D* CFontSprite2DMgr::CreateLogged(const char* name, Fill fill)
{
    KestaLog::PrintBlue("CFontSprite2D::Create");
    // `fill` prints its progress between the title and the verdict, so one creation reads as one
    // log line; when it returns false, the result here is null.
    CFontSprite2D* font = ConstructShared<CFontSprite2D>(name, false, fill);
    if (font)
        KestaLog::PrintGreen("Success!");
    else
        KestaLog::PrintRed("Failed!");
    KestaLog::NewLine();
    return font;
}

CFontSprite2D* CFontSprite2DMgr::Create(const char* characters, uint32_t capacity, CFont* font, bool depthSort,
                                        bool antiAlias)
{
    return CreateLogged("",
                        [&](CFontSprite2D& f) { return f.Create(characters, capacity, font, depthSort, antiAlias); });
}

CFontSprite2D* CFontSprite2DMgr::CreateFromFile(const char* file, const char* sheetExtension, uint32_t capacity,
                                                bool depthSort, int32_t formatCode)
{
    char key[CBaseObject::kNameSize] = {};
    FileKey(file, key);
    return CreateLogged(key, [&](CFontSprite2D& f) {
        return f.CreateFromFile(file, sheetExtension, capacity, depthSort, formatCode);
    });
}
