// The preparation screen through the headless harness on the generated
// sample data, booted once for the binary: each test opens a chapter
// through the chapter flow's StartPreparation and drives the screen frame by
// frame with scripted buttons, then checks the state sequence, the sounds
// and music recorded, the requests drawn and golden frames.
#include "tests/game/camp/ScriptedButtons.h"
#include "tests/harness/FontGolden.h"
#include "tests/harness/Harness.h"
#include "tests/harness/HarnessInput.h"
#include "tests/harness/SampleGame.h"

#include "game/adv/ADVManager.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/camp/BondMenu.h"
#include "game/camp/DeploySlots.h"
#include "game/camp/OrganiseScreen.h"
#include "game/camp/Preparation.h"
#include "game/field/CField.h"
#include "game/field/StageFile.h"
#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/GameShell.h"
#include "game/shell/HelpWindow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/VirtualButtons.h"
#include "game/shell/WipeManager.h"
#include "game/unit/CPlayerCharacter.h"
#include "platform/PlatInputInject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using harness::DrawRecord;
using harness::DrawRecorder;

// Handed to PressKey and ReleaseKey, so it passes through the harness's key injection and not
// through the scripted button masks.
constexpr int kF12 = 0x58;
// Frames after which the uncovering wipe no longer changes the picture.
constexpr int kUncoverFrames = 40;

// One harness serves the whole suite, so globals survive from test to test and SetUp has to bring
// them back. A test opens a chapter with Open, overwrites the state it cares about, feeds masks
// through Frame or Press, and then reads the globals and what the harness recorded.
class Preparation : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // If the boot fails, s_h stays null and the first assertion in SetUp ends the test before
        // the pointer is used.
        s_h = harness::BootOnSampleData();
        ASSERT_TRUE(s_h);
        ASSERT_TRUE(s_h->Step(3));
    }
    static void TearDownTestSuite()
    {
        harness::FinishGame(s_h);
    }
    // Also called in the middle of HostileStatesRunWithoutReadingOutsideTheTables to clean up
    // between cases. It does not touch the chapter, the money, the play time or the scene, so a
    // test that spoils those has to repair them itself.
    void SetUp() override
    {
        ASSERT_TRUE(s_h);
        // Masks left in the script by an earlier test would shift the new test's input by that
        // many frames, so the script is emptied before the scripted scene is put into the table.
        camptest::g_PrepScript.Clear();
        g_SceneTable.scenes[SCENE_PREPARATION] = &camptest::ScriptedPreparation;
        ResetPreparation();
        g_StoryFlowActive = 1;
        g_HelpWindow.enabled = 0;
        g_SaveData.menuMode = SAVEMENU_SAVE;
        // With nobody joined, the `joined` argument of Open alone decides who is in the party.
        for (CPlayerCharacter* unit : g_Field.players) {
            unit->joined = 0;
            unit->mustDeploy = 0;
            unit->mapPresence = PRESENCE_OFF_MAP;
            unit->ailment = STATUS_NONE;
            unit->actionState = ACTION_READY;
        }
    }
    void TearDown() override
    {
        // An assertion that fails between PressKey and ReleaseKey ends the test body early.
        // Releasing here keeps the key from staying down in the next test.
        harness::ReleaseKey(kF12);
        g_Scene = SCENE_TITLE;
        g_StoryFlowActive = 0;
        ResetPreparation();
    }

    // Opens the screen of `chapter` as the chapter flow does, with units
    // 0 to `joined` - 1 in the party, and steps past the uncovering wipe.
    static void Open(int32_t chapter, int joined = 6, bool settle = true)
    {
        // This only adds members. A second Open in the same test with a smaller count keeps the
        // units that joined before; SetUp is what takes them out.
        for (int i = 0; i < joined && i < static_cast<int>(g_Field.players.size()); ++i)
            g_Field.players[i]->joined = 1;
        // Has to come before StartPreparation, because the music and the tutorial picture depend
        // on the chapter.
        g_Chapter = chapter;
        StartPreparation();
        // A failed ASSERT in a helper returns from the helper alone, and the test body carries on.
        // The same holds for the ASSERT in Frame.
        ASSERT_EQ(g_Scene, SCENE_PREPARATION);
        // Each test sets the sortie it needs: nobody required, nobody in.
        for (CPlayerCharacter* unit : g_Field.players) {
            // Runs after StartPreparation, so nothing that opening the chapter wrote into these
            // two fields survives.
            unit->mustDeploy = 0;
            unit->mapPresence = PRESENCE_OFF_MAP;
        }
        // Tests that look at the first frames, the wipe or the frame counter pass false, since
        // settling already runs 40 frames.
        if (settle)
            Idle(kUncoverFrames);
    }
    // Frames with nothing pressed.
    static void Idle(int frames)
    {
        for (int i = 0; i < frames; ++i)
            Frame(0);
    }
    static void Frame(uint16_t down)
    {
        // The mask is queued before the step so that the frame about to run finds it. It says
        // which buttons are down, not which were just pressed: the same mask in consecutive frames
        // is a held button, and a 0 in between makes the next one a new press.
        camptest::g_PrepScript.frames.push_back(down);
        ASSERT_TRUE(s_h->Step(1));
    }
    // A press and its release: two frames.
    static void Press(uint16_t button)
    {
        // Checks made after Press see the state one frame after the reaction. Where that extra
        // frame would already change the result, the tests call Frame instead.
        Frame(button);
        Frame(0);
    }

    // A position in the harness's growing list of sound calls. Take it just before the action, and
    // SoundsSince then leaves out whatever was played earlier.
    static size_t SoundMark() { return s_h->SoundCalls().size(); }
    static std::vector<std::string> SoundsSince(size_t mark) { return s_h->SoundsPlayedSince(mark); }
    static std::vector<std::string> MusicSince(size_t mark)
    {
        std::vector<std::string> calls;
        const auto& music = s_h->MusicCalls();
        // Calls without a player or without a text are skipped. The rest become one string of call
        // and text, such as "CreateSoundPlayer BGM/hensei.ogg".
        for (size_t i = mark; i < music.size(); ++i)
            if (music[i].player != 0 && !music[i].text.empty())
                calls.push_back(music[i].call + " " + music[i].text);
        return calls;
    }
    static std::vector<DrawRecord> LastFrame() { return s_h->Draws().LastFrame(); }

    static CPlayerCharacter& Unit(int i) { return *g_Field.players[i]; }
    static int DeployedCount() { return CountDeployedPlayers(); }

    static std::unique_ptr<harness::Harness> s_h;
};

