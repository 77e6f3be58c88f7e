/*
 * A single open flag gates the output; the text goes through stdout, which closing flushes but
 * leaves open.
 */
#include "engine/core/KestaConsole.h"

#include "platform/PlatText.h"

#include <cstdarg>
#include <cstdio>
#include <unistd.h>

namespace KestaConsole {
namespace {

bool g_open = false;

}  // namespace

bool Open()
{
    g_open = true;
    return true;
}

void Close()
{
    if (g_open)
        std::fflush(stdout);
    g_open = false;
}

bool IsOpen() { return g_open; }

void Print(const char* format, ...)
{
    if (!g_open)
        return;
    char text[kTextMax + 1];
    va_list args;
    va_start(args, format);
    // Longer text is cut to kTextMax bytes plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Passed through "%s" so that percent signs in the finished text are not read as a format
    // again.
    plat::ConsolePrintTo(stdout, "%s", text);
}

void SetTextColor(uint16_t attributes)
{
    if (!g_open || !isatty(STDOUT_FILENO))
        return;
    // ANSI numbers the colours red 1, green 2, blue 4.
    const int ansi = ((attributes & kColorRed) ? 1 : 0) | ((attributes & kColorGreen) ? 2 : 0) |
                     ((attributes & kColorBlue) ? 4 : 0);
    // Red with intensity gives "1;31"; 22 switches bold off again.
    std::printf("\033[%d;%dm", (attributes & kColorIntensity) ? 1 : 22, 30 + ansi);
}

}  // namespace KestaConsole
