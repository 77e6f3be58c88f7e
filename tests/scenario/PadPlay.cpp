/*
 * Turns key-map entries into pad input: a direction becomes a hat angle or a push of one stick
 * axis, any other entry the pad button the live map gives it. Tap is built on Hold, which presses
 * through Set, lets frames run and releases; PassStory repeats Tap until the story scenes are
 * left. Only Hold checks an entry's range, so Set relies on being reached through it.
 */
#include "tests/scenario/PadPlay.h"

#include "game/battle/CMapCursor.h"
#include "game/shell/SceneDispatcher.h"
#include "game/unit/CBaseCharacter.h"
#include "tests/harness/HarnessInput.h"

#include <algorithm>
#include <iterator>

namespace play {

namespace {

constexpr plat::InputRange kPadRange{0, 65535};
// Integer division puts the rest at 32767 for the range 0 to 65535.
constexpr int32_t kStickRest = kPadRange.min + (kPadRange.max - kPadRange.min) / 2;

// The hat angle (hundredths of a degree) and the stick's push of each
// direction entry.
struct PadDirection {
    int entry;
    uint32_t hat;
    int axis;
    int32_t push;
};
// Axis 1 is vertical with its low end up, axis 0 horizontal with its low end left.
constexpr PadDirection kDirections[] = {
    {KEYMAP_UP, 0, 1, kPadRange.min},
    {KEYMAP_DOWN, 18000, 1, kPadRange.max},
    {KEYMAP_LEFT, 27000, 0, kPadRange.min},
    {KEYMAP_RIGHT, 9000, 0, kPadRange.max},
};

const PadDirection* DirectionOf(int entry)
{
    for (const PadDirection& d : kDirections)
        if (d.entry == entry)
            return &d;
    return nullptr;
}

}  // namespace

plat::VirtualPadDesc ScenarioPadDesc()
{
    plat::VirtualPadDesc desc;
    desc.name = "Scenario pad";
    desc.buttons = 12;
    desc.range = kPadRange;
    return desc;
}

PadPlayer::PadPlayer(harness::Harness& game, int pad) : Player(game), m_pad(pad) {}

void PadPlayer::Set(int entry, bool down) const
{
    if (const PadDirection* d = DirectionOf(entry)) {
        if (m_way == PadWay::Hat)
            harness::SetPadHat(m_pad, 0, down ? d->hat : plat::kHatCentred);
        else
            harness::SetPadAxis(m_pad, d->axis, down ? d->push : kStickRest);
        return;
    }
    // Virtual buttons count from 1, the map from 0: ButtonEntry(8) reads g_PadButtonMap[7].
    harness::SetPadButton(m_pad, g_PadButtonMap[entry - ButtonEntry(1)], down);
}

::testing::AssertionResult PadPlayer::Tap(int entry)
{
    // As a key tap: read by the next pump, polled the frame after, then up
    // for one poll so that the next tap is a trigger of its own.
    ::testing::AssertionResult r = Hold(entry, 2);
    return r ? Step(1) : r;
}

::testing::AssertionResult PadPlayer::Hold(int entry, int frames)
{
    if (entry < KEYMAP_UP || entry > ButtonEntry(kKeyMapPadButtonCount))
        return Fail("no pad input for key-map entry " + std::to_string(entry));
    Set(entry, true);
    ::testing::AssertionResult r = Step(frames);
    // Let go even when Step failed, so that the input does not stay down.
    Set(entry, false);
    return r;
}

::testing::AssertionResult PadPlayer::PassStory(int limit)
{
    const int fastForward = ButtonEntry(8);
    const uint64_t start = Frame();
    bool forward = true;
    while (InStoryScene()) {
        if (Frame() - start > static_cast<uint64_t>(limit))
            return Fail("still in the story scenes after " + std::to_string(limit) + " frames");
        const bool talk = g_Scene == SCENE_TALK || g_Scene == SCENE_MAP_TALK;
        if (::testing::AssertionResult r = Tap(talk && forward ? fastForward : KEYMAP_BUTTON1); !r)
            return r;
        // Flips on every pass, outside talks too, so a talk may get decide first; within one,
        // fast-forward and decide alternate.
        forward = !forward;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace play
