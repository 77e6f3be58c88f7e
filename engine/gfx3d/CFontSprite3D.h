// A font drawn in 3D: the glyph sheets of a ZOT file (or built from a font),
// with one 3D sprite per sheet (KestaSprite3D::Create, one coordinate set,
// the sheet on stage 0). Strings are laid out in world units about a style:
// a glyph of the font's size is `height` units tall, and every glyph is one
// billboard of its sheet's sprite.
//
// The style's position is the top-left of the first line. Seen from the
// style's front (its front axis toward the viewer, as CStyle::LookAt from
// the text toward the eye makes it) the text reads left to right, which is
// toward the style's -x, and lines go down its -y; from behind it is
// mirrored (and culled where culling is on).
//
// A frame: Begin (with the extra spacing of fixed-pitch cells, in font
// pixels), any number of draw calls, End, then Rendering inside the scene
// bracket. Main thread only.
#pragma once

#include "engine/core/CBaseMgr.h"
#include "engine/gfx/CBaseFontSheet.h"
#include "engine/gfx/CStyle.h"
#include "engine/gfx/KestaRect.h"

#include <cstdint>

class CFont;
class CSprite3D;

class CFontSprite3D : public CBaseFontSheet {
public:
    explicit CFontSprite3D(CBaseMgr* manager);
    // Logs "CFontSprite3D Destruct [name]" and releases the sprites; the base
    // then lets go of the glyph table, the font and the sheets.
    ~CFontSprite3D() override;

    using CBaseFontSheet::CreateFromFile;
    using CBaseFontSheet::Rebuild;

    // The bytes of the longest line of `text` (a tab counts 4); 0 for null.
    virtual int32_t GetMaxLineLength(const char* text) const;
    // The sheets built from `font`, each with a 3D sprite of `capacity`
    // vertices.
    virtual bool Create(const char* characters, uint32_t capacity, CFont* font, bool antiAlias);
    // The sheets of a ZOT file, each with a 3D sprite of `capacity` vertices.
    virtual bool CreateFromFile(const char* file, const char* sheetExtension, uint32_t capacity,
                                int32_t formatCode);
    // Builds the sheets again (fonts made by Create only) with new sprites.
    virtual bool Rebuild(const char* characters, uint32_t capacity);
    // Starts every sheet sprite's frame and sets the spacing of this frame.
    virtual void Begin(int32_t spacing);
    virtual void End();
    virtual void Rendering();
    // Fixed pitch: each character a cell of font size + spacing, single-byte
    // ones half of it; a line feed moves down one font size.
    virtual void DrawString(const CStyle& style, const char* text, float height, KestaColor color);
    // Proportional: each glyph its cell width and one pixel of the font.
    virtual void DrawStringP(const CStyle& style, const char* text, float height, KestaColor color);

    CSprite3D* GetSprite(int32_t i) const { return i >= 0 && i < kSheetSlots ? m_sprites[i] : nullptr; }
    int32_t GetSpacing() const { return m_spacing; }

private:
    template <class MakeSheets>
    bool CreateWith(uint32_t capacity, MakeSheets makeSheets);
    bool MakeSprites(uint32_t capacity);
    void ReleaseSprites();
    // Lays `text` out (font pixels, y down) and requests each glyph.
    void Draw(const CStyle& style, const char* text, float height, KestaColor color, bool fixed);

    int32_t m_spacing = 0;
    uint32_t m_capacity = 0;
    CSprite3D* m_sprites[kSheetSlots] = {};
};

// The owner of every 3D font sprite: a plain manager, as the sheets'
// textures and sprites belong to their own managers.
class CFontSprite3DMgr : public CBaseMgr {
public:
    using CBaseMgr::CBaseMgr;
    // One reference for the caller, or null ("Failed!" in the log).
    CFontSprite3D* Create(const char* characters, uint32_t capacity, CFont* font, bool antiAlias);
    // Named after the file the file system finds.
    CFontSprite3D* CreateFromFile(const char* file, const char* sheetExtension, uint32_t capacity,
                                  int32_t formatCode);

private:
    template <class Fill>
    CFontSprite3D* CreateLogged(const char* name, Fill fill);
};
