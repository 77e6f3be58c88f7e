// Slot files: writing in the four modes, loading by scene with the map-state
// rebuild, the new game, the error path on damaged files, and writes that
// fail or are cut short.
#include "tests/game/save/SlotTestWorld.h"

#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/CTrapBaseObject.h"
#include "game/save/SaveClock.h"
#include "game/save/SaveData.h"
#include "game/save/SaveStream.h"
#include "game/save/SlotFormat.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"
#include "platform/PlatText.h"
#include "platform/PlatTextFile.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using slottest::GameStateText;
using slottest::ProcessEnded;
using slottest::SlotTest;
using Lines = std::vector<std::string>;

// Slot 17 is cursor 5 on page 1, so both parts of the slot number are nonzero and mixing them up
// would show.
constexpr int kSlot = 17;

// Index of the first line of a section's records in a walked file.
size_t SectionLine(const std::string& plain, const char* name, int record = 0, size_t lineInRecord = 0)
{
    // The walker labels the lines of a text with their section, record and line description.
    // Looking positions up this way keeps the tests free of fixed line numbers for sections whose
    // place depends on the counts before them.
    std::vector<SlotWalkLine> walked;
    const SlotWalkResult result = WalkSlotText(plain, &walked);
    EXPECT_TRUE(result.ok) << result.reason;
    // The line description is matched by its address within the section's own list, so
    // lineInRecord picks one line of a record that spans several. The walker counts from one,
    // hence the minus one for an index.
    for (const SlotWalkLine& w : walked)
        if (std::string(w.section->name) == name && w.record == record && w.line &&
            w.line == &w.section->lines[lineInRecord])
            return w.lineNumber - 1;
    // The failure is recorded without stopping the test, and index 0 is a harmless value to go on
    // with for a file that has lines.
    ADD_FAILURE() << "no line of " << name;
    return 0;
}

// Index of a section's count line.
size_t CountLine(const std::string& plain, const char* name)
{
    std::vector<SlotWalkLine> walked;
    WalkSlotText(plain, &walked);
    // A count line belongs to a section but has no line description, which tells it apart from the
    // record lines.
    for (const SlotWalkLine& w : walked)
        if (std::string(w.section->name) == name && !w.line)
            return w.lineNumber - 1;
    ADD_FAILURE() << "no count line of " << name;
    return 0;
}

// Shared steps for the slot tests: names of the two files of slot 17, a map game saved in a chosen
// mode, and a load that has to end in the error box.
class SlotFile : public SlotTest {
protected:
    // The file as a seed of the slot-file fuzzer, in its plain-lines mode.
    void CheckFuzzSeed(const std::string& name, const std::string& seed) const
    {
        // The leading zero byte selects the mode. It is built by count because a "\0" literal
        // would convert to an empty string and drop it.
        savetest::CheckSeed("fuzz_slotfile", seed, std::string(1, '\0') + Decode(name));
    }

    // Slot 17 gives save017.dat here and save017_chuudan.dat for the suspended game.
    std::string SlotName() const { return "save0" + std::to_string(kSlot) + ".dat"; }
    std::string SuspendName() const { return "save0" + std::to_string(kSlot) + "_chuudan.dat"; }

    // Writes the map game of chapter 2 in `mode`; its state text.
    std::string SaveMapGame(int mode)
    {
        MakeMapGame();
        g_SaveData.slot = kSlot;
        g_SaveData.menuMode = mode;
        // Taken before the write, so a comparison after loading also shows anything the write
        // itself changed in the game.
        const std::string state = GameStateText();
        EXPECT_TRUE(g_SaveData.WriteSlot());
        return state;
    }

    // Loads a file that must take the error path; the console line.
    std::string ExpectLoadFails(const std::string& name)
    {
        // Removed first, so its presence at the end proves that this load wrote it.
        std::filesystem::remove(Path("globalsave.dat"));
        savetest::Console console;
        int code = -1;
        // The end of the process arrives as an exception carrying the exit code. If the load
        // simply returns, code stays -1 and the check below fails.
        try {
            LoadFromTitle(kSlot, name == SuspendName());
        } catch (const ProcessEnded& ended) {
            code = ended.code;
        }
        EXPECT_EQ(code, 1);
        EXPECT_EQ(boxes_.size(), 1u);
        if (!boxes_.empty()) {
            EXPECT_EQ(boxes_[0].caption, "エラー");
            EXPECT_EQ(boxes_[0].text, "セーブデータのバージョンが違い、読み込めませんでした。\r\nゲームを終了します。");
            // Only the icon bits are compared; the other flags of the box do not matter here.
            EXPECT_EQ(boxes_[0].flags & plat::MSGBOX_ICONMASK, plat::MSGBOX_ICONERROR);
        }
        EXPECT_TRUE(std::filesystem::exists(Path("globalsave.dat")));
        // Emptied so that the next call, as in the loop over damaged files, again expects exactly
        // one box.
        boxes_.clear();
        return console.Take();
    }
};

