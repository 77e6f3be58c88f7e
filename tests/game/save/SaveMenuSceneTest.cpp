// The save and load menus as a player meets them: the title's load menu,
// its delete and copy modes and the resume menu drawn over the sample saves
// (requests as tables, golden frames), the story's save screen, and games
// saved through the menus that load back the same, by keys in the real game.
#include "tests/game/save/SaveMenuWorld.h"
#include "tests/game/save/SlotTestWorld.h"

#include "game/adv/ADVManager.h"
#include "game/adv/BasicADVLayer.h"
#include "game/battle/CBattleMap.h"
#include "game/camp/Preparation.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/ChapterTable.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"
#include "game/unit/CPlayerCharacter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using harness::DrawRecord;
using menutest::MenuGame;

// Top left corners of the boxes. A page fills column by column, so box i stands at column i / 4
// and row i % 4: box 5 is at (477, 179).
const int kColumnX[] = {87, 477, 867};
const int kRowY[] = {74, 179, 284, 389};

// An expected draw: the part of the sheet it takes, where it lands on the screen, and its depth.
struct Quad {
    KestaRect source, dest;
    float z;
};

// Floats are compared exactly, which works because the expected positions and sizes are whole
// numbers.
bool SameQuad(const DrawRecord& r, const Quad& q)
{
    const auto same = [](const KestaRect& a, const KestaRect& b) {
        return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
    };
    return same(r.source, q.source) && same(r.dest, q.dest) && r.z == q.z;
}

// Fractions are cut off, so two quads that differ by less than a pixel can print alike in a
// failure.
std::string Describe(const KestaRect& s, const KestaRect& d, float z)
{
    return "(" + std::to_string(int(s.x)) + "," + std::to_string(int(s.y)) + "," + std::to_string(int(s.w)) + "," +
           std::to_string(int(s.h)) + ") at (" + std::to_string(int(d.x)) + "," + std::to_string(int(d.y)) + "," +
           std::to_string(int(d.w)) + "," + std::to_string(int(d.h)) + ") z " + std::to_string(int(z));
}

// Compares in draw order, index by index. The size check comes first so that got is not read past
// its end; when it fails, it leaves this helper but not the test that called it.
void ExpectQuads(const std::vector<DrawRecord>& got, const std::vector<Quad>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_TRUE(SameQuad(got[i], want[i]))
            << i << ": got " << Describe(got[i].source, got[i].dest, got[i].z) << ", want "
            << Describe(want[i].source, want[i].dest, want[i].z);
}

// The font string at (x, y), or null.
const DrawRecord* StringAt(const std::vector<DrawRecord>& strings, float x, float y)
{
    // The result points into the caller's vector. Keep that vector in a variable for as long as
    // the record is used.
    for (const DrawRecord& r : strings)
        if (r.dest.x == x && r.dest.y == y)
            return &r;
    return nullptr;
}

class SaveMenuScene : public MenuGame {
protected:
    // The chapter-2 sample loaded from the title, then `start`: the chapter
    // flow's next step, as the story reaches it.
    static void LoadChapter2Then(void (*start)())
    {
        // The scene must have changed before start runs, since the load decides the chapter that
        // the next step belongs to.
        ChooseFromTitle(0, menutest::kChapter2Slot);
        UntilLoaded();
        ASSERT_EQ(g_Chapter, 2);
        start();
    }
    // From the title's main menu into the load menu (entry 0) or the resume
    // menu (entry 1), and decide on the slot the grid shows.
    static void ChooseFromTitle(int entry, int slot)
    {
        // Some tests call ReturnToTitle just before this, so the game gets 30 frames before the
        // title is expected.
        Steps(30);
        ASSERT_EQ(g_Scene, SCENE_TITLE);
        g_TitleRecord.cursor = entry;
        // A page holds 12 slots, so slot 18 is cursor 6 on page 1. Both are set before the menu
        // opens, and the second press below decides on them.
        g_SaveData.cursor = slot % 12;
        g_SaveData.page = slot / 12;
        Press(menutest::kKeyDecide);
        ASSERT_EQ(g_TitleState, entry == 0 ? TITLE_LOAD_MENU : TITLE_RESUME_MENU);
        Press(menutest::kKeyDecide);
    }
    // Frames until the title has loaded the chosen slot (the frame in which
    // the scene changed).
    static void UntilLoaded()
    {
        // The limit of 120 frames turns a load that never comes into a failure instead of an
        // endless loop. Stopping at the change of scene keeps later frames from altering the state
        // that is compared with the saved one.
        for (int i = 0; i < 120 && g_Scene == SCENE_TITLE; ++i)
            Steps(1);
        ASSERT_NE(g_Scene, SCENE_TITLE);
    }
    // Holds decide until the save menu has written `path`; the game's state
    // at that frame.
    static std::string SaveByDecide(const std::string& path)
    {
        Steps(2);
        harness::PressKey(menutest::kKeyDecide);
        // The path must not exist beforehand, or the loop ends at once and the state is taken
        // before anything was saved.
        for (int i = 0; i < 4 && !Exists(path); ++i)
            Steps(1);
        // Taken before the key is released and before another frame runs, so it is the state that
        // went into the file.
        const std::string state = slottest::GameStateText();
        harness::ReleaseKey(menutest::kKeyDecide);
        EXPECT_TRUE(Exists(path));
        return state;
    }
};

