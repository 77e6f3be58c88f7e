// The options screen: volume steps and row wrapping on the virtual buttons
// alone, and through the headless harness on the sample data the way in
// from the title, the previews heard at their new level, the way back, the
// panel's drawing requests and its golden frame.
#include "game/shell/OptionsScreen.h"

#include "tests/game/shell/TitlePanels.h"
#include "tests/harness/SampleGame.h"

#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/GameShell.h"
#include "game/shell/KeyConfigManager.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"
#include "game/shell/VirtualButtons.h"

#include <gtest/gtest.h>

namespace {

using harness::DrawRecord;
using harness::DrawRecorder;
using titlepanels::kKeyCancel;
using titlepanels::kKeyDecide;
using titlepanels::kKeyDown;
using titlepanels::kKeyLeft;
using titlepanels::kKeyRight;
using titlepanels::kKeyUp;

class OptionsScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGameShell();
        g_TitleState = TITLE_OPTIONS;
    }
    void TearDown() override { ResetGameShell(); }

    static void Frame(uint16_t trigger)
    {
        g_InputTrigger = trigger;
        UpdateOptionsScreen();
        g_InputTrigger = 0;
    }
};

TEST(OptionsVolumes, StepsOfFiveStayWithinZeroToHundredFromAnyStoredValue)
{
    const struct {
        int volume, direction, next;
    } cases[] = {
        {0, -1, 0},   {5, -1, 0},     {100, +1, 100}, {95, +1, 100}, {50, +1, 55},  {50, -1, 45},
        {3, -1, 3},   {3, +1, 8},     {98, +1, 98},   {150, -1, 95}, {150, +1, 100}, {-20, +1, 5},
        {-20, -1, 0}, {INT32_MIN, +1, 5}, {INT32_MAX, -1, 95},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VolumeStepped(c.volume, c.direction), c.next) << c.volume << " " << c.direction;
    const struct {
        int stored, shown;
    } shown[] = {{-1, 0}, {0, 0}, {37, 37}, {100, 100}, {101, 100}, {INT32_MIN, 0}, {INT32_MAX, 100}};
    for (const auto& s : shown)
        EXPECT_EQ(VolumeShown(s.stored), s.shown) << s.stored;
}

TEST_F(OptionsScreen, RowsWrapBothWaysAndTheCursorTargetFollows)
{
    const struct {
        uint16_t trigger;
        int32_t row;
        float target;
    } moves[] = {{INPUT_UP, 4, 495}, {INPUT_DOWN, 0, 131}, {INPUT_DOWN, 1, 207}, {INPUT_DOWN, 2, 283},
                 {INPUT_DOWN, 3, 359}, {INPUT_DOWN, 4, 495}, {INPUT_DOWN, 0, 131}, {INPUT_UP | INPUT_DOWN, 0, 131}};
    for (const auto& m : moves) {
        Frame(m.trigger);
        EXPECT_EQ(g_OptionsRow, m.row);
        EXPECT_EQ(OptionsCursorTarget(g_OptionsRow), m.target);
    }
    for (int32_t wild : {5, 99, -1, INT32_MIN + 1})
        EXPECT_TRUE(OptionsRowWrapped(wild) == 0 || OptionsRowWrapped(wild) == 4) << wild;
}

TEST_F(OptionsScreen, EachVolumeRowStepsItsOwnVolumeAndLeftWithRightUndoEachOther)
{
    g_SaveData.bgmVolume = 50;
    g_SaveData.seVolume = 50;
    g_SaveData.voiceVolume = 50;
    const struct {
        int32_t row;
        uint16_t trigger;
        int music, effects, narration;
    } steps[] = {
        {0, INPUT_RIGHT, 55, 50, 50},           {0, INPUT_LEFT, 50, 50, 50}, {1, INPUT_LEFT, 50, 45, 50},
        {2, INPUT_RIGHT, 50, 45, 55},           {2, INPUT_LEFT | INPUT_RIGHT, 50, 45, 55},
        {3, INPUT_RIGHT, 50, 45, 55},           {4, INPUT_LEFT, 50, 45, 55},
    };
    for (const auto& s : steps) {
        g_OptionsRow = s.row;
        Frame(s.trigger);
        EXPECT_EQ(g_SaveData.bgmVolume, s.music) << s.row;
        EXPECT_EQ(g_SaveData.seVolume, s.effects) << s.row;
        EXPECT_EQ(g_SaveData.voiceVolume, s.narration) << s.row;
    }
    // Without a music player the music volume still changes and is kept.
    ASSERT_EQ(g_BgmPlayer, nullptr);
    g_OptionsRow = 0;
    g_SaveData.bgmVolume = 95;
    Frame(INPUT_RIGHT);
    EXPECT_EQ(g_SaveData.bgmVolume, 100);
}

