// The four kinds of markup node: plain text, ruby ("rubi"), icon ("icon")
// and text option (every other tag). Make them with ADV_make_shared.
#pragma once

#include "game/adv/IMessageStructure.h"

#include <boost/optional.hpp>

class IFontPhysicalLayer;

class TextMessageStructure : public IMessageStructure {
public:
    // Ruby text measures and lays out with the ruby size, flags and spacing,
    // and its glyphs are of the ruby type.
    explicit TextMessageStructure(const ADV_string& text, bool ruby = false);

    void measure(const MessageSettings& settings, DrawFunctionLayer& container, const CADVPoint& lineStart,
                 const CADVPoint& pen, int32_t lineStep, CADVRect& out) override;
    void layout(const MessageSettings& settings, DrawFunctionLayer& container, const CADVPoint& lineStart,
                const CADVPoint& pen, int32_t lineStep, const MessageGlyphCallback& glyph, const CADVRect* area,
                CADVPoint& outPen) override;
    // Text takes neither children nor an argument.
    void addChild(std::shared_ptr<IMessageStructure> child) override;
    void setArgument(const ADV_string& argument) override;

    const ADV_string& text() const { return m_text; }
    void setText(const ADV_string& text) { m_text = text; }

private:
    // Selects this text's font over the current high flag bits.
    void selectOwnFont(const MessageSettings& settings, IFontPhysicalLayer& font) const;
    int32_t spacing(const MessageSettings& settings) const;

    ADV_string m_text;
    bool m_ruby;
};

class RubiMessageStructure : public IMessageStructure {
public:
    RubiMessageStructure();

    // The child's measure: ruby never changes where its base goes.
    void measure(const MessageSettings& settings, DrawFunctionLayer& container, const CADVPoint& lineStart,
                 const CADVPoint& pen, int32_t lineStep, CADVRect& out) override;
    void layout(const MessageSettings& settings, DrawFunctionLayer& container, const CADVPoint& lineStart,
                const CADVPoint& pen, int32_t lineStep, const MessageGlyphCallback& glyph, const CADVRect* area,
                CADVPoint& outPen) override;
    // Only the last child is kept as the base.
    void addChild(std::shared_ptr<IMessageStructure> child) override;
    void setArgument(const ADV_string& argument) override;

    const ADV_string& rubyText() const { return m_rubyText; }
    const std::shared_ptr<IMessageStructure>& child() const { return m_child; }
    const TextMessageStructure& rubyNode() const { return m_rubyNode; }

private:
    ADV_string m_rubyText;
    std::shared_ptr<IMessageStructure> m_child;
    TextMessageStructure m_rubyNode;
};

class IconMessageStructure : public IMessageStructure {
public:
    IconMessageStructure();

    void measure(const MessageSettings& settings, DrawFunctionLayer& container, const CADVPoint& lineStart,
                 const CADVPoint& pen, int32_t lineStep, CADVRect& out) override;
    // Needs the settings' icon callback; a MarkupError without it.
    void layout(const MessageSettings& settings, DrawFunctionLayer& container, const CADVPoint& lineStart,
                const CADVPoint& pen, int32_t lineStep, const MessageGlyphCallback& glyph, const CADVRect* area,
                CADVPoint& outPen) override;
    // An icon has no content.
    void addChild(std::shared_ptr<IMessageStructure> child) override;
    void setArgument(const ADV_string& argument) override;

    const ADV_string& iconName() const { return m_iconName; }
    const CADVRect& sourceRect() const { return m_source; }
    uint32_t colour() const { return m_colour; }

private:
    ADV_string m_iconName;
    CADVRect m_source;
    uint32_t m_colour = 0;
};

class TextOptionMessageStructure : public IMessageStructure {
public:
    explicit TextOptionMessageStructure(const ADV_string& tagName);

    void measure(const MessageSettings& settings, DrawFunctionLayer& container, const CADVPoint& lineStart,
                 const CADVPoint& pen, int32_t lineStep, CADVRect& out) override;
    void layout(const MessageSettings& settings, DrawFunctionLayer& container, const CADVPoint& lineStart,
                const CADVPoint& pen, int32_t lineStep, const MessageGlyphCallback& glyph, const CADVRect* area,
                CADVPoint& outPen) override;
    void addChild(std::shared_ptr<IMessageStructure> child) override;
    void setArgument(const ADV_string& argument) override;

    const ADV_string& tagName() const { return m_tagName; }
    const ADV_string& argument() const { return m_argument; }
    const MessageStructureList& children() const { return m_children; }
    const boost::optional<uint16_t>& flagsOverride() const { return m_flagsOverride; }
    const boost::optional<uint32_t>& colourOverride() const { return m_colourOverride; }
    const boost::optional<uint32_t>& sizeOverride() const { return m_sizeOverride; }

private:
    ADV_string m_tagName;
    ADV_string m_argument;
    boost::optional<uint16_t> m_flagsOverride;
    boost::optional<uint32_t> m_colourOverride;
    boost::optional<uint32_t> m_sizeOverride;
    MessageStructureList m_children;
};
