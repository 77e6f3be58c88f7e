// The talk module's bitmap fonts: a current font chosen by size and flags,
// a current colour, and single Shift-JIS characters drawn and measured in
// it. Characters are collected per font between beginFonts and endFonts and
// drawn by renderFonts.
#pragma once

#include <cstdint>

class IFontPhysicalLayer {
public:
    // Flag bit of packed letter spacing: each glyph takes its own width.
    static constexpr uint16_t kPackedSpacing = 0x8000;

    virtual ~IFontPhysicalLayer() = default;

    virtual void beginFonts() = 0;
    virtual void endFonts() = 0;
    virtual void renderFonts() = 0;
    // Draws the first character of the Shift-JIS text with its top left at
    // about (x, y), in the layer's colour modulated by `colour`.
    virtual void drawChar(const char* text, float x, float y, uint32_t colour) = 0;
    // The advance width and the line height of the text's first character.
    virtual void measureChar(const char* text, int32_t& width, int32_t& height) = 0;
    // False (nothing changes) when no font of that size was added.
    virtual bool selectFont(int32_t size, uint16_t flags) = 0;
    virtual bool setColor(uint32_t colour) = 0;
    virtual uint16_t getSize() = 0;
    virtual uint16_t getFlags() = 0;
    virtual uint32_t getColor() = 0;
};