std::unique_ptr<harness::Harness> Preparation::s_h;

// ---- Opening ---------------------------------------------------------------------------

TEST_F(Preparation, OpeningPicksTheMusicOfTheChapterAndDoesNotRestartIt)
{
    const struct {
        int32_t chapter;
        const char* file;
    } cases[] = {{4, "BGM/hensei_serious.ogg"}, {5, "BGM/hensei.ogg"}, {9, "BGM/hensei_serious.ogg"}};
    for (const auto& c : cases) {
        // The title music gives each case the same starting point, with neither preparation track
        // playing. The mark is taken afterwards so that this call is not counted.
        g_BgmPlayers.Play(BGM_TITLE);
        size_t mark = s_h->MusicCalls().size();
        // No frame is stepped here, so the music calls checked below come from StartPreparation
        // itself.
        Open(c.chapter, 2, false);
        EXPECT_EQ(MusicSince(mark), (std::vector<std::string>{"CreateSoundPlayer " + std::string(c.file)}))
            << c.chapter;
        EXPECT_EQ(g_TurnCount, 1);
        // The second mark comes after the opening. Initialising the screen again while its track
        // is already playing must add no music call at all.
        mark = s_h->MusicCalls().size();
        InitPreparationScreen();
        EXPECT_TRUE(MusicSince(mark).empty()) << "reopened with its music playing: " << c.chapter;
    }
}

TEST_F(Preparation, TheScreenUncoversFromWhiteOnlyAfterAWhiteCover)
{
    // (wipe before, through the chapter flow, wipe after).
    const struct {
        int32_t before;
        bool flow;
        int32_t after;
    } cases[] = {
        {cWipeManager::LeftFeed_white, true, cWipeManager::None_White},
        {cWipeManager::LeftFeed_white, false, cWipeManager::None_White},
        {cWipeManager::None_White, true, cWipeManager::None},
        {cWipeManager::None, false, cWipeManager::None},
        {cWipeManager::Check, false, cWipeManager::None},
        {12345, true, cWipeManager::None},
    };
    // Of the patterns tried, LeftFeed_white alone leads to None_White. The others, including the
    // out-of-range 12345, end in None. It makes no difference whether the chapter flow or
    // InitPreparationScreen opens the screen.
    for (const auto& c : cases) {
        cWipeManagerObj.pattern = c.before;
        // Any value but 0 would do: it lets the check below tell a counter that was reset from one
        // that was never touched. No frame runs in between, so the 0 is read before the wipe can
        // advance.
        cWipeManagerObj.counter = 17;
        if (c.flow)
            Open(5, 2, false);
        else
            InitPreparationScreen();
        EXPECT_EQ(cWipeManagerObj.pattern, c.after) << c.before << " " << c.flow;
        EXPECT_EQ(cWipeManagerObj.counter, 0);
    }
}

