// A node of parsed talk markup: plain text, ruby over a base text, an icon,
// or a text option around other nodes. Laying a node out produces one draw
// object per character, icon or font change and hands each to a glyph
// callback, in drawing order.
#pragma once

#include "game/adv/ADV_allocator.h"
#include "game/adv/CADVRect.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class DrawFunctionLayer;
class IDrawObject;
struct MessageSettings;

// What a glyph handed to the glyph callback is.
enum eMessageType : int {
    MESSAGE_BODY = 0,
    MESSAGE_RUBY = 1,
    MESSAGE_ICON = 2,
    MESSAGE_FONT_CHANGE = 3,
};

// Malformed markup, or a node refusing what the parser gives it. The message
// names the fault and, from the parser, its byte offset in the text.
class MarkupError : public std::runtime_error {
public:
    explicit MarkupError(const std::string& message) : std::runtime_error(message) {}
};

// (type, glyph bytes, byte count, object); may be empty.
using MessageGlyphCallback =
    std::function<void(int type, const char* bytes, int32_t count, const std::shared_ptr<IDrawObject>& object)>;

// The byte length (1 or 2) of the Shift-JIS character at `at`: a lead byte
// 0x81-0x9F or 0xE0-0xFC followed by a byte 0x40-0xFC is one character.
inline std::size_t SjisCharLength(const char* text, std::size_t size, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (at + 1 >= size || !((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)))
        return 1;
    const auto trail = static_cast<unsigned char>(text[at + 1]);
    return trail >= 0x40 && trail <= 0xFC ? 2 : 1;
}

class IMessageStructure {
public:
    explicit IMessageStructure(int type) : messageType(type) {}
    IMessageStructure(const IMessageStructure&) = delete;
    IMessageStructure& operator=(const IMessageStructure&) = delete;
    virtual ~IMessageStructure() = default;

    // The rectangle of the node's last line when laid out at `pen`.
    virtual void measure(const MessageSettings& settings, DrawFunctionLayer& container, const CADVPoint& lineStart,
                         const CADVPoint& pen, int32_t lineStep, CADVRect& out) = 0;
    // Lays the node out from `pen` (breaking lines inside `area` when one is
    // given) and writes the pen after it to `outPen`.
    virtual void layout(const MessageSettings& settings, DrawFunctionLayer& container, const CADVPoint& lineStart,
                        const CADVPoint& pen, int32_t lineStep, const MessageGlyphCallback& glyph,
                        const CADVRect* area, CADVPoint& outPen) = 0;
    // The nodes between a tag's opening and closing.
    virtual void addChild(std::shared_ptr<IMessageStructure> child) = 0;
    // The tag's argument (empty when it has none).
    virtual void setArgument(const ADV_string& argument) = 0;

    int messageType;
};

using MessageStructureList =
    std::vector<std::shared_ptr<IMessageStructure>, ADV_allocator<std::shared_ptr<IMessageStructure>>>;
