// A small game of the test's own, booted through the headless harness: the
// engine with input, a 320 x 240 screen cleared to a fixed colour, and
// hooks that the test sets before Boot, which run on the game's thread:
// `load` once after the engine started, `frame` each frame inside the scene
// bracket, `release` before the engine ends, and `deviceReset` after a
// device reset. The hooks stay set until the next Reset().
#pragma once

#include "tests/platform/GfxTestSupport.h"

#include <cstdint>
#include <functional>
#include <string>

namespace talkscene {

constexpr int kWidth = 320, kHeight = 240;
constexpr uint32_t kClearColour = 0xFF203040;

struct Hooks {
    std::function<void()> load;
    std::function<void()> frame;
    std::function<void()> release;
    std::function<void()> deviceReset;
};

Hooks& Current();
void Reset();

bool Init();
// The same engine set-up at a talk screen's 1280 x 720.
bool InitFullScreen();
void Main();

// Writes an ARGB image as a PNG file under the program folder (where the
// engine finds loose files); returns the path relative to that folder.
std::string WriteImage(const std::string& relativePath, uint32_t width, uint32_t height,
                       const std::function<uint32_t(uint32_t x, uint32_t y)>& pixel);

// The back buffer, read while the game waits between steps.
gfxtest::Image ReadBackBuffer();
// The back buffer against the golden frame `golden`; a mismatch is also
// recorded as a failure naming it. False when there is no back buffer.
bool FrameMatchesGolden(const char* golden);

}  // namespace talkscene