TEST_F(Preparation, ChapterFourShowsTheTutorialPictureForAtLeastSixtyFrames)
{
    // Without settling, the frame counter is still at its start and the wait of 60 frames can be
    // measured.
    Open(4, 2, false);
    ASSERT_EQ(g_PrepScreen, PREP_TUTORIAL);
    const size_t mark = SoundMark();
    // Decide is ignored until the screen has run 60 frames.
    while (g_PrepFrame < kPrepTutorialMinFrames - 2)
        Press(INPUT_BUTTON1);
    EXPECT_EQ(g_PrepScreen, PREP_TUTORIAL);
    EXPECT_EQ(g_PrepTutorialClosed, 0);
    EXPECT_TRUE(std::find(SoundsSince(mark).begin(), SoundsSince(mark).end(), "SE/page.wav") == SoundsSince(mark).end());

    Idle(2);
    // Full alpha after 51 drawn frames, at depth 32777 on the left.
    EXPECT_EQ(g_PrepTutorialAlpha, 255);
    const std::vector<DrawRecord> page = DrawRecorder::OnTexture(LastFrame(), "tutorial06.png");
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].dest.x, 260.0f);
    EXPECT_EQ(page[0].dest.w, 765.0f);
    EXPECT_EQ(page[0].z, 32777.0f);
    EXPECT_TRUE(harness::FrameMatchesFontGolden("prep_tutorial"));

    Frame(INPUT_BUTTON1);
    // The mark dates from before the ignored presses, so a single page sound here also shows that
    // none of them was accepted.
    EXPECT_EQ(SoundsSince(mark), (std::vector<std::string>{"SE/page.wav"}));
    EXPECT_EQ(g_PrepTutorialClosed, 1);
    // The counter starts again at the decide, so the closing is timed from there and not from the
    // opening of the screen.
    EXPECT_EQ(g_PrepFrame, 0);
    int frames = 0;
    // The limit of 100 keeps the test from hanging if the tutorial never closes; the exact length
    // is checked after the loop.
    while (g_PrepScreen == PREP_TUTORIAL && frames < 100) {
        Frame(0);
        ++frames;
    }
    EXPECT_EQ(frames, kPrepTutorialCloseFrames);
    EXPECT_EQ(g_PrepScreen, PREP_TOP_MENU);
    // Going from 255 to 0 by 9 takes 29 steps: 28 of them leave 3, and the last must stop at 0
    // instead of going below it.
    EXPECT_EQ(g_PrepTutorialAlpha, 0) << "faded out by 9 a frame";
}

// ---- Top menu --------------------------------------------------------------------------

TEST_F(Preparation, HoldingDownStepsOnThePressAndEveryFourFramesFromTheTwentieth)
{
    Open(5);
    // Starting on 5 brings the wrap into the test: the press moves to 6, frame 20 to 0, frame 24
    // to 1 and frame 28 to 2. The next repeat would come at frame 32, after the loop has ended.
    g_PrepTopCursor = 5;
    const size_t mark = SoundMark();
    std::vector<int32_t> cursors;
    for (int frame = 0; frame <= 30; ++frame) {
        Frame(INPUT_DOWN);
        cursors.push_back(g_PrepTopCursor);
    }
    // Turns the recorded cursors into the frame numbers at which the cursor changed, since the
    // timing is what is being tested.
    std::vector<int> moves;
    int32_t last = 5;
    for (int frame = 0; frame <= 30; ++frame) {
        if (cursors[frame] != last)
            moves.push_back(frame);
        last = cursors[frame];
    }
    EXPECT_EQ(moves, (std::vector<int>{0, 20, 24, 28}));
    EXPECT_EQ(cursors[0], 6);
    EXPECT_EQ(cursors[20], 0) << "wraps from the sortie entry to the top";
    EXPECT_EQ(cursors[28], 2);
    // Four moves and four focus sounds: the frames in which the key is held without a step stay
    // silent.
    EXPECT_EQ(SoundsSince(mark), std::vector<std::string>(4, "SE/title_focus.wav"));
    // Released, the counter starts again; up from the top wraps to 6.
    Idle(1);
    EXPECT_EQ(g_PrepTopKeyRepeat, 0);
    g_PrepTopCursor = 0;
    Press(INPUT_UP);
    EXPECT_EQ(g_PrepTopCursor, 6);
}

TEST_F(Preparation, EachEntryEntersItsSubScreenAndCancelComesBack)
{
    Open(5);
    // Differs from the mode the save entry must set, so the check on that entry cannot pass by
    // accident.
    g_SaveData.menuMode = SAVEMENU_LOAD;
    // Entries 0 to 5 have the same numbers as the sub-screens they open. Entry 6, the sortie,
    // opens none and has its own tests below.
    for (int32_t entry = 0; entry <= 5; ++entry) {
        SCOPED_TRACE("entry " + std::to_string(entry));
        g_PrepTopCursor = entry;
        // These values are chosen to differ from what entering may reset them to. Entering the map
        // must clear the picking and the help window, entering the bonds must clear the menu state
        // and the organise cursor, and entering organise must leave the cursor at 3.
        g_OrganiseCursor = 3;
        g_BondMenuState = 1;
        g_MapCursor.deployPicking = 1;
        g_HelpWindow.enabled = 1;
        size_t mark = SoundMark();
        Press(INPUT_BUTTON1);
        EXPECT_EQ(g_PrepScreen, entry);
        EXPECT_EQ(SoundsSince(mark), (std::vector<std::string>{"SE/title_focusdecide2.wav"}));
        if (entry == PREP_MAP) {
            EXPECT_EQ(g_MapCursor.deployPicking, 0);
            EXPECT_EQ(g_HelpWindow.enabled, 0);
        }
        if (entry == PREP_BONDS) {
            EXPECT_EQ(g_BondMenuState, 0);
            EXPECT_EQ(g_OrganiseCursor, 0);
        } else if (entry == PREP_ORGANISE) {
            EXPECT_EQ(g_OrganiseCursor, 3) << "the organise cursor keeps its place";
        }
        if (entry == PREP_SAVE) {
            EXPECT_EQ(g_SaveData.menuMode, SAVEMENU_SAVE_PREP);
        }
        // The map entry is the one checked for clearing these two. Clearing them by hand lets the
        // cancel start from the same state on all six entries.
        g_HelpWindow.enabled = 0;
        g_MapCursor.deployPicking = 0;
        mark = SoundMark();
        Press(INPUT_BUTTON2);
        EXPECT_EQ(g_PrepScreen, PREP_TOP_MENU);
        const std::vector<std::string> sounds = SoundsSince(mark);
        // The bonds sub-screen leaves without a sound.
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "SE/focus_cancel.wav"), entry == PREP_BONDS ? 0 : 1);
    }
    EXPECT_EQ(g_ChapterStepDone, 0);
}

