// The battle map's windows as the player works them: keys injected frame by
// frame over a small stage, the sub-states and window values checked after
// each. Also the phase banner's values frame by frame.
#include "tests/game/battle/BattleWorld.h"

#include "game/battle/BattleMapDraw.h"
#include "game/battle/BattleWindows.h"
#include "game/battle/PhaseBanner.h"
#include "game/camp/Preparation.h"
#include "game/save/SaveData.h"
#include "game/save/SaveFolder.h"
#include "game/shell/HelpWindow.h"
#include "platform/PlatMessageBox.h"

#include <cstdlib>

namespace {

using battletest::BattleWorld;
using stagetest::Map;
using stagetest::Place;

constexpr int32_t kEnemyType = 4;

// Three start cells on a 12 x 10 map and one enemy far away.
CStageModel SmallStage()
{
    CStageModel s;
    CMapModel m = Map(0, 12, 10);
    // Objects 300 to 302 are the start cells, at (0,9), (1,9) and (2,9). The enemy at (10,2) is 15
    // cells from the nearest of them.
    for (int32_t i = 0; i < 3; ++i)
        m.objects.push_back(Place(300 + i, i, 9));
    m.objects.push_back(Place(kEnemyType, 10, 2, {1}, 1.0f));
    s.maps.push_back(m);
    return s;
}

// Runs the battle map with injected keys. A test calls Open to reach the player phase, Enter to
// put a window's sub-state in place, then one Frame per key press, since the windows react to
// single frames. Settings and counters live in globals, so SetUp puts back those that an earlier
// test could have changed.
class Windows : public BattleWorld {
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        // The recorder keeps a pointer to this fixture's list, so TearDown must take it back
        // before the fixture goes.
        plat::SetMessageBoxRecorder(&boxes);
        g_SaveData.InitStatic();
        g_ConfigRepeatFrames = 0;
    }
    void TearDown() override
    {
        plat::SetMessageBoxRecorder(nullptr);
        BattleWorld::TearDown();
    }

    // The stage of `chapter` started and the player phase reached.
    void Open(int32_t chapter = 1)
    {
        // A failed ASSERT in here or in the line below leaves only Open, not the test that called
        // it.
        StartChapter(chapter, SmallStage());
        ASSERT_TRUE(RunUntil(BMS_PLAYER_IDLE));
    }

    // A window state entered as the map's menus enter it.
    static void Enter(int32_t state)
    {
        g_BattleMap.subState = state;
        // The count matters: several menus ignore a key in the first frame after they open.
        g_BattleMap.stateFrames = 0;
    }

    // One frame with `buttons` down: newly pressed, or held from before.
    static void Down(uint16_t buttons, bool pressed)
    {
        // A button is either newly pressed or held, not both, so the repeat code sees one press
        // followed by holding.
        g_InputTrigger = pressed ? buttons : 0;
        g_InputHold = pressed ? 0 : buttons;
        // The idle mask has a bit set for each button that is up, with the top four bits kept set.
        // With button bit 0x0001 down it is 0xFFFE.
        g_InputIdle = static_cast<uint16_t>(0xF000 | (~buttons & 0x0FFF));
        UpdateBattleMap();
        g_InputTrigger = 0;
        g_InputHold = 0;
        g_InputIdle = 0xFFFF;
    }

    std::vector<plat::MessageBoxRecord> boxes;
};

// ---- System menu ----

TEST_F(Windows, EndTurnWithAReadyUnitAsksWithNoPreselected)
{
    Open();
    Enter(BMS_SYSTEM_MENU);
    g_BattleMap.systemMenuRow = 0;
    Frame(INPUT_UP);  // wraps from row 0 to row 4
    EXPECT_EQ(g_BattleMap.systemMenuRow, 4);
    // This is the menu's second frame, so the decide key is taken. The prompt opens on 1, which is
    // "No"; 0 is "Yes".
    Frame(INPUT_BUTTON1);
    ASSERT_EQ(g_BattleMap.systemMenuConfirmOpen, 1);
    EXPECT_EQ(g_BattleMap.systemMenuConfirmChoice, 1);
    EXPECT_EQ(g_BattleMap.subState, BMS_SYSTEM_MENU);
    // "No" closes the prompt and stays.
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(g_BattleMap.systemMenuConfirmOpen, 0);
    EXPECT_EQ(g_BattleMap.subState, BMS_SYSTEM_MENU);
    // "Yes" starts the enemy phase.
    Frame(INPUT_BUTTON1);
    Frame(INPUT_RIGHT);
    EXPECT_EQ(g_BattleMap.systemMenuConfirmChoice, 0);
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(g_BattleMap.subState, BMS_ENEMY_PHASE_START);
    // The enemy banner's strip is already at its start, left of the screen, when the phase begins.
    EXPECT_EQ(g_PhaseBanner.stripX, -800.0f);
}

