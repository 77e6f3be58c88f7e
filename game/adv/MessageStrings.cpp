/*
 * Both builders parse the markup first, then create the object and lay it out, so malformed text
 * throws before the container is passed on. The parsed structures live only until the builder
 * returns.
 */
#include "game/adv/MessageStrings.h"

#include "game/adv/MessageParser.h"
#include "game/adv/MessageSettings.h"

std::shared_ptr<SentStringDrawObject> makeSentString(const MessageSettings& settings, DrawFunctionLayer& container,
                                                     const CADVPoint& position, const ADV_string& text,
                                                     int32_t minimumFrames, const CADVRect* area)
{
    const MessageStructureList structures = MessageParser(text).parseAll();
    auto object = ADV_make_shared<SentStringDrawObject>(position, settings);
    // layout() needs somewhere to put its rectangle; this builder has no use for it, whereas
    // makeString() hands its own on to the caller through `out`.
    CADVRect dropped;
    object->layout(structures, container, settings.textColour, minimumFrames, area, dropped);
    return object;
}

std::shared_ptr<StringDrawObject> makeString(DrawFunctionLayer& container, const CADVPoint& position,
                                             const ADV_string& text, const MessageSettings& settings, CADVRect& out)
{
    const MessageStructureList structures = MessageParser(text).parseAll();
    auto object = ADV_make_shared<StringDrawObject>(position);
    object->layout(structures, container, settings, out);
    return object;
}