TEST_F(Preparation, TheTopMenuOfChapterOneDrawsItsEntriesTextsAndPlate)
{
    Open(1);
    Press(INPUT_DOWN);
    Press(INPUT_DOWN);
    Idle(1);
    ASSERT_EQ(g_PrepTopCursor, 2);
    const std::vector<DrawRecord> frame = LastFrame();
    // The draws come back in a fixed order with the highlight last, at index 9: one panel, one
    // header, seven entries and the highlight make ten. For entry 2 the highlight lies at y 97 +
    // 136 = 233 and is cut from the sheet at y 866 + 220 = 1086.
    const std::vector<DrawRecord> hensei = DrawRecorder::OnTexture(frame, "hensei.png");
    // Left panel, header, seven entries, the highlight on entry 2.
    ASSERT_EQ(hensei.size(), 10u);
    EXPECT_EQ(hensei[9].dest.y, 97.0f + 68.0f * 2);
    EXPECT_EQ(hensei[9].source.y, 866.0f + 110.0f * 2);
    const std::vector<DrawRecord> plate = DrawRecorder::OnTexture(frame, "hensei_chatertitle.png");
    ASSERT_EQ(plate.size(), 1u);
    EXPECT_EQ(plate[0].source.y, 49.0f);
    // The wipe is rendered last.
    const std::vector<std::string> order = DrawRecorder::RenderOrder(frame, false);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), "wipe.png");
    EXPECT_TRUE(harness::FrameMatchesFontGolden("prep_top_menu"));
}

// ---- Organise --------------------------------------------------------------------------

TEST_F(Preparation, OrganiseDeploysOntoTheFirstFreeStartCellAndKeepsStarredUnits)
{
    Open(5, 6);
    ASSERT_GE(g_DeploySlotCount, 2) << "the sample stage of chapter 5 has start cells";
    for (int i = 0; i < 6; ++i)
        Unit(i).mapPresence = PRESENCE_OFF_MAP;
    Unit(0).mapPresence = PRESENCE_ON_MAP;
    // Being on the map and standing on a cell are separate pieces of state. Without the cell,
    // start cell 0 would still count as free and unit 2 would be put there.
    Unit(0).SetCell(g_DeploySlotX[0], g_DeploySlotY[0]);
    g_PrepTopCursor = 0;
    Press(INPUT_BUTTON1);
    ASSERT_EQ(g_PrepScreen, PREP_ORGANISE);

    // Unit 2 (list entry 2) goes onto start cell 1: cell 0 holds unit 0.
    g_OrganiseCursor = 2;
    // List positions equal unit ids here because units 0 to 5 have joined without a gap. With a
    // gap, the cursor and the unit number would differ.
    size_t mark = SoundMark();
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_PrepUnit, 2);
    EXPECT_EQ(Unit(2).mapPresence, PRESENCE_ON_MAP);
    EXPECT_EQ(Unit(2).cellX, g_DeploySlotX[1]);
    EXPECT_EQ(Unit(2).cellY, g_DeploySlotY[1]);
    // A cell is 60 pixels wide and the map starts three cells in, so column 4 would give (4 + 3) *
    // 60 = 420.
    EXPECT_EQ(Unit(2).pixelX, (g_DeploySlotX[1] + 3) * 60.0f);
    EXPECT_EQ(Unit(2).pixelY, (g_DeploySlotY[1] + 3) * 60.0f);
    EXPECT_EQ(SoundsSince(mark), (std::vector<std::string>{"SE/mainfocusdecide.wav"}));

    // A second decide takes it out again.
    Press(INPUT_BUTTON1);
    EXPECT_EQ(Unit(2).mapPresence, PRESENCE_OFF_MAP);

    // A starred unit is put back into the sortie in every frame and a
    // decide on it changes nothing.
    Unit(1).mustDeploy = 1;
    // No button is down, so the unit is put in by the star itself and not by a decide. Taking it
    // out and stepping once more shows that this is repeated and not done just once on entering.
    Frame(0);
    EXPECT_EQ(Unit(1).mapPresence, PRESENCE_ON_MAP);
    Unit(1).mapPresence = PRESENCE_OFF_MAP;
    Frame(0);
    EXPECT_EQ(Unit(1).mapPresence, PRESENCE_ON_MAP);
    g_OrganiseCursor = 1;
    Press(INPUT_BUTTON1);
    EXPECT_EQ(Unit(1).mapPresence, PRESENCE_ON_MAP);
    Unit(1).mustDeploy = 0;

    // Out after a defeat on hard: never deployed. Withdrawn: one decide
    // takes it out, the next deploys it.
    Unit(3).mapPresence = PRESENCE_DEFEATED;
    g_OrganiseCursor = 3;
    Press(INPUT_BUTTON1);
    EXPECT_EQ(Unit(3).mapPresence, PRESENCE_DEFEATED);
    Unit(4).mapPresence = PRESENCE_WITHDRAWN;
    g_OrganiseCursor = 4;
    Press(INPUT_BUTTON1);
    EXPECT_EQ(Unit(4).mapPresence, PRESENCE_OFF_MAP);
    Press(INPUT_BUTTON1);
    EXPECT_EQ(Unit(4).mapPresence, PRESENCE_ON_MAP);
}

