// The key configuration's rules without the engine: the keys and pad
// buttons each binding step takes, the end of a binding with its limits on
// the live map and the file, the menu and the confirmation on the virtual
// buttons, the requested row, and the cursor's easing.
#include "game/shell/KeyConfigManager.h"

#include "game/save/SaveFolder.h"
#include "game/shell/GameShell.h"
#include "game/shell/KeyMap.h"
#include "game/shell/TitleScene.h"
#include "game/shell/VirtualButtons.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// Drives the global key configuration manager one Update at a time and then reads back the
// manager, the live key and pad maps and the saved file. The rule tests call plain functions over
// tables whose values sit on both sides of each limit, so they need no set-up; the fixture tests
// share global state and therefore reset the shell before and after. The first Update loads the
// live map into the manager, and a mode requested in one Update is entered in the next. This is
// why many tests spend a Frame without input before or between presses.
class KeyConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGameShell();
        const char* old = std::getenv("XDG_DATA_HOME");
        // The value is copied because the pointer from getenv may not survive the setenv below.
        // The flag keeps an unset variable apart from one set to nothing.
        savedData = old ? old : "";
        hadData = old != nullptr;
        // The variable has to point at the temporary folder before the save folder is created, so
        // that the key map written by these tests lands there.
        setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
        CreateSaveFolder();
    }
    void TearDown() override
    {
        if (hadData)
            setenv("XDG_DATA_HOME", savedData.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        ResetGameShell();
    }

    // One frame with these virtual buttons newly pressed.
    static void Frame(uint16_t trigger = 0)
    {
        g_InputTrigger = trigger;
        g_KeyConfigManager.Update();
        // Cleared again so that one call stands for one press and nothing carries over into the
        // next frame.
        g_InputTrigger = 0;
    }

    static std::vector<int> Keys()
    {
        return std::vector<int>(std::begin(g_KeyboardKeyMap), std::end(g_KeyboardKeyMap));
    }
    static std::vector<int> PadButtons()
    {
        return std::vector<int>(std::begin(g_PadButtonMap), std::end(g_PadButtonMap));
    }

    // As a member it is built before SetUp and removed after TearDown, so the folder outlives the
    // time the environment points at it.
    testfiles::TempFolder data{"mv_keyconfig"};
    std::string savedData;
    bool hadData = false;
};

