#include "tools/common/GameFonts.h"

#include "platform/PlatFont.h"

#include <cstdio>

namespace gamefonts {
namespace {

// Shift-JIS lead bytes and the trail bytes that belong to the list under
// each: rows 1 to 8 fill leads 0x81 to 0x84; level-1 kanji begin in the
// second half of row 16 (0x889F) and end in the first half of row 47.
struct LeadSpan {
    uint32_t firstLead, lastLead, firstTrail, lastTrail;
};
constexpr LeadSpan kSpans[] = {
    {0x81, 0x84, 0x40, 0xFC},
    {0x88, 0x88, 0x9F, 0xFC},
    {0x89, 0x97, 0x40, 0xFC},
    {0x98, 0x98, 0x40, 0x9E},
};

void AddIfDefined(std::string* out, uint32_t code)
{
    if (plat::Cp932CodeToUnicode(static_cast<uint16_t>(code)) == 0)
        return;
    if (code > 0xFF)
        out->push_back(static_cast<char>(code >> 8));
    out->push_back(static_cast<char>(code & 0xFF));
}

}  // namespace

const GameFont* Find(std::string_view stem)
{
    for (const GameFont& font : kGameFonts)
        if (stem == font.stem)
            return &font;
    return nullptr;
}

std::string SheetName(std::string_view stem, int number)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "_%02d", number);
    return "font/" + std::string(stem) + digits;
}

std::string BaseCharacters()
{
    std::string out;
    for (uint32_t code = 0x20; code <= 0x7E; ++code)
        AddIfDefined(&out, code);
    for (const LeadSpan& span : kSpans)
        for (uint32_t lead = span.firstLead; lead <= span.lastLead; ++lead)
            for (uint32_t trail = span.firstTrail; trail <= span.lastTrail; ++trail)
                if (trail != 0x7F)
                    AddIfDefined(&out, lead << 8 | trail);
    return out;
}

}  // namespace gamefonts