TEST_F(Preparation, WithEveryStartCellUsedAnUndeployedUnitStaysOut)
{
    Open(5, 14);
    const int32_t cells = DeploySlotsInUse();
    ASSERT_GT(cells, 0);
    ASSERT_LT(cells, 14) << "the test needs a unit left over";
    for (int i = 0; i < 14; ++i)
        Unit(i).mapPresence = PRESENCE_OFF_MAP;
    // Fills the start cells in order, unit i on cell i. With 8 cells, units 0 to 7 are in and unit
    // 8 is the first one left over, which is why `cells` also serves as its list position.
    for (int i = 0; i < cells; ++i) {
        Unit(i).mapPresence = PRESENCE_ON_MAP;
        Unit(i).SetCell(g_DeploySlotX[i], g_DeploySlotY[i]);
    }
    g_PrepScreen = PREP_ORGANISE;
    g_OrganiseCursor = cells;
    // Kept to show that a refused decide leaves the unit's position alone as well as its presence.
    const int32_t x = Unit(cells).cellX, y = Unit(cells).cellY;
    Press(INPUT_BUTTON1);
    EXPECT_EQ(Unit(cells).mapPresence, PRESENCE_OFF_MAP);
    EXPECT_EQ(Unit(cells).cellX, x);
    EXPECT_EQ(Unit(cells).cellY, y);
    EXPECT_EQ(g_OrganiseDeployed, cells);

    // Taking one out frees its cell for the next one.
    g_OrganiseCursor = 0;
    Press(INPUT_BUTTON1);
    ASSERT_EQ(Unit(0).mapPresence, PRESENCE_OFF_MAP);
    // Cell 0 is the only one free now, so the unit left over must land exactly there.
    g_OrganiseCursor = cells;
    Press(INPUT_BUTTON1);
    EXPECT_EQ(Unit(cells).mapPresence, PRESENCE_ON_MAP);
    EXPECT_EQ(Unit(cells).cellX, g_DeploySlotX[0]);
    EXPECT_EQ(Unit(cells).cellY, g_DeploySlotY[0]);

    // Start cells outnumber the deployed units but an enemy stands on the
    // only free one: the decide is refused with the cancel sound.
    g_OrganiseCursor = 1;
    // Frees start cell 1, on which the enemy is then placed. One unit fewer than there are cells
    // is deployed, so comparing the two counts would allow another; only looking at the cell
    // itself finds it taken.
    Press(INPUT_BUTTON1);
    ASSERT_EQ(Unit(1).mapPresence, PRESENCE_OFF_MAP);
    CObjectChip enemy;
    enemy.typeId = 1;
    enemy.x = g_DeploySlotX[1];
    enemy.y = g_DeploySlotY[1];
    g_SaveData.difficulty = 1;
    ASSERT_NE(g_Field.CreateEnemy(enemy), nullptr);
    g_OrganiseCursor = 0;
    const size_t mark = SoundMark();
    Press(INPUT_BUTTON1);
    EXPECT_EQ(Unit(0).mapPresence, PRESENCE_OFF_MAP);
    // The decide sound is played before the search for a cell, and the cancel sound follows when
    // the search fails. The order in the list matters.
    EXPECT_EQ(SoundsSince(mark), (std::vector<std::string>{"SE/mainfocusdecide.wav", "SE/focus_cancel.wav"}));
}

