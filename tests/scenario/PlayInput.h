// A player's hands for the whole-game scenarios: keys tapped and held through
// the harness's input stand-in, frame by frame, with the keys taken from the
// live key map, and the moves a player makes on the screens that every
// scenario passes (a menu row, the map cursor, a unit's path and command,
// the battle map's system menu, the story scenes between two battles). The helpers read the game's state to decide
// what to press and write none of it. Each returns an assertion result whose
// failure names the frame where it gave up.
#pragma once

#include "game/shell/KeyMap.h"
#include "tests/harness/Harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CPlayerCharacter;

namespace play {

// Keys outside the key map that the game reads directly.
constexpr int kKeyEscape = 1;     // fast-forwards a talk
constexpr int kKeyLeftCtrl = 29;  // held, skips a talk's messages
constexpr int kKeyF12 = 0x58;     // the preparation screen's return to the title

// The key the live key map gives to an entry (arrows, buttons 1 to 8).
int Key(KeyMapEntry entry);
inline int DecideKey() { return Key(KEYMAP_BUTTON1); }
inline int CancelKey() { return Key(static_cast<KeyMapEntry>(KEYMAP_BUTTON1 + 1)); }

class Player {
public:
    explicit Player(harness::Harness& game) : m_game(&game) {}
    virtual ~Player() = default;

    harness::Harness& Game() const { return *m_game; }
    uint64_t Frame() const { return m_game->FrameCount(); }

    // `frames` frames without a change of input.
    ::testing::AssertionResult Step(int frames = 1);
    // One press as a player makes it: the key down until the game has polled
    // it once (a trigger), then up for one poll (or the frames SetTapRelease
    // gives), so that the next tap is a trigger of its own. Three frames by
    // default.
    virtual ::testing::AssertionResult Tap(int key);
    // `key` tapped `times` times.
    ::testing::AssertionResult TapTimes(int key, int times);
    // The key down for `frames` frames, then released (not yet polled up).
    virtual ::testing::AssertionResult Hold(int key, int frames);

    // Frames until `done` holds (checked before each frame), at most
    // `limit`; the failure says `what`.
    ::testing::AssertionResult StepUntil(const std::function<bool()>& done, int limit,
                                         const std::string& what = "the state waited for");
    // Taps `key` until `done` holds, at most `limit` taps.
    ::testing::AssertionResult TapUntil(int key, const std::function<bool()>& done, int limit,
                                        const std::string& what);

    // A vertical menu: taps down (or up, whichever is shorter on a wrapping
    // list of `rows`) until `row()` reads `target`.
    ::testing::AssertionResult ChooseRow(const std::function<int()>& row, int target, int rows,
                                         const std::string& what);

    // From the title's main menu: the cursor onto `entry` and decide taps
    // until the title is in `menuState` (the entry's screen).
    ::testing::AssertionResult ChooseTitleEntry(int entry, int32_t menuState);

    // The save and load menus' grid cursor to the box of `slot`, by the
    // arrows (page turns at the grid's edges included).
    ::testing::AssertionResult SlotTo(int slot);
    // SlotTo, then the box decided.
    ::testing::AssertionResult DecideSlot(int slot);

    // The battle map's free cursor to a cell by the arrows.
    ::testing::AssertionResult CursorTo(int32_t x, int32_t y);
    // In the move choice of the unit `unitIndex` (a player list index):
    // the path to (x, y) built with the arrows along the unit's own search,
    // one step a tap. The cell must be within the unit's move.
    ::testing::AssertionResult PathTo(int unitIndex, int32_t x, int32_t y);

    // Through the story scenes (story so far, title card, talks, map talks)
    // until the scene is none of them; a talk is fast-forwarded, the rest
    // decided. At most `limit` frames.
    ::testing::AssertionResult PassStory(int limit = 3000);

protected:
    // What Tap takes for a key-map entry: the keyboard's key for it here;
    // other hands (a pad) tap the entry itself.
    virtual int Input(KeyMapEntry entry) const { return Key(entry); }
    // Hands without a game yet: Attach gives them the one booted (nullptr
    // once it has ended).
    Player() = default;
    void Attach(harness::Harness* game) { m_game = game; }
    // Frames a tap leaves the key up before the next input (at least one).
    void SetTapRelease(int frames) { m_tapRelease = frames < 1 ? 1 : frames; }
    // A failure naming the frame and scene where the hands gave up.
    ::testing::AssertionResult Fail(const std::string& what) const;

private:
    harness::Harness* m_game = nullptr;
    int m_tapRelease = 1;
};

// Rows of the battle map's system menu.
constexpr int32_t kSystemRowSuspend = 3;
constexpr int32_t kSystemRowEndTurn = 4;

// On the battle map's free cursor: the system menu opened by decide on the
// nearest cell without a unit, object or event, its row `row` chosen and
// decided; with `confirm`, the yes/no prompt that follows (if any) is
// answered yes.
::testing::AssertionResult SystemMenuRow(Player& player, int32_t row, bool confirm);

// In the command menu of `unit`: the cursor onto `command` and decide.
::testing::AssertionResult ChooseCommand(Player& player, const CPlayerCharacter& unit, int32_t command);

// Whether `unit` is offered `command` in its command menu.
bool Offered(const CPlayerCharacter& unit, int32_t command);

// The player list index of `unit`, or -1.
int PlayerIndex(const CPlayerCharacter& unit);

// True while the scene is one of the story scenes PassStory goes through.
bool InStoryScene();

// The arrows (key-map entries) of a path from a unit's cell to (x, y) in its
// last movement search (moveCostGrid, fromDirGrid); empty when the cell is
// out of reach or is the unit's own cell.
std::vector<KeyMapEntry> PathArrows(int unitIndex, int32_t x, int32_t y);

}  // namespace play
