// A change of the font layer's colour and font in the middle of a string:
// drawing it selects them for the glyphs drawn after it.
#pragma once

#include "game/adv/IDrawObject.h"

class TextChangeObject : public IDrawObject {
public:
    TextChangeObject(int32_t size, uint16_t flags, uint32_t colour);
    ~TextChangeObject() override = default;

    void Draw(IDrawPhysicalLayer& drawLayer, IFontPhysicalLayer& fontLayer, const CADVRect& rect,
              uint32_t colour) override;

    int32_t size() const { return m_size; }
    uint16_t flags() const { return m_flags; }
    uint32_t textColour() const { return m_textColour; }

private:
    int32_t m_size;
    uint16_t m_flags;
    uint32_t m_textColour;
};
