// A font that renders glyphs straight into pixels: each character's glyph
// bitmap (1 bit a pixel, or 65 grey levels when anti-aliased) is written in
// one colour into a locked texture or, without a target, into the back
// buffer. The font sheet builder (CBaseFontSheet::Build) is its client; the
// game draws its text from built sheets and never renders through a font.
//
// Made only through CFontMgr; every drawing call lies between Begin and End.
// Main thread only.
#pragma once

#include "engine/core/CDeviceObject.h"
#include "engine/core/KestaMemory.h"
#include "platform/PlatFont.h"

#include <cstdint>
#include <memory>

class CBaseMgr;
class CTexture;

// A character's widths: A from the pen to the glyph's black box, B the box,
// C from the box to the next pen.
struct KestaCharMetrics {
    int32_t a;
    int32_t b;
    int32_t c;
};

class CFont : public CDeviceObject {
public:
    // A rectangle of a blit with the memory it lies in: left and top
    // inclusive, right and bottom exclusive, pitch in bytes.
    struct BlitRecord {
        int32_t left, top, right, bottom;
        int32_t pitch;
        uint8_t* bits;
    };
    // A glyph bitmap buffer that grows to what a glyph needs.
    struct GlyphBuffer {
        Kesta::MemPtr<uint8_t> bits;
        uint32_t capacity = 0;
    };

    explicit CFont(CBaseMgr* manager);
    // Logs "CFont Destruct", frees the face and the glyph buffer and
    // releases the target.
    ~CFont() override;

    // A font's pixels belong to its target, whose texture survives a loss.
    void OnLostDevice() override {}
    void OnResetDevice() override {}

    // The face (Shift-JIS name) at `size` pixels of cell height; false, with
    // the reason in the log, when the face cannot be made.
    virtual bool Create(const char* face, uint32_t size, bool italic, bool bold);
    // The glyph of `code` from `face` into `buffer`, grown when the glyph
    // needs more. Returns the bitmap's byte count (0 for an empty glyph), or
    // plat::kGlyphError when there is none.
    static uint32_t GetGlyph(plat::GlyphFont* face, uint16_t code, plat::GlyphMetrics* metrics, GlyphBuffer* buffer,
                             bool antiAlias);
    // The target's pixels: a texture's level 0, else the back buffer.
    virtual bool LockTarget(void** bits, int32_t* pitch, plat::Format* format, uint32_t* width, uint32_t* height);
    // With a texture target and the update flag of Begin, the texture is
    // also updated.
    virtual void UnlockTarget();

    // One glyph blit each: every set (mono) or every (grey) source pixel of
    // `source` is written at the matching place from (dest.left, dest.top).
    static void BlitMono1555(const BlitRecord& dest, const BlitRecord& source, uint32_t color);
    static void BlitMono565(const BlitRecord& dest, const BlitRecord& source, uint32_t color);
    static void BlitMono4444(const BlitRecord& dest, const BlitRecord& source, uint32_t color);
    static void BlitMono8888(const BlitRecord& dest, const BlitRecord& source, uint32_t color);
    static void BlitGray4444(const BlitRecord& dest, const BlitRecord& source, uint32_t color);
    static void BlitGray8888(const BlitRecord& dest, const BlitRecord& source, uint32_t color);
    // Cuts `dest` to (0, 0, width, height), moving `source`'s edges by as
    // much; true when something (possibly empty) remains.
    static bool ClipRect(BlitRecord* dest, BlitRecord* source, int32_t width, int32_t height);

    // Holds a reference on the new target and releases the old one.
    virtual void SetTarget(CTexture* texture);

    // Colours are ARGB; codes are a single byte or lead x 256 + trail.
    virtual bool DrawChar(int32_t x, int32_t y, uint32_t color, uint16_t code);
    virtual bool DrawCharAA(int32_t x, int32_t y, uint32_t color, uint16_t code);
    // Shift-JIS strings; each returns how far the pen moved (0 when the
    // target cannot be locked).
    virtual int32_t DrawString(int32_t x, int32_t y, uint32_t color, const char* text);
    virtual int32_t DrawStringAA(int32_t x, int32_t y, uint32_t color, const char* text);
    virtual int32_t DrawStringP(int32_t x, int32_t y, uint32_t color, const char* text);
    virtual int32_t DrawStringPAA(int32_t x, int32_t y, uint32_t color, const char* text);
    // False (all three 0) for a code that is no character.
    virtual bool GetCharMetrics(uint16_t code, KestaCharMetrics* out);
    virtual void Begin(bool updateAfterUnlock);
    virtual void End();
    // The pen after the last character of the first 1023 bytes, counted from
    // the start of the last line.
    virtual int32_t GetStringWidth(const char* text);
    virtual uint32_t GetSize() const { return m_size; }

    bool IsRendering() const { return m_rendering; }
    bool CanAntiAlias() const { return m_antiAliasPossible; }
    CTexture* GetTarget() const { return m_target; }
    const plat::FontMetrics& GetTextMetrics() const { return m_textMetrics; }

private:
    // The locked target of one drawing operation.
    struct LockedTarget {
        uint8_t* bits;
        int32_t pitch;
        plat::Format format;
        int32_t width;
        int32_t height;
    };
    using Blit = void (*)(const BlitRecord&, const BlitRecord&, uint32_t);

    bool Lock(LockedTarget* target);
    // The glyph with its top-left black-box corner at `x` and the baseline
    // `ascent` below `y`.
    void DrawGlyph(const LockedTarget& target, int32_t x, int32_t y, uint32_t color, uint16_t code, bool antiAlias);
    bool DrawOne(int32_t x, int32_t y, uint32_t color, uint16_t code, bool antiAlias);
    // The string calls: fixed pitch advances by cells, proportional by the
    // glyphs' widths.
    int32_t DrawText(int32_t x, int32_t y, uint32_t color, const char* text, bool antiAlias, bool proportional);
    static Blit BlitFor(plat::Format format, bool antiAlias);

    std::unique_ptr<plat::GlyphFont> m_face;
    plat::FontMetrics m_textMetrics{};
    uint32_t m_size = 0;
    CTexture* m_target = nullptr;
    GlyphBuffer m_glyphBuffer;
    bool m_rendering = false;
    bool m_antiAliasPossible = false;
    bool m_updateAfterUnlock = false;
};
