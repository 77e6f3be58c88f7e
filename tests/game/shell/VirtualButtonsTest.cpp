// The virtual buttons from pad states and keys under the key map, and the
// four masks derived from one frame to the next.
#include "game/shell/VirtualButtons.h"

#include "engine/input/KestaInput.h"
#include "game/shell/GameShell.h"
#include "game/shell/KeyMap.h"
#include "platform/PlatProfile.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace {

// One-letter direction bits keep the expected masks in the tables below short, so a diagonal reads
// as U | L.
constexpr uint16_t U = INPUT_UP, D = INPUT_DOWN, L = INPUT_LEFT, R = INPUT_RIGHT;

class VirtualButtonsTest : public ::testing::Test {
protected:
    // Each test starts from a reset shell with a key map applied, because the tests read the map
    // and two of them change it.
    void SetUp() override
    {
        ResetGameShell();
        ApplyKeyMapProfile(plat::ProfileFile::FromText(""), 1);
    }
    void TearDown() override { ResetGameShell(); }

    // A pad at rest. The hats need -1 because 0 is the angle for up, so a merely zeroed pad would
    // already press a direction.
    static KestaPadState Pad()
    {
        KestaPadState pad{};
        for (auto& hat : pad.pov)
            hat = -1;
        return pad;
    }
};

TEST_F(VirtualButtonsTest, SticksCountBeyondAThirdOfTheirDeflection)
{
    // A third of 65535 is 21845: that deflection still gives nothing, and 21846 is the first to
    // press. Negative x is left and negative y is up. The last row holds the extremes of the type,
    // where negating or multiplying the raw value would overflow.
    const struct {
        int32_t x, y;
        uint16_t want;
    } cases[] = {
        {0, 0, 0},
        {0, -21845, 0},
        {0, -21846, U},
        {0, 21845, 0},
        {0, 21846, D},
        {-21845, 0, 0},
        {-21846, 0, L},
        {21845, 0, 0},
        {21846, 0, R},
        {-65535, -65535, U | L},
        {65535, 65535, D | R},
        {INT32_MIN, INT32_MAX, L | D},
    };
    for (const auto& c : cases) {
        KestaPadState pad = Pad();
        pad.axes[0] = c.x;
        pad.axes[1] = c.y;
        EXPECT_EQ(PadButtons(pad), c.want) << c.x << ", " << c.y;
    }
}

TEST_F(VirtualButtonsTest, OnlyTheEightExactHatAnglesGiveDirections)
{
    // Angles are neither rounded nor wrapped: 44 is not taken for 45, nor 360 for 0. The value
    // 4500, which is 45 in hundredths of a degree, gives nothing either.
    const struct {
        int32_t hat;
        uint16_t want;
    } cases[] = {
        {-1, 0},     {0, U},      {45, U | R}, {90, R},    {135, D | R}, {180, D},   {225, D | L},
        {270, L},    {315, U | L}, {30, 0},    {1, 0},     {44, 0},      {359, 0},   {360, 0},
        {4500, 0},   {INT32_MIN, 0},
    };
    for (const auto& c : cases) {
        KestaPadState pad = Pad();
        pad.pov[0] = c.hat;
        EXPECT_EQ(PadButtons(pad), c.want) << c.hat;
    }
    // Only the first hat counts.
    KestaPadState pad = Pad();
    // The same 90 gives right on the first hat.
    pad.pov[1] = 90;
    EXPECT_EQ(PadButtons(pad), 0);
}

TEST_F(VirtualButtonsTest, PadButtonsGoThroughTheMap)
{
    // Default map: buttons 0, 1, 2, 3, 6, 7, 8, 9 make buttons 1 to 8.
    const int defaults[] = {0, 1, 2, 3, 6, 7, 8, 9};
    // The shift relies on the button bits being adjacent: k = 4 presses pad button 6 and expects
    // INPUT_BUTTON1 << 4, which is button 5.
    for (int k = 0; k < 8; ++k) {
        KestaPadState pad = Pad();
        pad.buttons[defaults[k]] = 1;
        EXPECT_EQ(PadButtons(pad), INPUT_BUTTON1 << k) << k;
    }
    KestaPadState unmapped = Pad();
    unmapped.buttons[4] = unmapped.buttons[5] = unmapped.buttons[10] = 1;
    EXPECT_EQ(PadButtons(unmapped), 0);
    KestaPadState notOne = Pad();
    // Only the exact value 1 is a press, so a test for nonzero would fail here.
    notOne.buttons[0] = 2;
    EXPECT_EQ(PadButtons(notOne), 0);
}

