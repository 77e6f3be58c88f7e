/*
 * Draws strings in world space by turning each glyph into a billboard on the sprite that holds its
 * sheet's texture. Creation or Rebuild makes the sheets first and then one sprite per sheet, since
 * the sprite count and textures come from the sheets. Draw requests glyphs between Begin and End,
 * and Rendering then submits the sprites. The manager at the end constructs the fonts and logs the
 * outcome.
 */
#include "engine/gfx3d/CFontSprite3D.h"

#include "engine/core/KestaLog.h"
#include "engine/file/KestaSjis.h"
#include "engine/gfx/CVector3.h"
#include "engine/gfx/KestaHandleModule.h"
#include "engine/gfx3d/CSprite3D.h"
#include "engine/gfx3d/KestaFontSprite3D.h"
#include "engine/gfx3d/KestaSprite3D.h"

#include <algorithm>
#include <utility>

CFontSprite3D::CFontSprite3D(CBaseMgr* manager) : CBaseFontSheet(manager) {}

CFontSprite3D::~CFontSprite3D()
{
    KestaLog::PrintRed("CFontSprite3D Destruct [%s]", GetName());
    KestaLog::NewLine();
    ReleaseSprites();
}

void CFontSprite3D::ReleaseSprites()
{
    // Each slot is emptied before its sprite is released, so a second call finds nothing left to
    // release.
    for (CSprite3D*& sprite : m_sprites)
        if (CSprite3D* held = std::exchange(sprite, nullptr))
            held->Release();
}

// On failure the sprites already made stay in their slots and the rest are null, which is why the
// frame methods and Draw test each slot.
bool CFontSprite3D::MakeSprites(uint32_t capacity)
{
    ReleaseSprites();
    m_capacity = capacity;
    for (int32_t i = 0; i < GetSheetCount(); ++i) {
        m_sprites[i] = KestaSprite3D::Create(capacity, 1);
        if (!m_sprites[i])
            return false;
        m_sprites[i]->SetTexture(0, GetSheet(i));
    }
    return true;
}

template <class MakeSheets>
bool CFontSprite3D::CreateWith(uint32_t capacity, MakeSheets makeSheets)
{
    KestaLog::Print(" : Texture {");
    if (!makeSheets()) {
        KestaLog::PrintRed("Failed!");
        return false;
    }
    KestaLog::Print("} Sprite {");
    const bool made = MakeSprites(capacity);
    // This also runs when MakeSprites fails, so the count logged is that of the sheets, not of the
    // sprites made.
    KestaLog::Print("} : SHEET COUNT [ %u ] : ", static_cast<uint32_t>(GetSheetCount()));
    return made;
}

bool CFontSprite3D::Create(const char* characters, uint32_t capacity, CFont* font, bool antiAlias)
{
    return CreateWith(capacity, [&] { return Build(characters, font, antiAlias); });
}

bool CFontSprite3D::CreateFromFile(const char* file, const char* sheetExtension, uint32_t capacity,
                                   int32_t formatCode)
{
    return CreateWith(capacity, [&] { return CBaseFontSheet::CreateFromFile(file, sheetExtension, formatCode); });
}

bool CFontSprite3D::Rebuild(const char* characters, uint32_t capacity)
{
    // The old sprites go before the sheets are rebuilt. If the base fails, no new sprites are
    // made, and Draw skips every glyph because the slots are null.
    ReleaseSprites();
    return CBaseFontSheet::Rebuild(characters) && MakeSprites(capacity);
}

// Counts bytes, so a double-byte character adds 2. For "ab", a line feed, a tab and "c", the lines
// measure 2 and 4 + 1 = 5, and the result is 5.
int32_t CFontSprite3D::GetMaxLineLength(const char* text) const
{
    int32_t longest = 0, line = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\n' || *p == '\r') {
            line = 0;
            continue;
        }
        line += *p == '\t' ? 4 : 1;
        longest = std::max(longest, line);
    }
    return longest;
}

void CFontSprite3D::Begin(int32_t spacing)
{
    for (CSprite3D* sprite : m_sprites)
        if (sprite)
            sprite->Begin();
    // The spacing is read while laying out text, so it affects the fixed-pitch strings drawn after
    // this call and stays until the next Begin.
    m_spacing = spacing;
}

void CFontSprite3D::End()
{
    for (CSprite3D* sprite : m_sprites)
        if (sprite)
            sprite->End();
}

void CFontSprite3D::Rendering()
{
    for (CSprite3D* sprite : m_sprites)
        if (sprite)
            sprite->Rendering();
}