TEST_F(SlotFile, MapSaveComesBackFieldByFieldAndSavesToTheSameBytes)
{
    // The state text is compared after loading and the file bytes after saving again. The second
    // check also catches a value that the state text does not show but the file holds.
    const std::string before = SaveMapGame(SAVEMENU_SAVE_PREP);
    ExpectLayout(SlotName());
    CheckFuzzSeed(SlotName(), "preparation_save");
    const std::string bytes = ReadStored(SlotName());
    const Lines lines = PlainLines(SlotName());
    // The fifth line records the scene to resume: 3 here, 7 for a suspended battle, 6 for a
    // chapter save and 11 after the ending.
    EXPECT_EQ(lines[4], "3");
    EXPECT_EQ(lines.back(), "2");  // the action count ends the file

    LoadFromTitle(kSlot);
    EXPECT_EQ(g_Scene, SCENE_PREPARATION);
    slottest::ExpectSameState(before, GameStateText());
    EXPECT_EQ(g_StoryFlowActive, 1);
    EXPECT_EQ(g_SaveData.gamePlaySeconds, 777);

    // The second write starts from the loaded game, so equal bytes mean that loading lost and
    // altered nothing the file keeps.
    g_SaveData.menuMode = SAVEMENU_SAVE_PREP;
    ASSERT_TRUE(g_SaveData.WriteSlot());
    EXPECT_EQ(ReadStored(SlotName()), bytes);
}

TEST_F(SlotFile, SuspendSaveResumesOnTheBattleMapOnceAndIsGone)
{
    SaveMapGame(SAVEMENU_SUSPEND);
    ExpectLayout(SuspendName());
    CheckFuzzSeed(SuspendName(), "suspend_save");
    // Suspending writes a file of its own and must not create or touch the ordinary save of the
    // slot.
    EXPECT_FALSE(std::filesystem::exists(Path(SlotName())));
    EXPECT_EQ(PlainLines(SuspendName())[4], "7");
    // The scan takes the mark from the file on disk. After the load it has to be 0, because the
    // file is gone and the slot must no longer offer a suspended game.
    g_SaveData.ScanSlots();
    EXPECT_EQ(g_SaveData.suspendDifficulty[kSlot], 1);

    LoadFromTitle(kSlot, true);
    EXPECT_EQ(g_Scene, SCENE_BATTLE_MAP);
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    // The cursor starts on the cell of the first player unit, as loaded from the file.
    EXPECT_EQ(g_MapCursor.cellX, g_Field.players[0]->cellX);
    EXPECT_EQ(g_MapCursor.cellY, g_Field.players[0]->cellY);
    EXPECT_FALSE(std::filesystem::exists(Path(SuspendName())));
    EXPECT_EQ(g_SaveData.suspendDifficulty[kSlot], 0);
    // The play time is the slot file's, and this slot has none.
    EXPECT_EQ(g_SaveData.gamePlaySeconds, 0);
    EXPECT_EQ(g_Field.enemies[0]->hp, 1);
}

// The file keeps no equipped weapon: a program started afresh (every unit
// without one) takes up each unit's first usable weapon on loading, so the
// attack of a resumed battle finds its targets.
TEST_F(SlotFile, LoadedUnitsTakeUpTheirFirstUsableWeapon)
{
    SaveMapGame(SAVEMENU_SUSPEND);
    // The weapons are noted and then cleared after saving. A load that left the field alone would
    // leave -1 in the first two units and fail the comparison.
    std::vector<int32_t> equipped;
    for (CPlayerCharacter* unit : g_Field.players) {
        equipped.push_back(unit->equippedItem);
        unit->equippedItem = -1;
    }
    ASSERT_GE(equipped[0], 0) << "the lead holds a dagger";
    ASSERT_GE(equipped[1], 0) << "the second unit holds a bow";
    // The third unit has no weapon equipped even before saving, which covers the case where
    // loading must leave a unit unarmed.
    EXPECT_EQ(equipped[2], -1);

    LoadFromTitle(kSlot, true);
    ASSERT_EQ(g_Scene, SCENE_BATTLE_MAP);
    for (size_t i = 0; i < g_Field.players.size(); ++i)
        EXPECT_EQ(g_Field.players[i]->equippedItem, equipped[i]) << "unit " << i;
}

