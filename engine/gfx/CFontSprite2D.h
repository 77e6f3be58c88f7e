// A font drawn through 2D sprites: the glyph sheets of a ZOT file (or built
// from a font), with one sprite per sheet. Strings are laid out into quad
// requests on the sheets' sprites, which collect a frame's requests and draw
// them with one call each.
//
// A frame: Begin (with the extra spacing of fixed-pitch cells), any number of
// draw calls, End, then Rendering inside the scene bracket. A font sprite has
// no scale, clip or colour state of its own: each request carries its colour,
// and clipping, zoom and perspective are those of its sheet sprites.
// Main thread only.
#pragma once

#include "engine/core/CBaseMgr.h"
#include "engine/gfx/CBaseFontSheet.h"
#include "engine/gfx/KestaRect.h"

#include <cstdint>

class CFont;
class CSprite2D;

// A pen position in pixels.
struct KestaPoint {
    int32_t x;
    int32_t y;
};

class CFontSprite2D : public CBaseFontSheet {
public:
    explicit CFontSprite2D(CBaseMgr* manager);
    // Logs "CFontSprite2D Destruct [name]" and releases the sprites; the base
    // then lets go of the glyph table, the font and the sheets.
    ~CFontSprite2D() override;

    using CBaseFontSheet::CreateFromFile;
    using CBaseFontSheet::Rebuild;

    // The sheets built from `font`, each with a sprite of `capacity` vertices.
    virtual bool Create(const char* characters, uint32_t capacity, CFont* font, bool depthSort, bool antiAlias);
    // The sheets of a ZOT file (CBaseFontSheet::CreateFromFile), each with a
    // sprite of `capacity` vertices that draws it.
    virtual bool CreateFromFile(const char* file, const char* sheetExtension, uint32_t capacity, bool depthSort,
                                int32_t formatCode);
    // Single-byte characters take a whole cell in fixed pitch from now on.
    virtual void ClearHalfWidth() { m_halfWidth = false; }
    // Every sheet sprite's capacity (their requests are lost).
    virtual void Resize(uint32_t capacity);
    // Builds the sheets again (fonts made by Create only) with new sprites.
    virtual bool Rebuild(const char* characters, uint32_t capacity);

    // Starts every sheet sprite's frame and sets the spacing of this frame.
    virtual void Begin(int32_t spacing);
    virtual void End();
    virtual void Rendering();

    // Fixed pitch: each character a cell of font size + spacing pixels,
    // single-byte ones half of it (unless cleared). Line feeds move down by
    // the font size.
    virtual void DrawString(const char* text, int32_t x, int32_t y, float z, KestaColor color);
    // Proportional: each glyph its cell width and one pixel.
    virtual void DrawStringP(const char* text, int32_t x, int32_t y, float z, KestaColor color);
    // The first character's glyph stretched over `dest`: its byte count (1 or
    // 2), or 0 when the font has no glyph for it.
    virtual int32_t DrawChar(const char* character, const KestaRect& dest, float z, KestaColor color);
    virtual int32_t DrawCharRotate(const char* character, const KestaRect& dest, float z, KestaColor color,
                                   int32_t angle);
    virtual int32_t DrawCharRotateXYZ(const char* character, const KestaRect& dest, float z, KestaColor color,
                                      int32_t ax, int32_t ay, int32_t az);
    // Where the pen ends after DrawString (whose line feeds here move down by
    // the font size + spacing) or DrawStringP, drawing nothing.
    virtual KestaPoint GetStringEnd(const char* text, int32_t x, int32_t y) const;
    virtual KestaPoint GetStringEndP(const char* text, int32_t x, int32_t y) const;
    // The first character's cell: its byte count, or 0 with -1 and -1.
    virtual int32_t GetCharSize(const char* character, int32_t* width, int32_t* height) const;

    CSprite2D* GetSprite(int32_t i) const { return i >= 0 && i < kSheetSlots ? m_sprites[i] : nullptr; }
    bool IsHalfWidth() const { return m_halfWidth; }
    int32_t GetSpacing() const { return m_spacing; }
    bool IsDepthSort() const { return m_depthSort; }

private:
    // How a string is walked: fixed pitch or proportional, for drawing or
    // for measuring.
    enum class Layout { Fixed, Proportional };
    // Lays `text` out from (x, y); `place` gets each glyph's destination and
    // record when it is given. Returns the pen's end.
    template <class Place>
    KestaPoint LayOut(const char* text, int32_t x, int32_t y, Layout layout, bool measuring, Place place) const;
    // One quad of `glyph` on its sheet's sprite; nothing for a record that
    // lies on no sheet.
    template <class Request>
    int32_t RequestChar(const char* character, Request request);
    void QueueGlyph(const KestaRect& dest, const KestaFontGlyph& glyph, float z, KestaColor color);
    // The sheets made by `makeSheets`, then their sprites, with the log lines.
    template <class MakeSheets>
    bool CreateWith(uint32_t capacity, bool depthSort, MakeSheets makeSheets);
    bool MakeSprites(uint32_t capacity, bool depthSort);
    void ReleaseSprites();

    bool m_depthSort = false;
    bool m_halfWidth = true;
    int32_t m_spacing = 0;
    CSprite2D* m_sprites[kSheetSlots] = {};
};

// The owner of every font sprite. Font sprites are never shared: two made
// from one file have their own sprites (and share their sheet textures
// through the texture manager). Fonts pass no device loss on.
class CFontSprite2DMgr : public CBaseMgr {
public:
    using CBaseMgr::CBaseMgr;

    // One reference for the caller, or null ("Failed!" in the log).
    CFontSprite2D* Create(const char* characters, uint32_t capacity, CFont* font, bool depthSort, bool antiAlias);
    // Named after the file the file system finds.
    CFontSprite2D* CreateFromFile(const char* file, const char* sheetExtension, uint32_t capacity, bool depthSort,
                                  int32_t formatCode);

private:
    template <class Fill>
    CFontSprite2D* CreateLogged(const char* name, Fill fill);
};