// ---- The load menu ----

TEST_F(SaveMenuScene, TheLoadMenuDrawsUsedAndEmptyBoxesTheSaveStepAndTheButtons)
{
    // Cursor 12 is the delete button. The two bands that mark the cursor therefore cross there, at
    // y 510 and x 420, over the button at (374, 500).
    OpenTitleMenu(TITLE_LOAD_MENU, SAVEMENU_LOAD, 12, 0);
    std::vector<Quad> want = {
        {{0, 720, 1280, 52}, {0, 510, 1280, 52}, 32792},
        {{676, 0, 58, 720}, {420, 0, 58, 720}, 32792},
    };
    for (int i = 0; i < 12; ++i) {
        const float x = kColumnX[i / 4], y = kRowY[i % 4];
        // Used boxes take the second strip of the sheet, 93 pixels down, and empty ones the first.
        // The samples fill the slots below kFirstEmptySlot.
        const float d = i < menutest::kFirstEmptySlot ? 1 : 0;
        want.push_back({{0, 93 * d, 327, 93}, {x, y, 327, 93}, 32778});
        if (i == menutest::kSaveStepSlot)
            want.push_back({{994, 0, 53, 54}, {x + 260, y + 30, 53, 54}, 32778});
    }
    // A loop of its own, because the numbers are requested after all the boxes. The sheet has six
    // to a row, each 36 by 49, so i = 7 is taken from (36, 533).
    for (int i = 0; i < 12; ++i) {
        const float x = kColumnX[i / 4], y = kRowY[i % 4];
        want.push_back({{36.0f * (i % 6), 484.0f + 49 * (i / 6), 36, 49}, {x + 4, y + 40, 36, 49}, 32778});
    }
    want.push_back({{0, 426, 142, 58}, {374, 500, 142, 58}, 32777});
    want.push_back({{142, 368, 142, 58}, {765, 500, 142, 58}, 32777});
    ExpectQuads(Requests("save.png"), want);

    std::vector<DrawRecord> bar;
    // Other pieces of this sheet are drawn elsewhere on the screen, so only the row at y 5 is
    // compared.
    for (const DrawRecord& r : Requests("jougebar.png"))
        if (r.dest.y == 5.0f)
            bar.push_back(r);
    ExpectQuads(bar, {
                         {{114, 349, 114, 48}, {200, 5, 114, 48}, 32767},
                         {{433, 349, 105, 47}, {520, 5, 105, 47}, 32767},
                         {{588, 349, 32, 47}, {640, 5, 33, 47}, 32767},
                         {{876, 349, 35, 47}, {690, 5, 35, 47}, 32767},
                         {{716, 349, 32, 47}, {730, 5, 33, 47}, 32767},
                     });

    // Play times (fixed pitch) and dates (proportional, the year without
    // its century) of a used box and an empty one, and the chapter texts.
    const std::vector<DrawRecord> strings = Strings();
    struct Text {
        float x, y;
        const char* text;
        KestaDrawKind kind;
    };
    // 40115 seconds are 11 hours, 8 minutes and 35 seconds. Hours stand 190 and minutes 222 pixels
    // into the box, and the date starts at 32.
    const Text texts[] = {
        {87 + 190, 179 + 10, "11", KestaDrawKind::FontString},  // slot 1: 40115 s
        {87 + 222, 179 + 10, "8", KestaDrawKind::FontString},
        {87 + 32, 179 + 10, "26", KestaDrawKind::FontStringP},
        {87 + 65, 179 + 10, "12", KestaDrawKind::FontStringP},
        {87 + 95, 179 + 10, "17", KestaDrawKind::FontStringP},
        {477 + 190, 179 + 10, "0", KestaDrawKind::FontString},  // slot 5: empty
        {477 + 222, 179 + 10, "0", KestaDrawKind::FontString},
        {87 + 50, 179 + 50, ChapterLabel(9).c_str(), KestaDrawKind::FontStringP},
        {87 + 100, 179 + 50, ChapterTitle(9).c_str(), KestaDrawKind::FontStringP},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(testing::Message() << t.x << "," << t.y);
        const DrawRecord* r = StringAt(strings, t.x, t.y);
        // Fatal, because the lines below read through the pointer.
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->text, t.text);
        EXPECT_EQ(r->kind, t.kind);
        EXPECT_EQ(r->z, 32778.0f);
    }
    EXPECT_EQ(StringAt(strings, 477 + 32, 179 + 10), nullptr) << "an empty slot shows no date";
    EXPECT_EQ(StringAt(strings, 477 + 50, 179 + 50), nullptr) << "nor a chapter";
    EXPECT_TRUE(MatchesGolden("save_load_menu"));
}

