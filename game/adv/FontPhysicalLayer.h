// IFontPhysicalLayer over the engine's font sprites. Fonts are added once
// by size (ZOT files whose sheets are ".tga" images) and kept under the key
// (size << 16) | (flags & 0x7FFF), so the packed-spacing bit selects the
// same font as plain spacing.
#pragma once

#include "game/adv/IFontPhysicalLayer.h"

#include <unordered_map>

class CFontSprite2D;

class FontPhysicalLayer : public IFontPhysicalLayer {
public:
    // Depth of every character: the back of the 2D range.
    static constexpr float kDepth = 32767.0f;

    FontPhysicalLayer() = default;
    // Releases every font added.
    ~FontPhysicalLayer() override;
    FontPhysicalLayer(const FontPhysicalLayer&) = delete;
    FontPhysicalLayer& operator=(const FontPhysicalLayer&) = delete;

    // Loads the font for `size`; true at once when that size is already
    // there, false when the font cannot be loaded.
    bool addFont(const char* path, uint16_t size);

    void beginFonts() override;
    void endFonts() override;
    void renderFonts() override;
    // A single-byte space, and a character the font has no glyph for, draw
    // nothing.
    void drawChar(const char* text, float x, float y, uint32_t colour) override;
    // Height: the current size. Width: half the size for a single-byte
    // space; the glyph's width with packed spacing; else the character's
    // cell (the size, half of it for a single byte) but at least the glyph.
    // A character without a glyph measures as its cell.
    void measureChar(const char* text, int32_t& width, int32_t& height) override;
    bool selectFont(int32_t size, uint16_t flags) override;
    bool setColor(uint32_t colour) override;
    uint16_t getSize() override { return m_size; }
    uint16_t getFlags() override { return m_flags; }
    uint32_t getColor() override { return m_colour; }

    CFontSprite2D* currentFont() const { return m_font; }
    std::size_t fontCount() const { return m_fonts.size(); }

    // ((layer channel + 1) x argument channel) >> 8 for each of A, R, G, B.
    static uint32_t Modulate(uint32_t layerColour, uint32_t colour);

private:
    uint16_t m_size = 0;
    uint16_t m_flags = 0;
    uint32_t m_colour = 0xFFFFFFFF;
    CFontSprite2D* m_font = nullptr;
    std::unordered_map<uint32_t, CFontSprite2D*> m_fonts;
};
