#include "game/adv/StringDrawObject.h"

StringDrawObject::StringDrawObject(const CADVPoint& position) { m_base.p = position; }

void StringDrawObject::applyEffects(uint32_t frame)
{
    for (const auto& glyph : m_glyphs)
        glyph->applyEffects(frame);
}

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
    if (glyph)
        m_glyphs.push_back(std::move(glyph));
}