TEST_F(SlotFile, ChapterSaveEndsWithTheMoneyAndGoesOnPastTheSavePrompt)
{
    MakeChapterGame();
    g_SaveData.slot = kSlot;
    g_SaveData.menuMode = SAVEMENU_SAVE;
    const std::string before = GameStateText();
    ASSERT_TRUE(g_SaveData.WriteSlot());
    ExpectLayout(SlotName());
    CheckFuzzSeed(SlotName(), "chapter_save");
    const Lines lines = PlainLines(SlotName());
    // Each player item adds two lines to the 282 others, so a pool of three items would give 288.
    EXPECT_EQ(lines.size(), 282 + 2 * g_ItemPool.playerItems.size());
    // The chapter comes first on the third line; compare the 25 that the clear save puts there.
    EXPECT_EQ(lines[2], "9 4");
    EXPECT_EQ(lines[4], "6");
    EXPECT_EQ(lines.back(), "2500");

    LoadFromTitle(kSlot);
    slottest::ExpectSameState(before, GameStateText());
    // Marks the current story step as finished. Without it the loaded game would stop at the save
    // prompt it was saved from.
    EXPECT_EQ(g_ChapterStepDone, 1);
    EXPECT_TRUE(g_Field.enemies.empty());
}

// The file keeps the inventories but no equipped weapon: a loaded unit
// takes up the first weapon it can use, one that can use none stays unarmed.
TEST_F(SlotFile, LoadedUnitsTakeUpTheWeaponTheyHold)
{
    MakeChapterGame();
    // Noted before the units are disarmed. The file is written only after that, so the weapon
    // found later can only come from the inventory.
    const int32_t weapon = g_Field.players[0]->equippedItem;
    ASSERT_GE(weapon, 0);
    for (CPlayerCharacter* unit : g_Field.players)
        unit->equippedItem = -1;
    g_SaveData.slot = kSlot;
    g_SaveData.menuMode = SAVEMENU_SAVE;
    ASSERT_TRUE(g_SaveData.WriteSlot());

    // The load makes the units anew.
    LoadFromTitle(kSlot);
    ASSERT_FALSE(g_Field.players.empty());
    // Taken after the load, since a pointer to a unit from before it would no longer be valid.
    CPlayerCharacter& armed = *g_Field.players[0];
    EXPECT_EQ(armed.equippedItem, weapon);
    // The attack range is a derived value, so it is recomputed with the weapon in hand before it
    // is checked.
    armed.UpdateDerivedStats();
    EXPECT_GT(armed.rangeMax, 0) << "the loaded unit can attack";
    for (const CPlayerCharacter* unit : g_Field.players) {
        // A negative entry is an empty place, so this picks the units that carry nothing and
        // therefore have no weapon to take up.
        if (std::all_of(std::begin(unit->items), std::end(unit->items), [](int32_t i) { return i < 0; })) {
            EXPECT_EQ(unit->equippedItem, -1) << unit->unitId;
        }
    }
}

TEST_F(SlotFile, SaveWithoutItemsHasTheSingleCountLine)
{
    MakeChapterGame();
    g_ItemPool.ClearPlayerItems();
    // Inventory entries are positions in the item list. With the list emptied, any left at 0 or
    // more would point outside it, which a load refuses.
    for (CPlayerCharacter* unit : g_Field.players)
        std::fill(std::begin(unit->items), std::end(unit->items), -1);
    g_SaveData.slot = kSlot;
    g_SaveData.menuMode = SAVEMENU_SAVE;
    ASSERT_TRUE(g_SaveData.WriteSlot());
    const std::string plain = Decode(SlotName());
    const Lines lines = savetest::Lines(plain);
    const size_t count = CountLine(plain, "player items");
    EXPECT_EQ(lines[count], "0");
    // With a count of 0 the inventories follow on the very next line; an empty list leaves no
    // placeholder behind.
    EXPECT_EQ(SectionLine(plain, "inventories"), count + 1);
    EXPECT_EQ(lines[count + 1], "-1 -1 -1 -1 -1");
}

