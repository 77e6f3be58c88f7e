/*
 * Measures and lays out talk text held as a tree of markup nodes. Each node's layout starts at a
 * given pen, sends its draw objects through the callback and returns the pen where the next node
 * goes on; measure gives a rectangle and emits nothing. The container's one font layer is shared
 * state: nodes that select a font on it put the old one back when done. Font changes also enter
 * the callback stream as objects, so the order of that stream matters.
 */
#include "game/adv/MessageStructures.h"

#include "game/adv/DrawFunctionLayer.h"
#include "game/adv/IFontPhysicalLayer.h"
#include "game/adv/ImageDrawObject.h"
#include "game/adv/MessageSettings.h"
#include "game/adv/TextChangeObject.h"
#include "game/adv/TextDrawObject.h"

#include <cmath>

namespace {

// The high flag bits of the font layer (packed spacing and the like) carry
// through every font a node selects.
constexpr uint16_t kHighFlags = 0xF000;

IFontPhysicalLayer& FontOf(DrawFunctionLayer& container)
{
    if (!container.fontLayer())
        throw std::logic_error("talk text laid out without a font layer");
    return *container.fontLayer();
}

// Restores the font layer's size and flags when a node is done with its own
// font, also when a layout throws.
class FontRestore {
public:
    // Must be built before the node selects its own font, or it saves the wrong one. Colour is not
    // saved.
    explicit FontRestore(IFontPhysicalLayer& font) : m_font(font), m_size(font.getSize()), m_flags(font.getFlags()) {}
    ~FontRestore() { m_font.selectFont(m_size, m_flags); }
    FontRestore(const FontRestore&) = delete;
    FontRestore& operator=(const FontRestore&) = delete;

    int32_t size() const { return m_size; }
    uint16_t flags() const { return m_flags; }

private:
    IFontPhysicalLayer& m_font;
    int32_t m_size;
    uint16_t m_flags;
};

// Copies one character into a zero-terminated buffer, because measureChar gets no length. The
// height is dropped.
int32_t MeasureChar(IFontPhysicalLayer& font, const char* bytes, std::size_t count)
{
    char glyph[3] = {bytes[0], count == 2 ? bytes[1] : '\0', '\0'};
    int32_t width = 0;
    int32_t height = 0;
    font.measureChar(glyph, width, height);
    return width;
}

void Emit(const MessageGlyphCallback& glyph, int type, const char* bytes, int32_t count,
          const std::shared_ptr<IDrawObject>& object)
{
    if (glyph)
        glyph(type, bytes, count, object);
}

// Without an area nothing wraps. Touching the edge still fits: area x 211 and width 858 put the
// edge at 1069, so a 24-pixel glyph at 1045 stays and one at 1046 wraps.
bool PastRightEdge(const CADVRect* area, float x, float width)
{
    return area && x + width > area->p.x + area->Sx;
}

}  // namespace

// ---- Plain text -------------------------------------------------------------

TextMessageStructure::TextMessageStructure(const ADV_string& text, bool ruby)
    : IMessageStructure(MESSAGE_BODY), m_text(text), m_ruby(ruby)
{
}

// Keeps the high bits current on the font layer, so an enclosing tag's choice reaches this text,
// and takes the rest from the settings: current 0x3005 with settings flags 0x0002 gives 0x3002.
void TextMessageStructure::selectOwnFont(const MessageSettings& settings, IFontPhysicalLayer& font) const
{
    const int32_t size = m_ruby ? settings.rubySize : settings.fontSize;
    const uint16_t flags = m_ruby ? settings.rubyFontFlags : settings.fontFlags;
    font.selectFont(size, static_cast<uint16_t>((font.getFlags() & kHighFlags) | flags));
}

int32_t TextMessageStructure::spacing(const MessageSettings& settings) const
{
    return m_ruby ? settings.rubyLetterSpacing : settings.letterSpacing;
}

