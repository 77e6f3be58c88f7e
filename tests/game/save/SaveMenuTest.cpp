// The save and load menus' updates, called directly in the booted game with
// chosen buttons: the grid's moves and sounds, the mode transitions, loading,
// resuming, deleting and copying over the sample saves, the save menu's
// three modes, and values from outside the grid.
#include "tests/game/save/SaveMenuWorld.h"

#include "game/camp/Preparation.h"
#include "game/save/SaveData.h"
#include "game/save/SaveFolder.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"
#include "game/shell/VirtualButtons.h"
#include "game/shell/WipeManager.h"
#include "platform/PlatTextFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using menutest::MenuGame;
using Sounds = std::vector<std::string>;

const std::string kFocus = "SE/title_focus.wav";
const std::string kPage = "SE/page.wav";
const std::string kDecide = "SE/title_focusdecide.wav";
const std::string kCancel = "SE/focus_cancel.wav";

// Bit masks, joined with | when a test presses several at once. As compile-time constants they can
// be joined inside the braces of a table without a narrowing error.
constexpr uint16_t kUp = INPUT_UP, kDown = INPUT_DOWN, kLeft = INPUT_LEFT, kRight = INPUT_RIGHT;
constexpr uint16_t kOk = INPUT_BUTTON1, kBack = INPUT_BUTTON2, kNext = INPUT_BUTTON5;

class SaveMenu : public MenuGame {
protected:
    // Sets these three fields and no others. An open confirmation, the busy flag or the chosen
    // slot stay as the last call left them, so tests reset those themselves.
    static void Grid(int mode, int cursor, int page)
    {
        g_SaveData.menuMode = mode;
        g_SaveData.cursor = cursor;
        g_SaveData.page = page;
    }
    // Each of these runs one update with the given buttons, without the title or the drawing
    // around it.
    static void Load(uint16_t buttons) { Run(&CSaveData::UpdateLoadMenu, buttons); }
    static void Resume(uint16_t buttons) { Run(&CSaveData::UpdateResumeMenu, buttons); }
    static void Save(uint16_t buttons) { Run(&CSaveData::UpdateSaveMenu, buttons); }
};

// ---- The grid ----

TEST_F(SaveMenu, TheCursorMovesAcrossBoxesButtonsAndPages)
{
    // Up, right and the page button in one update take cursor 6 to 5, then to 9, then turn the
    // page, and the two moves sound only once. Pages wrap around five, so -7 becomes 3, and 12
    // becomes 2 before the button turns it to 3. A cursor outside the grid goes to 0.
    struct Case {
        int mode, cursor, page;
        uint16_t buttons;
        int wantCursor, wantPage;
        Sounds sounds;
    };
    const Case cases[] = {
        // The load menu: down from a column's bottom reaches the delete
        // button, up stops at a column's top, the buttons lead back up.
        {SAVEMENU_LOAD, 3, 0, kDown, 12, 0, {kFocus}},
        {SAVEMENU_LOAD, 7, 0, kDown, 12, 0, {kFocus}},
        {SAVEMENU_LOAD, 11, 2, kDown, 12, 2, {kFocus}},
        {SAVEMENU_LOAD, 1, 0, kDown, 2, 0, {kFocus}},
        {SAVEMENU_LOAD, 0, 0, kUp, 0, 0, {}},
        {SAVEMENU_LOAD, 4, 0, kUp, 4, 0, {}},
        {SAVEMENU_LOAD, 8, 0, kUp, 8, 0, {}},
        {SAVEMENU_LOAD, 12, 0, kUp, 3, 0, {kFocus}},
        {SAVEMENU_LOAD, 13, 0, kUp, 7, 0, {kFocus}},
        {SAVEMENU_LOAD, 12, 0, kRight, 13, 0, {kFocus}},
        {SAVEMENU_LOAD, 13, 0, kLeft, 12, 0, {kFocus}},
        {SAVEMENU_LOAD, 12, 0, kDown, 12, 0, {}},
        {SAVEMENU_LOAD, 13, 1, kNext, 13, 1, {}},
        // Every other mode wraps within the column; the buttons stay out of reach.
        {SAVEMENU_SAVE, 0, 0, kUp, 3, 0, {kFocus}},
        {SAVEMENU_SAVE, 4, 0, kUp, 7, 0, {kFocus}},
        {SAVEMENU_SAVE, 8, 0, kUp, 11, 0, {kFocus}},
        {SAVEMENU_SAVE, 3, 0, kDown, 0, 0, {kFocus}},
        {SAVEMENU_SAVE, 11, 0, kDown, 8, 0, {kFocus}},
        {SAVEMENU_SAVE_PREP, 7, 0, kDown, 4, 0, {kFocus}},
        {SAVEMENU_CLEAR_SAVE, 3, 0, kDown, 0, 0, {kFocus}},
        {SAVEMENU_RESUME, 0, 0, kUp, 3, 0, {kFocus}},
        {SAVEMENU_DELETE, 3, 0, kDown, 0, 0, {kFocus}},
        {SAVEMENU_COPY_SOURCE, 11, 0, kDown, 8, 0, {kFocus}},
        {SAVEMENU_COPY_TARGET, 4, 0, kUp, 7, 0, {kFocus}},
        // Right and left across the pages keep the row; pages wrap.
        {SAVEMENU_SAVE, 2, 0, kRight, 6, 0, {kFocus}},
        {SAVEMENU_SAVE, 9, 0, kRight, 9, 1, {kPage}},
        {SAVEMENU_SAVE, 9, 4, kRight, 9, 0, {kPage}},
        {SAVEMENU_SAVE, 1, 0, kLeft, 1, 4, {kPage}},
        {SAVEMENU_LOAD, 6, 3, kLeft, 2, 3, {kFocus}},
        // The page button turns the page and keeps the index.
        {SAVEMENU_SAVE, 5, 4, kNext, 5, 0, {kPage}},
        {SAVEMENU_LOAD, 10, 2, kNext, 10, 3, {kPage}},
        // Buttons apply one after the other: down to the delete button, then
        // up from it.
        {SAVEMENU_LOAD, 3, 0, kDown | kUp, 3, 0, {kFocus}},
        {SAVEMENU_SAVE, 6, 1, kUp | kRight | kNext, 9, 2, {kFocus, kPage}},
        // Values from outside the grid are brought into it first.
        {SAVEMENU_SAVE, 99, 0, 0, 0, 0, {}},
        {SAVEMENU_LOAD, -3, 0, 0, 0, 0, {}},
        {SAVEMENU_SAVE, 0, -7, 0, 0, 3, {}},
        {SAVEMENU_SAVE, 0, 12, kNext, 0, 3, {kPage}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " cursor " << c.cursor << " page " << c.page
                                        << " buttons 0x" << std::hex << c.buttons);
        Grid(c.mode, c.cursor, c.page);
        // Marked after the grid is set and before the update, so the list holds the sounds of this
        // row alone.
        const size_t mark = SoundMark();
        Run(&CSaveData::MoveSlotCursor, c.buttons);
        EXPECT_EQ(g_SaveData.cursor, c.wantCursor);
        EXPECT_EQ(g_SaveData.page, c.wantPage);
        EXPECT_EQ(SoundsSince(mark), c.sounds);
    }
}