TEST(KeyConfigRules, OnlyFunctionKeysAndNoKeyAreNeverBindable)
{
    // Refused are 0, 59 to 68, 87 and 88; the neighbours 58, 69, 86 and 89 pass and so pin the
    // edges of both ranges.
    const struct {
        int32_t code;
        bool bindable;
    } cases[] = {{0, false},  {1, true},   {58, true},  {59, false}, {63, false}, {68, false}, {69, true},
                 {86, true},  {87, false}, {88, false}, {89, true},  {200, true}, {237, true}, {255, true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsBindableKey(c.code), c.bindable) << c.code;
}

TEST(KeyConfigRules, KeysAlreadyUsedAreRefusedExceptDecideAndCancelForButtonsThreeToEight)
{
    // Up W, down S, left A, right D, decide Z, cancel X, then C.
    const int32_t keys[12] = {17, 31, 30, 32, 44, 45, 46, 0, 0, 0, 0, 0};
    // Only entries before the step count. At step 4, 32 is refused because it is keys[3], while 44
    // passes although keys[4] already holds it. Step 5 still refuses 44, so cancel cannot equal
    // decide; from step 6 on both may repeat, but 17 and 46 stay refused.
    const struct {
        int32_t step;
        int32_t code;
        bool free;
    } cases[] = {
        {1, 17, false}, {1, 31, true},  {4, 32, false}, {4, 44, true},  {5, 44, false},
        {5, 45, true},  {6, 44, true},  {6, 45, true},  {6, 17, false}, {6, 32, false},
        {7, 46, false}, {7, 44, true},  {11, 45, true}, {11, 30, false}, {11, 57, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsKeyFreeAtStep(keys, c.step, c.code), c.free) << c.step << " " << c.code;
}

TEST(KeyConfigRules, APadButtonAlreadyTakenInThisBindingIsRefused)
{
    // Buttons 1 to 3 took 2, 0 and 46; entries past the step are old values.
    const int32_t entries[12] = {-1, -1, -1, -1, 2, 0, 46, 9, 9, 9, 9, 9};
    // The buttons start at index 4, so step 5 compares with entries[4] alone: 2 is refused and 0
    // passes. The 9 is free at step 7 but refused at step 11, where entries 7 to 10 lie before the
    // step.
    const struct {
        int32_t step;
        int32_t button;
        bool free;
    } cases[] = {{4, 2, true}, {5, 2, false}, {5, 0, true}, {6, 0, false},
                 {7, 46, false}, {7, 9, true}, {11, 9, false}, {11, 7, true}, {7, 1, true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsPadButtonFreeAtStep(entries, c.step, c.button), c.free) << c.step << " " << c.button;
}

TEST(KeyConfigRules, TheCursorEasesByThirtyFourOrTwoAndSnapsWithinFive)
{
    // The distance picks the pace: above 70 it moves 30, above 20 it moves 4, above 5 it moves 2,
    // and otherwise it lands on the target. So 495 to 131, a distance of 364, gives 465, and 10.5
    // goes straight to 12.
    const struct {
        float drawn, target, next;
    } cases[] = {
        {0, 100, 30},   {0, 71, 30},   {0, 70, 4},   {0, 21, 4},     {0, 20, 2},   {0, 6, 2},
        {0, 5, 5},      {0, -5, -5},   {0, -6, -2},  {0, -21, -4},   {0, -70, -4}, {0, -71, -30},
        {495, 131, 465}, {140, 140, 140}, {10.5f, 12, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EaseCursor(c.drawn, c.target), c.next) << c.drawn << " -> " << c.target;
}

TEST(KeyConfigRules, PanelAlphaRisesAndFallsByTenToItsGoal)
{
    // The last step is cut short at the goal: 250 gives 255 rather than 260, and 125 gives 120
    // rather than 115.
    const struct {
        int32_t alpha, goal, next;
    } cases[] = {{0, 255, 10}, {250, 255, 255}, {255, 255, 255}, {255, 120, 245},
                 {125, 120, 120}, {0, 120, 10}, {115, 120, 120}};
    for (const auto& c : cases)
        EXPECT_EQ(PanelAlpha(c.alpha, c.goal), c.next) << c.alpha << " -> " << c.goal;
}

TEST_F(KeyConfig, TheStaticObjectStartsWithNoRequestedRowAndAllElseZero)
{
    const CKeyConfigManager fresh;
    // Zero would not do as the empty value, because row 0 is a row that can be requested.
    EXPECT_EQ(fresh.requestedRow, -1);
    EXPECT_EQ(fresh.menuRow, 0);
    EXPECT_EQ(fresh.alpha, 0);
    EXPECT_EQ(fresh.records[0].padNumber, 0);
    EXPECT_EQ(fresh.records[1].keyboard, 0);
    EXPECT_EQ(fresh.loaded, 0);
    EXPECT_EQ(g_KeyConfigManager.requestedRow, -1);
}

TEST_F(KeyConfig, TheFirstFrameLoadsTheLiveMapAndTheMenuWrapsAndLeaves)
{
    ApplyResetKeyMap();
    g_KeyboardFlag = 1;
    g_PadNumber = -7;
    // Set to another row beforehand to show that loading puts the menu back on row 0.
    g_KeyConfigManager.menuRow = 2;
    Frame();
    EXPECT_EQ(g_KeyConfigManager.loaded, 1);
    EXPECT_EQ(g_KeyConfigManager.menuRow, 0);
    const KeyConfigRecord& shown = g_KeyConfigManager.records[0];
    EXPECT_EQ(shown.padNumber, -7);
    EXPECT_EQ(shown.keyboard, 1);
    // The first four entries are the directions, which have no button number, so the eighth button
    // is at index 11.
    EXPECT_EQ(shown.padEntries[0], -1);
    EXPECT_EQ(shown.padEntries[11], 7);
    EXPECT_EQ(shown.keys[11], 57);

    const struct {
        uint16_t trigger;
        int32_t row;
        float targetX;
    } moves[] = {{INPUT_LEFT, 2, 960}, {INPUT_RIGHT, 0, 660}, {INPUT_RIGHT, 1, 824}, {INPUT_UP, 1, 824}};
    for (const auto& m : moves) {
        Frame(m.trigger);
        EXPECT_EQ(g_KeyConfigManager.menuRow, m.row);
        EXPECT_EQ(g_KeyConfigManager.targetX, m.targetX);
        EXPECT_EQ(g_KeyConfigManager.targetY, 140.0f);
    }
    Frame(INPUT_RIGHT);
    // Both title values are set to something else first, so that the change of state and the
    // restarted frame count can be seen.
    g_TitleState = TITLE_KEY_CONFIG;
    g_TitleStateFrames = 50;
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(g_TitleState, TITLE_OPTIONS);
    EXPECT_EQ(g_TitleStateFrames, 0);
    EXPECT_TRUE(g_KeyConfigManager.IsFinished());
}

TEST_F(KeyConfig, AModeAskedForTakesEffectInTheNextFrame)
{
    Frame();
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(g_KeyConfigManager.requestedMode, KEYCONFIG_BINDING);
    EXPECT_EQ(g_KeyConfigManager.mode, KEYCONFIG_MENU);
    Frame();
    EXPECT_EQ(g_KeyConfigManager.mode, KEYCONFIG_BINDING);
    EXPECT_EQ(g_KeyConfigManager.step, 0);
    // Three updates have run, but the counter starts over on entering the mode and that same
    // update already counts.
    EXPECT_EQ(g_KeyConfigManager.frameCounter, 1);
    EXPECT_EQ(g_KeyConfigManager.targetX, 750.0f);
    EXPECT_EQ(g_KeyConfigManager.targetY, 195.0f);
}

TEST_F(KeyConfig, OnlyRowZeroCanBeOpenedForBinding)
{
    Frame();
    for (int32_t row : {2, 1, -1, 99}) {
        g_KeyConfigManager.OpenRow(row);
        EXPECT_EQ(g_KeyConfigManager.requestedRow, -1) << row;
    }
    g_KeyboardKeyMap[0] = 17;
    // The live map and the shown record get the same key, so the working copy must hold 17
    // whichever of them it is taken from.
    g_KeyConfigManager.records[0].keys[0] = 17;
    g_KeyConfigManager.OpenRow(0);
    Frame();
    EXPECT_EQ(g_KeyConfigManager.mode, KEYCONFIG_BINDING);
    EXPECT_EQ(g_KeyConfigManager.requestedRow, -1);
    EXPECT_EQ(g_KeyConfigManager.records[1].keys[0], 17);
}

// A pad binding that reaches step 12 gives the live map only the pad
// numbers 0-2 and the button numbers up to 16; the file gets the map.
TEST_F(KeyConfig, TheEndOfAPadBindingKeepsThePadAndButtonsOutsideTheLimits)
{
    // In the second case pad 3 and buttons 17 and 46 are over the limits, so the pad stays 0 and
    // the first two buttons keep their reset values 0 and 1, while 15 is taken.
    const struct {
        int32_t pad;
        int32_t buttons[8];
        int wantPad;
        std::vector<int> wantButtons;
    } cases[] = {
        {2, {16, 0, 1, 2, 3, 4, 5, 6}, 2, {16, 0, 1, 2, 3, 4, 5, 6}},
        {3, {17, 46, 15, 2, 3, 4, 5, 6}, 0, {0, 1, 15, 2, 3, 4, 5, 6}},
        {15, {9, 8, 7, 6, 5, 4, 3, 2}, 0, {9, 8, 7, 6, 5, 4, 3, 2}},
    };
    for (const auto& c : cases) {
        ApplyResetKeyMap();
        g_KeyboardFlag = 1;
        Frame();
        CKeyConfigManager& k = g_KeyConfigManager;
        // Both are set together so that the next update sees no change of mode; entering the
        // binding would put the step back to 0.
        k.mode = k.requestedMode = KEYCONFIG_BINDING;
        k.step = kKeyConfigBindSteps;
        k.records[1] = LiveKeyConfigRecord();
        k.records[1].keyboard = 0;
        k.records[1].padNumber = c.pad;
        for (int i = 0; i < 8; ++i)
            k.records[1].padEntries[4 + i] = c.buttons[i];
        Frame();
        EXPECT_EQ(g_PadNumber, c.wantPad) << c.pad;
        EXPECT_EQ(g_KeyboardFlag, 0) << c.pad;
        EXPECT_EQ(PadButtons(), c.wantButtons) << c.pad;
        // The shown record keeps the bound numbers even where the live map refused them.
        EXPECT_EQ(k.records[0].padNumber, c.pad) << "shown as bound";
        EXPECT_EQ(k.records[0].padEntries[4], c.buttons[0]);
        EXPECT_EQ(k.menuRow, 2);
        EXPECT_EQ(k.requestedMode, KEYCONFIG_MENU);
        EXPECT_EQ(testfiles::ReadWholeFile(KeyMapPath()), KeyMapText()) << c.pad;
        ResetKeyConfigManager();
    }
}

TEST_F(KeyConfig, TheConfirmationClampsItsChoiceAndResetsOnlyOnReset)
{
    Frame();
    // 28 and 12 differ from the reset values 44 and 0, so an unwanted reset would show.
    g_KeyboardKeyMap[4] = 28;
    g_PadButtonMap[0] = 12;
    g_KeyboardFlag = 1;
    // Chosen after the first frame, since loading sets the row to 0.
    g_KeyConfigManager.menuRow = 1;
    Frame(INPUT_BUTTON1);
    // This update both enters the confirmation and handles the press, moving the choice from 0 to
    // 1.
    Frame(INPUT_RIGHT);
    EXPECT_EQ(g_KeyConfigManager.mode, KEYCONFIG_CONFIRM);
    EXPECT_EQ(g_KeyConfigManager.choice, 1);
    Frame(INPUT_RIGHT);
    EXPECT_EQ(g_KeyConfigManager.choice, 1) << "no wrap";
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(g_KeyConfigManager.requestedMode, KEYCONFIG_MENU);
    EXPECT_EQ(g_KeyboardKeyMap[4], 28) << "cancel chosen";
    EXPECT_FALSE(std::filesystem::exists(KeyMapPath()));

    // The cancel button leaves with the reset chosen.
    Frame();
    Frame(INPUT_BUTTON1);
    Frame(INPUT_LEFT);
    EXPECT_EQ(g_KeyConfigManager.choice, 0);
    Frame(INPUT_BUTTON2);
    EXPECT_EQ(g_KeyConfigManager.requestedMode, KEYCONFIG_MENU);
    EXPECT_EQ(g_KeyboardKeyMap[4], 28);
    EXPECT_FALSE(std::filesystem::exists(KeyMapPath()));

    // Back to the menu, still on row 1, then ask for the confirmation, enter it with the reset
    // chosen, and decide.
    Frame();
    Frame(INPUT_BUTTON1);
    Frame();
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(Keys(), (std::vector<int>{200, 208, 203, 205, 44, 45, 46, 47, 30, 31, 32, 57}));
    EXPECT_EQ(PadButtons(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(g_PadNumber, 0);
    EXPECT_EQ(g_KeyboardFlag, 0);
    EXPECT_EQ(g_KeyConfigManager.records[0].keyboard, 0);
    EXPECT_EQ(g_KeyConfigManager.records[0].keys[10], 32);
    EXPECT_EQ(testfiles::ReadWholeFile(KeyMapPath()), KeyMapText());
}

TEST_F(KeyConfig, TheFrameCounterWrapsAboveTenThousand)
{
    Frame();
    // The maximum is itself a value the counter takes; only the update after it returns to 0.
    g_KeyConfigManager.frameCounter = kKeyConfigFrameMax - 1;
    Frame();
    EXPECT_EQ(g_KeyConfigManager.frameCounter, kKeyConfigFrameMax);
    Frame();
    EXPECT_EQ(g_KeyConfigManager.frameCounter, 0);
}

}  // namespace