// Gives the box of the last line only. Only line feeds move it down and back to lineStart; with no
// area passed, breaks at the right edge play no part.
void TextMessageStructure::measure(const MessageSettings& settings, DrawFunctionLayer& container,
                                   const CADVPoint& lineStart, const CADVPoint& pen, int32_t lineStep, CADVRect& out)
{
    IFontPhysicalLayer& font = FontOf(container);
    FontRestore restore(font);
    selectOwnFont(settings, font);

    const char* text = m_text.data();
    const std::size_t size = m_text.size();
    std::size_t lineFeeds = 0;
    std::size_t lastLineAt = 0;
    for (std::size_t at = 0; at < size;) {
        const std::size_t length = SjisCharLength(text, size, at);
        if (length == 1 && text[at] == '\n') {
            ++lineFeeds;
            lastLineAt = at + 1;
        }
        at += length;
    }
    float width = 0.0f;
    bool any = false;
    for (std::size_t at = lastLineAt; at < size;) {
        const std::size_t length = SjisCharLength(text, size, at);
        width += static_cast<float>(MeasureChar(font, text + at, length) + spacing(settings));
        any = true;
        at += length;
    }
    // Each character added its spacing, but nothing follows the last: three 24-pixel characters
    // with spacing 2 sum to 78 and give 76. The check keeps an empty last line at 0 instead of
    // negative.
    if (any)
        width -= static_cast<float>(spacing(settings));
    const float x = lineFeeds == 0 ? pen.x : lineStart.x;
    const float y = pen.y + static_cast<float>(lineFeeds) * static_cast<float>(lineStep);
    out = CADVRect(x, y, width, static_cast<float>(font.getSize()));
}

// Unlike measure, this also breaks at the right edge when an area is given. The returned pen
// includes the spacing after the last character, so the next node starts already spaced.
void TextMessageStructure::layout(const MessageSettings& settings, DrawFunctionLayer& container,
                                  const CADVPoint& lineStart, const CADVPoint& pen, int32_t lineStep,
                                  const MessageGlyphCallback& glyph, const CADVRect* area, CADVPoint& outPen)
{
    IFontPhysicalLayer& font = FontOf(container);
    FontRestore restore(font);
    selectOwnFont(settings, font);

    const int type = m_ruby ? MESSAGE_RUBY : MESSAGE_BODY;
    const char* text = m_text.data();
    const std::size_t size = m_text.size();
    float x = pen.x;
    float y = pen.y;
    for (std::size_t at = 0; at < size;) {
        const std::size_t length = SjisCharLength(text, size, at);
        const char* bytes = text + at;
        at += length;
        if (length == 1 && *bytes == '\n') {
            x = lineStart.x;
            y += static_cast<float>(lineStep);
            continue;
        }
        const int32_t width = MeasureChar(font, bytes, length);
        // Tests the glyph without its trailing spacing, and only once: a glyph wider than the
        // whole area is still placed on the new line.
        if (PastRightEdge(area, x, static_cast<float>(width))) {
            x = lineStart.x;
            y += static_cast<float>(lineStep);
        }
        if (glyph) {
            const auto count = static_cast<int32_t>(length);
            Emit(glyph, type, bytes, count, ADV_make_shared<TextDrawObject>(CADVPoint(x, y), bytes, count));
        }
        x += static_cast<float>(width + spacing(settings));
    }
    outPen = CADVPoint(x, y);
}

void TextMessageStructure::addChild(std::shared_ptr<IMessageStructure>)
{
    throw MarkupError("plain text takes no content");
}

void TextMessageStructure::setArgument(const ADV_string&) { throw MarkupError("plain text takes no argument"); }

// ---- Ruby -------------------------------------------------------------------

RubiMessageStructure::RubiMessageStructure() : IMessageStructure(MESSAGE_RUBY), m_rubyNode(ADV_string(), true) {}

void RubiMessageStructure::measure(const MessageSettings& settings, DrawFunctionLayer& container,
                                   const CADVPoint& lineStart, const CADVPoint& pen, int32_t lineStep, CADVRect& out)
{
    if (!m_child)
        throw MarkupError("<rubi> without base text");
    m_child->measure(settings, container, lineStart, pen, lineStep, out);
}

