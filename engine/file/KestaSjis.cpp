/*
 * Steps through Shift-JIS strings one whole character at a time, so that a trail byte is not
 * mistaken for a character of its own. ReadSjisChar decides a character's length for the code
 * lookup and the comparison, while ReplaceCharSjis makes the same test itself as it copies.
 */
#include "engine/file/KestaSjis.h"

namespace Kesta {
namespace {

// Two-byte codes start at 0x8101, far above 'Z', so they pass through unchanged.
uint16_t FoldAscii(uint16_t code) { return code >= 'A' && code <= 'Z' ? static_cast<uint16_t>(code - 'A' + 'a') : code; }

}  // namespace

bool IsSjisLeadByte(uint8_t byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFE);
}

uint16_t GetSjisCharCode(const char* p)
{
    uint16_t code = 0;
    ReadSjisChar(p, &code);
    return code;
}

int ReadSjisChar(const char* p, uint16_t* code)
{
    const uint8_t lead = static_cast<uint8_t>(p[0]);
    if (IsSjisLeadByte(lead) && p[1] != '\0') {
        if (code)
            *code = static_cast<uint16_t>(lead << 8 | static_cast<uint8_t>(p[1]));
        return 2;
    }
    if (code)
        *code = lead;
    return 1;
}

void ReplaceCharSjis(char* out, const char* in, char newByte, char oldByte)
{
    while (*in != '\0') {
        if (IsSjisLeadByte(static_cast<uint8_t>(*in)) && in[1] != '\0') {
            *out++ = *in++;
            *out++ = *in++;
            continue;
        }
        *out++ = (*in == oldByte) ? newByte : *in;
        ++in;
    }
    *out = '\0';
}

bool EqualsIgnoreCaseSjis(const char* a, const char* b)
{
    for (;;) {
        uint16_t ca = 0, cb = 0;
        const int na = ReadSjisChar(a, &ca);
        const int nb = ReadSjisChar(b, &cb);
        if (na != nb || FoldAscii(ca) != FoldAscii(cb))
            return false;
        // The codes match here, so a 0 means both strings ended together; a shorter string has
        // already failed above.
        if (ca == 0)
            return true;
        a += na;
        b += nb;
    }
}

}  // namespace Kesta