TEST_F(VirtualButtonsTest, ButtonNumbersPastTheNormalisedButtonsNeverPress)
{
    // With every pad button down, 46 is the highest number that still presses. Buttons 2 to 4
    // point past it and stay off, while 5 to 8 keep their default numbers.
    ApplyKeyMapProfile(plat::ProfileFile::FromText("[CONTROLLER]\nPAD_1=46\nPAD_2=47\nPAD_3=200\nPAD_4=255\n"), 1);
    KestaPadState pad = Pad();
    for (uint8_t& b : pad.buttons)
        b = 1;
    EXPECT_EQ(PadButtons(pad), INPUT_BUTTON1 | INPUT_BUTTON5 | INPUT_BUTTON6 | INPUT_BUTTON7 | INPUT_BUTTON8);
}

// The codes held on the fake keyboard, kept outside the tests because the callback receives only a
// key code.
std::set<int32_t> g_down;
bool FakeKeyDown(int32_t code) { return g_down.count(code) != 0; }

TEST_F(VirtualButtonsTest, EachDefaultKeyRaisesItsOwnBit)
{
    // The order of the codes is the order of the bits: keys[4], which is 44, must give 1 << 4 and
    // nothing else.
    const int32_t keys[] = {200, 208, 203, 205, 44, 45, 46, 47, 30, 31, 57, 1};
    for (int i = 0; i < 12; ++i) {
        g_down = {keys[i]};
        EXPECT_EQ(KeyboardButtons(&FakeKeyDown), 1u << i) << keys[i];
    }
    g_down = {2, 16, 28};  // keys of no button
    EXPECT_EQ(KeyboardButtons(&FakeKeyDown), 0);
    // One key bound to two buttons drives both.
    g_KeyboardKeyMap[KEYMAP_BUTTON1 + 1] = 44;
    // Button 1 keeps its own entry for 44, as the rebinding changed only that of button 2.
    g_down = {44};
    EXPECT_EQ(KeyboardButtons(&FakeKeyDown), INPUT_BUTTON1 | INPUT_BUTTON2);
}

TEST_F(VirtualButtonsTest, MasksFollowOneFrameToTheNext)
{
    // Trigger is down now but not before, hold is down in both frames, and release was down before
    // but not now. In the second row up carries over as hold while button 1 is new.
    const struct {
        uint16_t current;
        uint16_t trigger, hold, release;
    } frames[] = {
        {U, U, 0, 0},  // held on the very first frame: a press
        {U | INPUT_BUTTON1, INPUT_BUTTON1, U, 0},
        {INPUT_BUTTON1, 0, INPUT_BUTTON1, U},
        {0, 0, 0, INPUT_BUTTON1},
        {0, 0, 0, 0},
    };
    uint16_t previous = 0;
    for (const auto& f : frames) {
        // One call is one frame, since it moves the current mask to the previous one. A second
        // call with the same mask would turn a trigger into a hold.
        SetInputMasks(f.current);
        EXPECT_EQ(g_InputCurrent, f.current);
        EXPECT_EQ(g_InputPrevious, previous);
        EXPECT_EQ(g_InputTrigger, f.trigger);
        EXPECT_EQ(g_InputHold, f.hold);
        EXPECT_EQ(g_InputRelease, f.release);
        // The complement is computed as an int, so the cast drops the upper bits before comparing
        // with the 16-bit mask.
        EXPECT_EQ(g_InputIdle, static_cast<uint16_t>(~previous & ~f.current));
        // The twelve inputs fill the low twelve bits, so the top four are idle in each frame.
        EXPECT_EQ(g_InputIdle & 0xF000, 0xF000);
        previous = f.current;
    }
}

}  // namespace
