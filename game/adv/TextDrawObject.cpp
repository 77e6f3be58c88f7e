/*
 * Holds one glyph's bytes and draws them at the rectangle's origin in the caller's colour, not at
 * the stored position; null bytes give an empty glyph.
 */
#include "game/adv/TextDrawObject.h"

#include "game/adv/IFontPhysicalLayer.h"

#include <cstring>

TextDrawObject::TextDrawObject(const CADVPoint& position, const char* bytes, int32_t count)
    : m_glyph(bytes ? bytes : "", bytes ? strnlen(bytes, count == 1 ? 1 : 2) : 0)
{
    m_base.p = position;
}

void TextDrawObject::Draw(IDrawPhysicalLayer&, IFontPhysicalLayer& fontLayer, const CADVRect& rect, uint32_t colour)
{
    fontLayer.drawChar(m_glyph.c_str(), rect.p.x, rect.p.y, colour);
}