TEST_F(SaveMenuScene, TheCursorEasesAcrossTheGridFastThenSlowerAndSnaps)
{
    OpenTitleMenu(TITLE_LOAD_MENU, SAVEMENU_LOAD, 0, 0);
    // Entry 0 is the x the cursor is heading for, and entry 2 the x at which it is shown. Both lie
    // 14 pixels left of the box: 87 - 14 = 73 here, and 867 - 14 = 853 for box 8.
    ASSERT_EQ(g_SaveData.slotCursor[2], 73.0f);
    g_SaveData.cursor = 8;  // 780 pixels to the right, same row
    struct Point {
        int frames;
        float shownX;
    };
    // 30 a frame while more than 70 remain, then 4 while more than 20, then
    // 2 while more than 5, then onto the target.
    const Point points[] = {{1, 103}, {24, 793}, {25, 797}, {34, 833}, {35, 835}, {42, 849}, {43, 853}, {50, 853}};
    // From 73 there are 780 pixels to go. 24 frames of 30 reach 793 with 60 left, ten of 4 reach
    // 833 with 20 left, and eight of 2 reach 849 with 4 left. Frame 43 then lands on 853, and the
    // cursor stays there.
    int done = 0;
    for (const Point& p : points) {
        // The table gives frames from the start, so only the difference from the last point is
        // run.
        Steps(p.frames - done);
        done = p.frames;
        EXPECT_EQ(g_SaveData.slotCursor[2], p.shownX) << "after " << p.frames << " frames";
        EXPECT_EQ(g_SaveData.slotCursor[0], 853.0f);
        EXPECT_EQ(g_SaveData.slotCursor[3], 63.0f);
    }
    const std::vector<DrawRecord> bands = Requests("save.png");
    ASSERT_GE(bands.size(), 2u);
    EXPECT_EQ(bands[1].dest.x, 853.0f) << "the vertical band stands at the shown x";
}

TEST_F(SaveMenuScene, TheDeleteConfirmationShowsThePanelTheAnswerAndTheSlotNumber)
{
    OpenTitleMenu(TITLE_LOAD_MENU, SAVEMENU_DELETE, 1, 0);
    // The confirmation is opened by hand with the answer 0, yes, so no key press is needed to
    // reach it.
    g_SaveData.confirmOpen = 1;
    g_SaveData.confirmChoice = 0;
    Steps(2);
    std::vector<DrawRecord> panel;
    // In the delete mode just the panel and the marked answer are expected at this depth. The two
    // buttons, which the load mode draws at the same depth, must be absent.
    for (const DrawRecord& r : Requests("save.png"))
        if (r.z == 32777.0f)
            panel.push_back(r);
    ExpectQuads(panel, {
                           {{734, 70, 430, 205}, {430, 200, 430, 205}, 32777},
                           {{849, 0, 92, 33}, {506, 332, 92, 33}, 32777},
                       });
    const std::vector<DrawRecord> numbers = Strings("font_white26.zot");
    // Slots are counted from 1 on the screen, so cursor 1 on page 0 shows a 2.
    const DrawRecord* number = StringAt(numbers, 595, 233);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->text, "2");
    EXPECT_TRUE(MatchesGolden("save_delete_confirm"));
}