// Lays out the base first, then the ruby centred above it. The returned pen is the base's end, so
// wide ruby does not push later text along; the ruby's own end pen is discarded.
void RubiMessageStructure::layout(const MessageSettings& settings, DrawFunctionLayer& container,
                                  const CADVPoint& lineStart, const CADVPoint& pen, int32_t lineStep,
                                  const MessageGlyphCallback& glyph, const CADVRect* area, CADVPoint& outPen)
{
    if (!m_child)
        throw MarkupError("<rubi> without base text");
    IFontPhysicalLayer& font = FontOf(container);
    FontRestore restore(font);
    const auto high = static_cast<uint16_t>(restore.flags() & kHighFlags);
    font.selectFont(settings.fontSize, static_cast<uint16_t>(high | settings.fontFlags));

    CADVRect base;
    // Measuring first decides the break for the base as a whole, before any glyph is emitted.
    m_child->measure(settings, container, lineStart, pen, lineStep, base);
    CADVPoint at = pen;
    if (PastRightEdge(area, at.x, base.Sx))
        at = CADVPoint(lineStart.x, at.y + static_cast<float>(lineStep));
    outPen = at;
    // The base never breaks inside.
    m_child->layout(settings, container, lineStart, at, lineStep, glyph, nullptr, outPen);

    const auto rubyFlags = static_cast<uint16_t>(high | settings.rubyFontFlags);
    // The stream needs the font change too, since the ruby's draw objects are made from position
    // and text alone.
    if (glyph)
        Emit(glyph, MESSAGE_FONT_CHANGE, "", 0,
             ADV_make_shared<TextChangeObject>(settings.rubySize, rubyFlags, settings.rubyColour));
    font.selectFont(settings.rubySize, rubyFlags);
    CADVRect ruby;
    m_rubyNode.measure(settings, container, lineStart, at, settings.rubySize, ruby);
    // Centres the ruby in whole pixels, one ruby size above the base: base 48 and ruby 30 shift it
    // right by 9; ruby 61 shifts it left by 6, as -6.5 truncates towards zero.
    const CADVPoint rubyAt(at.x + std::trunc((base.Sx - ruby.Sx) * 0.5f), at.y - static_cast<float>(settings.rubySize));
    CADVPoint rubyEnd;
    m_rubyNode.layout(settings, container, rubyAt, rubyAt, settings.rubySize, glyph, nullptr, rubyEnd);

    // Restored here, ahead of the destructor, so that the font layer and the change object below
    // agree on the surrounding font.
    font.selectFont(restore.size(), restore.flags());
    if (glyph)
        Emit(glyph, MESSAGE_FONT_CHANGE, "", 0,
             ADV_make_shared<TextChangeObject>(restore.size(), restore.flags(), font.getColor()));
}

void RubiMessageStructure::addChild(std::shared_ptr<IMessageStructure> child) { m_child = std::move(child); }

void RubiMessageStructure::setArgument(const ADV_string& argument)
{
    // The node walks its text by size, so it gets a copy cut at the first zero byte; m_rubyText
    // keeps the argument whole.
    m_rubyText = argument;
    m_rubyNode.setText(ADV_string(argument.c_str()));
}

// ---- Icon -------------------------------------------------------------------

IconMessageStructure::IconMessageStructure() : IMessageStructure(MESSAGE_ICON) {}

// Does no lookup of its own: the size is the one left in m_source by an earlier layout.
void IconMessageStructure::measure(const MessageSettings&, DrawFunctionLayer&, const CADVPoint&, const CADVPoint& pen,
                                   int32_t, CADVRect& out)
{
    out = CADVRect(pen.x, pen.y, m_source.Sx, m_source.Sy);
}

