// The talk layer's two string builders: markup text parsed, laid out into a
// string object and the structures dropped. Neither adds the object to a
// container; the caller does.
#pragma once

#include "game/adv/SentStringDrawObject.h"

// A message that types itself, in the settings' font and text colour, lines
// broken inside `area` when one is given; `minimumFrames` is the voice
// length (0 for none). MarkupError on malformed markup.
std::shared_ptr<SentStringDrawObject> makeSentString(const MessageSettings& settings, DrawFunctionLayer& container,
                                                     const CADVPoint& position, const ADV_string& text,
                                                     int32_t minimumFrames, const CADVRect* area);

// Text shown at once, white, in the settings' font; `out` := (0, 0, width,
// height) of the laid-out text.
std::shared_ptr<StringDrawObject> makeString(DrawFunctionLayer& container, const CADVPoint& position,
                                             const ADV_string& text, const MessageSettings& settings, CADVRect& out);
