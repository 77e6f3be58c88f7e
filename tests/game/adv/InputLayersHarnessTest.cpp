// The input physical layer and the input function layer over the real
// engine inside the headless harness, with keys and pads injected where a
// player's input arrives. Between steps the game waits after its input
// refresh, so each update here reads the frame's input.
#include "game/adv/InputFunctionLayer.h"
#include "game/adv/InputPhysicalLayer.h"
#include "tests/game/adv/TalkScene.h"
#include "tests/harness/Harness.h"
#include "tests/harness/HarnessInput.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

constexpr int kZ = 0x2C, kSpace = 0x39, kUp = 0xC8;

// Axes that report -65535 to 65535, so the engine's scaling keeps values.
plat::VirtualPadDesc Pad()
{
    plat::VirtualPadDesc desc;
    desc.range = {-65535, 65535};
    desc.buttons = 48;
    return desc;
}

class InputScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        talkscene::Reset();
        ASSERT_EQ(harness::AttachPad(Pad()), 0);
        ASSERT_EQ(harness::AttachPad(Pad()), 1);
        ASSERT_TRUE(h.Boot());
    }
    void TearDown() override
    {
        EXPECT_EQ(h.Finish(), 0);
        talkscene::Reset();
    }
    // One frame: the engine reads the devices, then the layer.
    void Frame(InputFunctionLayer& layer)
    {
        ASSERT_TRUE(h.Step(1));
        layer.update();
    }

    harness::Harness h{{&talkscene::Init, &talkscene::Main}};
};

}  // namespace

TEST_F(InputScene, PadsAddedQueriedAndRemoved)
{
    InputPhysicalLayer input;
    // The first pad asked for becomes the default even when it is absent.
    EXPECT_FALSE(input.addPad(5));
    EXPECT_EQ(input.defaultPad(), 5);
    EXPECT_TRUE(input.addPad(1));
    EXPECT_EQ(input.defaultPad(), 5);
    for (int pad : {-1, 255, 16, INT_MIN}) {
        EXPECT_FALSE(input.isPadConnected(pad)) << pad;
        EXPECT_FALSE(input.addPad(pad)) << pad;
    }
    harness::SetPadButton(1, 46, true);
    harness::SetPadButton(1, 3, true);
    ASSERT_TRUE(h.Step(1));
    input.update();
    EXPECT_FALSE(input.isPadButtonDown(46, -1)) << "the default pad 5 was never added";
    EXPECT_TRUE(input.isPadButtonDown(46, 1));
    EXPECT_TRUE(input.isPadButtonDown(3, 1));
    EXPECT_FALSE(input.isPadButtonDown(2, 1));
    for (int button : {47, 100, -1, INT_MAX, INT_MIN})
        EXPECT_FALSE(input.isPadButtonDown(button, 1)) << button;
    EXPECT_FALSE(input.isPadButtonDown(3, 0)) << "pad 0 is connected but not added";
    input.setDefaultPad(1);
    EXPECT_TRUE(input.isPadButtonDown(3, -1));

    // An unplugged pad reads as nothing held, its hat centred.
    harness::SetPadHat(1, 0, 9000);
    harness::PlugPad(1, false);
    ASSERT_TRUE(h.Step(1));
    input.update();
    EXPECT_FALSE(input.isPadButtonDown(3, -1));
    for (int direction = 0; direction < 4; ++direction)
        EXPECT_FALSE(input.isPadDirection(direction, -1)) << direction;
    harness::PlugPad(1, true);
    ASSERT_TRUE(h.Step(2));
    input.update();
    EXPECT_TRUE(input.isPadDirection(2, -1));

    input.removePad(1);
    EXPECT_FALSE(input.isPadButtonDown(3, 1));
    EXPECT_EQ(input.defaultPad(), 1) << "removing keeps the default number";
    input.clearPads();
    EXPECT_EQ(input.defaultPad(), -1);
    EXPECT_FALSE(input.isPadDirection(2, -1));
}