TEST_F(Windows, EndTurnEndsAtOnceWithTheSkipOptionOrNobodyToAct)
{
    for (bool skip : {true, false}) {
        SCOPED_TRACE(skip);
        Open();
        g_BattleMap.skipEndTurnConfirm = skip ? 1 : 0;
        // The first pass has ready units and the skip option, the second has the option off and
        // every unit done, so each reason is shown to be enough alone.
        if (!skip)
            for (CPlayerCharacter* unit : g_Field.players)
                unit->actionState = ACTION_DONE;
        Enter(BMS_SYSTEM_MENU);
        g_BattleMap.systemMenuRow = 4;
        // Lets the first frame pass, in which the decide key would be ignored.
        Frame();
        Frame(INPUT_BUTTON1);
        EXPECT_EQ(g_BattleMap.systemMenuConfirmOpen, 0);
        EXPECT_EQ(g_BattleMap.subState, BMS_ENEMY_PHASE_START);
    }
}

TEST_F(Windows, SystemMenuRowsOpenTheirWindowsFromTheSecondFrame)
{
    // In row order, so the row number picks the window it should open.
    const int32_t kWindows[] = {BMS_STATUS, BMS_ARMY_SITUATION, BMS_CONFIG};
    for (int32_t row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        Open();
        Enter(BMS_SYSTEM_MENU);
        g_BattleMap.systemMenuRow = row;
        Frame(INPUT_BUTTON1);  // frame 1: too early
        EXPECT_EQ(g_BattleMap.subState, BMS_SYSTEM_MENU);
        Frame(INPUT_BUTTON1);
        EXPECT_EQ(g_BattleMap.subState, kWindows[row]);
        // Cancel returns to the free cursor.
        Frame(INPUT_BUTTON2);
        EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    }
    Open();
    Enter(BMS_SYSTEM_MENU);
    g_BattleMap.systemMenuRow = 2;
    // Cancel works in the menu's first frame already, unlike decide, and puts the row back to 0.
    Frame(INPUT_BUTTON2);
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    EXPECT_EQ(g_BattleMap.systemMenuRow, 0);
}

TEST_F(Windows, HelpButtonTogglesHelpMode)
{
    Open();
    Enter(BMS_SYSTEM_MENU);
    g_HelpWindow.enabled = 0;
    Frame(INPUT_BUTTON7);
    EXPECT_EQ(g_HelpWindow.enabled, 1);
    Frame(INPUT_BUTTON7);
    EXPECT_EQ(g_HelpWindow.enabled, 0);
}

