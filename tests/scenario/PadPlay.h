// A player's hands on a game pad alone: the directions by the pad's hat or
// its stick, the virtual buttons by the pad buttons the live key map binds to
// them, through the harness's pad stand-in. No key is ever pressed (the
// keyboard taps of play::Player are out of reach), and a KeyWatch counts
// any key that reached the devices all the same.
#pragma once

#include "game/shell/KeyMap.h"
#include "platform/PlatInputInject.h"
#include "tests/scenario/PlayInput.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace play {

// The pad the scenarios plug in: a stick, a hat and twelve buttons (the
// default map uses buttons up to 9).
plat::VirtualPadDesc ScenarioPadDesc();

// A virtual button's entry in the key map (g_KeyboardKeyMap's index) for
// buttons 1 to 8: KeyMapEntry names only the first, and its type holds no
// value past 7, so the pad's hands take entries as numbers.
constexpr int ButtonEntry(int button) { return KEYMAP_BUTTON1 + button - 1; }

// Which part of the pad gives the directions.
enum class PadWay { Hat, Stick };

class PadPlayer : private Player {
public:
    // `pad`: the number harness::AttachPad gave (attached before the boot).
    PadPlayer(harness::Harness& game, int pad);

    using Player::Frame;
    using Player::Game;
    using Player::Step;
    using Player::StepUntil;

    // Directions from now on by the hat or by the stick.
    void UseWay(PadWay way) { m_way = way; }

    // A tap of a key-map entry (KEYMAP_UP to KEYMAP_RIGHT, or ButtonEntry)
    // on the pad: a direction pushed on the hat or
    // the stick, or the pad button g_PadButtonMap binds to a virtual
    // button, down until the game has polled it once, then let go (three
    // frames, as a keyboard tap).
    ::testing::AssertionResult Tap(int entry);
    // The entry held on the pad for `frames` frames, then let go (not yet
    // polled up).
    ::testing::AssertionResult Hold(int entry, int frames);
    ::testing::AssertionResult TapUntil(int entry, const std::function<bool()>& done, int limit,
                                        const std::string& what);
    // A wrapping vertical menu of `rows`: up or down, whichever is shorter,
    // until `row()` reads `target`.
    ::testing::AssertionResult ChooseRow(const std::function<int()>& row, int target, int rows,
                                         const std::string& what);
    // The battle map's free cursor to a cell.
    ::testing::AssertionResult CursorTo(int32_t x, int32_t y);
    // In the move choice of player unit `unitIndex`: its path to (x, y)
    // along the game's own search, one step a tap.
    ::testing::AssertionResult PathTo(int unitIndex, int32_t x, int32_t y);
    // Through the story scenes: talks fast-forwarded by the pad button bound
    // to button 8, the rest decided.
    ::testing::AssertionResult PassStory(int limit = 3000);

private:
    // The pad's state for `entry` down or back at rest.
    void Set(int entry, bool down) const;

    int m_pad;
    PadWay m_way = PadWay::Hat;
};

// Counts the key changes that reach the input devices while it lives
// (the harness forgets the watcher at its Finish).
class KeyWatch : public plat::InputObserver {
public:
    KeyWatch() { plat::SetInputObserver(this); }
    ~KeyWatch() override { plat::SetInputObserver(nullptr); }
    KeyWatch(const KeyWatch&) = delete;
    KeyWatch& operator=(const KeyWatch&) = delete;

    int KeyChanges() const { return m_keys.load(); }

    void OnKey(uint8_t, bool) override { ++m_keys; }
    void OnPadCreated(uint32_t, const plat::PadDescription&) override {}
    void OnPadRead(uint32_t, const plat::PadReading&) override {}

private:
    std::atomic<int> m_keys{0};
};

}  // namespace play