void IconMessageStructure::layout(const MessageSettings& settings, DrawFunctionLayer&, const CADVPoint& lineStart,
                                  const CADVPoint& pen, int32_t lineStep, const MessageGlyphCallback& glyph,
                                  const CADVRect* area, CADVPoint& outPen)
{
    if (!settings.iconCallback)
        throw MarkupError("<icon:" + std::string(m_iconName.c_str()) + "> without an icon lookup");
    // The break test uses the size that the previous lookup gave.
    CADVPoint at = pen;
    if (PastRightEdge(area, at.x, m_source.Sx))
        at = CADVPoint(lineStart.x, at.y + static_cast<float>(lineStep));
    outPen = at;
    CTexture* texture = settings.iconCallback(m_iconName, m_source, m_colour);
    if (glyph)
        Emit(glyph, MESSAGE_ICON, "", 0, ADV_make_shared<ImageDrawObject>(at, texture, m_source, m_colour, false));
    // Advances by whole pixels plus the body spacing: an icon 24.5 wide at x 100 with spacing 2
    // leaves the pen at 126.
    outPen = CADVPoint(at.x + std::trunc(m_source.Sx) + static_cast<float>(settings.letterSpacing), at.y);
}

void IconMessageStructure::addChild(std::shared_ptr<IMessageStructure>)
{
    throw MarkupError("<icon> takes no content");
}

void IconMessageStructure::setArgument(const ADV_string& argument) { m_iconName = argument; }

// ---- Text option ------------------------------------------------------------

TextOptionMessageStructure::TextOptionMessageStructure(const ADV_string& tagName)
    : IMessageStructure(MESSAGE_FONT_CHANGE), m_tagName(tagName)
{
}

// Chains the children, each starting at the previous one's end cut to whole pixels, so out ends as
// the last child's box. Without children it stays zero.
void TextOptionMessageStructure::measure(const MessageSettings& settings, DrawFunctionLayer& container,
                                         const CADVPoint& lineStart, const CADVPoint& pen, int32_t lineStep,
                                         CADVRect& out)
{
    out = CADVRect(0.0f, 0.0f, 0.0f, 0.0f);
    CADVPoint at = pen;
    for (const auto& child : m_children) {
        child->measure(settings, container, lineStart, at, lineStep, out);
        at = CADVPoint(out.p.x + std::trunc(out.Sx), out.p.y);
    }
}

// Asks the tag callback for overrides, applies them around the children and then undoes them. An
// unset override keeps the font layer's current value, which is how nested tags inherit from outer
// ones. The overrides are members, so they outlast the call.
void TextOptionMessageStructure::layout(const MessageSettings& settings, DrawFunctionLayer& container,
                                        const CADVPoint& lineStart, const CADVPoint& pen, int32_t lineStep,
                                        const MessageGlyphCallback& glyph, const CADVRect* area, CADVPoint& outPen)
{
    IFontPhysicalLayer& font = FontOf(container);
    if (settings.textTagCallback)
        settings.textTagCallback(m_tagName, m_argument, font.getFlags(), font.getColor(), font.getSize(),
                                 m_flagsOverride, m_colourOverride, m_sizeOverride);
    const uint16_t keptFlags = font.getFlags();
    const uint32_t keptColour = font.getColor();
    const int32_t keptSize = font.getSize();
    const int32_t size = m_sizeOverride ? static_cast<int32_t>(*m_sizeOverride) : keptSize;
    const uint16_t flags = m_flagsOverride ? *m_flagsOverride : keptFlags;
    const uint32_t colour = m_colourOverride ? *m_colourOverride : keptColour;

    if (glyph)
        Emit(glyph, MESSAGE_FONT_CHANGE, "", 0, ADV_make_shared<TextChangeObject>(size, flags, colour));
    font.selectFont(size, flags);
    font.setColor(colour);
    CADVPoint at = pen;
    for (const auto& child : m_children) {
        child->layout(settings, container, lineStart, at, lineStep, glyph, area, outPen);
        at = outPen;
    }
    // Covers a tag without content, which returns the pen it was given.
    outPen = at;
    font.selectFont(keptSize, keptFlags);
    font.setColor(keptColour);
    if (glyph)
        Emit(glyph, MESSAGE_FONT_CHANGE, "", 0, ADV_make_shared<TextChangeObject>(keptSize, keptFlags, keptColour));
}

void TextOptionMessageStructure::addChild(std::shared_ptr<IMessageStructure> child)
{
    m_children.push_back(std::move(child));
}

void TextOptionMessageStructure::setArgument(const ADV_string& argument) { m_argument = argument; }
