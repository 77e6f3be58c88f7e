// The one record of everything the game keeps between runs, of the summaries
// the save menus show for the sixty slots, and of the save menus' state.
#pragma once

#include <cstdint>
#include <string>

class SaveReader;
class SaveWriter;

// Modes of the save and load menus (CSaveData::menuMode); no other value is
// used.
enum SaveMenuMode {
    SAVEMENU_SAVE = 0,         // save between chapters
    SAVEMENU_SAVE_PREP = 1,    // save from the preparation screen
    SAVEMENU_LOAD = 2,         // the title's load menu
    SAVEMENU_RESUME = 3,       // the title's resume menu
    SAVEMENU_SUSPEND = 4,      // the battle map's suspend save (no menu)
    SAVEMENU_DELETE = 5,       // delete a slot file
    SAVEMENU_COPY_SOURCE = 7,  // choose the slot to copy from
    SAVEMENU_COPY_TARGET = 8,  // choose the slot to copy to
    SAVEMENU_CLEAR_SAVE = 11,  // save after the ending
};

constexpr int kSaveSlotCount = 60;
// CSaveData::difficulty of a game on hard.
constexpr int kDifficultyHard = 2;
constexpr int kSaveSlotsPerPage = 12;
constexpr int kSaveChapterCount = 30;
constexpr int kSaveKeptValueCount = 10;
// Play-time counters stop here (999:59:59).
constexpr int kMaxPlaySeconds = 3599999;

// Rows of CSaveData::slotDate and CSaveData::suspendDate.
enum SaveDatePart { SAVEDATE_YEAR = 0, SAVEDATE_MONTH = 1, SAVEDATE_DAY = 2 };

// What a save-file read came to; the game itself does not look at it, the
// save inspector and the tests do.
enum class SaveReadResult {
    Read,     // every line scanned
    Missing,  // the file could not be opened
    BadLine,  // a line did not scan (its message was printed)
    Failed,   // another failure (its message was printed)
};

class CSaveData {
public:
    CSaveData() { InitStatic(); }

    // Every field back to its initial value: the static initialisation, and
    // the reset between test scenarios.
    void InitStatic();

    // The save and load menus' opening state; cursor and page stay.
    void ResetMenu();

    // ---- The global save ("globalsave.dat") ----
    void LoadGlobal();
    void WriteGlobal();
    // The same on a file of any path.
    SaveReadResult LoadGlobalFile(const std::string& path);
    bool WriteGlobalFile(const std::string& path);

    // ---- Save dates ("SaveDate.dat") and slot summaries ----
    void WriteSaveDates();
    // "SaveDate.dat" as the dates in memory are, nothing stamped.
    void WriteSaveDatesOnly();
    void ReadSaveDates();
    void ScanSlots();
    void ReadSlotHeader();
    SaveReadResult ReadSaveDatesFile(const std::string& path);
    bool WriteSaveDatesFile(const std::string& path);

    // ---- The save and load menus ----
    // One slot grid of sixty slots, twelve boxes a page on five pages. Each
    // update runs once a frame of its menu; a page outside 0 to lastPage is
    // wrapped and a cursor outside 0-13 set to 0 before use, and only a box
    // (0-11) ever names a slot.
    //
    // The grid cursor: arrows, the page button, their sounds. In the saving
    // modes (0, 1, 11) `slot` becomes the box under the cursor as it stood
    // before this frame's move.
    void MoveSlotCursor();
    // The save menu (modes 0, 1, 11): scene 6, the preparation screen's save
    // and the save after the ending.
    void UpdateSaveMenu();
    // The title's load menu (title state 1: modes 2, 5, 7, 8) and resume
    // menu (title state 2: mode 3). A confirmed load sets busy, starts the
    // covering wipe and zeroes the title's state frames; the title loads
    // once they reach 60.
    void UpdateLoadMenu();
    void UpdateResumeMenu();
    // Drawing requests of one frame; the caller begins, closes and renders
    // the sprites. DrawSaveMenu: the save menu and the load menu with its
    // delete and copy modes; DrawLoadMenu: the resume menu.
    void DrawSaveMenu();
    void DrawLoadMenu();
    // The twelve boxes of the shown page from the slot summaries and from
    // the suspend summaries, and the page indicator.
    void DrawSaveSlots();
    void DrawLoadSlots();
    void DrawPageIndicator();
    // File operations on the box under the cursor. DeleteSlotFile removes
    // the slot file; CopySlotFile writes copySource's file over it through
    // the atomic writer (a slot copied onto itself stays as it is). On
    // success the decide sound plays (deletion) and the summaries and
    // "SaveDate.dat" follow; on failure one console line is printed and
    // nothing changes.
    void DeleteSlotFile();
    void CopySlotFile();
    // Re-reads the summary of slot `s` (0-59; others are ignored) from its
    // file: difficulty, chapter and step.
    void ReadSlotSummary(int s);

