// The input function layer over a stand-in input layer: state bits over a
// press, hold and release, the repeat rule with its limits, and how keys,
// pad buttons and pad directions bind to functions.
#include "game/adv/InputFunctionLayer.h"
#include "tests/game/adv/FakeLayers.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

class Functions : public ::testing::Test {
protected:
    // Frames of the hold (counted from 1) on which bit 6 is set while the
    // function's key is held for `frames` frames.
    std::vector<int> RepeatFrames(int function, int frames)
    {
        input->keys = {0x2C};
        std::vector<int> out;
        for (int frame = 1; frame <= frames; ++frame) {
            layer.update();
            if (layer.testState(function, 6))
                out.push_back(frame);
        }
        input->keys.clear();
        layer.update();
        return out;
    }

    std::shared_ptr<FakeInputLayer> input = std::make_shared<FakeInputLayer>();
    InputFunctionLayer layer{input};
};

using Frames = std::vector<int>;

}  // namespace

TEST_F(Functions, StateBitsOverAPressHoldAndRelease)
{
    layer.addKey(4, 0x1C);
    struct Step {
        bool down;
        uint8_t state;
    } const steps[] = {
        {false, 0x21},  // up now and before
        {true, 0x52},   // pressed, down, repeat pulse
        {true, 0x14},   // held, down
        {true, 0x14},
        {false, 0x28},  // released, up
        {false, 0x21},
        {true, 0x52},
    };
    for (const Step& s : steps) {
        input->keys = s.down ? std::set<int>{0x1C} : std::set<int>{};
        layer.update();
        EXPECT_EQ(layer.getState(4), s.state);
    }
    EXPECT_EQ(input->updates, 7) << "the pads are read once a frame";
    // Every other function saw nothing all along.
    EXPECT_EQ(layer.getState(5), 0x21);
}

TEST_F(Functions, RepeatAfterTheDelayEveryInterval)
{
    layer.addKey(4, 0x2C);
    layer.addKey(7, 0x2C);
    layer.setRepeat(7, 5, 5);
    EXPECT_EQ(RepeatFrames(4, 39), (Frames{1}));
    EXPECT_EQ(RepeatFrames(4, 40), (Frames{1, 40}));
    EXPECT_EQ(RepeatFrames(4, 60), (Frames{1, 40, 50, 60}));
    EXPECT_EQ(RepeatFrames(7, 20), (Frames{1, 10, 15, 20}));
    layer.setRepeat(4, 0, 1);
    EXPECT_EQ(RepeatFrames(4, 5), (Frames{1, 2, 3, 4, 5}));
    // Interval 0: no repeat after the first frame, however long the hold.
    layer.setRepeat(4, 3, 0);
    EXPECT_EQ(RepeatFrames(4, 1000), (Frames{1}));
    // The counter is wide enough for a delay and interval of 255 each.
    layer.setRepeat(4, 255, 255);
    EXPECT_EQ(RepeatFrames(4, 1100), (Frames{1, 510, 765, 1020}));
    layer.setRepeat(4, 255, 1);
    EXPECT_EQ(RepeatFrames(4, 258), (Frames{1, 256, 257, 258}));
}

TEST_F(Functions, BindingsOfEachKind)
{
    layer.addPadButton(5, 1);
    layer.addPadDirection(11, 0);  // the log key: pad up or any key of function 0
    layer.addKey(0, 0xC8);
    layer.addPadButton(0, 3);  // functions 0-3 never read their buttons
    layer.addPadDirection(1, 0);  // nor their direction lists
    struct Case {
        std::set<int> keys, buttons, directions;
        int function;
        bool down;
    } const cases[] = {
        {{}, {1}, {}, 5, true},        {{}, {2}, {}, 5, false},       {{}, {}, {0}, 11, true},
        {{0xC8}, {}, {}, 11, true},    {{0xC8}, {}, {}, 0, true},     {{}, {}, {0}, 0, true},
        {{}, {3}, {}, 0, false},       {{}, {}, {0}, 1, false},       {{}, {}, {1}, 1, true},
        {{}, {}, {3}, 3, true},        {{}, {}, {1}, 11, false},
    };
    for (const Case& c : cases) {
        input->keys = c.keys;
        input->buttons = c.buttons;
        input->directions = c.directions;
        layer.update();
        EXPECT_EQ(layer.testState(c.function, 4), c.down) << "function " << c.function;
        input->keys.clear();
        input->buttons.clear();
        input->directions.clear();
        layer.update();
    }
}

TEST_F(Functions, DoubleBindingsAndClearedLists)
{
    InputFunctionLayer twice(input);
    layer.addKey(6, 0x39);
    twice.addKey(6, 0x39);
    twice.addKey(6, 0x39);
    for (int frame = 0; frame < 50; ++frame) {
        input->keys = (frame % 7) < 4 ? std::set<int>{0x39} : std::set<int>{};
        layer.update();
        twice.update();
        ASSERT_EQ(layer.getState(6), twice.getState(6)) << "frame " << frame;
    }
    layer.addPadButton(6, 2);
    layer.addPadDirection(6, 1);
    layer.clearKeys();
    input->keys = {0x39};
    input->buttons = {2};
    layer.update();
    EXPECT_TRUE(layer.testState(6, 4)) << "its button still counts";
    layer.clearPadButtons();
    layer.update();
    EXPECT_FALSE(layer.testState(6, 4));
    input->directions = {1};
    layer.update();
    EXPECT_TRUE(layer.testState(6, 4));
    layer.clearPadDirections();
    layer.update();
    EXPECT_FALSE(layer.testState(6, 4)) << "a function with nothing bound never goes down";
}

TEST_F(Functions, NumbersOutsideTheirRanges)
{
    for (int function : {-1, 13, INT_MAX, INT_MIN}) {
        layer.addKey(function, 0x10);
        layer.addPadButton(function, 0);
        layer.addPadDirection(function, 0);
        layer.setRepeat(function, 1, 1);
        EXPECT_EQ(layer.getState(function), 0);
        EXPECT_FALSE(layer.testState(function, 5));
        EXPECT_EQ(layer.holdCounter(function), 0u);
    }
    // Direction entries that name no direction find no keys either.
    layer.addPadDirection(8, 40);
    layer.addPadDirection(8, -7);
    input->keys = {0x10};
    layer.update();
    EXPECT_EQ(layer.getState(8), 0x21);
    // The bit number is taken modulo 32.
    EXPECT_TRUE(layer.testState(8, 0));
    EXPECT_TRUE(layer.testState(8, 32));
    EXPECT_TRUE(layer.testState(8, 37));
    EXPECT_FALSE(layer.testState(8, 33));
    EXPECT_FALSE(layer.testState(8, -1)) << "bit 31";
    EXPECT_TRUE(layer.testState(8, -27)) << "bit 5";
}

TEST(FunctionsWithoutInput, UpdateDoesNothing)
{
    InputFunctionLayer layer(nullptr);
    layer.addKey(4, 1);
    layer.update();
    EXPECT_EQ(layer.getState(4), 0);
}