TEST_F(SaveMenuScene, TheCopyTargetShowsTheSourceFrameOnlyOnItsPage)
{
    g_SaveData.copySource = menutest::kChapter9Slot;
    g_SaveData.copySourcePage = 0;
    // The corner of the source's box. Its frame is drawn 11 pixels to the left and 14 above, at
    // (76, 165). The cursor's frame keeps the same distance from box 6 at (477, 284).
    g_SaveData.copySourceBox[0] = 87;
    g_SaveData.copySourceBox[1] = 179;
    OpenTitleMenu(TITLE_LOAD_MENU, SAVEMENU_COPY_TARGET, 6, 0);
    const auto frames = [] {
        std::vector<DrawRecord> found;
        // Both frames lie in the sheet at x 327, which tells them from the other pieces.
        for (const DrawRecord& r : Requests("save.png"))
            if (r.source.x == 327.0f)
                found.push_back(r);
        return found;
    };
    ExpectQuads(frames(), {
                              {{327, 342, 349, 114}, {76, 165, 349, 114}, 32778},
                              {{327, 456, 349, 114}, {466, 270, 349, 114}, 32778},
                          });
    EXPECT_TRUE(MatchesGolden("save_copy_target"));
    // The source was chosen on page 0, so on page 1 only the cursor's frame is left.
    g_SaveData.page = 1;
    Steps(1);
    ExpectQuads(frames(), {{{327, 456, 349, 114}, {466, 270, 349, 114}, 32778}});
}

TEST_F(SaveMenuScene, SummariesFromDamagedFilesStayWithinTheSheetAndTheTables)
{
    const int s = 7;
    // The bad values go straight into the summaries in memory. Slot 7 is on page 0, so its box is
    // among those drawn.
    g_SaveData.slotDifficulty[s] = 9;
    g_SaveData.slotChapter[s] = 400;
    g_SaveData.slotStep[s] = -3;
    // Written as a subtraction because 2147483648 does not fit an int, so the lowest value cannot
    // be written as one literal.
    g_SaveData.slotPlaySeconds[s] = -2147483647 - 1;
    g_SaveData.slotDate[SAVEDATE_YEAR][s] = 2147483647;
    g_SaveData.slotDate[SAVEDATE_MONTH][s] = -5;
    g_SaveData.slotDate[SAVEDATE_DAY][s] = 0;
    OpenTitleMenu(TITLE_LOAD_MENU, SAVEMENU_LOAD, 0, 0);
    const float x = kColumnX[s / 4], y = kRowY[s % 4];
    bool boxDrawn = false;
    for (const DrawRecord& r : Requests("save.png")) {
        // 1594 and 775 are the limits for the sheet's right and lower edges. A difficulty used
        // unchecked as an index would reach beyond them.
        EXPECT_LE(r.source.x + r.source.w, 1594.0f);
        EXPECT_LE(r.source.y + r.source.h, 775.0f);
        if (r.dest.x == x && r.dest.y == y) {
            boxDrawn = true;
            EXPECT_EQ(r.source.y, 0.0f) << "a difficulty outside 0-3 shows the empty box";
        }
    }
    EXPECT_TRUE(boxDrawn);
    const std::vector<DrawRecord> strings = Strings();
    EXPECT_EQ(StringAt(strings, x + 50, y + 50), nullptr) << "no label outside the tables";
    ASSERT_NE(StringAt(strings, x + 190, y + 10), nullptr);
    // -2147483648 / 3600 rounds toward zero to -596523.
    EXPECT_EQ(StringAt(strings, x + 190, y + 10)->text, "-596523");
    ASSERT_NE(StringAt(strings, x + 32, y + 10), nullptr);
    // The year is shown less 2000, as 2026 shows 26, so 2147483647 becomes 2147481647. The
    // negative month is not drawn at all.
    EXPECT_EQ(StringAt(strings, x + 32, y + 10)->text, "2147481647");
    EXPECT_EQ(StringAt(strings, x + 65, y + 10), nullptr);
}

// ---- The resume menu and the suspend save ----

