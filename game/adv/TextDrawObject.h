// One glyph of text: a single-byte character or one two-byte Shift-JIS
// character, drawn at the object's position in its colour through the font
// layer's current font.
#pragma once

#include "game/adv/ADV_allocator.h"
#include "game/adv/IDrawObject.h"

class TextDrawObject : public IDrawObject {
public:
    // A count of 1 keeps one byte of `bytes`, any other count two; the copy
    // also ends at a terminator.
    TextDrawObject(const CADVPoint& position, const char* bytes, int32_t count);
    ~TextDrawObject() override = default;

    void Draw(IDrawPhysicalLayer& drawLayer, IFontPhysicalLayer& fontLayer, const CADVRect& rect,
              uint32_t colour) override;

    const ADV_string& glyph() const { return m_glyph; }

private:
    ADV_string m_glyph;
};
