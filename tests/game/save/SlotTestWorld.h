// A game for the slot-file tests: a save folder of its own, the fourteen
// roster players, a fixture stage for chapter 2 in a program folder of its
// own, the process end and the message boxes recorded; and the whole saved
// state of the game as one text, field by field, for comparisons.
#pragma once

#include "tests/game/save/SaveTestSupport.h"
#include "tests/support/TempFolder.h"

#include "platform/PlatMessageBox.h"

#include <string>
#include <vector>

namespace slottest {

// Thrown by the recorded process end.
struct ProcessEnded {
    int code;
};

class SlotTest : public savetest::SaveTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Everything of the game back to its start: field, pools, battle map,
    // chapter state, the save record (its folder stays), and the players.
    static void ResetGame();
    // The title's side of a load: a reset game, the summaries scanned, the
    // party healed, then LoadSlot of `slot`.
    void LoadFromTitle(int slot, bool fromSuspend = false);
    // A game on the preparation screen of chapter 2 (or 1) with every list
    // of the stage changed from its placed state.
    static void MakeMapGame(int chapter = 2);
    // A game between chapters (scene 6) with items in the party.
    static void MakeChapterGame();

    // A save file's plain lines.
    std::vector<std::string> PlainLines(const std::string& name) const;
    // The lines written back as a save file.
    void WriteLines(const std::string& name, const std::vector<std::string>& lines) const;
    // Expects the file to match the layout table line by line.
    void ExpectLayout(const std::string& name) const;

    std::vector<plat::MessageBoxRecord> boxes_;

private:
    testfiles::TempFolder program_{"mv_slot"};
    char oldCwd_[4096] = {};
};

// The saved state of the game, one "name=value" line per field.
std::string GameStateText();
// Fails with the first lines in which two state texts differ.
void ExpectSameState(const std::string& expected, const std::string& actual);

}  // namespace slottest
