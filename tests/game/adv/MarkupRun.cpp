/*
 * Parses bytes as markup, lays the result out as one message and ticks it until nothing is left to
 * type. Refused markup is caught and returns false. A broken expectation throws logic_error, which
 * the catch does not take, so it cannot pass for refused input.
 */
#include "tests/game/adv/MarkupRun.h"

#include "game/adv/DrawFunctionLayer.h"
#include "game/adv/MessageCallbacks.h"
#include "game/adv/MessageParser.h"
#include "game/adv/SentStringDrawObject.h"
#include "tests/game/adv/StubFontLayer.h"

#include <memory>
#include <stdexcept>

namespace markuprun {

bool Run(const uint8_t* data, size_t size)
{
    auto font = std::make_shared<StubFontLayer>();
    DrawFunctionLayer container(nullptr, font);
    MessageSettings settings;
    settings.characterWait = 1;
    settings.punctuationWait = 3;
    settings.endWait = 5;
    settings.autoMode = true;
    settings.letterSpacing = 1;
    settings.textTagCallback = ApplyMessageTagOption;
    settings.iconCallback = DefaultIconLookup;
    try {
        const MessageStructureList nodes = MessageParser(reinterpret_cast<const char*>(data), size).parseAll();
        auto message = ADV_make_shared<SentStringDrawObject>(CADVPoint(40, 500), settings);
        const CADVRect area(40, 500, 1200, 200);
        CADVRect out;
        message->layout(nodes, container, settings.textColour, 30, &area, out);
        // Long texts are cut short by a skip, as a player would.
        for (int frame = 0; frame < 300 && message->remainingFrames() > 0; ++frame)
            message->Tick(false);
        // Also runs when the loop already reached zero, so a finished message must accept a forced
        // tick too.
        message->Tick(true);
        if (message->remainingFrames() != 0)
            throw std::logic_error("a forced tick left the message typing");
        // Nothing here selects a font or colour, so whatever the layout switched to for its tags
        // must be put back.
        if (font->getSize() != 26 || font->getFlags() != 0 || font->getColor() != 0xFFFFFFFF)
            throw std::logic_error("the layout left the font layer changed");
        return true;
    } catch (const MarkupError&) {
        return false;
    }
}

}  // namespace markuprun