// Sends the save folder to a temporary place through XDG_DATA_HOME, so the player's own saves stay
// untouched. The variable is changed before the folder is created and put back before the
// temporary folder is removed with the fixture.
class SuspendSave : public Windows {
protected:
    void SetUp() override
    {
        Windows::SetUp();
        const char* old = std::getenv("XDG_DATA_HOME");
        // Copied at once, because the pointer from getenv may no longer hold after setenv.
        if (old)
            oldXdg_ = old;
        setenv("XDG_DATA_HOME", data_.Path().c_str(), 1);
        CreateSaveFolder();
    }
    void TearDown() override
    {
        if (oldXdg_.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", oldXdg_.c_str(), 1);
        Windows::TearDown();
    }

    // The suspend row chosen and answered yes.
    void SuspendYes()
    {
        Enter(BMS_SYSTEM_MENU);
        g_BattleMap.systemMenuRow = 3;
        Frame();
        Frame(INPUT_BUTTON1);
        ASSERT_EQ(g_BattleMap.systemMenuConfirmOpen, 1);
        EXPECT_EQ(g_BattleMap.systemMenuConfirmChoice, 1);
        Frame(INPUT_LEFT);
        // Only the frame that writes is captured; the text is shown if the file turns out to be
        // missing.
        testing::internal::CaptureStdout();
        Frame(INPUT_BUTTON1);
        console = testing::internal::GetCapturedStdout();
    }

    std::string console;

private:
    testfiles::TempFolder data_{"mv_suspend"};
    std::string oldXdg_;
};

TEST_F(SuspendSave, WritesTheSuspendFileAndGoesToTheTitle)
{
    Open();
    g_SaveData.slot = 4;
    g_SaveData.difficulty = 1;
    const std::string file = SaveFilePath(SaveSuspendFileName(4));
    // Without this a file from before would make the later check pass.
    ASSERT_FALSE(std::filesystem::exists(file));
    SuspendYes();
    EXPECT_TRUE(std::filesystem::exists(file)) << console;
    EXPECT_EQ(g_Scene, SCENE_TITLE);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SuspendSave, AFailedWriteKeepsTheBattleAndSaysSo)
{
    Open();
    g_SaveData.slot = -1;  // refused by the writer
    SuspendYes();
    // The battle goes on in the same scene with the prompt closed, so the player can choose the
    // row again. The failure shows as a single message box whose text names the suspend save.
    EXPECT_EQ(g_Scene, SCENE_BATTLE_MAP);
    EXPECT_EQ(g_BattleMap.subState, BMS_SYSTEM_MENU);
    EXPECT_EQ(g_BattleMap.systemMenuConfirmOpen, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "エラー");
    EXPECT_NE(boxes[0].text.find("中断セーブ"), std::string::npos);
}

// ---- Sub menu ----

TEST_F(Windows, HowToPlayPagesWrapBothWays)
{
    Open();
    // Clears the menu's mode and row, since Enter sets only the sub-state and its frame count.
    ResetSubMenu();
    Enter(BMS_SUB_MENU);
    Frame(INPUT_BUTTON1);  // row 0: the pages
    ASSERT_EQ(g_BattleMap.subMenuMode, 1);
    // Up from page 0 goes to 5, so there are six pages, and right from 5 comes back to 0.
    Frame(INPUT_UP);
    EXPECT_EQ(g_BattleMap.tutorialPage, 5);
    Frame(INPUT_RIGHT);
    EXPECT_EQ(g_BattleMap.tutorialPage, 0);
    for (int32_t page : {1, 2, 3}) {
        Frame(INPUT_DOWN);
        EXPECT_EQ(g_BattleMap.tutorialPage, page);
    }
    // The pages up to the current one fade in, the later ones out.
    Frames(20);
    for (int32_t i = 0; i < kTutorialPictureCount; ++i)
        EXPECT_EQ(g_BattleMap.tutorialAlpha[i], i <= 3 ? 255 : 0) << i;
    // Cancel leaves the pages for the menu's rows; it does not close the menu itself.
    Frame(INPUT_BUTTON2);
    EXPECT_EQ(g_BattleMap.subMenuMode, 0);
    EXPECT_EQ(g_BattleMap.subState, BMS_SUB_MENU);
}

TEST_F(Windows, SubMenuCancelWaitsForItsSecondFrame)
{
    Open();
    ResetSubMenu();
    Enter(BMS_SUB_MENU);
    Frame(INPUT_BUTTON2);
    EXPECT_EQ(g_BattleMap.subState, BMS_SUB_MENU);
    Frame(INPUT_BUTTON2);
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    // The last row closes the menu too.
    ResetSubMenu();
    Enter(BMS_SUB_MENU);
    // Up from row 0 wraps to the last of three rows and also uses up the first frame.
    Frame(INPUT_UP);
    EXPECT_EQ(g_BattleMap.subMenuRow, 2);
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
}

TEST_F(Windows, ReturnToTitlePromptLeavesOnYesOnly)
{
    Open();
    ResetSubMenu();
    Enter(BMS_SUB_MENU);
    Frame(INPUT_DOWN);
    Frame(INPUT_BUTTON1);
    ASSERT_EQ(g_BattleMap.subMenuMode, 2);
    EXPECT_EQ(g_BattleMap.titlePromptChoice, 1);
    Frame(INPUT_BUTTON1);  // no
    EXPECT_EQ(g_BattleMap.subMenuMode, 0);
    // The menu stayed on row 1, so decide opens the prompt again, on "No" as before.
    Frame(INPUT_BUTTON1);
    Frame(INPUT_RIGHT);
    EXPECT_EQ(g_BattleMap.titlePromptChoice, 0);
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(g_BattleMap.subState, BMS_LEAVING);
    EXPECT_EQ(g_BattleMap.returnToTitle, 1);
    EXPECT_EQ(cWipeManagerObj.pattern, cWipeManager::LeftFeed_white);
}

// ---- Status window ----

TEST_F(Windows, StatusPagesWrapAndFade)
{
    Open();
    Enter(BMS_STATUS);
    Frame(INPUT_LEFT);
    EXPECT_EQ(g_BattleMap.statusPage, 3);
    // Pages before the current are opaque, the current fades in by 30.
    EXPECT_EQ(g_BattleMap.statusPageAlpha[0], 255);
    EXPECT_EQ(g_BattleMap.statusPageAlpha[1], 255);
    EXPECT_EQ(g_BattleMap.statusPageAlpha[3], 30);
    // From page 3 right wraps to 0. Pages after the current one lose 30 a frame: page 3 goes from
    // 30 to 0 and page 1 from 255 to 225.
    Frame(INPUT_RIGHT);
    EXPECT_EQ(g_BattleMap.statusPage, 0);
    EXPECT_EQ(g_BattleMap.statusPageAlpha[3], 0);
    EXPECT_EQ(g_BattleMap.statusPageAlpha[1], 225);
}

// ---- Options ----

TEST_F(Windows, OptionRowsWrapAndRepeatWhileHeld)
{
    Open();
    Enter(BMS_CONFIG);
    g_BattleMap.configRow = 12;
    Frame(INPUT_DOWN);
    EXPECT_EQ(g_BattleMap.configRow, 0);
    // Held down: the press, then one more row on counts 17, 21, 25, 29.
    g_BattleMap.configRow = 0;
    std::vector<int32_t> stepsAt;
    // Frame 0 is the press and the other 30 are holding. The count is read after the frame that
    // moved the row, so the press is listed as 0; with the four repeats the cursor ends on row 5.
    for (int frame = 0; frame <= 30; ++frame) {
        const int32_t before = g_BattleMap.configRow;
        Down(INPUT_DOWN, frame == 0);
        if (g_BattleMap.configRow != before)
            stepsAt.push_back(g_ConfigRepeatFrames);
    }
    EXPECT_EQ(stepsAt, (std::vector<int32_t>{0, 17, 21, 25, 29}));
    EXPECT_EQ(g_BattleMap.configRow, 5);
    // Released: the counter starts again.
    Frame();
    EXPECT_EQ(g_ConfigRepeatFrames, 0);
}

TEST_F(Windows, OptionValuesToggleWrapAndClamp)
{
    Open();
    Enter(BMS_CONFIG);
    struct Case {
        int32_t row;
        uint16_t key;
        int32_t presses;
        int32_t CBattleMap::*member;
        int32_t start, expected;
    };
    // Choices wrap and the opacity stops. Left from message speed 0 gives 2, and three presses
    // bring the cursor speed from 1 back to 1. Opacity moves by 5: 95 reaches 100 on the first
    // press and stays, 5 reaches 0 and stays.
    const Case cases[] = {
        {0, INPUT_RIGHT, 1, &CBattleMap::gameSpeed, 0, 1},
        {0, INPUT_RIGHT, 2, &CBattleMap::gameSpeed, 0, 0},
        {1, INPUT_LEFT, 1, &CBattleMap::g_MessageSpeed, 0, 2},
        {2, INPUT_RIGHT, 3, &CBattleMap::cursorSpeed, 1, 1},
        {8, INPUT_LEFT, 1, &CBattleMap::hpGaugeMode, 0, 1},
        {9, INPUT_RIGHT, 3, &CBattleMap::gridOpacity, 95, 100},
        {9, INPUT_LEFT, 3, &CBattleMap::gridOpacity, 5, 0},
        {9, INPUT_LEFT, 1, &CBattleMap::gridOpacity, 50, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        g_BattleMap.configRow = c.row;
        g_BattleMap.*c.member = c.start;
        for (int32_t i = 0; i < c.presses; ++i)
            Frame(c.key);
        EXPECT_EQ(g_BattleMap.*c.member, c.expected);
    }
}

TEST_F(Windows, VolumesStepByFiveWithinTheirRange)
{
    Open();
    Enter(BMS_CONFIG);
    struct Case {
        int32_t row;
        int* volume;
        uint16_t key;
        int start, expected;
    };
    // A step that would leave 0 to 100 is not taken, rather than cut short: 96 stays 96 because
    // 101 is too high, and 4 stays 4. A value already outside is pulled to the nearer end, so 250
    // becomes 100 and -40 becomes 0.
    const Case cases[] = {
        {10, &g_SaveData.bgmVolume, INPUT_RIGHT, 95, 100}, {10, &g_SaveData.bgmVolume, INPUT_RIGHT, 96, 96},
        {10, &g_SaveData.bgmVolume, INPUT_RIGHT, 100, 100}, {11, &g_SaveData.seVolume, INPUT_LEFT, 5, 0},
        {11, &g_SaveData.seVolume, INPUT_LEFT, 4, 4},       {12, &g_SaveData.voiceVolume, INPUT_LEFT, 0, 0},
        {12, &g_SaveData.voiceVolume, INPUT_RIGHT, 250, 100}, {12, &g_SaveData.voiceVolume, INPUT_LEFT, -40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << " from " << c.start);
        g_BattleMap.configRow = c.row;
        *c.volume = c.start;
        Frame(c.key);
        EXPECT_EQ(*c.volume, c.expected);
    }
}

TEST_F(Windows, OptionsCancelReturnsToTheMapOrThePreparationMenu)
{
    Open();
    Enter(BMS_CONFIG);
    // A count well above 1, so the check below shows that it started again on the way out.
    g_BattleMap.stateFrames = 30;
    Frame(INPUT_BUTTON2);
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    EXPECT_LE(g_BattleMap.stateFrames, 1);

    // The same window serves the preparation scene, and the scene decides where cancel leads. It
    // is called directly here, so the key is set and cleared by hand.
    g_Scene = SCENE_PREPARATION;
    g_PrepScreen = 1;
    g_InputTrigger = INPUT_BUTTON2;
    UpdateConfigWindow();
    g_InputTrigger = 0;
    EXPECT_EQ(g_PrepScreen, PREP_TOP_MENU);
}

// ---- Army situation ----

TEST_F(Windows, ArmySituationCyclesThreeRowsInChapterThreeOnly)
{
    for (int32_t chapter : {3, 5}) {
        SCOPED_TRACE(chapter);
        // Any chapter but 1 would be won at once on this stage: the window's
        // own step runs alone.
        Open();
        // Changed only after the stage has started as chapter 1.
        g_Chapter = chapter;
        Enter(BMS_ARMY_SITUATION);
        g_BattleMap.situationRow = 0;
        std::vector<int32_t> rows;
        for (int i = 0; i < 4; ++i) {
            g_InputTrigger = INPUT_DOWN;
            UpdateArmySituation();
            rows.push_back(g_BattleMap.situationRow);
        }
        g_InputTrigger = INPUT_BUTTON2;
        UpdateArmySituation();
        g_InputTrigger = 0;
        // From row 0, three rows give 1, 2, 0, 1 and two rows give 1, 0, 1, 0.
        EXPECT_EQ(rows, chapter == 3 ? (std::vector<int32_t>{1, 2, 0, 1}) : (std::vector<int32_t>{1, 0, 1, 0}));
        EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    }
}

TEST_F(Windows, SideNamesByChapter)
{
    EXPECT_STREQ(SituationSideName(3, 2), "黒翼族");
    EXPECT_STREQ(SituationLeaderName(3, 2), "");
    EXPECT_STREQ(SituationSideName(7, 1), "兵士＆ならず者");
    EXPECT_STREQ(SituationLeaderName(20, 1), "魔女グリムショコラ");
    // A side without a name gives an empty string, not a null pointer, also for chapters and sides
    // outside the table.
    EXPECT_STREQ(SituationSideName(17, 1), "");
    for (int32_t chapter : {-1, 21, 25, 1000})
        EXPECT_STREQ(SituationSideName(chapter, 0), "") << chapter;
    EXPECT_STREQ(SituationSideName(4, 3), "");
    // Chapter 12 names its second side once stage flag 33 is set.
    g_StageFlags[33] = 0;
    EXPECT_STREQ(SituationSideName(12, 1), "");
    EXPECT_STREQ(SituationLeaderName(12, 1), "");
    EXPECT_STREQ(SituationSideName(12, 0), "トラップ＆アロー");
    // The flag is read at the time of the call, so the names change with no other step.
    g_StageFlags[33] = 1;
    EXPECT_STREQ(SituationSideName(12, 1), "うかばれぬもの");
    EXPECT_STREQ(SituationLeaderName(12, 1), "お化け！？");
}

// ---- Phase banners ----

TEST_F(Windows, PlayerBannerSlidesFadesAndSpins)
{
    StartChapter(1, SmallStage());
    ASSERT_TRUE(RunUntil(BMS_PLAYER_BANNER));
    // The first state step of the banner ran at frame 1; its frame 0 was
    // drawn in the frame that entered it.
    struct Row {
        int32_t frame;
        float stripX;
        int32_t textAlpha;
    };
    // Strip from 1280: 60 a frame for f 0-15, 8 for 16-39, still 40-49,
    // 50 from 50. Text: +20 from 10 (capped), then -40 from 55.
    const Row rows[] = {{1, 1280 - 120, 0},      {15, 1280 - 960, 120}, {20, 320 - 40, 220},
                        {39, 320 - 192, 255},    {49, 128, 255},        {50, 78, 255},
                        {55, 78 - 250, 215},     {60, 78 - 500, 115}};
    size_t next = 0;
    while (next < std::size(rows) && g_BattleMap.subState == BMS_PLAYER_BANNER) {
        if (g_BattleMap.stateFrames == rows[next].frame) {
            SCOPED_TRACE(rows[next].frame);
            EXPECT_FLOAT_EQ(g_PhaseBanner.stripX, rows[next].stripX);
            EXPECT_EQ(g_PhaseBanner.textAlpha, rows[next].textAlpha);
            ++next;
        }
        Frame();
    }
    // The rows are met in order, so a frame passed over, or a banner ending early, leaves the
    // index short of the end.
    EXPECT_EQ(next, std::size(rows));
}

TEST_F(Windows, BannerSpinsByPhase)
{
    Open();
    struct Row {
        int32_t state;
        int32_t frame;
        int32_t spinA, spinB;  // after the frame, from 0
    };
    // Player: 250 up to f 15, 50 below 60, another 250 from 55. Enemy and
    // third faction: the late step from 60.
    auto spinsAfter = [](void (*draw)(), int32_t state, int32_t frames) {
        g_BattleMap.subState = state;
        g_PhaseBanner.spinA = 0;
        g_PhaseBanner.spinB = 0;
        for (int32_t f = 0; f <= frames; ++f) {
            g_BattleMap.stateFrames = f;
            draw();
        }
        return std::make_pair(g_PhaseBanner.spinA, g_PhaseBanner.spinB);
    };
    const int32_t fast = 16 * 250, slowA = 50, slowB = 40;
    // Frames 0 to 56 give 16 fast steps, 41 slow ones (16 to 56) and 2 late ones (55 and 56): 4000
    // + 2050 + 500 = 6550. The second spin runs backwards by 5600 and wraps in 16 bits to 59936.
    auto p = spinsAfter(DrawPlayerPhaseBanner, BMS_PLAYER_BANNER, 56);
    EXPECT_EQ(p.first, (fast + 41 * slowA + 2 * 250) & 0xFFFF);
    EXPECT_EQ(p.second, (-(16 * 220 + 41 * slowB + 2 * 220)) & 0xFFFF);
    // Frames 0 to 61 have 44 slow steps, 16 to 59, and the late step at 60 and 61: 4000 + 2200 +
    // 500 = 6700.
    p = spinsAfter(DrawEnemyPhaseBanner, BMS_ENEMY_BANNER, 61);
    EXPECT_EQ(p.first, (fast + 44 * slowA + 2 * 250) & 0xFFFF);
    // The third faction's banner starts from the enemy-style start.
    g_PhaseBanner.stripX = 5000.0f;
    // Frame 0 puts the strip at -800 whatever it held before, then moves it by the first 60, so
    // the 5000 is gone and -740 remains.
    g_BattleMap.stateFrames = 0;
    DrawOtherPhaseBanner();
    EXPECT_FLOAT_EQ(g_PhaseBanner.stripX, -800.0f + 60.0f);
}

}  // namespace
