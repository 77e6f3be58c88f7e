/*
 * Formats into a fixed stack buffer, so overlong text is cut and a failed format gives an empty
 * message.
 */
#include "game/adv/TalkScriptError.h"

#include <cstdarg>
#include <cstdio>

TalkScriptError TalkScriptError::Format(const char* format, ...)
{
    char text[kMaxLength + 1];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) {
        text[0] = '\0';
    }
    return TalkScriptError(text);
}