TEST_F(SaveMenuScene, ASuspendedGameShowsInTheResumeMenuResumesOnTheMapAndItsFileGoes)
{
    LoadChapter2Then([] {
        g_BattleMap.StartStage();
        StartBattleMap();
    });
    // Differs from the 2712 seconds in the slot file on purpose. 4000 seconds show as 1 hour in
    // the resume menu and 2712 would show as 0, so the hour proves that the suspend file was read.
    g_SaveData.gamePlaySeconds = 4000;
    g_SaveData.slot = menutest::kChapter2Slot;
    // The mode makes WriteSlot write the suspend file and leave the slot file as it is.
    g_SaveData.menuMode = SAVEMENU_SUSPEND;
    ASSERT_TRUE(g_SaveData.WriteSlot());
    g_BattleMap.ReturnToTitle();
    Steps(30);
    // Anything but 0 here means that the slot has a suspended game.
    ASSERT_EQ(g_SaveData.suspendDifficulty[menutest::kChapter2Slot], 1);

    OpenTitleMenu(TITLE_RESUME_MENU, SAVEMENU_RESUME, 0, 0);
    g_SaveData.promptOpen = 1;
    g_SaveData.promptChoice = 0;
    Steps(2);
    std::vector<DrawRecord> quads = Requests("save.png");
    // Captures quads by reference, so after the vector is filled from another sheet below, the
    // same lambda searches the new draws.
    const auto has = [&quads](const Quad& q) {
        for (const DrawRecord& r : quads)
            if (SameQuad(r, q))
                return true;
        return false;
    };
    EXPECT_TRUE(has({{941, 0, 53, 54}, {347, 104, 53, 54}, 32778})) << "the suspend marker";
    EXPECT_TRUE(has({{327, 114, 349, 114}, {76, 60, 349, 114}, 32778})) << "the cursor frame";
    EXPECT_TRUE(has({{1164, 70, 430, 205}, {430, 200, 430, 205}, 32767})) << "the prompt";
    EXPECT_TRUE(has({{849, 0, 92, 33}, {506, 332, 92, 33}, 32767})) << "yes";
    quads = Requests("jougebar.png");
    EXPECT_TRUE(has({{228, 349, 165, 48}, {200, 5, 165, 48}, 32767})) << "the label";
    const std::vector<DrawRecord> strings = Strings();
    const DrawRecord* hours = StringAt(strings, 87 + 190, 74 + 12);
    ASSERT_NE(hours, nullptr);
    EXPECT_EQ(hours->text, "1");
    EXPECT_TRUE(MatchesGolden("save_resume_prompt"));

    // The player resumes it: the prompt opens on "no", left makes it "yes".
    g_SaveData.promptOpen = 0;
    g_TitleState = TITLE_MENU;
    ChooseFromTitle(1, menutest::kChapter2Slot);
    EXPECT_EQ(g_SaveData.promptOpen, 1);
    EXPECT_EQ(g_SaveData.promptChoice, 1);
    Press(menutest::kKeyLeft);
    Press(menutest::kKeyDecide);
    EXPECT_EQ(g_SaveData.busy, 1);
    UntilLoaded();
    EXPECT_EQ(g_Scene, SCENE_BATTLE_MAP);
    EXPECT_EQ(g_SaveData.gamePlaySeconds, 2712) << "a resumed game takes the slot file's play time";
    // A suspended game can be resumed once: loading it removes its file and clears its summary.
    EXPECT_FALSE(Exists(SuspendPath(menutest::kChapter2Slot)));
    EXPECT_EQ(g_SaveData.suspendDifficulty[menutest::kChapter2Slot], 0);
    EXPECT_TRUE(Exists(SlotPath(menutest::kChapter2Slot))) << "the slot file stays";
    // The test ends on the battle map, so the stage that was loaded is taken down here.
    DestroyStageObjects();
}

// ---- The save menu and games that load back the same ----

