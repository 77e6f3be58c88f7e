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
constexpr int32_t kStickRest = kPadRange.min + (kPadRange.max - kPadRange.min) / 2;

// The hat angle (hundredths of a degree) and the stick's push of each
// direction entry.
struct PadDirection {
    int entry;
    uint32_t hat;
    int axis;
    int32_t push;
};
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

// The key-map entry a keyboard code of the live map stands for.
int EntryOfKey(int key)
{
    const uint8_t* at = std::find(std::begin(g_KeyboardKeyMap), std::end(g_KeyboardKeyMap), key);
    return static_cast<int>(at - std::begin(g_KeyboardKeyMap));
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
    Set(entry, false);
    return r;
}

::testing::AssertionResult PadPlayer::TapUntil(int entry, const std::function<bool()>& done, int limit,
                                               const std::string& what)
{
    for (int i = 0; i < limit && !done(); ++i)
        if (::testing::AssertionResult r = Tap(entry); !r)
            return r;
    return done() ? ::testing::AssertionSuccess()
                  : Fail("not reached within " + std::to_string(limit) + " pad taps: " + what);
}

::testing::AssertionResult PadPlayer::ChooseRow(const std::function<int()>& row, int target, int rows,
                                                const std::string& what)
{
    if (rows <= 0)
        return Fail("a menu without rows: " + what);
    const int down = ((target - row()) % rows + rows) % rows;
    return TapUntil(down <= rows - down ? KEYMAP_DOWN : KEYMAP_UP, [&] { return row() == target; }, rows,
                    what + ": row " + std::to_string(target));
}

::testing::AssertionResult PadPlayer::CursorTo(int32_t x, int32_t y)
{
    const CMapCursor& c = g_MapCursor;
    const auto there = [&] { return c.cellX == x && c.cellY == y; };
    // One cell a tap; the map's edge stops the cursor.
    for (int i = 0; i < 2 * (kGridSize + kGridSize) && !there(); ++i) {
        const int entry = c.cellX < x   ? KEYMAP_RIGHT
                                  : c.cellX > x ? KEYMAP_LEFT
                                  : c.cellY < y ? KEYMAP_DOWN
                                                : KEYMAP_UP;
        if (::testing::AssertionResult r = Tap(entry); !r)
            return r;
    }
    return there() ? ::testing::AssertionSuccess()
                   : Fail("the map cursor did not reach " + std::to_string(x) + "," + std::to_string(y));
}

::testing::AssertionResult PadPlayer::PathTo(int unitIndex, int32_t x, int32_t y)
{
    const std::vector<int> keys = PathKeys(unitIndex, x, y);
    if (keys.empty())
        return Fail("no path for unit " + std::to_string(unitIndex) + " to " + std::to_string(x) + "," +
                    std::to_string(y));
    for (int key : keys)
        if (::testing::AssertionResult r = Tap(EntryOfKey(key)); !r)
            return r;
    if (g_MapCursor.cellX != x || g_MapCursor.cellY != y)
        return Fail("the path stopped at " + std::to_string(g_MapCursor.cellX) + "," +
                    std::to_string(g_MapCursor.cellY));
    return ::testing::AssertionSuccess();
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
        forward = !forward;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace play