TEST_F(OptionsScreen, DecideOnTheKeyRowOpensTheKeyConfigurationAndBackOrCancelLeave)
{
    g_OptionsRow = 3;
    g_TitleStateFrames = 30;
    g_KeyConfigManager.menuRow = 2;
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(g_TitleState, TITLE_KEY_CONFIG);
    EXPECT_EQ(g_TitleStateFrames, 0);
    EXPECT_EQ(g_KeyConfigManager.menuRow, 0);
    EXPECT_EQ(g_OptionsRow, 3);

    const struct {
        int32_t row;
        uint16_t trigger;
        bool leaves;
    } cases[] = {{4, INPUT_BUTTON1, true}, {0, INPUT_BUTTON2, true}, {3, INPUT_BUTTON2, true},
                 {2, INPUT_BUTTON1, false}, {4, INPUT_BUTTON3, false}};
    for (const auto& c : cases) {
        g_TitleState = TITLE_OPTIONS;
        g_TitleStateFrames = 30;
        g_OptionsRow = c.row;
        Frame(c.trigger);
        EXPECT_EQ(g_TitleState, c.leaves ? TITLE_MENU : TITLE_OPTIONS) << c.row;
        EXPECT_EQ(g_TitleStateFrames, c.leaves ? 0 : 30) << c.row;
    }
}

// ---- Through the harness on the sample data --------------------------------------------

class OptionsOnData : public titlepanels::TitlePanelTest {};

TEST_F(OptionsOnData, FromTheTitleTheOptionsStepVolumesAudiblyAndLeaveWithTheCancelSound)
{
    harness::Harness h(harness::kGameOnSampleData);
    ReachTitle(h);
    OpenOptions(h);
    ASSERT_EQ(g_TitleState, TITLE_OPTIONS);
    EXPECT_EQ(g_OptionsRow, 0);

    // The effect volume: every change plays the focus sound at the new level.
    g_SaveData.seVolume = 60;
    Press(h, kKeyDown);
    h.ClearAudio();
    Press(h, kKeyLeft);
    Press(h, kKeyLeft);
    EXPECT_EQ(g_SaveData.seVolume, 50);
    const std::vector<plat::SoundCall> focus = Calls(h, "SE/title_focus.wav");
    ASSERT_EQ(focus.size(), 4u);
    EXPECT_EQ(focus[0].op, plat::SoundCall::Volume);
    EXPECT_EQ(focus[0].volume, 55.0f);
    EXPECT_EQ(focus[1].op, plat::SoundCall::Play);
    EXPECT_EQ(focus[3].volume, 50.0f);
    // Other effects take it only after leaving.
    EXPECT_TRUE(Calls(h, "SE/focus_cancel.wav").empty());

    // The narration: the title call at the new level.
    Press(h, kKeyDown);
    h.ClearAudio();
    g_SaveData.voiceVolume = 100;
    Press(h, kKeyRight);
    EXPECT_EQ(g_SaveData.voiceVolume, 100);
    const std::vector<plat::SoundCall> call = Calls(h, "nalation/titlecall.wav");
    ASSERT_EQ(call.size(), 2u);
    EXPECT_EQ(call[0].volume, 100.0f);
    EXPECT_EQ(call[1].op, plat::SoundCall::Play);

    // The music: the player takes value / 100 at once; no sound plays.
    Press(h, kKeyUp);
    Press(h, kKeyUp);
    ASSERT_EQ(g_OptionsRow, 0);
    ASSERT_NE(g_BgmPlayer, nullptr);
    h.ClearAudio();
    g_SaveData.bgmVolume = 30;
    Press(h, kKeyLeft);
    EXPECT_EQ(g_SaveData.bgmVolume, 25);
    ASSERT_FALSE(h.MusicCalls().empty());
    EXPECT_EQ(h.MusicCalls().back().call, "SetVolume");
    EXPECT_FLOAT_EQ(h.MusicCalls().back().value, 0.25f);
    EXPECT_TRUE(h.SoundCalls().empty());

    // Cancel on row 0 leaves at once: every effect at the new level, then
    // the cancel sound.
    Press(h, kKeyCancel);
    EXPECT_EQ(g_TitleState, TITLE_MENU);
    const std::vector<plat::SoundCall> cancel = Calls(h, "SE/focus_cancel.wav");
    ASSERT_EQ(cancel.size(), 2u);
    EXPECT_EQ(cancel[0].op, plat::SoundCall::Volume);
    EXPECT_EQ(cancel[0].volume, 50.0f);
    EXPECT_EQ(cancel[1].op, plat::SoundCall::Play);
    EXPECT_EQ(h.Finish(), 0);
}