TEST_F(SaveMenuScene, SavedBetweenChaptersTheGameLoadsBackTheSame)
{
    // A player loads the chapter-2 sample and the story reaches its save step.
    ADVManagerBase* const managers[] = {ADVManager::getInstance(), ADVMapManager::getInstance()};
    for (ADVManagerBase* manager : managers) {
        ASSERT_NE(manager->layer(), nullptr);
        // 99 is none of the waits in the table below, so the values found after the load can only
        // have been set by it.
        manager->layer()->settings().characterWait = 99;
        manager->layer()->settings().punctuationWait = 99;
    }
    ChooseFromTitle(0, menutest::kChapter2Slot);
    UntilLoaded();
    EXPECT_EQ(g_Chapter, 2);
    // The load gives both talk managers the saved message speed.
    const int32_t waits[3][2] = {{2, 20}, {1, 12}, {0, 5}};
    // The speed indexes the table below, so its range is checked first.
    ASSERT_GE(g_MessageSpeed, 0);
    ASSERT_LE(g_MessageSpeed, 2);
    for (ADVManagerBase* manager : managers) {
        EXPECT_EQ(manager->layer()->settings().characterWait, waits[g_MessageSpeed][0]);
        EXPECT_EQ(manager->layer()->settings().punctuationWait, waits[g_MessageSpeed][1]);
    }
    StartSavePrompt();
    g_SaveData.cursor = 0;
    g_SaveData.page = 0;
    Steps(40);
    EXPECT_TRUE(MatchesGolden("save_scene6"));
    std::vector<DrawRecord> label;
    for (const DrawRecord& r : Requests("jougebar.png"))
        if (r.source.y == 349.0f && r.dest.x == 200.0f)
            label.push_back(r);
    ExpectQuads(label, {{{0, 349, 114, 48}, {200, 5, 114, 48}, 32767}});

    // Right moves on by a column of four and down by one: 0, then 4, then 5. Slot 5 is empty in
    // the samples, as SaveByDecide needs.
    Press(menutest::kKeyRight);
    Press(menutest::kKeyDown);
    ASSERT_EQ(g_SaveData.cursor, 5);
    const int s = 5;
    const std::string saved = SaveByDecide(SlotPath(s));
    Steps(1);
    EXPECT_EQ(g_Scene, SCENE_SAVE) << "the menu stays open";
    EXPECT_EQ(g_SaveData.slotChapter[s], 2);
    EXPECT_EQ(g_SaveData.slotStep[s], STEP_SAVE_PROMPT);
    EXPECT_EQ(g_SaveData.slotPlaySeconds[s], g_SaveData.gamePlaySeconds);
    // Cancel marks the save step as done, and the chapter flow then moves on to chapter 3.
    Press(menutest::kKeyCancel);
    EXPECT_EQ(g_ChapterStepDone, 1);
    Steps(2);
    EXPECT_EQ(g_Chapter, 3) << "the chapter flow went on";

    g_BattleMap.ReturnToTitle();
    ChooseFromTitle(0, s);
    UntilLoaded();
    // The state in the frame of the save is compared with the state in the frame in which the load
    // left the title.
    slottest::ExpectSameState(saved, slottest::GameStateText());
}

TEST_F(SaveMenuScene, SavedFromThePreparationScreenTheMapLoadsBackTheSameAndSavesTheSameBytes)
{
    LoadChapter2Then(&StartPreparation);
    Steps(5);
    ASSERT_EQ(g_Scene, SCENE_PREPARATION);
    // The top menu's save entry, as the preparation screen opens it.
    g_SaveData.ResetMenu();
    g_SaveData.menuMode = SAVEMENU_SAVE_PREP;
    g_SaveData.cursor = 6;
    g_SaveData.page = 1;
    g_PrepScreen = PREP_SAVE;
    Steps(2);
    int helpBars = 0;
    for (const DrawRecord& r : Requests("jougebar.png"))
        helpBars += r.source.y == 215.0f ? 1 : 0;
    EXPECT_EQ(helpBars, 1) << "the preparation screen's own help line; the save menu draws none there";
    const int s = 18;
    const std::string saved = SaveByDecide(SlotPath(s));
    EXPECT_EQ(g_PrepScreen, PREP_TOP_MENU);
    const std::string bytes = Stored(SlotPath(s));

    g_BattleMap.ReturnToTitle();
    ChooseFromTitle(0, s);
    UntilLoaded();
    EXPECT_EQ(g_Scene, SCENE_PREPARATION);
    slottest::ExpectSameState(saved, slottest::GameStateText());
    // The loaded game is written again to the same slot. A value that was lost or changed on the
    // way through the file would make the bytes differ.
    g_SaveData.menuMode = SAVEMENU_SAVE_PREP;
    g_SaveData.slot = s;
    ASSERT_TRUE(g_SaveData.WriteSlot());
    EXPECT_EQ(Stored(SlotPath(s)), bytes);
    g_BattleMap.ReturnToTitle();
}

}  // namespace
