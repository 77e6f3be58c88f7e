// The text settings of a talk layer: fonts, colours and spacing of message
// text, the timing of typing, and the two callbacks that give the markup's
// option tags and icons their meaning. The talk layer owns one; the talk
// manager fills it.
#pragma once

#include "game/adv/ADV_allocator.h"
#include "game/adv/CADVRect.h"

#include <boost/optional.hpp>

#include <cstdint>
#include <functional>

class CTexture;

// Called for every option tag (any tag but "rubi" and "icon") with the tag's
// name and argument and the font layer's current flags, colour and size; it
// may set the three overrides of the tag's node.
using MessageTagCallback =
    std::function<void(const ADV_string& tag, const ADV_string& argument, uint16_t flags, uint32_t colour,
                       uint32_t size, boost::optional<uint16_t>& flagsOverride,
                       boost::optional<uint32_t>& colourOverride, boost::optional<uint32_t>& sizeOverride)>;

// Fills an icon's source rectangle and colour and returns its texture (or
// none).
using MessageIconCallback = std::function<CTexture*(const ADV_string& name, CADVRect& source, uint32_t& colour)>;

struct MessageSettings {
    int32_t fontSize = 26;
    int32_t rubySize = 13;
    uint16_t fontFlags = 0;
    uint16_t rubyFontFlags = 0;
    uint32_t textColour = 0xFFFFFFFF;
    uint32_t rubyColour = 0xFFFFFFFF;
    MessageTagCallback textTagCallback;
    MessageIconCallback iconCallback;
    // Extra pixels after each ruby character, and after each body character
    // and icon.
    int32_t rubyLetterSpacing = 0;
    int32_t letterSpacing = 0;
    int32_t lineSpacing = 0;
    // Typing, in frames.
    int32_t characterWait = 4;
    int32_t punctuationWait = 20;
    int32_t endWait = 60;
    int32_t voiceExtraFrames = 15;
    bool autoMode = false;
};