// Layout runs in font pixels with y down, and only the finished glyph rectangle is scaled to world
// units. With a size of 16 and a height of 2, the scale is 0.125.
void CFontSprite3D::Draw(const CStyle& style, const char* text, float height, KestaColor color, bool fixed)
{
    int32_t size = 0;
    GetFontSize(&size);
    if (size <= 0)
        return;
    const float scale = height / static_cast<float>(size);
    const float cell = static_cast<float>(size + m_spacing);
    // Tabs, backspaces and spaces move by this step, so proportional text ignores the spacing.
    // With size 16 and spacing 2, a tab moves 72 pixels in fixed pitch and 64 in proportional.
    const float step = fixed ? cell : static_cast<float>(size);
    float penX = 0.0f;
    int32_t lineY = 0;
    for (const char* p = text ? text : ""; *p;) {
        uint16_t code = 0;
        p += Kesta::ReadSjisChar(p, &code);
        switch (code) {
        case '\n':
        case '\r': lineY += size, penX = 0.0f; continue;
        case '\t': penX += 4 * step; continue;
        case '\b': penX -= step; continue;
        case ' ': penX += step / 2; continue;
        default: break;
        }
        // A character without a glyph draws nothing but still moves the pen, so the text after it
        // keeps its place.
        const KestaFontGlyph* glyph = FindGlyph(code);
        if (!glyph) {
            penX += fixed ? cell : static_cast<float>(size / 2);
            continue;
        }
        // Glyphs start on whole font pixels while penX keeps its fraction, so rounding does not
        // build up. Two half cells of 7.5 put the pen at 7 and then 15.
        const auto pen = static_cast<int32_t>(penX);
        const float w = static_cast<float>(glyph->right - glyph->left);
        const float h = static_cast<float>(glyph->bottom - glyph->top);
        const float left = static_cast<float>(fixed ? glyph->a + pen : pen + 1);
        // With left 3, width 10 and scale 0.125, the centre lies at x = -(3 + 5) * 0.125 = -1. A
        // glyph whose sheet has no sprite is skipped, but the pen still advances below.
        if (CSprite3D* sprite = glyph->sheet < GetSheetCount() ? m_sprites[glyph->sheet] : nullptr) {
            // The glyph's centre in the style's plane: reading toward -x, lines toward -y.
            CVector3 centre(-(left + w * 0.5f) * scale, -(static_cast<float>(lineY) + h * 0.5f) * scale, 0.0f);
            centre.TransformNormalSelf(style.world);
            const KestaRect source{static_cast<float>(glyph->left), static_cast<float>(glyph->top), w, h};
            sprite->DrawBillboard(style, centre.x, centre.y, centre.z, w * scale, h * scale, &source, color, 1);
        }
        // Codes below 0x100 take half a cell: with a cell of 18, a single-byte character advances
        // 9 and a double-byte one 18.
        if (fixed)
            penX += code < 0x100 ? cell / 2 : cell;
        else
            penX += static_cast<float>(glyph->cellWidth + 1);
    }
}

void CFontSprite3D::DrawString(const CStyle& style, const char* text, float height, KestaColor color)
{
    Draw(style, text, height, color, true);
}

void CFontSprite3D::DrawStringP(const CStyle& style, const char* text, float height, KestaColor color)
{
    Draw(style, text, height, color, false);
}

// Wraps both ways of making a font in the same log lines; `fill` does the actual loading on the
// new object, and a null result is logged as a failure and returned.
template <class Fill>
CFontSprite3D* CFontSprite3DMgr::CreateLogged(const char* name, Fill fill)
{
    KestaLog::PrintBlue("CFontSprite3D::Create");
    CFontSprite3D* font = ConstructShared<CFontSprite3D>(name, false, fill);
    if (font)
        KestaLog::PrintGreen("Success!");
    else
        KestaLog::PrintRed("Failed!");
    KestaLog::NewLine();
    return font;
}

CFontSprite3D* CFontSprite3DMgr::Create(const char* characters, uint32_t capacity, CFont* font, bool antiAlias)
{
    return CreateLogged("", [&](CFontSprite3D& f) { return f.Create(characters, capacity, font, antiAlias); });
}

CFontSprite3D* CFontSprite3DMgr::CreateFromFile(const char* file, const char* sheetExtension, uint32_t capacity,
                                                int32_t formatCode)
{
    char key[CBaseObject::kNameSize] = {};
    FileKey(file, key);
    return CreateLogged(key, [&](CFontSprite3D& f) {
        return f.CreateFromFile(file, sheetExtension, capacity, formatCode);
    });
}

namespace KestaFontSprite3D {

namespace {
KestaHandleModule<CFontSprite3DMgr> g_module;
}

bool Initialize() { return g_module.Initialize(); }
void Finalize() { g_module.Finalize(); }
CFontSprite3DMgr* GetManager() { return g_module.Get(); }

}  // namespace KestaFontSprite3D