TEST_F(InputScene, DirectionsFromAxesAndTheHat)
{
    InputPhysicalLayer input;
    ASSERT_TRUE(input.addPad(0));
    struct AxisCase {
        int axis;
        int32_t value;
        int direction;  // the one direction held, -1 none
    } const axes[] = {
        {1, -21846, 0}, {1, -21845, -1}, {1, 21846, 1}, {1, 21845, -1},
        {0, 21846, 2},  {0, -21846, 3},  {0, -65535, 3}, {0, 0, -1},
    };
    for (const AxisCase& c : axes) {
        harness::SetPadAxis(0, 0, 0);
        harness::SetPadAxis(0, 1, 0);
        harness::SetPadAxis(0, c.axis, c.value);
        ASSERT_TRUE(h.Step(1));
        input.update();
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(input.isPadDirection(d, -1), d == c.direction) << "axis " << c.axis << " = " << c.value;
    }
    harness::SetPadAxis(0, 0, 0);
    harness::SetPadAxis(0, 1, 0);
    struct HatCase {
        uint32_t hundredths;
        bool up, down, right, left;
    } const hats[] = {
        {0, true, false, false, false},      {4500, true, false, true, false},   {9000, false, false, true, false},
        {13500, false, true, true, false},   {18000, false, true, false, false}, {22500, false, true, false, true},
        {27000, false, false, false, true},  {31500, true, false, false, true},  {1000, false, false, false, false},
        {plat::kHatCentred, false, false, false, false},
    };
    for (const HatCase& c : hats) {
        harness::SetPadHat(0, 0, c.hundredths);
        ASSERT_TRUE(h.Step(1));
        input.update();
        const bool want[4] = {c.up, c.down, c.right, c.left};
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(input.isPadDirection(d, 0), want[d]) << c.hundredths << " direction " << d;
        for (int d : {4, -1, INT_MAX})
            EXPECT_FALSE(input.isPadDirection(d, 0));
    }
}

TEST_F(InputScene, KeysReachTheLayers)
{
    InputPhysicalLayer input;
    harness::PressKey(kZ);
    ASSERT_TRUE(h.Step(1));
    EXPECT_TRUE(input.isKeyDown(kZ));
    EXPECT_FALSE(input.isKeyDown(kSpace));
    for (int key : {-1, 256, INT_MIN})
        EXPECT_FALSE(input.isKeyDown(key));
    harness::ReleaseKey(kZ);
}

TEST_F(InputScene, TheSkipKeyRepeatsEveryFiveFramesAfterFive)
{
    auto input = std::make_shared<InputPhysicalLayer>();
    InputFunctionLayer layer(input);
    layer.addKey(7, 0x1D);
    layer.setRepeat(7, 5, 5);
    harness::PressKey(0x1D);
    std::vector<int> pulses;
    for (int hold = 1; hold <= 22; ++hold) {
        Frame(layer);
        if (layer.testState(7, 6))
            pulses.push_back(hold);
    }
    EXPECT_EQ(pulses, (std::vector<int>{1, 10, 15, 20}));
    harness::ReleaseKey(0x1D);
}

TEST_F(InputScene, PressHoldAndReleaseOfKeysAndPadButtons)
{
    auto input = std::make_shared<InputPhysicalLayer>();
    ASSERT_TRUE(input->addPad(0));
    InputFunctionLayer layer(input);
    layer.addKey(4, kZ);
    layer.addPadButton(4, 0);
    layer.addPadDirection(11, 0);
    layer.addKey(0, kUp);
    // Frame by frame: what is down, and the bits wanted of functions 4 and 11.
    struct Step {
        bool key, button, up;
        uint8_t function4, function11;
    } const steps[] = {
        {false, false, false, 0x21, 0x21},
        {true, false, false, 0x52, 0x21},   // pressed
        {true, true, false, 0x14, 0x21},    // held, by the key and the button
        {false, true, false, 0x14, 0x21},   // held by the button alone
        {false, false, true, 0x28, 0x52},   // released; the up key counts for 11 through its direction
        {false, false, false, 0x21, 0x28},
    };
    for (const Step& s : steps) {
        s.key ? harness::PressKey(kZ) : harness::ReleaseKey(kZ);
        harness::SetPadButton(0, 0, s.button);
        s.up ? harness::PressKey(kUp) : harness::ReleaseKey(kUp);
        Frame(layer);
        EXPECT_EQ(layer.getState(4), s.function4) << std::hex << int(layer.getState(4));
        EXPECT_EQ(layer.getState(11), s.function11);
    }
    // The pad's up direction counts for 11 and for 0.
    harness::SetPadHat(0, 0, 0);
    Frame(layer);
    EXPECT_TRUE(layer.testState(11, 1));
    EXPECT_TRUE(layer.testState(0, 1));
    harness::SetPadHat(0, 0, plat::kHatCentred);
    // After clearKeys a function bound to keys alone never goes down.
    layer.clearKeys();
    harness::PressKey(kUp);
    Frame(layer);
    EXPECT_FALSE(layer.testState(0, 4));
    EXPECT_TRUE(layer.testState(0, 5));
    harness::ReleaseKey(kUp);
}
