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

    using Player::ChooseRow;
    using Player::CursorTo;
    using Player::Frame;
    using Player::Game;
    using Player::PathTo;
    using Player::Step;
    using Player::StepUntil;
    using Player::TapUntil;

    // Directions from now on by the hat or by the stick.
    void UseWay(PadWay way) { m_way = way; }

    // A tap of a key-map entry (KEYMAP_UP to KEYMAP_RIGHT, or ButtonEntry)
    // on the pad: a direction pushed on the hat or
    // the stick, or the pad button g_PadButtonMap binds to a virtual
    // button, down until the game has polled it once, then let go (three
    // frames, as a keyboard tap).
    // TapUntil, ChooseRow, CursorTo and PathTo tap entries through it.
    ::testing::AssertionResult Tap(int entry) override;
    // The entry held on the pad for `frames` frames, then let go (not yet
    // polled up).
    ::testing::AssertionResult Hold(int entry, int frames) override;
    // Through the story scenes: talks fast-forwarded by the pad button bound
    // to button 8, the rest decided.
    ::testing::AssertionResult PassStory(int limit = 3000);

private:
    int Input(KeyMapEntry entry) const override { return entry; }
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
