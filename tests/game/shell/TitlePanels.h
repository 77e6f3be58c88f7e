// What the tests of the title's panels (options and key configuration)
// share: the game on the sample data through the headless harness, the way
// from the title into the options, key presses that last one frame, the
// sound calls of one file, and the panels' golden frames.
#pragma once

#include "tests/harness/Harness.h"
#include "tests/harness/HarnessInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace titlepanels {

constexpr int kKeyUp = 200, kKeyDown = 208, kKeyLeft = 203, kKeyRight = 205;
constexpr int kKeyDecide = 44, kKeyCancel = 45, kKeyEscape = 1;

class TitlePanelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Boots and steps until the title's uncovering wipe has ended.
    static void ReachTitle(harness::Harness& h);
    // From the title menu into the options (entry 2, decide).
    static void OpenOptions(harness::Harness& h);
    // From the options into the key configuration (row 3, decide), settled.
    static void OpenKeyConfig(harness::Harness& h);
    // Lets the last key's release be polled, holds the key for the frame
    // that polls it and lets it go: four frames.
    static void Press(harness::Harness& h, int key);

    // The sound calls on the sound loaded from `file`, in order.
    static std::vector<plat::SoundCall> Calls(const harness::Harness& h, const std::string& file);
    static std::vector<harness::DrawRecord> LastFrame(harness::Harness& h);
    // The requests of a frame on an image file.
    static std::vector<harness::DrawRecord> Requests(const std::vector<harness::DrawRecord>& frame,
                                                     const std::string& file);
    // With MV_UPDATE_SEEDS=1, the save folder's "KeyMap.ini" becomes the
    // key map fuzz target's seed NAME.
    static void KeepKeyMapSeed(const std::string& name);
    // The back buffer against tests/golden/NAME.png.
    static ::testing::AssertionResult MatchesGolden(const std::string& name);
};

}  // namespace titlepanels