TEST_F(SaveMenu, WhileBusyNothingMovesAndSavingModesTakeTheSlotFromTheCursorBeforeItMoves)
{
    g_SaveData.busy = 1;
    Grid(SAVEMENU_LOAD, 5, 1);
    size_t mark = SoundMark();
    Run(&CSaveData::MoveSlotCursor, kDown | kRight | kNext);
    EXPECT_EQ(g_SaveData.cursor, 5);
    EXPECT_EQ(g_SaveData.page, 1);
    EXPECT_TRUE(SoundsSince(mark).empty());
    g_SaveData.busy = 0;

    // The slot is page * 12 + cursor as it was before the move: page 2 and cursor 5 give 29
    // although down is pressed as well, and page 4 and cursor 11 give 59, the last slot.
    struct Case {
        int mode, cursor, page;
        uint16_t buttons;
        int wantSlot;
    };
    const Case cases[] = {
        {SAVEMENU_SAVE, 5, 2, kDown, 29},
        {SAVEMENU_SAVE_PREP, 11, 4, kRight, 59},
        {SAVEMENU_CLEAR_SAVE, 0, 0, kUp, 0},
        // A cursor left on a button names no slot (never 60 or 61).
        {SAVEMENU_SAVE, 12, 4, 0, 33},
        {SAVEMENU_SAVE, 13, 4, kUp, 33},
        // Not a saving mode: the slot stays.
        {SAVEMENU_LOAD, 7, 3, 0, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " cursor " << c.cursor << " page " << c.page);
        // 33 is the slot of no row's cursor in a saving mode, so finding it afterwards means that
        // the slot was not touched.
        g_SaveData.slot = 33;
        Grid(c.mode, c.cursor, c.page);
        Run(&CSaveData::MoveSlotCursor, c.buttons);
        EXPECT_EQ(g_SaveData.slot, c.wantSlot);
    }
}

