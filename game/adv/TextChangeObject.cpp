/*
 * Sets the colour and then the font on the font layer and draws nothing itself; the rectangle and
 * colour passed in go unused.
 */
#include "game/adv/TextChangeObject.h"

#include "game/adv/IFontPhysicalLayer.h"

TextChangeObject::TextChangeObject(int32_t size, uint16_t flags, uint32_t colour)
    : m_size(size), m_flags(flags), m_textColour(colour)
{
}

void TextChangeObject::Draw(IDrawPhysicalLayer&, IFontPhysicalLayer& fontLayer, const CADVRect&, uint32_t)
{
    fontLayer.setColor(m_textColour);
    fontLayer.selectFont(m_size, m_flags);
}