    // ---- Slot files ----
    // Writes the slot file of `slot` (the suspend file in mode 4) beside the
    // old one and puts it in place; only then are the date and the grid's
    // play time updated and the decide sound played. False, with one
    // console line, when the file could not be written: the old file, its
    // date and its summary stay. A slot outside 0-59 is refused.
    bool WriteSlot();
    // The lines of the file for the current menuMode, into any writer.
    void WriteSlotLines(SaveWriter& writer) const;
    // Loads `slot` (its suspend file when loadFromSuspend is 1, which is
    // deleted afterwards); a slot without a usable file becomes a new game.
    // A damaged file prints its reason, shows the error box, writes the
    // global save and ends the process with exit code 1.
    void LoadSlot();
    // Everything after the version line, of each version. They throw the
    // scanner's and the checks' messages.
    void ReadSlotV201503101(SaveReader& reader);
    void ReadSlotV201412161(SaveReader& reader);
    // Deletes the suspend file of `slot` (the decide sound on success) and
    // rescans the summaries.
    void DeleteSuspendFile();
    // A fresh game in the chosen slot with the current difficulty: the party
    // restored and reset, chapter 0 step 0, the story-so-far screen prepared,
    // the story flow on, the starting items, the serials of enemies and
    // third-faction units at 0, money 1000, the game's counters cleared.
    void StartNewGame();

    int seVolume;     // 0-100 in steps of 5
    int bgmVolume;    // 0-100; the music player gets bgmVolume / 100
    int voiceVolume;  // 0-100, narration
    int difficulty;   // game in progress: 1 normal, 2 hard
    int slotChapter[kSaveSlotCount];
    int slotDifficulty[kSaveSlotCount];  // 0: no usable slot file
    int slotStep[kSaveSlotCount];
    int slotPlaySeconds[kSaveSlotCount];
    int suspendChapter[kSaveSlotCount];
    int suspendDifficulty[kSaveSlotCount];  // 0: no suspend file
    int suspendStep[kSaveSlotCount];
    int suspendPlaySeconds[kSaveSlotCount];
    uint8_t loadFromSuspend;  // 1: the next load reads the slot's suspend file
    int totalPlaySeconds;     // since the program started, capped
    int gamePlaySeconds;      // of the game in progress, capped
    uint32_t keptUnsigned;    // kept only in the global save
    int keptGameValue;        // kept only in the global save; 0 in a new game
    int chapterClearTurns[kSaveChapterCount];
    int chapterMvp[kSaveChapterCount];  // player id of each chapter's best unit
    int keptLastValue;                  // kept only in the global save
    int slot;                           // slot of the game in progress, 0-59
    int slotDate[3][kSaveSlotCount];    // [SaveDatePart][slot], 0 when never saved
    int suspendDate[3][kSaveSlotCount];
    float slotCursor[4];  // drawn slot cursor: target x, y, shown x, y
    int keptValues[kSaveKeptValueCount];
    uint8_t promptOpen;  // the resume menu's yes/no prompt
    int promptChoice;    // 0 yes, 1 no
    uint8_t confirmOpen;  // the load menu's delete or overwrite confirmation
    int confirmChoice;
    int boxX, boxY;  // slot box being drawn
    int copySource;
    int copySourceBox[2];
    int copySourcePage;
    int cursor;    // slot grid: 0-11 boxes of the page, 12 and 13 the buttons
    int menuMode;  // a SaveMenuMode
    int clearCount;
    int page;  // shown page of the slot grid, 0 to lastPage
    int lastPage;
    uint8_t busy;  // 1 while a load is under way
};

extern CSaveData g_SaveData;