TEST_F(SaveMenu, AButtonNamesNoSlotForTheFileOperations)
{
    const std::vector<std::string> files = SaveFiles();
    // A valid source, so that the copy is refused for its target alone.
    g_SaveData.copySource = menutest::kChapter9Slot;
    for (int cursor : {12, 13}) {
        SCOPED_TRACE(cursor);
        Grid(SAVEMENU_LOAD, cursor, 4);
        // Cursor 12 on page 4 would count as slot 60, just past the last one. The mark in slot 59
        // shows that the number is not pushed back into range either.
        g_SaveData.slotChapter[59] = 7;
        const size_t mark = SoundMark();
        g_SaveData.DeleteSlotFile();
        g_SaveData.CopySlotFile();
        g_SaveData.ReadSlotHeader();
        EXPECT_EQ(SaveFiles(), files);
        EXPECT_EQ(g_SaveData.slotChapter[59], 7);
        EXPECT_TRUE(SoundsSince(mark).empty());
    }
}

// ---- The title's load menu ----

TEST_F(SaveMenu, ModesChangeByTheButtonsAndCancelAsOneTable)
{
    struct Case {
        int mode, cursor;
        uint8_t confirmOpen;
        uint16_t buttons;
        int wantMode, wantCursor, wantTitleState;
        uint8_t wantConfirm;
        Sounds sounds;
    };
    // Decide on a button changes the mode without a sound and puts the cursor on the first box.
    // Cancel goes back one step at a time: an open confirmation, then the copy target, then the
    // source, then the load menu, then the title.
    const Case cases[] = {
        {SAVEMENU_LOAD, 12, 0, kOk, SAVEMENU_DELETE, 0, TITLE_LOAD_MENU, 0, {}},
        {SAVEMENU_LOAD, 13, 0, kOk, SAVEMENU_COPY_SOURCE, 0, TITLE_LOAD_MENU, 0, {}},
        {SAVEMENU_LOAD, 6, 0, kBack, SAVEMENU_LOAD, 6, TITLE_MENU, 0, {kCancel}},
        {SAVEMENU_DELETE, 6, 0, kBack, SAVEMENU_LOAD, 6, TITLE_LOAD_MENU, 0, {kCancel}},
        {SAVEMENU_COPY_SOURCE, 6, 0, kBack, SAVEMENU_LOAD, 6, TITLE_LOAD_MENU, 0, {kCancel}},
        {SAVEMENU_COPY_TARGET, 6, 0, kBack, SAVEMENU_COPY_SOURCE, 6, TITLE_LOAD_MENU, 0, {kCancel}},
        // An open confirmation closes first and the mode stays.
        {SAVEMENU_DELETE, 1, 1, kBack, SAVEMENU_DELETE, 1, TITLE_LOAD_MENU, 0, {kCancel}},
        {SAVEMENU_COPY_TARGET, 1, 1, kBack, SAVEMENU_COPY_TARGET, 1, TITLE_LOAD_MENU, 0, {kCancel}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " cursor " << c.cursor);
        // Set again for each row, because cancel in the load mode leaves this state.
        g_TitleState = TITLE_LOAD_MENU;
        Grid(c.mode, c.cursor, 0);
        g_SaveData.confirmOpen = c.confirmOpen;
        const size_t mark = SoundMark();
        Load(c.buttons);
        EXPECT_EQ(g_SaveData.menuMode, c.wantMode);
        EXPECT_EQ(g_SaveData.cursor, c.wantCursor);
        EXPECT_EQ(g_TitleState, c.wantTitleState);
        EXPECT_EQ(g_SaveData.confirmOpen, c.wantConfirm);
        EXPECT_EQ(SoundsSince(mark), c.sounds);
    }
    // While a load is under way decide and cancel do nothing.
    g_TitleState = TITLE_LOAD_MENU;
    Grid(SAVEMENU_LOAD, 12, 0);
    // Cursor 12 would lead to the delete mode and cancel to the title, so if either button got
    // through, it would show.
    g_SaveData.busy = 1;
    const size_t mark = SoundMark();
    Load(kOk | kBack);
    EXPECT_EQ(g_SaveData.menuMode, SAVEMENU_LOAD);
    EXPECT_EQ(g_TitleState, TITLE_LOAD_MENU);
    EXPECT_TRUE(SoundsSince(mark).empty());
}