TEST_F(SlotFile, ClearSaveRecordsChapter25)
{
    MakeChapterGame();
    g_Scene = SCENE_ENDING;
    g_SaveData.slot = kSlot;
    g_SaveData.menuMode = SAVEMENU_CLEAR_SAVE;
    ASSERT_TRUE(g_SaveData.WriteSlot());
    ExpectLayout(SlotName());
    CheckFuzzSeed(SlotName(), "clear_save");
    const Lines lines = PlainLines(SlotName());
    // The game in progress stands at chapter 9, yet this mode records 25 in its place, the value
    // the slot list then shows.
    EXPECT_EQ(lines[2], "25 4");
    EXPECT_EQ(lines[4], "11");
    // The header is read for the slot under the cursor, so 17 is split into place and page instead
    // of being set directly.
    g_SaveData.cursor = kSlot % kSaveSlotsPerPage;
    g_SaveData.page = kSlot / kSaveSlotsPerPage;
    g_SaveData.ReadSlotHeader();
    EXPECT_EQ(g_SaveData.slotChapter[kSlot], 25);
}

TEST_F(SlotFile, OlderVersionLoadsWithMoney1000)
{
    MakeChapterGame();
    g_SaveData.slot = kSlot;
    g_SaveData.menuMode = SAVEMENU_SAVE;
    ASSERT_TRUE(g_SaveData.WriteSlot());
    Lines lines = PlainLines(SlotName());
    // Turns the current file into the older form: another version number and no money line at the
    // end.
    lines[0] = std::to_string(kSlotVersionOlder);
    lines.pop_back();
    WriteLines(SlotName(), lines);
    ExpectLayout(SlotName());
    CheckFuzzSeed(SlotName(), "older_version_save");
    LoadFromTitle(kSlot);
    // The game held 2500 when it was saved and still does before the load, so 1000 has to be set
    // by the load itself.
    EXPECT_EQ(g_BattleMap.money, 1000);
    EXPECT_EQ(g_Chapter, 9);
    EXPECT_EQ(g_Field.players[4]->level, 8);
}

TEST_F(SlotFile, NoFileOrAnUnknownVersionStartsANewGame)
{
    for (const char* first : {"", "201503100"}) {
        SCOPED_TRACE(first);
        if (*first)
            WritePlain(SlotName(), std::string(first) + "\n1\n");
        LoadFromTitle(kSlot);
        // An unknown version is not handled like a damaged file: no error box appears and the
        // process goes on with a new game.
        EXPECT_TRUE(boxes_.empty());
        EXPECT_EQ(g_Chapter, 0);
        EXPECT_EQ(g_BattleMap.money, 1000);
        EXPECT_EQ(g_SaveData.slotDifficulty[kSlot], 1);
        EXPECT_EQ(g_Field.players[0]->mapPresence, PRESENCE_ON_MAP);
        EXPECT_EQ(g_Field.players[2]->joined, 0);
        EXPECT_EQ(g_ItemPool.playerItems.size(), 3u);
    }
}

TEST_F(SlotFile, StartNewGameClearsTheGameInProgress)
{
    MakeMapGame();
    // Cursor 5 on page 1 is slot 17, where the chosen difficulty must arrive. The other fields get
    // values that a new game does not have, so finding them reset shows that they were really
    // cleared.
    g_SaveData.cursor = 5;
    g_SaveData.page = 1;
    g_SaveData.difficulty = 2;
    g_NextEnemyIndex = 9;
    g_SaveData.keptGameValue = 4;
    g_ItemPool.ClearPlayerItems();
    g_SaveData.StartNewGame();
    EXPECT_EQ(g_SaveData.slotDifficulty[17], 2);
    EXPECT_EQ(g_BattleMap.money, 1000);
    EXPECT_EQ(g_SaveData.chapterClearTurns[1], 0);
    EXPECT_EQ(g_SaveData.chapterMvp[1], 0);
    EXPECT_EQ(g_SaveData.gamePlaySeconds, 0);
    EXPECT_EQ(g_SaveData.keptGameValue, 0);
    EXPECT_EQ(g_NextEnemyIndex, 0);
    EXPECT_EQ(g_Field.players[0]->bondRank[1], 0);
    EXPECT_EQ(g_Field.players[0]->hp, g_Field.players[0]->maxHp);
    EXPECT_EQ(g_StoryFlowActive, 1);
}

