/*
 * Drives a list of glyph objects as one string. layoutGlyphs fills the list: it switches the font
 * layer to the settings' font, lets each structure place its objects from the current pen through
 * the callback, and puts the font back. Font changes are list entries too, so the glyphs must be
 * drawn in list order. Colour, effects and moves reach only the glyphs present at the time of the
 * call.
 */
#include "game/adv/StringDrawObject.h"

#include "game/adv/DrawFunctionLayer.h"
#include "game/adv/IFontPhysicalLayer.h"
#include "game/adv/MessageSettings.h"
#include "game/adv/TextChangeObject.h"

#include <stdexcept>

StringDrawObject::StringDrawObject(const CADVPoint& position) { m_base.p = position; }

void StringDrawObject::applyEffects(uint32_t frame)
{
    for (const auto& glyph : m_glyphs)
        glyph->applyEffects(frame);
}

// The rectangle and colour passed in are ignored, since each glyph carries its own.
void StringDrawObject::Draw(IDrawPhysicalLayer& drawLayer, IFontPhysicalLayer& fontLayer, const CADVRect&, uint32_t)
{
    for (const auto& glyph : m_glyphs)
        glyph->Draw(drawLayer, fontLayer, glyph->currentRect(), glyph->currentColour());
}

// The string keeps no effects of its own, but its frame counter is the
// glyphs' time base: it restarts when the glyphs' effects are set or cleared.
void StringDrawObject::ClearEffect()
{
    IDrawObject::ClearEffect();
    for (const auto& glyph : m_glyphs)
        glyph->ClearEffect();
}

void StringDrawObject::SetDrawEffect(const DrawEffect& effect)
{
    IDrawObject::ClearEffect();
    for (const auto& glyph : m_glyphs)
        glyph->SetDrawEffect(effect);
}

void StringDrawObject::AddDrawEffect(const DrawEffect& effect)
{
    // The frame counter is not restarted here, unlike in SetDrawEffect, so the added effect shares
    // the time base of those already running.
    m_finishing = false;
    for (const auto& glyph : m_glyphs)
        glyph->AddDrawEffect(effect);
}

void StringDrawObject::SetColorValue(uint32_t argb)
{
    IDrawObject::SetColorValue(argb);
    for (const auto& glyph : m_glyphs)
        glyph->SetColorValue(argb);
}

void StringDrawObject::SetPosition(const CADVPoint& point)
{
    // The offset must be taken before the base position changes at the end. Moving from (10, 20)
    // to (15, 20) shifts a glyph at (40, 28) to (45, 28).
    const float dx = point.x - m_base.p.x;
    const float dy = point.y - m_base.p.y;
    for (const auto& glyph : m_glyphs) {
        const CADVPoint& at = glyph->GetPosition();
        glyph->SetPosition(CADVPoint(at.x + dx, at.y + dy));
    }
    IDrawObject::SetPosition(point);
}

void StringDrawObject::addGlyph(std::shared_ptr<IDrawObject> glyph)
{
    // Null is dropped, so the loops over the glyphs can dereference without a check.
    if (glyph)
        m_glyphs.push_back(std::move(glyph));
}

CADVPoint StringDrawObject::layoutGlyphs(const MessageStructureList& structures, DrawFunctionLayer& container,
                                         const MessageSettings& settings, uint32_t colour, const CADVRect* area,
                                         const MessageGlyphCallback& glyph)
{
    if (!container.fontLayer())
        throw std::logic_error("talk text laid out without a font layer");
    IFontPhysicalLayer& font = *container.fontLayer();
    const int32_t keptSize = font.getSize();
    const uint16_t keptFlags = font.getFlags();
    const uint32_t keptColour = font.getColor();

    // Glyphs start one ruby height below the string's position, which leaves room for ruby above
    // the first line.
    const CADVPoint lineStart(m_base.p.x, m_base.p.y + static_cast<float>(settings.rubySize));
    // Font size 24, ruby 8 and spacing 4 give a step of 36.
    const int32_t lineStep = settings.fontSize + settings.rubySize + settings.lineSpacing;
    // The top four bits of the current flags survive; the settings add theirs. Kept flags 0x3005
    // with settings 0x0002 give 0x3002.
    const auto flags = static_cast<uint16_t>((keptFlags & 0xF000) | settings.fontFlags);
    // The change is needed twice: as a glyph for later drawing, and directly on the font layer for
    // the structures laid out now.
    m_glyphs.push_back(ADV_make_shared<TextChangeObject>(settings.fontSize, flags, colour));
    font.selectFont(settings.fontSize, flags);
    font.setColor(colour);

    CADVPoint pen = lineStart;
    for (const auto& structure : structures) {
        // Starts at the pen, so a structure that does not set it leaves the position unchanged.
        CADVPoint next = pen;
        structure->layout(settings, container, lineStart, pen, lineStep, glyph, area, next);
        pen = next;
    }

    font.setColor(keptColour);
    font.selectFont(keptSize, keptFlags);
    m_glyphs.push_back(ADV_make_shared<TextChangeObject>(keptSize, keptFlags, keptColour));
    return pen;
}

void StringDrawObject::layout(const MessageStructureList& structures, DrawFunctionLayer& container,
                              const MessageSettings& settings, CADVRect& out)
{
    const CADVPoint pen =
        layoutGlyphs(structures, container, settings, 0xFFFFFFFF, nullptr,
                     [this](int, const char*, int32_t, const std::shared_ptr<IDrawObject>& object) { addGlyph(object); });
    out = CADVRect(0.0f, 0.0f, pen.x - m_base.p.x, static_cast<float>(settings.fontSize + settings.rubySize));
}