TEST_F(Preparation, TheOrganiseListShowsStarsMarksCursorAndCounts)
{
    Open(5, 6);
    for (int i = 0; i < 6; ++i)
        Unit(i).mapPresence = PRESENCE_OFF_MAP;
    Unit(0).mustDeploy = 1;
    Unit(1).mapPresence = PRESENCE_ON_MAP;
    Unit(1).SetCell(g_DeploySlotX[1], g_DeploySlotY[1]);
    Unit(2).mapPresence = PRESENCE_WITHDRAWN;
    Unit(3).mapPresence = PRESENCE_DEFEATED;
    g_PrepScreen = PREP_ORGANISE;
    g_OrganiseCursor = 1;
    Idle(2);
    const std::vector<DrawRecord> hensei = DrawRecorder::OnTexture(LastFrame(), "hensei.png");
    // Recognises a mark by the part of the sheet it is cut from: the column at x 1966, then the
    // row and the width. The star is 52 wide and the other marks 42.
    auto count = [&](float srcY, float w) {
        return std::count_if(hensei.begin(), hensei.end(),
                             [&](const DrawRecord& r) { return r.source.x == 1966.0f && r.source.y == srcY && r.source.w == w; });
    };
    EXPECT_EQ(count(88.0f, 52.0f), 1) << "one star";
    EXPECT_EQ(count(34.0f, 42.0f), 1) << "one deployed mark: the star replaces unit 0's";
    // Units 2 and 3 share this picture. Units 4 and 5, merely not deployed, show none of the marks
    // counted here.
    EXPECT_EQ(count(60.0f, 42.0f), 2) << "withdrawn and out";
    // Names in black at x + 50; both counts.
    const std::vector<DrawRecord> texts = DrawRecorder::FontStrings(LastFrame());
    const auto black = std::count_if(texts.begin(), texts.end(), [](const DrawRecord& r) { return r.color == 0xFF000000u; });
    EXPECT_EQ(black, 6);
    // Unit 1 and the starred unit 0. The latter was set off the map above, and the idle frames put
    // it back in.
    EXPECT_EQ(g_OrganiseDeployed, 2);
    const std::vector<std::string> lines = DrawRecorder::Texts(texts);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "2"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::to_string(g_DeploySlotCount)), lines.end());
    EXPECT_TRUE(harness::FrameMatchesFontGolden("prep_organise"));
}

// ---- Sortie ---------------------------------------------------------------------------

TEST_F(Preparation, TheSortieStartsTheBattlePartOnlyWithSomeoneDeployed)
{
    Open(5, 6);
    for (int i = 0; i < 6; ++i)
        Unit(i).mapPresence = PRESENCE_OFF_MAP;
    g_PrepTopCursor = kPrepTopSortieEntry;
    size_t mark = SoundMark();
    Press(INPUT_BUTTON1);
    // The decide is acknowledged first and refused afterwards, so both sounds are heard although
    // the chapter step does not change.
    EXPECT_EQ(SoundsSince(mark), (std::vector<std::string>{"SE/title_focusdecide2.wav", "SE/focus_cancel.wav"}));
    EXPECT_EQ(g_ChapterStepDone, 0);
    EXPECT_EQ(g_ChapterStep, STEP_PREPARATION);

    // Unit 0 out, unit 3 in: the map cursor goes to unit 3 first.
    Unit(3).mapPresence = PRESENCE_ON_MAP;
    Unit(3).SetCell(g_DeploySlotX[1], g_DeploySlotY[1]);
    g_MapCursor.SetCell(0, 0);
    // One frame and not a Press: the flag must be read before the next frame, in which the chapter
    // flow acts on it and moves on to the map talk.
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(g_ChapterStepDone, 1);
    EXPECT_EQ(g_MapCursor.cellX, g_DeploySlotX[1]);
    EXPECT_EQ(g_MapCursor.cellY, g_DeploySlotY[1]);
    Frame(0);
    EXPECT_EQ(g_ChapterStep, STEP_MAP_TALK) << "the chapter flow moved on";
}

TEST_F(Preparation, TheSortieLeavesTheCursorAloneWhenUnitZeroIsDeployed)
{
    Open(5, 6);
    Unit(0).mapPresence = PRESENCE_ON_MAP;
    Unit(0).SetCell(g_DeploySlotX[0], g_DeploySlotY[0]);
    // Goes through the sortie entry of the organise list this time, the other way to start the
    // battle besides the top menu.
    g_PrepScreen = PREP_ORGANISE;
    g_OrganiseCursor = ORGANISE_SORTIE_ENTRY;
    // A cell the test picked itself, so any jump of the cursor to a unit would show.
    g_MapCursor.SetCell(1, 2);
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(g_ChapterStepDone, 1);
    EXPECT_EQ(g_MapCursor.cellX, 1);
    EXPECT_EQ(g_MapCursor.cellY, 2);
}

// ---- Leaving -------------------------------------------------------------------------

TEST_F(Preparation, F12GoesToTheTitleFromEverySubScreenWithoutSaving)
{
    const fs::path folder = fs::path(s_h->DataHome()) / "Quorrin" / "Teshmirsave";
    for (int32_t screen : {-1, 0, 1, 2, 3, 4, 5, 8}) {
        SCOPED_TRACE("sub-screen " + std::to_string(screen));
        // The previous round ended on the title, so the chapter is opened afresh for each
        // sub-screen.
        Open(5, 2, false);
        g_PrepScreen = screen;
        g_SaveData.menuMode = SAVEMENU_SAVE_PREP;
        harness::PressKey(kF12);
        // The key stays down for up to four frames, and the loop stops once the scene has changed.
        // The title is then stepped directly, because Frame would queue masks meant for the
        // preparation screen.
        for (int i = 0; i < 4 && g_Scene == SCENE_PREPARATION; ++i)
            Frame(0);
        harness::ReleaseKey(kF12);
        ASSERT_TRUE(s_h->Step(2));
        EXPECT_EQ(g_Scene, SCENE_TITLE);
        EXPECT_EQ(g_Chapter, 0);
        EXPECT_EQ(g_ChapterStep, 0);
        EXPECT_EQ(g_ChapterStepDone, 0);
        // rfind from position 0 can match only at the very start of the name, so npos means that
        // the file name does not begin with "save".
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().rfind("save", 0), std::string::npos) << entry.path();
        // SetUp sets this once per test, while the loop needs it again before each Open.
        g_StoryFlowActive = 1;
    }
}