TEST_F(OptionsOnData, ThePanelSettlesOnRowZeroOverTheDimmedKeyConfiguration)
{
    harness::Harness h(harness::kGameOnSampleData);
    ReachTitle(h);
    g_SaveData.bgmVolume = 100;
    g_SaveData.seVolume = 45;
    g_SaveData.voiceVolume = -30;  // a damaged save shows 0
    OpenOptions(h);
    ASSERT_TRUE(h.Step(30));
    EXPECT_EQ(g_OptionsAlpha, 255);
    EXPECT_EQ(g_KeyConfigManager.alpha, 120);
    EXPECT_EQ(g_OptionsCursorY, 131.0f);

    const std::vector<DrawRecord> frame = LastFrame(h);
    const std::vector<DrawRecord> sheet = Requests(frame, "color.png");
    // Key configuration: box, three items, thirteen bars; options: box,
    // two bands, plate, four labels, three gauges, back item, nine digits.
    ASSERT_EQ(sheet.size(), 17u + 21u);
    EXPECT_EQ(sheet[0].dest.x, 446.0f) << "the key configuration first";
    EXPECT_EQ(sheet[0].color, 0x78FFFFFFu);
    EXPECT_EQ(sheet[0].z, 32797.0f);
    const DrawRecord& box = sheet[17];
    EXPECT_EQ(box.dest.x, 61.0f);
    EXPECT_EQ(box.dest.y, 72.0f);
    EXPECT_EQ(box.color, 0xFFFFFFFFu);
    EXPECT_EQ(box.z, 32797.0f);
    EXPECT_EQ(sheet[18].dest.y, 131.0f) << "the band on row 0";
    EXPECT_EQ(sheet[18].z, 32777.0f);
    // Every request fits the sheet's sprite: six vertices a quad are drawn.
    uint32_t drawn = 0;
    for (const DrawRecord& r : frame)
        if (r.kind == KestaDrawKind::Render && r.TextureFile() == "color.png")
            drawn += r.vertices;
    EXPECT_EQ(drawn, 6u * sheet.size());
    // The digits: 100, 045, 000 from the strip, over the gauges.
    const int want[9] = {1, 0, 0, 0, 4, 5, 0, 0, 0};
    for (int i = 0; i < 9; ++i) {
        const DrawRecord& d = sheet[29 + i];
        EXPECT_EQ(d.source.x, 856.0f + 23.0f * want[i]) << i;
        EXPECT_EQ(d.source.y, 308.0f) << i;
        EXPECT_EQ(d.dest.x, 519.0f + 16.0f * (i % 3)) << i;
        EXPECT_EQ(d.dest.y, 138.0f + 76.0f * (i / 3)) << i;
        EXPECT_EQ(d.z, 32777.0f) << i;
    }
    // The help line in font 0, and the key configuration's list in font 3.
    const std::vector<DrawRecord> help = DrawRecorder::FontStrings(frame, "font_black20.zot");
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].text, "音楽の音量を←→キーで変更します");
    EXPECT_EQ(help[0].dest.x, 210.0f);
    EXPECT_EQ(help[0].dest.y, 625.0f);
    const std::vector<DrawRecord> list = DrawRecorder::FontStrings(frame, "font_white22.zot");
    ASSERT_EQ(list.size(), 13u);
    // Without a pad the default map is the keyboard alone.
    EXPECT_EQ(list[0].text, "キーボード") << "the live map before the first entry";
    EXPECT_EQ(list[1].text, "UP");
    EXPECT_EQ(list[5].text, "Z");
    EXPECT_EQ(list[12].text, "ESCAPE");
    EXPECT_TRUE(MatchesGolden("options_screen"));
    EXPECT_EQ(h.Finish(), 0);
}

}  // namespace
