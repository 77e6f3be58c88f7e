// The save and load menus in the real game: booted once for the test binary
// on the generated data.bin, with a data folder of its own that holds the
// sample saves (build/sample-save), put back before every test. Tests either
// call the menus' updates directly with chosen buttons between frames, or
// step the game with keys as a player would; both read the sounds played
// and what the frames drew.
#pragma once

#include "tests/harness/Harness.h"
#include "tests/harness/HarnessInput.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class CSaveData;

namespace menutest {

constexpr int kKeyUp = 200, kKeyDown = 208, kKeyLeft = 203, kKeyRight = 205;
constexpr int kKeyDecide = 44, kKeyCancel = 45;

// The sample saves: slots 0-4 used (chapters 2, 9, 25, 5 and 2 at its save
// step), every other slot empty, no suspend file.
constexpr int kChapter2Slot = 0;
constexpr int kChapter9Slot = 1;
constexpr int kAfterEndingSlot = 2;
constexpr int kOlderSlot = 3;
constexpr int kSaveStepSlot = 4;
constexpr int kFirstEmptySlot = 5;

harness::Harness& Game();

class MenuGame : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // One update of the menu with `buttons` as this frame's trigger.
    static void Run(void (CSaveData::*update)(), uint16_t buttons);
    // Frames of the real game.
    static void Steps(int frames);
    // A key held for the frame that polls it, then let go (four frames).
    static void Press(int key);
    // The title in a menu state (1 load, 2 resume) with the menu's opening
    // state, as its entries open them; settled so the cursor has arrived.
    static void OpenTitleMenu(int titleState, int mode, int cursor, int page);

    // Sound plays recorded so far, and the files played since a mark.
    static size_t SoundMark();
    static std::vector<std::string> SoundsSince(size_t mark);

    // The sample saves back in the folder (nothing else named save*) and
    // the summaries scanned.
    static void RestoreSamples();

    static std::string SaveFolder();
    static std::string SlotPath(int slot);
    static std::string SuspendPath(int slot);
    // A file's bytes as stored ("" when it cannot be read).
    static std::string Stored(const std::string& path);
    static bool Exists(const std::string& path);
    // The slot files and suspend files in the folder, by name.
    static std::vector<std::string> SaveFiles();

    // The requests of the last frame on an image file, and its font strings
    // (on one font file, or on any).
    static std::vector<harness::DrawRecord> Requests(const std::string& file);
    static std::vector<harness::DrawRecord> Strings(const std::string& font = "");
    // The back buffer against tests/golden/NAME.png (fonts' note beside it).
    static ::testing::AssertionResult MatchesGolden(const std::string& name);
};

}  // namespace menutest