TEST_F(Preparation, AFinishedBondTalkReturnsToThePartnerListWithItsMusic)
{
    Open(5, 2);
    g_PrepScreen = PREP_BONDS;
    // The track to return to after the talk. Here the test stores it itself, because it starts the
    // talk by hand instead of through the bond menu.
    g_PrepSavedBgm = g_BgmPlayers.currentId;
    ASSERT_EQ(g_PrepSavedBgm, BGM_HENSEI);
    // The talk plays its own music; Escape fast-forwards it to its end.
    g_BgmPlayers.Play(BGM_TALK_KIZUNA_SMILE);
    ADVManager::getInstance()->playTalk(1000);
    g_Scene = SCENE_PREPARATION_TALK;
    cWipeManagerObj.pattern = cWipeManager::None_White;
    // Stepped directly and not through Frame, since the talk scene is running and not the scripted
    // screen.
    ASSERT_TRUE(s_h->Step(1));
    EXPECT_EQ(g_Scene, SCENE_PREPARATION_TALK);
    // The key is read from the frame after the press.
    constexpr int kEscape = 0x01;
    harness::PressKey(kEscape);
    ASSERT_TRUE(s_h->Step(1));
    EXPECT_EQ(g_Scene, SCENE_PREPARATION_TALK);
    harness::ReleaseKey(kEscape);
    ASSERT_TRUE(s_h->Step(1));
    EXPECT_EQ(g_Scene, SCENE_PREPARATION);
    EXPECT_EQ(g_ChapterStep, STEP_PREPARATION);
    EXPECT_EQ(g_PrepScreen, PREP_BONDS);
    // State 1 is the partner list the talk was started from, whereas entering the bonds from the
    // top menu sets 0.
    EXPECT_EQ(g_BondMenuState, 1);
    EXPECT_EQ(cWipeManagerObj.pattern, cWipeManager::None);
    EXPECT_EQ(g_BgmPlayers.currentId, BGM_HENSEI);
}

// ---- Map view ------------------------------------------------------------------------

TEST_F(Preparation, TheMapViewPicksMovesAndSwapsUnitsOnStartCells)
{
    Open(5, 3);
    ASSERT_GE(g_DeploySlotCount, 3);
    for (int i = 0; i < 3; ++i)
        Unit(i).mapPresence = PRESENCE_OFF_MAP;
    Unit(0).mapPresence = PRESENCE_ON_MAP;
    Unit(0).SetCell(g_DeploySlotX[0], g_DeploySlotY[0]);
    Unit(1).mapPresence = PRESENCE_ON_MAP;
    Unit(1).SetCell(g_DeploySlotX[1], g_DeploySlotY[1]);
    g_PrepScreen = PREP_MAP;

    // Pick unit 0, then the empty start cell 2: it moves there.
    size_t mark = SoundMark();
    // The map cursor is set directly instead of being moved with the direction keys, so the test
    // depends on the decides alone.
    g_MapCursor.SetCell(g_DeploySlotX[0], g_DeploySlotY[0]);
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_MapCursor.deployPicking, 1);
    EXPECT_EQ(g_MapCursor.deployUnit, 0);
    Idle(1);
    const std::vector<DrawRecord> frame = LastFrame();
    const auto markers = DrawRecorder::OnTexture(frame, "main_dot.png");
    // Depth, colour and source row together single out the start cell markers among the other
    // draws from the same sheet. There must be one for each start cell in use.
    const auto count = std::count_if(markers.begin(), markers.end(), [](const DrawRecord& r) {
        return r.color == 0xAAFFFFFFu && r.z == 32840.0f && r.source.y == 30.0f;
    });
    EXPECT_EQ(count, DeploySlotsInUse());
    EXPECT_TRUE(harness::FrameMatchesFontGolden("prep_map_view"));

    g_MapCursor.SetCell(g_DeploySlotX[2], g_DeploySlotY[2]);
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_MapCursor.deployPicking, 0);
    EXPECT_EQ(Unit(0).cellX, g_DeploySlotX[2]);
    EXPECT_EQ(Unit(0).cellY, g_DeploySlotY[2]);

    // Pick unit 1, then unit 0: they swap.
    g_MapCursor.SetCell(g_DeploySlotX[1], g_DeploySlotY[1]);
    Press(INPUT_BUTTON1);
    g_MapCursor.SetCell(g_DeploySlotX[2], g_DeploySlotY[2]);
    Press(INPUT_BUTTON1);
    EXPECT_EQ(Unit(1).cellX, g_DeploySlotX[2]);
    EXPECT_EQ(Unit(0).cellX, g_DeploySlotX[1]);
    EXPECT_EQ(Unit(0).cellY, g_DeploySlotY[1]);
    // Pick, move, pick and swap: one decide sound for each of the four presses since the mark.
    EXPECT_EQ(SoundsSince(mark), std::vector<std::string>(4, "SE/mainfocusdecide.wav"));

    // A starred unit is refused with the cancel sound and nothing is picked.
    Unit(1).mustDeploy = 1;
    mark = SoundMark();
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_MapCursor.deployPicking, 0);
    EXPECT_EQ(SoundsSince(mark), (std::vector<std::string>{"SE/focus_cancel.wav"}));
    // The refusal uses the same sound as cancel, so this makes sure the screen was not left.
    EXPECT_EQ(g_PrepScreen, PREP_MAP);
    Unit(1).mustDeploy = 0;

    // Button 3 shows the status page; cancel leaves for the top menu.
    Press(INPUT_BUTTON3);
    EXPECT_EQ(g_PrepShowUnitStatus, 1);
    Press(INPUT_BUTTON3);
    EXPECT_EQ(g_PrepShowUnitStatus, 0);
    Press(INPUT_BUTTON2);
    EXPECT_EQ(g_PrepScreen, PREP_TOP_MENU);
}

