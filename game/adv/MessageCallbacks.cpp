/*
 * Supplies functions that fit the two callback types of MessageSettings. The tag function sets at
 * most one of the three overrides and leaves the others as they came in; the icon function gives
 * the same answer for every name.
 */
#include "game/adv/MessageCallbacks.h"

#include "game/adv/IDrawObject.h"
#include "game/adv/IFontPhysicalLayer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// A decimal size; out of the int range it saturates, so that it selects no
// font rather than wrapping onto one.
uint32_t ParseSize(const ADV_string& text)
{
    // Text without leading digits gives 0. The clamp matters for sizes such as 4294967322, which a
    // plain cast to 32 bits would turn into 26; it becomes 2147483647 instead.
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    value = std::max<long long>(std::min<long long>(value, std::numeric_limits<int32_t>::max()),
                                std::numeric_limits<int32_t>::min());
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

}  // namespace

void ApplyMessageTagOption(const ADV_string& tag, const ADV_string& argument, uint16_t, uint32_t, uint32_t,
                           boost::optional<uint16_t>& flagsOverride, boost::optional<uint32_t>& colourOverride,
                           boost::optional<uint32_t>& sizeOverride)
{
    if (tag == "tume")
        flagsOverride = IFontPhysicalLayer::kPackedSpacing;
    else if (tag == "size")
        sizeOverride = ParseSize(argument);
    else if (tag == "red")
        colourOverride = 0xFFFF0000u;
    else if (tag == "white")
        colourOverride = 0xFFFFFFFFu;
    else if (tag == "color")
        colourOverride = IDrawObject::ParseColorText(argument.c_str());
}

CTexture* DefaultIconLookup(const ADV_string&, CADVRect& source, uint32_t& colour)
{
    source = CADVRect(0.0f, 0.0f, 26.0f, 26.0f);
    colour = 0xFFFFFFFFu;
    return nullptr;
}
