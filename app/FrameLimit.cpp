/*
 * InstallFrameLimit reads the limit, resets the shared counter and only then hooks OnFrame, which
 * counts calls in it, times them from the first, and at the limit reports, unhooks itself and asks
 * the engine to exit.
 */
#include "app/FrameLimit.h"

#include "engine/core/Kesta.h"
#include "engine/core/KestaBoot.h"
#include "engine/core/KestaFrame.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Limit {
    long frames = 0;
    long seen = 0;
    uint64_t firstFrame = 0;
};

Limit g_limit;

// Called after each frame's wait. N frames lie between the first call and
// call N + 1, which ends the program.
void OnFrame()
{
    const uint64_t now = Kesta::GetPerformanceCounter();
    if (g_limit.seen++ == 0) {
        g_limit.firstFrame = now;
        return;
    }
    // With N = 3, call 1 starts the clock, calls 2 and 3 return here and call 4 reports three
    // intervals.
    if (g_limit.seen <= g_limit.frames)
        return;
    const double seconds =
        static_cast<double>(now - g_limit.firstFrame) / static_cast<double>(Kesta::GetPerformanceFrequency());
    std::fprintf(stderr, "%ld paced frames in %.4f s\n", g_limit.frames, seconds);
    // Unhooked first, so a frame still run after Exit cannot report twice.
    Kesta::SetFrameHook(nullptr);
    Kesta::Exit();
}

}  // namespace

void InstallFrameLimit()
{
    const char* value = std::getenv("MIRAVETH_EXIT_AFTER_FRAMES");
    if (!value || !*value)
        return;
    char* end = nullptr;
    const long frames = std::strtol(value, &end, 10);
    if (*end != '\0' || frames <= 0) {
        std::fprintf(stderr, "MIRAVETH_EXIT_AFTER_FRAMES: not a positive number: %s\n", value);
        return;
    }
    g_limit = Limit();
    g_limit.frames = frames;
    Kesta::SetFrameHook(&OnFrame);
}