TEST_F(SlotFile, PlayerSavedWithNoHpComesBackDefeated)
{
    MakeMapGame();
    g_Field.players[0]->hp = 0;
    // No hit points but not marked defeated: the two disagree in the saved game. Loading has to
    // settle it from the hit points, while the second unit, which has some, stays undefeated.
    g_Field.players[0]->defeated = 0;
    g_SaveData.slot = kSlot;
    g_SaveData.menuMode = SAVEMENU_SUSPEND;
    ASSERT_TRUE(g_SaveData.WriteSlot());
    LoadFromTitle(kSlot, true);
    EXPECT_EQ(g_Field.players[0]->defeated, 1);
    EXPECT_EQ(g_Field.players[1]->defeated, 0);
}

TEST_F(SlotFile, EnemyWithoutAiTargetLosesItsBadge)
{
    MakeMapGame(1);
    CEnemyCharacter* badged = g_Field.enemies.back();
    ASSERT_EQ(badged->unitId, 71);
    ASSERT_NE(badged->mapMark, 0);
    // Kept as a value, because the enemy object it comes from is replaced by the first load.
    const int32_t badge = badged->mapMark;
    g_SaveData.slot = kSlot;
    // The order matters. The second pass saves what the first one loaded, so the badge must
    // survive target 4 before target 0 takes it away; the other way round it would already be
    // gone.
    for (int32_t target : {4, 0}) {
        SCOPED_TRACE(target);
        g_SaveData.menuMode = SAVEMENU_SUSPEND;
        // Looked up afresh in each pass, since loading rebuilds the list of enemies.
        g_Field.enemies.back()->aiParam = target;
        ASSERT_TRUE(g_SaveData.WriteSlot());
        LoadFromTitle(kSlot, true);
        ASSERT_FALSE(g_Field.enemies.empty()) << g_Chapter << " " << g_Scene;
        EXPECT_EQ(g_Field.enemies.back()->mapMark, target == 0 ? 0 : badge);
    }
}

