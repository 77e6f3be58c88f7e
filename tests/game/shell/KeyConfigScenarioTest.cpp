// The key configuration through the headless harness on the sample data,
// entered from the title through the options: a keyboard binding, a pad
// binding, the reset confirmation, the menu's arrows with either device,
// the way back to the options with the talk managers' new map, the bytes
// of "KeyMap.ini", and golden frames of the menu, a binding and the
// confirmation.
#include "tests/game/shell/TitlePanels.h"
#include "tests/harness/SampleGame.h"

#include "game/adv/ADVManager.h"
#include "game/shell/KeyConfigManager.h"
#include "game/shell/KeyMap.h"
#include "game/shell/OptionsScreen.h"
#include "game/shell/TitleScene.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using harness::DrawRecord;
using harness::DrawRecorder;
using namespace titlepanels;

constexpr int kKeyF1 = 59, kKeyF12 = 88;
constexpr int kKeyW = 17, kKeyS = 31, kKeyA = 30, kKeyD = 32, kKeyC = 46, kKeyV = 47, kKeyQ = 16, kKeyE = 18,
              kKeyR = 19;

std::vector<int> Keys() { return std::vector<int>(std::begin(g_KeyboardKeyMap), std::end(g_KeyboardKeyMap)); }
std::vector<int> PadButtons() { return std::vector<int>(std::begin(g_PadButtonMap), std::end(g_PadButtonMap)); }

// The file's bytes, or "(none)" while it does not exist.
std::string KeyMapFile()
{
    return std::filesystem::exists(KeyMapPath()) ? testfiles::ReadWholeFile(KeyMapPath()) : "(none)";
}

class KeyConfigOnData : public TitlePanelTest {
protected:
    // A pad button or stick pushed for the frame that polls it, then let go.
    static void PushButton(harness::Harness& h, int pad, int button)
    {
        ASSERT_TRUE(h.Step(2));
        harness::SetPadButton(pad, button, true);
        ASSERT_TRUE(h.Step(2));
        harness::SetPadButton(pad, button, false);
    }
    static void PushStick(harness::Harness& h, int pad, int axis, int32_t raw)
    {
        ASSERT_TRUE(h.Step(2));
        harness::SetPadAxis(pad, axis, raw);
        ASSERT_TRUE(h.Step(2));
        harness::SetPadAxis(pad, axis, 32767);
    }
    static std::vector<std::string> ListTexts(harness::Harness& h)
    {
        std::vector<std::string> texts;
        for (const DrawRecord& r : DrawRecorder::FontStrings(LastFrame(h), "font_white22.zot"))
            texts.push_back(r.text);
        return texts;
    }
};

