// Text that appears at once (names, log entries, captions): a list of glyph
// objects that the string drives. Effects, colour and moves given to the
// string go to its glyphs, and the glyphs are evaluated at the string's
// frame counter (their own counters never advance).
#pragma once

#include "game/adv/IDrawObject.h"
#include "game/adv/IMessageStructure.h"

#include <memory>
#include <vector>

using DrawObjectList = std::vector<std::shared_ptr<IDrawObject>, ADV_allocator<std::shared_ptr<IDrawObject>>>;

class StringDrawObject : public IDrawObject {
public:
    explicit StringDrawObject(const CADVPoint& position);
    ~StringDrawObject() override = default;

    void applyEffects(uint32_t frame) override;
    // Draws the glyphs in order, each in its own current state.
    void Draw(IDrawPhysicalLayer& drawLayer, IFontPhysicalLayer& fontLayer, const CADVRect& rect,
              uint32_t colour) override;
    void ClearEffect() override;
    void SetDrawEffect(const DrawEffect& effect) override;
    void AddDrawEffect(const DrawEffect& effect) override;
    // The string's base colour and every glyph's.
    void SetColorValue(uint32_t argb) override;
    // Moves every glyph by the change of the string's position.
    void SetPosition(const CADVPoint& point) override;

    // The glyphs; the layout appends to them.
    DrawObjectList& glyphs() { return m_glyphs; }
    const DrawObjectList& glyphs() const { return m_glyphs; }
    void addGlyph(std::shared_ptr<IDrawObject> glyph);

    // Lays the structures out into glyphs at once, in the settings' font,
    // white, without line breaks. `out` := (0, 0, width, font size + ruby
    // size).
    void layout(const MessageStructureList& structures, DrawFunctionLayer& container, const MessageSettings& settings,
                CADVRect& out);

protected:
    // The common walk of both layouts: a first glyph selecting the font and
    // colour, each structure from the pen of the one before, and a last
    // glyph restoring the font layer's state from before. Returns the final
    // pen.
    CADVPoint layoutGlyphs(const MessageStructureList& structures, DrawFunctionLayer& container,
                           const MessageSettings& settings, uint32_t colour, const CADVRect* area,
                           const MessageGlyphCallback& glyph);

    DrawObjectList m_glyphs;
};