// Each damaged map save takes the error path with the global save written.
TEST_F(SlotFile, DamagedMapSavesEndTheGameWithTheErrorBox)
{
    SaveMapGame(SAVEMENU_SAVE_PREP);
    const std::string plain = Decode(SlotName());
    const Lines good = savetest::Lines(plain);
    // All positions are found in the undamaged text, before any case edits it. Each case then
    // works on its own copy, so lines added or removed by one do not shift another.
    const size_t events = CountLine(plain, "events");
    const size_t enemies = CountLine(plain, "enemies");
    const size_t enemyItem = SectionLine(plain, "enemy items");
    const size_t playerItem = SectionLine(plain, "player items");
    const size_t inventory = SectionLine(plain, "inventories");
    const size_t traps = CountLine(plain, "traps");
    const size_t mapObject = SectionLine(plain, "map objects");
    const size_t option = SectionLine(plain, "map options");
    // Record 29 is the last of the thirty chapter records. Its index plus one is the number of
    // lines to keep, so the first case ends the file right behind it.
    const size_t clearTurns = SectionLine(plain, "chapter best units", 29);
    struct Case {
        const char* name;
        std::function<void(Lines&)> damage;
        const char* reason;
    };
    // Each case names the reason it must fail with, so damage caught by some other check also
    // counts as a failure. Counts are tried just past the stage's own number, as -1, and as
    // 4294967295, which is -1 read as an unsigned 32-bit number.
    const std::vector<Case> cases = {
        {"cut after the chapter records", [&](Lines& l) { l.resize(clearTurns + 1); }, kSaveLineCountMismatch},
        {"more events than the stage", [&](Lines& l) { l[events] = std::to_string(g_Field.events.size() + 1); },
         kSlotCountOutOfRange},
        {"enemy count as unsigned -1", [&](Lines& l) { l[enemies] = "4294967295"; }, kSlotCountOutOfRange},
        {"negative enemy count", [&](Lines& l) { l[enemies] = "-1"; }, kSlotCountOutOfRange},
        {"unknown enemy item", [&](Lines& l) { l[enemyItem] = "10000 1 0 0"; }, kSlotUnknownItem},
        {"enemy item holder outside the list", [&](Lines& l) { l[enemyItem] = "1 1 99 0"; }, kSlotIndexOutOfList},
        {"player item 0", [&](Lines& l) { l[playerItem] = "0 1 0"; }, kSlotUnknownItem},
        {"player item 9", [&](Lines& l) { l[playerItem] = "9 1 0"; }, kSlotUnknownItem},
        {"inventory index outside the list", [&](Lines& l) { l[inventory] = "0 1 2 3 50"; }, kSlotIndexOutOfList},
        {"scene 5", [&](Lines& l) { l[4] = "5"; }, kSlotValueOutOfRange},
        {"difficulty 3", [&](Lines& l) { l[1] = "3"; }, kSlotValueOutOfRange},
        {"chapter 25", [&](Lines& l) { l[2] = "25 4"; }, kSlotValueOutOfRange},
        {"trap type 155",
         [&](Lines& l) {
             // The count goes up by one and a whole record of four lines follows it, so the
             // structure stays valid and only the type 155 is left to object to.
             l[traps] = std::to_string(std::stoi(l[traps]) + 1);
             l.insert(l.begin() + traps + 1, {"155 1 1 0", "0 0", "0 0", "0"});
         },
         kSlotValueOutOfRange},
        {"enemy off the map", [&](Lines& l) { l[enemies + 1] = "50 1 1"; },
         kSlotValueOutOfRange},
        {"enemy type without a class", [&](Lines& l) { l[enemies + 1] = "1 1 100"; }, kSlotUnknownUnit},
        {"option outside its values", [&](Lines& l) { l[option] = "2"; }, kSlotValueOutOfRange},
        // The traps' comment then stands where a number must.
        {"one map object fewer", [&](Lines& l) { l.erase(l.begin() + mapObject, l.begin() + mapObject + 2); },
         kSaveLineConvertFailed},
        {"one map object more", [&](Lines& l) { l.insert(l.begin() + mapObject, {"1", "0"}); },
         kSlotMapObjectsDiffer},
        {"a line of 64 characters", [&](Lines& l) { l[5] = std::string(64, '1'); }, kSaveLineCountMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines = good;
        c.damage(lines);
        WriteLines(SlotName(), lines);
        const std::string console = ExpectLoadFails(SlotName());
        // The captured console holds UTF-8, so the expected message is converted before the
        // search.
        const std::string line = plat::Cp932ToUtf8(std::string("セーブデータの読み込みに失敗しました: ") + c.reason);
        EXPECT_NE(console.find(line), std::string::npos) << console;
    }
}

TEST_F(SlotFile, SlotOutsideTheGridIsRefused)
{
    MakeChapterGame();
    // One number below the grid and one beyond it; both writing and loading must refuse them
    // before touching a file or the game.
    for (int slot : {-1, 60}) {
        g_SaveData.slot = slot;
        savetest::Console console;
        EXPECT_FALSE(g_SaveData.WriteSlot());
        // Loading returns nothing, so its refusal shows only in the console message and in the
        // chapter, which stays 9.
        g_SaveData.LoadSlot();
        const std::string text = console.Take();
        EXPECT_NE(text.find(plat::Cp932ToUtf8("書き込みに失敗")), std::string::npos);
        EXPECT_NE(text.find(plat::Cp932ToUtf8("読み込みに失敗")), std::string::npos);
        EXPECT_EQ(g_Chapter, 9);
    }
}

TEST_F(SlotFile, FailedWriteKeepsFileDateAndSummary)
{
    const SaveCalendarDate first{2026, 3, 4};
    SetSaveDateForTests(&first);
    MakeChapterGame();
    g_SaveData.slot = kSlot;
    g_SaveData.menuMode = SAVEMENU_SAVE;
    ASSERT_TRUE(g_SaveData.WriteSlot());
    const std::string old = ReadStored(SlotName());
    const std::string oldDates = ReadStored("SaveDate.dat");
    const SaveCalendarDate later{2027, 5, 6};
    SetSaveDateForTests(&later);
    // Differs from the 3600 seconds of the first save. If a failed write updated the summary in
    // memory, the slot list would describe a save that does not exist.
    g_SaveData.gamePlaySeconds = 9999;
    // The write is broken at each stage in turn: opening, writing, flushing to disk and renaming.
    // Even at the last one, with the new contents complete, the old file has to stay in place.
    for (plat::WriteFault fault : {plat::WriteFault::Open, plat::WriteFault::Write, plat::WriteFault::Sync,
                                   plat::WriteFault::Rename}) {
        plat::SetWriteFaults({fault, -1});
        savetest::Console console;
        EXPECT_FALSE(g_SaveData.WriteSlot());
        EXPECT_NE(console.Take().find(plat::Cp932ToUtf8("セーブデータの書き込みに失敗しました")), std::string::npos);
        plat::SetWriteFaults({});
        EXPECT_EQ(ReadStored(SlotName()), old);
        EXPECT_EQ(ReadStored("SaveDate.dat"), oldDates);
        EXPECT_EQ(g_SaveData.slotPlaySeconds[kSlot], 3600);
        EXPECT_EQ(g_SaveData.slotDate[SAVEDATE_YEAR][kSlot], 2026);
    }
}

TEST_F(SlotFile, WriteStoppedAtAnyByteLeavesThePreviousFile)
{
    MakeChapterGame();
    g_SaveData.slot = kSlot;
    g_SaveData.menuMode = SAVEMENU_SAVE;
    ASSERT_TRUE(g_SaveData.WriteSlot());
    const std::string old = ReadStored(SlotName());
    // The new contents must differ from the old ones, or an overwritten file could not be told
    // from an untouched one.
    g_BattleMap.money = 77;
    g_SaveData.gamePlaySeconds = 5;
    // Once the budget covers the whole new file the write completes.
    for (int64_t k = 0;; ++k) {
        plat::SetWriteFaults({plat::WriteFault::None, k});
        const bool written = g_SaveData.WriteSlot();
        plat::SetWriteFaults({});
        if (written) {
            // A write that reports success with a smaller budget than the file's size would have
            // lost bytes without noticing.
            EXPECT_GE(k, static_cast<int64_t>(ReadStored(SlotName()).size()));
            break;
        }
        // A fatal check, so the loop ends at the first budget that harms the file and the message
        // names the smallest one.
        ASSERT_EQ(ReadStored(SlotName()), old) << "stopped after " << k << " bytes";
    }
    EXPECT_NE(ReadStored(SlotName()), old);
}

// A child saves two states in turn until it is killed; the file is always
// one of them, whole.
TEST_F(SlotFile, KilledSavingChildLeavesOneOfItsTwoStates)
{
    MakeChapterGame();
    g_SaveData.slot = kSlot;
    g_SaveData.menuMode = SAVEMENU_SAVE;
    std::string states[2];
    // Both possible files are written here once and kept as bytes. The child uses the same two
    // sums of money, 100 for even rounds and 101 for odd ones, so its files must equal one of
    // these.
    for (int i = 0; i < 2; ++i) {
        g_BattleMap.money = 100 + i;
        ASSERT_TRUE(g_SaveData.WriteSlot());
        states[i] = ReadStored(SlotName());
    }
    // A fixed seed repeats the same waiting times in every run, though the point where the child
    // is hit still depends on the machine.
    std::mt19937 random(4511);
    for (int round = 0; round < 12; ++round) {
        // The child works on its own copy of the game state. It shares only the save folder with
        // the parent, so the parent's game stays as it was.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop has no way out: the child must never return into the test runner, where it
            // would go on with the remaining tests as well.
            for (int i = 0;; ++i) {
                g_BattleMap.money = 100 + i % 2;
                g_SaveData.WriteSlot();
            }
        }
        // Waits between 1000 and 20999 microseconds, so the kill lands at different points of the
        // saving.
        usleep(1000 + random() % 20000);
        kill(child, SIGKILL);
        int status = 0;
        // The file is read only after the child is gone. Before that, another write could replace
        // it between the kill and the read.
        waitpid(child, &status, 0);
        const std::string now = ReadStored(SlotName());
        EXPECT_TRUE(now == states[0] || now == states[1]) << "round " << round;
    }
}

}  // namespace