TEST_F(KeyConfigOnData, AKeyboardBindingTakesTwelveKeysSavesAtOnceAndReturnsToTheOptions)
{
    harness::Harness h(harness::kGameOnSampleData);
    ReachTitle(h);
    ASSERT_EQ(g_KeyboardFlag, 1) << "no pad: the keyboard alone";
    OpenKeyConfig(h);
    ASSERT_TRUE(h.Step(40));
    EXPECT_EQ(g_KeyConfigManager.cursorX, 660.0f);
    EXPECT_EQ(g_KeyConfigManager.cursorY, 140.0f);
    EXPECT_EQ(g_KeyConfigManager.alpha, 255);
    EXPECT_EQ(g_OptionsAlpha, 120);
    const std::vector<DrawRecord> menu = LastFrame(h);
    const std::vector<DrawRecord> guide = DrawRecorder::FontStrings(menu, "font_black20.zot");
    ASSERT_EQ(guide.size(), 1u);
    EXPECT_EQ(guide[0].text, "決定キーで設定をはじめます。（初期はZキーです）");
    EXPECT_EQ(ListTexts(h).size(), 13u);
    EXPECT_TRUE(MatchesGolden("keyconfig_menu"));

    const std::string before = KeyMapFile();
    const std::vector<int> keysBefore = Keys();
    // ESCAPE during a binding changes nothing.
    Press(h, kKeyDecide);
    ASSERT_TRUE(h.Step(1));
    ASSERT_EQ(g_KeyConfigManager.mode, KEYCONFIG_BINDING);
    Press(h, kKeyW);
    Press(h, kKeyS);
    EXPECT_EQ(g_KeyConfigManager.step, 2);
    Press(h, kKeyEscape);
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(g_KeyConfigManager.mode, KEYCONFIG_MENU);
    EXPECT_EQ(KeyMapFile(), before);
    EXPECT_EQ(Keys(), keysBefore);
    EXPECT_EQ(g_KeyConfigManager.records[0].keys[0], keysBefore[0]);

    // The whole binding: function keys and keys already used are ignored at
    // their steps; buttons 3 to 8 may repeat the decide key.
    Press(h, kKeyDecide);
    ASSERT_TRUE(h.Step(1));
    ASSERT_EQ(g_KeyConfigManager.mode, KEYCONFIG_BINDING);
    const struct {
        int key;
        int32_t step;  // after the press
    } presses[] = {
        {kKeyF1, 0}, {kKeyW, 1},     {kKeyW, 1},      {kKeyF12, 1}, {kKeyS, 2}, {kKeyA, 3}, {kKeyD, 4},
        {kKeyS, 4},  {kKeyDecide, 5}, {kKeyDecide, 5}, {kKeyCancel, 6}, {kKeyDecide, 7}, {kKeyC, 8},
        {kKeyC, 8},  {kKeyV, 9},
    };
    for (const auto& p : presses) {
        Press(h, p.key);
        EXPECT_EQ(g_KeyConfigManager.step, p.step) << p.key;
    }
    EXPECT_EQ(KeyMapFile(), before) << "nothing written before the end";
    Press(h, kKeyQ);
    Press(h, kKeyE);
    Press(h, kKeyR);
    const std::vector<int> bound = {kKeyW, kKeyS, kKeyA, kKeyD, kKeyDecide, kKeyCancel,
                                    kKeyDecide, kKeyC, kKeyV, kKeyQ, kKeyE, kKeyR};
    EXPECT_EQ(Keys(), bound);
    EXPECT_EQ(g_KeyboardFlag, 1);
    EXPECT_EQ(KeyMapFile(), KeyMapText());
    KeepKeyMapSeed("keyconfig_keyboard.ini");
    EXPECT_EQ(g_KeyConfigManager.menuRow, 2);
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(g_KeyConfigManager.mode, KEYCONFIG_MENU);
    EXPECT_EQ(g_KeyConfigManager.targetX, 960.0f);

    // The arrows are unbound now: they move the menu directly, one step a press.
    Press(h, kKeyLeft);
    EXPECT_EQ(g_KeyConfigManager.menuRow, 1);
    Press(h, kKeyRight);
    EXPECT_EQ(g_KeyConfigManager.menuRow, 2);

    // Leaving by the third item: back to the options on row 3, and both
    // talk managers hold the new map.
    Press(h, kKeyDecide);
    EXPECT_EQ(g_TitleState, TITLE_OPTIONS);
    EXPECT_EQ(g_OptionsRow, 3);
    EXPECT_EQ(g_KeyConfigManager.loaded, 0);
    ASSERT_NE(g_ADVManager, nullptr);
    ASSERT_NE(g_ADVMapManager, nullptr);
    for (const ADVKeyConfig* taken : {&g_ADVManager->keyConfig(), &g_ADVMapManager->keyConfig()})
        for (int i = 0; i < kKeyMapKeyCount; ++i)
            EXPECT_EQ(taken->keys[i], bound[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(h.Finish(), 0);
}

TEST_F(KeyConfigOnData, BoundArrowsMoveTheMenuOnlyThroughTheVirtualButtons)
{
    harness::Harness h(harness::kGameOnSampleData);
    ReachTitle(h);
    OpenKeyConfig(h);
    // The keyboard alone with the arrows crossed: RIGHT is left, LEFT is right.
    g_KeyboardKeyMap[KEYMAP_LEFT] = kKeyRight;
    g_KeyboardKeyMap[KEYMAP_RIGHT] = kKeyLeft;
    Press(h, kKeyRight);
    EXPECT_EQ(g_KeyConfigManager.menuRow, 2) << "left, through the virtual button alone";
    Press(h, kKeyLeft);
    EXPECT_EQ(g_KeyConfigManager.menuRow, 0);
    EXPECT_EQ(h.Finish(), 0);
}

// A hand-edited map: the lists show its values as they are, reading
// outside no table.
TEST_F(KeyConfigOnData, TheListsShowAHandEditedMapAsItStands)
{
    harness::Harness h(harness::kGameOnSampleData);
    ReachTitle(h);
    g_KeyboardFlag = 0;
    g_PadNumber = -128;
    g_PadButtonMap[0] = 255;
    g_PadButtonMap[7] = 47;
    OpenOptions(h);
    std::vector<std::string> list = ListTexts(h);
    ASSERT_EQ(list.size(), 13u);
    EXPECT_EQ(list[0], "パッド -128");
    EXPECT_EQ(list[5], "255");
    EXPECT_EQ(list[12], "47");

    g_KeyboardFlag = 1;
    g_KeyboardKeyMap[0] = 0;
    g_KeyboardKeyMap[1] = 238;
    g_KeyboardKeyMap[2] = 255;
    g_KeyboardKeyMap[3] = 237;
    ASSERT_TRUE(h.Step(1));
    list = ListTexts(h);
    ASSERT_EQ(list.size(), 13u);
    EXPECT_EQ(list[0], "キーボード");
    EXPECT_EQ((std::vector<std::string>(list.begin() + 1, list.begin() + 5)),
              (std::vector<std::string>{"unknown", "unknown", "unknown", "MEDIASELECT"}));
    EXPECT_EQ(h.Finish(), 0);
}

class KeyConfigWithPad : public KeyConfigOnData {
protected:
    void SetUp() override
    {
        KeyConfigOnData::SetUp();
        plat::VirtualPadDesc desc;
        desc.buttons = 32;
        pad = harness::AttachPad(desc);
    }
    int pad = 0;
};

TEST_F(KeyConfigWithPad, APadBindingStartsOnTheStickAndTakesEachButtonOnce)
{
    harness::Harness h(harness::kGameOnSampleData);
    ReachTitle(h);
    ASSERT_EQ(g_KeyboardFlag, 0) << "the pad and the keyboard";
    OpenKeyConfig(h);
    const std::vector<int> buttonsBefore = PadButtons();
    // With the pad in use the arrows move the menu directly, one step a press.
    Press(h, kKeyRight);
    EXPECT_EQ(g_KeyConfigManager.menuRow, 1);
    Press(h, kKeyLeft);
    EXPECT_EQ(g_KeyConfigManager.menuRow, 0);

    Press(h, kKeyDecide);
    ASSERT_TRUE(h.Step(1));
    ASSERT_EQ(g_KeyConfigManager.mode, KEYCONFIG_BINDING);
    PushStick(h, pad, 0, 65535);
    EXPECT_EQ(g_KeyConfigManager.step, 4) << "right on the stick binds the pad";
    EXPECT_EQ(g_KeyConfigManager.records[1].padNumber, pad);
    EXPECT_EQ(g_KeyConfigManager.records[1].keyboard, 0);
    ASSERT_TRUE(h.Step(30));
    const std::vector<DrawRecord> frame = LastFrame(h);
    const std::vector<DrawRecord> guide = DrawRecorder::FontStrings(frame, "font_black20.zot");
    ASSERT_EQ(guide.size(), 1u);
    EXPECT_EQ(guide[0].text, "決定に使うボタンを押してください。");
    EXPECT_EQ(ListTexts(h), (std::vector<std::string>{"パッド 0", "↑", "↓", "←", "→"}));
    const std::vector<DrawRecord> sheet = Requests(frame, "color.png");
    ASSERT_FALSE(sheet.empty());
    EXPECT_EQ(sheet.back().dest.y, 304.0f) << "the highlight bar on step 4";
    EXPECT_TRUE(MatchesGolden("keyconfig_binding"));

    const struct {
        int button;
        int32_t step;
    } pushes[] = {{3, 5}, {3, 5}, {5, 6}, {0, 7}, {5, 7}, {1, 8}, {2, 9}, {4, 10}, {6, 11}, {20, 12}};
    for (const auto& p : pushes) {
        PushButton(h, pad, p.button);
        if (p.step < 12) {
            EXPECT_EQ(g_KeyConfigManager.step, p.step) << p.button;
        }
    }
    // Button 20 is shown but the live map keeps its old eighth entry.
    EXPECT_EQ(PadButtons(), (std::vector<int>{3, 5, 0, 1, 2, 4, 6, buttonsBefore[7]}));
    EXPECT_EQ(g_PadNumber, 0);
    EXPECT_EQ(g_KeyboardFlag, 0);
    EXPECT_EQ(g_KeyConfigManager.records[0].padEntries[11], 20);
    EXPECT_EQ(KeyMapFile(), KeyMapText());
    KeepKeyMapSeed("keyconfig_pad.ini");
    ASSERT_TRUE(h.Step(2));
    const std::vector<std::string> list = ListTexts(h);
    ASSERT_EQ(list.size(), 13u);
    EXPECT_EQ(list[12], "20");
    EXPECT_EQ(h.Finish(), 0);
}

TEST_F(KeyConfigWithPad, EscapeOpensTheResetWhichCancelOrEscapeLeaveAndDecideConfirms)
{
    harness::Harness h(harness::kGameOnSampleData);
    ReachTitle(h);
    OpenKeyConfig(h);
    g_PadButtonMap[0] = 11;
    g_KeyboardKeyMap[KEYMAP_BUTTON1 + 6] = kKeyQ;
    const std::string before = KeyMapFile();

    // The cancel key and ESCAPE leave with nothing changed, although the
    // pad is in use and neither counts as bound.
    for (int leave : {kKeyCancel, kKeyEscape}) {
        Press(h, kKeyEscape);
        ASSERT_TRUE(h.Step(1));
        ASSERT_EQ(g_KeyConfigManager.mode, KEYCONFIG_CONFIRM) << leave;
        EXPECT_EQ(g_KeyConfigManager.choice, 0) << leave;
        Press(h, leave);
        ASSERT_TRUE(h.Step(1));
        EXPECT_EQ(g_KeyConfigManager.mode, KEYCONFIG_MENU) << leave;
        EXPECT_EQ(g_PadButtonMap[0], 11) << leave;
        EXPECT_EQ(KeyMapFile(), before) << leave;
    }

    Press(h, kKeyEscape);
    ASSERT_TRUE(h.Step(20));
    const std::vector<DrawRecord> sheet = Requests(LastFrame(h), "color.png");
    ASSERT_GE(sheet.size(), 2u);
    EXPECT_EQ(sheet[sheet.size() - 2].dest.x, 380.0f) << "the confirmation box";
    EXPECT_EQ(sheet.back().dest.x, 456.0f) << "the reset chosen";
    EXPECT_TRUE(MatchesGolden("keyconfig_confirm"));
    // Button 0 newly pressed on the pad confirms the reset.
    PushButton(h, pad, 0);
    EXPECT_EQ(Keys(), (std::vector<int>{200, 208, 203, 205, 44, 45, 46, 47, 30, 31, 32, 57}));
    EXPECT_EQ(PadButtons(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(g_PadNumber, 0);
    EXPECT_EQ(g_KeyboardFlag, 0);
    EXPECT_EQ(KeyMapFile(), KeyMapText());
    KeepKeyMapSeed("keyconfig_reset.ini");
    EXPECT_EQ(h.Finish(), 0);
}

}  // namespace