// ---- What a save could restore --------------------------------------------------------

TEST_F(Preparation, HostileStatesRunWithoutReadingOutsideTheTables)
{
    struct Hostile {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing and work on
        // globals.
        void (*apply)();
    };
    const Hostile cases[] = {
        {"chapter below", [] { g_Chapter = -3; }},
        {"chapter above", [] { g_Chapter = 25; }},
        {"money and time at the limits", [] { g_BattleMap.money = INT_MIN; g_SaveData.gamePlaySeconds = INT_MAX; }},
        {"negative time", [] { g_SaveData.gamePlaySeconds = INT_MIN; g_BattleMap.money = INT_MAX; }},
        {"slot count below", [] { g_DeploySlotCount = -5; }},
        {"slot count above", [] { g_DeploySlotCount = 1000; }},
        {"cells off the map", [] { for (int i = 0; i < kDeploySlotMax; ++i) g_DeploySlotX[i] = 5000, g_DeploySlotY[i] = -40; }},
        {"presence out of range", [] { for (CPlayerCharacter* u : g_Field.players) u->mapPresence = 77; }},
        {"joined out of range", [] { for (CPlayerCharacter* u : g_Field.players) u->joined = 200; }},
        {"nobody listed", [] { for (CPlayerCharacter* u : g_Field.players) u->joined = 0; }},
        {"cursors astray", [] { g_OrganiseCursor = INT_MIN; g_PrepTopCursor = 999; g_PrepUnit = 99; g_OrganiseKeyRepeat = INT_MAX; g_PrepTopKeyRepeat = INT_MAX; }},
        {"frame at the wrap", [] { g_PrepFrame = kPrepFrameWrap - 1; }},
    };
    for (const Hostile& c : cases) {
        for (int32_t screen : {PREP_TOP_MENU, PREP_ORGANISE, PREP_MAP, PREP_TUTORIAL}) {
            SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(screen));
            // Opening comes first and the hostile values after it, since Open itself writes the
            // chapter, the party and the presence and would wipe out several of them.
            Open(5, 6, false);
            c.apply();
            g_PrepScreen = screen;
            // Two decides, a held up, a down and button 3, with releases in between, take the
            // screen through its input paths while the bad values are in place. A decide may
            // change the sub-screen, so the range checks below go by the one the case started in.
            for (int b : std::initializer_list<int>{INPUT_BUTTON1, 0, INPUT_UP, INPUT_UP, 0, INPUT_BUTTON1, INPUT_DOWN, INPUT_BUTTON3, 0})
                Frame(static_cast<uint16_t>(b));
            // The cursors of the sub-screen that ran are back in their ranges.
            if (screen == PREP_TOP_MENU) {
                EXPECT_GE(g_PrepTopCursor, 0);
                EXPECT_LT(g_PrepTopCursor, kPrepTopEntryCount);
            }
            if (screen == PREP_ORGANISE) {
                EXPECT_TRUE(g_OrganiseCursor == ORGANISE_SORTIE_ENTRY ||
                            (g_OrganiseCursor >= 0 && g_OrganiseCursor < kOrganiseListMax))
                    << g_OrganiseCursor;
            }
            // For the case that starts at kPrepFrameWrap - 1, the nine frames cross the limit, so
            // the counter must have wrapped round instead of growing past it.
            EXPECT_GE(g_PrepFrame, 0);
            EXPECT_LT(g_PrepFrame, kPrepFrameWrap);
            // Back to sane values for the next case.
            g_Chapter = 5;
            g_BattleMap.money = 0;
            g_SaveData.gamePlaySeconds = 0;
            // A case may have moved the chapter flow on, so the scene is put back together with
            // the globals that SetUp leaves alone.
            g_Scene = SCENE_PREPARATION;
            g_StoryFlowActive = 1;
            // Empties the script and resets the party as before a new test, so no mask or unit
            // state carries over into the next case.
            SetUp();
        }
    }
}

}  // namespace
