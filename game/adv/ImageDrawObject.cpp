/*
 * Draws part of a texture into the given rectangle, first running a pending restore function that
 * paints the texture.
 */
#include "game/adv/ImageDrawObject.h"

#include "game/adv/IDrawPhysicalLayer.h"

ImageDrawObject::ImageDrawObject(const CADVPoint& position, CTexture* texture, const CADVRect& source,
                                 uint32_t colour, bool mirror)
    : m_texture(texture), m_source(source), m_mirror(mirror)
{
    m_base.p = position;
    m_base.Sx = source.Sx * m_scale;
    m_base.Sy = source.Sy * m_scale;
    m_baseColour = colour;
}

void ImageDrawObject::Draw(IDrawPhysicalLayer& drawLayer, IFontPhysicalLayer&, const CADVRect& rect, uint32_t colour)
{
    if (m_restore && !m_restoreDone) {
        // Set before the call, so a draw made from within the function does not run it again.
        m_restoreDone = true;
        m_restore();
    }
    drawLayer.drawRotated(m_texture, rect, m_source, colour, m_angle, m_mirror);
}

void ImageDrawObject::restoreDevice()
{
    if (!m_restore)
        return;
    // This run also counts as the pending first paint, so the next Draw does not repeat it.
    m_restoreDone = true;
    m_restore();
}

void ImageDrawObject::SetRestoreFunction(std::function<void()> restore, bool paintNow)
{
    m_restore = std::move(restore);
    m_restoreDone = !paintNow;
}