TEST_F(SaveMenu, DecideLoadsASlotUpToChapterTwentyAndAnEmptySlotAsANewGame)
{
    struct Case {
        int slot;
        bool starts;
        int wantDifficulty;
    };
    // The difficulty of the game that starts is taken from the slot's summary, so a 2 placed here
    // must come back. An empty slot starts with 1.
    g_SaveData.slotDifficulty[menutest::kChapter9Slot] = 2;  // as a hard game would show
    const Case cases[] = {
        {menutest::kChapter2Slot, true, 1},
        {menutest::kChapter9Slot, true, 2},
        {menutest::kAfterEndingSlot, false, 0},
        {menutest::kFirstEmptySlot, true, 1},
        {40, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        // A load that started leaves this at 1, which would block the next row.
        g_SaveData.busy = 0;
        g_SaveData.difficulty = 0;
        // 59, like the difficulty 0 and the 50 frames around it, is a start value that must
        // survive when nothing is loaded.
        g_SaveData.slot = 59;
        g_TitleStateFrames = 50;
        // The wipe of the row before would otherwise still be set when a slot that does not load
        // is checked.
        ResetWipeManager();
        Grid(SAVEMENU_LOAD, c.slot % 12, c.slot / 12);
        const size_t mark = SoundMark();
        Load(kOk);
        EXPECT_EQ(g_SaveData.busy, c.starts ? 1 : 0);
        EXPECT_EQ(g_SaveData.slot, c.starts ? c.slot : 59);
        EXPECT_EQ(g_SaveData.difficulty, c.wantDifficulty);
        EXPECT_EQ(g_TitleStateFrames, c.starts ? 0 : 50);
        // A load covers the screen with the white wipe and starts the title's frame count again.
        // The save made after the ending does neither.
        EXPECT_EQ(cWipeManagerObj.pattern, c.starts ? cWipeManager::LeftFeed_white : cWipeManager::None);
        EXPECT_EQ(SoundsSince(mark), c.starts ? Sounds{kDecide} : Sounds{});
    }
}

// ---- Delete ----

TEST_F(SaveMenu, DeleteAsksOnlyForAUsedSlotAndYesRemovesItsFile)
{
    Grid(SAVEMENU_DELETE, menutest::kFirstEmptySlot, 0);
    size_t mark = SoundMark();
    Load(kOk);
    EXPECT_EQ(g_SaveData.confirmOpen, 0) << "an empty slot does not react";
    EXPECT_TRUE(SoundsSince(mark).empty());

    // The answer "no" keeps the file; the answer stays for the next time.
    const std::string path = SlotPath(menutest::kChapter9Slot);
    const std::string bytes = Stored(path);
    Grid(SAVEMENU_DELETE, menutest::kChapter9Slot, 0);
    Load(kOk);
    EXPECT_EQ(g_SaveData.confirmOpen, 1);
    // 1 is no and 0 is yes. Left and right both switch between the two.
    Load(kRight);
    EXPECT_EQ(g_SaveData.confirmChoice, 1);
    Load(kOk);
    EXPECT_EQ(g_SaveData.confirmOpen, 0);
    EXPECT_EQ(Stored(path), bytes);

    // The confirmation opens again with the last answer, no, so left is needed to reach yes.
    Load(kOk);
    EXPECT_EQ(g_SaveData.confirmChoice, 1);
    Load(kLeft);
    mark = SoundMark();
    Load(kOk);
    EXPECT_EQ(g_SaveData.confirmOpen, 0);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(SoundsSince(mark), Sounds{kDecide});
    const int s = menutest::kChapter9Slot;
    EXPECT_EQ(g_SaveData.slotDifficulty[s], 0);
    EXPECT_EQ(g_SaveData.slotChapter[s], 0);
    EXPECT_EQ(g_SaveData.slotStep[s], 0);
    EXPECT_EQ(g_SaveData.slotPlaySeconds[s], 0);
    EXPECT_EQ(g_SaveData.slotDate[SAVEDATE_YEAR][s], 0);
    // The dates on disk follow, so the box stays empty after a restart.
    CSaveData reread;
    reread.ReadSaveDatesFile(SaveFolder() + "SaveDate.dat");
    EXPECT_EQ(reread.slotDate[SAVEDATE_YEAR][s], 0);
    // The dates of all slots share one file, so clearing one must leave the others as they were.
    EXPECT_EQ(reread.slotDate[SAVEDATE_YEAR][menutest::kChapter2Slot], 2026);
    EXPECT_EQ(g_SaveData.menuMode, SAVEMENU_DELETE);
}

TEST_F(SaveMenu, ADeletionThatFailsChangesNoSummaryAndPlaysNothing)
{
    namespace fs = std::filesystem;
    const int s = menutest::kChapter9Slot;
    struct Case {
        const char* what;
        void (*replace)(const std::string& path);
        bool remains;
    };
    const Case cases[] = {
        {"vanished", [](const std::string& p) { fs::remove(p); }, false},
        {"a folder",
         [](const std::string& p) {
             // std::filesystem::remove would delete an empty folder too, so this row shows that
             // the menu leaves a folder of that name alone.
             fs::remove(p);
             fs::create_directory(p);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row damages the slot file, so the samples are put back first.
        RestoreSamples();
        c.replace(SlotPath(s));
        Grid(SAVEMENU_DELETE, s, 0);
        g_SaveData.confirmChoice = 0;
        g_SaveData.confirmOpen = 1;
        const size_t mark = SoundMark();
        Load(kOk);
        EXPECT_TRUE(SoundsSince(mark).empty());
        EXPECT_EQ(Exists(SlotPath(s)), c.remains);
        // Play time and date are cleared only when the file was really removed. The difficulty is
        // 0 for another reason: the header is read anew and finds no save.
        EXPECT_EQ(g_SaveData.slotPlaySeconds[s], 40115);
        EXPECT_EQ(g_SaveData.slotDate[SAVEDATE_DAY][s], 17);
        EXPECT_EQ(g_SaveData.slotDifficulty[s], 0) << "the header read shows what is on disk";
    }
}

// ---- Copy ----

TEST_F(SaveMenu, CopyingOntoAnEmptySlotCopiesAtOnceByteForByte)
{
    Grid(SAVEMENU_COPY_SOURCE, menutest::kFirstEmptySlot, 0);
    Load(kOk);
    EXPECT_EQ(g_SaveData.menuMode, SAVEMENU_COPY_SOURCE) << "an empty slot is no source";

    // A suspend file beside the source, to show below that it is left behind. The unnamed stream
    // closes at the end of the statement, so the text is on disk before the copy.
    std::ofstream(SuspendPath(menutest::kChapter9Slot)) << "suspended";
    Grid(SAVEMENU_COPY_SOURCE, menutest::kChapter9Slot, 0);
    Load(kOk);
    EXPECT_EQ(g_SaveData.menuMode, SAVEMENU_COPY_TARGET);
    EXPECT_EQ(g_SaveData.copySource, menutest::kChapter9Slot);
    EXPECT_EQ(g_SaveData.copySourcePage, 0);
    // The corner of the source's box, kept for drawing its frame while a target is chosen: slot 1
    // is column 0, row 1.
    EXPECT_EQ(g_SaveData.copySourceBox[0], 87);
    EXPECT_EQ(g_SaveData.copySourceBox[1], 179);

    // Slot 30, reached as cursor 6 on page 2.
    const int target = 2 * 12 + 6;
    Grid(SAVEMENU_COPY_TARGET, 6, 2);
    const size_t mark = SoundMark();
    Load(kOk);
    EXPECT_EQ(g_SaveData.confirmOpen, 0);
    EXPECT_TRUE(SoundsSince(mark).empty());
    EXPECT_EQ(Stored(SlotPath(target)), Stored(SlotPath(menutest::kChapter9Slot)));
    EXPECT_FALSE(Exists(SuspendPath(target))) << "suspend files are never copied";
    EXPECT_EQ(g_SaveData.slotDifficulty[target], 1);
    EXPECT_EQ(g_SaveData.slotChapter[target], 9);
    EXPECT_EQ(g_SaveData.slotPlaySeconds[target], 40115);
    EXPECT_EQ(g_SaveData.slotDate[SAVEDATE_YEAR][target], 2026);
    EXPECT_EQ(g_SaveData.menuMode, SAVEMENU_COPY_TARGET);
    CSaveData reread;
    reread.ReadSaveDatesFile(SaveFolder() + "SaveDate.dat");
    // The copy takes over the source's date, day 17, rather than getting a new one.
    EXPECT_EQ(reread.slotDate[SAVEDATE_DAY][target], 17);
}

TEST_F(SaveMenu, CopyingOntoAUsedSlotAsksWithTheLastAnswerAndOntoItselfChangesNothing)
{
    g_SaveData.copySource = menutest::kChapter9Slot;
    const std::string targetBytes = Stored(SlotPath(menutest::kChapter2Slot));
    g_SaveData.confirmChoice = 1;  // as the last confirmation left it
    Grid(SAVEMENU_COPY_TARGET, menutest::kChapter2Slot, 0);
    Load(kOk);
    EXPECT_EQ(g_SaveData.confirmOpen, 1);
    EXPECT_EQ(g_SaveData.confirmChoice, 1);
    Load(kOk);
    EXPECT_EQ(g_SaveData.confirmOpen, 0);
    EXPECT_EQ(Stored(SlotPath(menutest::kChapter2Slot)), targetBytes);

    Load(kOk);
    // One press to the right turns the remembered no into yes.
    Load(kRight);
    Load(kOk);
    EXPECT_EQ(Stored(SlotPath(menutest::kChapter2Slot)), Stored(SlotPath(menutest::kChapter9Slot)));
    EXPECT_EQ(g_SaveData.slotChapter[menutest::kChapter2Slot], 9);

    // Onto itself: asked, answered yes, and the file stays byte for byte.
    const std::string own = Stored(SlotPath(menutest::kChapter9Slot));
    // Source and target are now the same slot. It counts as used, so the question comes as for
    // another slot, and yes must not empty the file.
    Grid(SAVEMENU_COPY_TARGET, menutest::kChapter9Slot, 0);
    Load(kOk);
    EXPECT_EQ(g_SaveData.confirmOpen, 1);
    Load(kOk);
    EXPECT_EQ(Stored(SlotPath(menutest::kChapter9Slot)), own);
    EXPECT_EQ(g_SaveData.slotChapter[menutest::kChapter9Slot], 9);
}

TEST_F(SaveMenu, ACopyThatFailsLeavesTheTargetAndItsSummary)
{
    namespace fs = std::filesystem;
    const int target = menutest::kChapter2Slot;
    const std::string targetBytes = Stored(SlotPath(target));
    struct Case {
        const char* what;
        void (*prepare)(const std::string& source, const std::string& target);
        // The fault to raise while the copy is written. A copy goes to a temporary file and is
        // then renamed, so the rows fail one step or the other.
        plat::WriteFault fault;
        bool targetFolder;
    };
    const Case cases[] = {
        {"the source vanished", [](const std::string& s, const std::string&) { fs::remove(s); },
         plat::WriteFault::None, false},
        {"the source is a folder",
         [](const std::string& s, const std::string&) {
             fs::remove(s);
             fs::create_directory(s);
         },
         plat::WriteFault::None, false},
        {"the write fails", [](const std::string&, const std::string&) {}, plat::WriteFault::Write, false},
        {"the rename fails", [](const std::string&, const std::string&) {}, plat::WriteFault::Rename, false},
        {"the target is a folder",
         [](const std::string&, const std::string& t) {
             fs::remove(t);
             fs::create_directory(t);
         },
         plat::WriteFault::None, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestoreSamples();
        c.prepare(SlotPath(menutest::kChapter9Slot), SlotPath(target));
        // Set after the row's own preparation and cleared right after the update, so the fault
        // cannot hit RestoreSamples in the next row.
        plat::SetWriteFaults({c.fault, -1});
        g_SaveData.copySource = menutest::kChapter9Slot;
        Grid(SAVEMENU_COPY_TARGET, target, 0);
        g_SaveData.confirmOpen = 1;
        g_SaveData.confirmChoice = 0;
        Load(kOk);
        plat::SetWriteFaults({});
        // A folder has no bytes to compare, so it is enough that it is still a folder.
        if (c.targetFolder)
            EXPECT_TRUE(fs::is_directory(SlotPath(target)));
        else
            EXPECT_EQ(Stored(SlotPath(target)), targetBytes);
        EXPECT_EQ(g_SaveData.slotPlaySeconds[target], 2712);
        EXPECT_EQ(g_SaveData.slotChapter[target], 2);
        for (const std::string& name : SaveFiles())
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name << ": no temporary file is left";
    }
}

// ---- The resume menu ----

TEST_F(SaveMenu, TheResumePromptOpensOnNoAndLoadsOnlyASuspendFile)
{
    g_TitleState = TITLE_RESUME_MENU;
    // The menu goes by this summary, so the slot can be chosen although the test writes no suspend
    // file.
    g_SaveData.suspendDifficulty[menutest::kChapter9Slot] = 1;
    Grid(SAVEMENU_RESUME, menutest::kChapter2Slot, 0);
    Resume(kOk);
    EXPECT_EQ(g_SaveData.promptOpen, 1);
    // Each opening starts on 1, no. The delete and copy confirmations differ: they keep their last
    // answer.
    EXPECT_EQ(g_SaveData.promptChoice, 1);
    Resume(kOk);
    EXPECT_EQ(g_SaveData.promptOpen, 0) << "no closes the prompt";

    Resume(kOk);
    Resume(kLeft);
    EXPECT_EQ(g_SaveData.promptChoice, 0);
    Resume(kOk);
    EXPECT_EQ(g_SaveData.busy, 0) << "a slot without a suspend file does not load";
    // Yes on a slot without a suspended game does nothing, not even close the prompt. Cancel has
    // to close it.
    EXPECT_EQ(g_SaveData.promptOpen, 1);
    size_t mark = SoundMark();
    Resume(kBack);
    EXPECT_EQ(g_SaveData.promptOpen, 0);
    EXPECT_EQ(SoundsSince(mark), Sounds{kCancel});

    Grid(SAVEMENU_RESUME, menutest::kChapter9Slot, 0);
    Resume(kOk);
    // The prompt opened on no, so one press to the right gives yes.
    Resume(kRight);
    g_TitleStateFrames = 40;
    mark = SoundMark();
    Resume(kOk);
    EXPECT_EQ(g_SaveData.busy, 1);
    EXPECT_EQ(g_SaveData.slot, menutest::kChapter9Slot);
    EXPECT_EQ(g_TitleStateFrames, 0);
    EXPECT_EQ(cWipeManagerObj.pattern, cWipeManager::LeftFeed_white);
    EXPECT_EQ(SoundsSince(mark), Sounds{kDecide});
    mark = SoundMark();
    Resume(kOk | kBack);
    EXPECT_TRUE(SoundsSince(mark).empty()) << "busy: decide and cancel are ignored";

    // The load is called off by hand, so that cancel can be tried with the prompt closed, where it
    // leaves the menu.
    g_SaveData.busy = 0;
    g_SaveData.promptOpen = 0;
    mark = SoundMark();
    Resume(kBack);
    EXPECT_EQ(g_TitleState, TITLE_MENU);
    EXPECT_EQ(SoundsSince(mark), Sounds{kCancel});
}

// ---- The save menu ----

TEST_F(SaveMenu, SavingWritesTheSlotAndAfterTheEndingReturnsToTheTitle)
{
    // Between chapters: the file, its summary at once, the menu stays.
    g_Scene = SCENE_SAVE;
    g_Chapter = 7;
    g_ChapterStep = STEP_SAVE_PROMPT;
    g_SaveData.difficulty = 1;
    g_SaveData.gamePlaySeconds = 7322;
    // Slot 21, on page 1. It is empty in the samples, so the file can only come from this save.
    const int s = 12 + 9;
    Grid(SAVEMENU_SAVE, 9, 1);
    size_t mark = SoundMark();
    Save(kOk);
    EXPECT_TRUE(Exists(SlotPath(s)));
    EXPECT_EQ(g_SaveData.slotDifficulty[s], 1);
    // The summary is filled by the save itself, so the box is right at once without reading the
    // folder again.
    EXPECT_EQ(g_SaveData.slotChapter[s], 7);
    EXPECT_EQ(g_SaveData.slotStep[s], STEP_SAVE_PROMPT);
    EXPECT_EQ(g_SaveData.slotPlaySeconds[s], 7322);
    EXPECT_EQ(g_SaveData.slotDate[SAVEDATE_DAY][s], 20);
    EXPECT_EQ(SoundsSince(mark), Sounds{kDecide});
    EXPECT_EQ(g_Scene, SCENE_SAVE);
    EXPECT_EQ(g_ChapterStepDone, 0);

    // The decide writes the box the cursor stood on before this frame's move.
    Save(kOk | kDown);
    EXPECT_EQ(g_SaveData.cursor, 10);
    EXPECT_EQ(g_SaveData.slot, s);

    mark = SoundMark();
    Save(kBack);
    EXPECT_EQ(g_ChapterStepDone, 1);
    EXPECT_EQ(SoundsSince(mark), Sounds{kCancel});

    // The preparation screen's save goes back to its top menu.
    g_Scene = SCENE_PREPARATION;
    g_PrepScreen = PREP_SAVE;
    Grid(SAVEMENU_SAVE_PREP, 1, 4);
    // Here a save also closes the screen, while between chapters the menu stays open.
    Save(kOk);
    EXPECT_EQ(g_PrepScreen, PREP_TOP_MENU);
    EXPECT_TRUE(Exists(SlotPath(49)));
    EXPECT_EQ(g_SaveData.slotChapter[49], 7);
    g_PrepScreen = PREP_SAVE;
    // Cleared because the cancel between chapters set it. On the preparation screen cancel must
    // not end the chapter step.
    g_ChapterStepDone = 0;
    Save(kBack);
    EXPECT_EQ(g_PrepScreen, PREP_TOP_MENU);
    EXPECT_EQ(g_ChapterStepDone, 0);

    // After the ending: chapter 25 in the file, then the title.
    g_Scene = SCENE_ENDING;
    g_StoryFlowActive = 1;
    Grid(SAVEMENU_CLEAR_SAVE, 3, 3);
    Save(kOk);
    // g_Chapter is still 7 when the save is made, so the 25 comes from the mode. Page 3 and cursor
    // 3 name slot 39.
    EXPECT_EQ(g_SaveData.slotChapter[39], 25);
    EXPECT_EQ(g_Scene, SCENE_TITLE);
    // The way back to the title clears the chapter, its step and the story flow, and leaves the
    // menu in the load mode.
    EXPECT_EQ(g_SaveData.menuMode, SAVEMENU_LOAD);
    EXPECT_EQ(g_Chapter, 0);
    EXPECT_EQ(g_ChapterStep, 0);
    EXPECT_EQ(g_StoryFlowActive, 0);
    EXPECT_EQ(cWipeManagerObj.pattern, cWipeManager::None_White);

    // There it shows, does not load, and can be copied and deleted.
    g_TitleState = TITLE_LOAD_MENU;
    Grid(SAVEMENU_LOAD, 3, 3);
    Load(kOk);
    EXPECT_EQ(g_SaveData.busy, 0);
    Grid(SAVEMENU_COPY_SOURCE, 3, 3);
    Load(kOk);
    EXPECT_EQ(g_SaveData.menuMode, SAVEMENU_COPY_TARGET);
    Grid(SAVEMENU_COPY_TARGET, 4, 3);
    Load(kOk);
    EXPECT_EQ(Stored(SlotPath(40)), Stored(SlotPath(39)));
    EXPECT_EQ(g_SaveData.slotChapter[40], 25);
    Grid(SAVEMENU_DELETE, 3, 3);
    // With the answer set to yes, the first decide opens the question and the second deletes.
    g_SaveData.confirmChoice = 0;
    Load(kOk);
    Load(kOk);
    EXPECT_FALSE(Exists(SlotPath(39)));
}

TEST_F(SaveMenu, LinksNamedLikeSlotFilesAreReplacedOrRemovedNeverWhatTheyPointAt)
{
    namespace fs = std::filesystem;
    const std::string outside = SaveFolder() + "elsewhere.txt";
    std::ofstream(outside) << "not a save";
    fs::remove(SlotPath(menutest::kChapter2Slot));
    fs::create_symlink(outside, SlotPath(menutest::kChapter2Slot));
    g_SaveData.copySource = menutest::kChapter9Slot;
    Grid(SAVEMENU_COPY_TARGET, menutest::kChapter2Slot, 0);
    g_SaveData.confirmOpen = 1;
    g_SaveData.confirmChoice = 0;
    Load(kOk);
    // The copy takes the place of the link itself. Writing through the link would have changed the
    // file it points at.
    EXPECT_FALSE(fs::is_symlink(SlotPath(menutest::kChapter2Slot)));
    EXPECT_EQ(Stored(SlotPath(menutest::kChapter2Slot)), Stored(SlotPath(menutest::kChapter9Slot)));
    EXPECT_EQ(Stored(outside), "not a save");

    // The copy has left a plain file under this name, so the link is made again for the delete.
    // The answer is still yes from above.
    fs::remove(SlotPath(menutest::kChapter2Slot));
    fs::create_symlink(outside, SlotPath(menutest::kChapter2Slot));
    Grid(SAVEMENU_DELETE, menutest::kChapter2Slot, 0);
    g_SaveData.confirmOpen = 1;
    Load(kOk);
    EXPECT_FALSE(Exists(SlotPath(menutest::kChapter2Slot)));
    EXPECT_EQ(Stored(outside), "not a save");
    // The file stands in the save folder itself, so it is removed once the test is done with it.
    fs::remove(outside);
}

TEST_F(SaveMenu, CancelAfterTheEndingReturnsWithoutWritingAndAFailedClearSaveStays)
{
    // The list of names also catches a temporary file left behind by the failed save below.
    const std::vector<std::string> before = SaveFiles();
    g_Scene = SCENE_ENDING;
    g_StoryFlowActive = 1;
    g_SaveData.difficulty = 1;
    Grid(SAVEMENU_CLEAR_SAVE, 6, 0);
    const size_t mark = SoundMark();
    Save(kBack);
    EXPECT_EQ(g_Scene, SCENE_TITLE);
    EXPECT_EQ(g_StoryFlowActive, 0);
    EXPECT_EQ(SaveFiles(), before);
    EXPECT_EQ(SoundsSince(mark), Sounds{kCancel});

    // The cancel above went back to the title, so the ending is set up again.
    g_Scene = SCENE_ENDING;
    Grid(SAVEMENU_CLEAR_SAVE, 6, 0);
    plat::SetWriteFaults({plat::WriteFault::Rename, -1});
    Save(kOk);
    // Cleared at once, so that later saves are not made to fail as well.
    plat::SetWriteFaults({});
    EXPECT_EQ(g_Scene, SCENE_ENDING) << "the clear save can still go elsewhere";
    EXPECT_EQ(g_SaveData.menuMode, SAVEMENU_CLEAR_SAVE);
    EXPECT_EQ(SaveFiles(), before);
}

TEST_F(SaveMenu, CancelInTheSuspendModePlaysTheCancelSoundAndNothingElse)
{
    g_Scene = SCENE_BATTLE_MAP;
    // Of the save menu's modes this is the one in which cancel changes neither the scene nor the
    // chapter step. The checks below cover both, and the mode itself.
    Grid(SAVEMENU_SUSPEND, 2, 0);
    const size_t mark = SoundMark();
    Save(kBack);
    EXPECT_EQ(SoundsSince(mark), Sounds{kCancel});
    EXPECT_EQ(g_Scene, SCENE_BATTLE_MAP);
    EXPECT_EQ(g_ChapterStepDone, 0);
    EXPECT_EQ(g_SaveData.menuMode, SAVEMENU_SUSPEND);
}

}  // namespace