namespace {

// Result of one run of the tool. The status is the exit code, or -1 if the tool could not be
// started through the pipe or did not end by itself.
struct ToolOutput {
    int status;
    std::string out;
};

// mvsave with its standard output and error together.
ToolOutput RunMvsave(const std::string& arguments)
{
    ToolOutput result{-1, ""};
    FILE* pipe = popen((std::string(MV_MVSAVE) + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    // Reads until the tool closes its output. Closing the pipe earlier could end the tool in the
    // middle of a long dump.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.out.append(buffer, n);
    const int status = pclose(pipe);
    // Only a normal exit has an exit code. A tool killed by a signal is reported as -1, so it
    // cannot pass for status 0 or 1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Every kind of file the game writes: dump names every line from the table
// and build makes the same bytes again.
TEST_F(SlotFile, MvsaveDumpThenBuildGivesTheSameBytes)
{
    const std::function<void()> makers[] = {
        [this] { SaveMapGame(SAVEMENU_SAVE_PREP); },
        [this] { SaveMapGame(SAVEMENU_SUSPEND); },
        [] {
            MakeChapterGame();
            g_SaveData.slot = kSlot;
            g_SaveData.menuMode = SAVEMENU_SAVE;
            EXPECT_TRUE(g_SaveData.WriteSlot());
        },
    };
    for (const auto& make : makers) {
        // Each kind of file starts from a reset game, so nothing left by the previous one gets
        // into it.
        ResetGame();
        make();
        // The mode left by the maker tells which of the two files it wrote.
        const std::string name = g_SaveData.menuMode == SAVEMENU_SUSPEND ? SuspendName() : SlotName();
        SCOPED_TRACE(name);
        const ToolOutput dump = RunMvsave("dump " + Path(name));
        EXPECT_EQ(dump.status, 0) << dump.out;
        // Every line has to be accounted for; this mark would stand at the first line the reader
        // did not get to.
        EXPECT_EQ(dump.out.find("(not read)"), std::string::npos);
        EXPECT_NE(dump.out.find("\t# party[13] damageDealt damageTaken"), std::string::npos);
        const std::string text = root_ + "/dump.txt";
        // The dump goes to a file unchanged. The stream is a temporary, so the file is closed at
        // the end of this statement, before the build opens it.
        std::ofstream(text, std::ios::binary) << dump.out;
        const ToolOutput build = RunMvsave("build " + text + " " + root_ + "/built.dat");
        EXPECT_EQ(build.status, 0) << build.out;
        // Equal bytes show that the dump drops nothing and that its notes do not get into the
        // built file.
        EXPECT_EQ(testfiles::ReadWholeFile(root_ + "/built.dat"), ReadStored(name));
    }
}

TEST_F(SlotFile, MvsaveDumpNamesTheLineWhereTheReaderStops)
{
    MakeChapterGame();
    g_SaveData.slot = kSlot;
    g_SaveData.menuMode = SAVEMENU_SAVE;
    ASSERT_TRUE(g_SaveData.WriteSlot());
    Lines lines = PlainLines(SlotName());
    lines[9] = "1 2 3";
    WriteLines(SlotName(), lines);
    const ToolOutput dump = RunMvsave("dump " + Path(SlotName()));
    EXPECT_EQ(dump.status, 1);
    EXPECT_NE(dump.out.find(": line 10: "), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("1 2 3\t# (not read)"), std::string::npos);
}

}  // namespace

namespace {

// The sample saves build from their annotated sources into files that match
// the layout and load into the chapter they name (the save after the ending
// is never loaded: its chapter 25 is not one the story goes on from).
TEST_F(SlotFile, SampleSavesBuildAndLoad)
{
    // A chapter of -1 marks the sample that is built and checked against the layout but not
    // loaded; its money is not looked at.
    const struct {
        const char* source;
        int chapter;
        int money;
    } samples[] = {
        {"save00_chapter2", 2, 1350},
        {"save01_chapter9", 9, 8420},
        {"save02_after_ending", -1, 0},
        {"save03_older_version", 5, 1000},
        {"save04_save_prompt", 2, 1350},
    };
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.source);
        // Each sample is built straight into slot 17 and replaces the one before, so the same load
        // call serves them all.
        const ToolOutput build =
            RunMvsave(std::string("build ") + MV_SAMPLE_SAVE_DIR + "/" + sample.source + ".txt " + Path(SlotName()));
        ASSERT_EQ(build.status, 0) << build.out;
        ExpectLayout(SlotName());
        if (sample.chapter < 0)
            continue;
        LoadFromTitle(kSlot);
        EXPECT_TRUE(boxes_.empty());
        EXPECT_EQ(g_Chapter, sample.chapter);
        // The loaded samples all resume at the save prompt. The older version comes back with
        // 1000, the sum a file without a money line gets.
        EXPECT_EQ(g_Scene, SCENE_SAVE);
        EXPECT_EQ(g_BattleMap.money, sample.money);
    }
}

}  // namespace
