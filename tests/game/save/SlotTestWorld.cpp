/*
 * Builds games for the slot-file tests and writes the live game as text so that two states can be
 * compared. SetUp lays down the stage files and hooks and ends with ResetGame, after which
 * MakeMapGame or MakeChapterGame can fill the game's globals. LoadFromTitle resets those same
 * globals before loading a slot, so the expected text has to be taken with GameStateText
 * beforehand. ExpectSameState then compares that text with the one taken after the load.
 * PlainLines and WriteLines let a test edit a save file between the two.
 */
#include "tests/game/save/SlotTestWorld.h"

#include "engine/core/Kesta.h"
#include "engine/file/KestaFile.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/camp/Preparation.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/CMapBaseObject.h"
#include "game/field/CTrapBaseObject.h"
#include "game/field/StageWriter.h"
#include "game/save/SaveData.h"
#include "game/save/SaveStream.h"
#include "game/save/SlotFormat.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CItemPool.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/PlayerBonds.h"
#include "platform/PlatProcess.h"
#include "tests/game/field/StageFixtures.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace slottest {

namespace {

// Throwing unwinds out of the code that asked for the end, so the test goes on running and can
// read the exit code from the exception.
void ThrowProcessEnded(int code) { throw ProcessEnded{code}; }

// Gathers the fields in the order of the calls. That order matters, because ExpectSameState pairs
// lines by position and not by name.
class StateText {
public:
    template <class T>
    void Add(const std::string& name, const T& value)
    {
        // The cast gives integers and enums of different widths one decimal form. Without it an
        // 8-bit 65 would be streamed as the character A. A fraction would be cut off, 1.5 becoming
        // 1.
        out_ << name << '=' << static_cast<long long>(value) << '\n';
    }
    template <class T, size_t N>
    void AddAll(const std::string& name, const T (&values)[N])
    {
        for (size_t i = 0; i < N; ++i)
            Add(name + "[" + std::to_string(i) + "]", values[i]);
    }
    std::string Take() const { return out_.str(); }

private:
    std::ostringstream out_;
};

// The prefix p carries the list name and index, so hp of the first player comes out as
// "players[0].hp=3" after MakeMapGame.
void AddUnit(StateText& t, const std::string& p, const CBaseCharacter& u)
{
    t.Add(p + "unitId", u.unitId);
    t.Add(p + "cellX", u.cellX);
    t.Add(p + "cellY", u.cellY);
    t.Add(p + "mapPresence", u.mapPresence);
    t.Add(p + "defeated", u.defeated);
    t.Add(p + "level", u.level);
    t.Add(p + "exp", u.exp);
    t.Add(p + "maxHp", u.maxHp);
    t.Add(p + "hp", u.hp);
    t.AddAll(p + "stats", u.stats);
    t.Add(p + "actionState", u.actionState);
    t.Add(p + "trapHold", u.trapHold);
    t.Add(p + "ailment", u.ailment);
    t.Add(p + "side", u.side);
    t.Add(p + "standGuard", u.standGuard);
    // Units off the map keep whatever pixel position they had.
    if (u.mapPresence == PRESENCE_ON_MAP || u.side != SIDE_PLAYER) {
        // The exemption covers units of the player's side alone: a unit of another side has its
        // pixel position compared even while it is off the map.
        t.Add(p + "pixelX", u.pixelX);
        t.Add(p + "pixelY", u.pixelY);
    }
    t.AddAll(p + "items", u.items);
}

// Adds to the common fields what is recorded just for units in the enemies and others lists.
void AddSideUnit(StateText& t, const std::string& p, const CBaseCharacter& u)
{
    AddUnit(t, p, u);
    t.Add(p + "serial", u.serial);
    t.Add(p + "ailmentTurns", u.ailmentTurns);
    // The twelve values share the name "ai", so their place in this list tells them apart: the
    // third "ai" line of a unit is aiTrigger2. Keep the order when adding one.
    for (int32_t v : {u.aiParam2, u.aiTrigger1, u.aiTrigger2, u.aiWork, u.aiSwitched1, u.aiSwitched2, u.aiPlacedMode,
                      u.aiMode1, u.aiMode2, u.aiMode, u.aiSwitchTurn, u.aiParam})
        t.Add(p + "ai", v);
    t.AddAll(p + "fightTalks.done", u.fightTalks.done);
}

// Items are listed by their place in the pool, so a load must rebuild the pool in the same order
// to compare equal. The count comes first and shows a lost item before the shifted lines do.
void AddItems(StateText& t, const std::string& p, const CItemPool::ItemList& items)
{
    t.Add(p + "count", items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string q = p + "[" + std::to_string(i) + "].";
        t.Add(q + "number", items[i]->number);
        t.Add(q + "maxUses", items[i]->maxUses);
        t.Add(q + "usesSpent", items[i]->usesSpent);
        t.Add(q + "holder", items[i]->holder);
    }
}

}  // namespace

std::string GameStateText()
{
    StateText t;
    t.Add("difficulty", g_SaveData.difficulty);
    t.Add("g_Chapter", g_Chapter);
    t.Add("g_ChapterStep", g_ChapterStep);
    t.Add("g_Scene", g_Scene);
    t.Add("g_TurnCount", g_TurnCount);
    t.Add("gamePlaySeconds", g_SaveData.gamePlaySeconds);
    for (size_t i = 0; i < g_Field.players.size(); ++i) {
        const CPlayerCharacter& u = *g_Field.players[i];
        const std::string p = "players[" + std::to_string(i) + "].";
        AddUnit(t, p, u);
        t.Add(p + "joined", u.joined);
        t.Add(p + "carriedUnit", u.carriedUnit);
        t.AddAll(p + "bondRank", u.bondRank);
        // These eight values share the name "record" and are told apart by their order here.
        for (int32_t v : {u.stageScore, u.mvpCount, u.winCount, u.lossCount, u.totalExp, u.battleCount, u.damageDealt,
                          u.damageTaken})
            t.Add(p + "record", v);
    }
    AddItems(t, "playerItems", g_ItemPool.playerItems);
    AddItems(t, "enemyItems", g_ItemPool.enemyItems);
    AddItems(t, "otherItems", g_ItemPool.otherItems);
    // Enemies have no count line. One missing after a load shows as a smaller total of lines and
    // as shifted text.
    for (size_t i = 0; i < g_Field.enemies.size(); ++i)
        AddSideUnit(t, "enemies[" + std::to_string(i) + "].", *g_Field.enemies[i]);
    for (size_t i = 0; i < g_Field.others.size(); ++i)
        AddSideUnit(t, "others[" + std::to_string(i) + "].", *g_Field.others[i]);
    for (size_t i = 0; i < g_Field.mapObjects.size(); ++i) {
        const std::string p = "mapObjects[" + std::to_string(i) + "].";
        // Of the durability array, element 1 alone takes part in the comparison.
        t.Add(p + "durability", g_Field.mapObjects[i]->durability[1]);
        t.Add(p + "broken", g_Field.mapObjects[i]->broken);
    }
    for (size_t i = 0; i < g_Field.traps.size(); ++i) {
        const CTrapBaseObject& trap = *g_Field.traps[i];
        const std::string p = "traps[" + std::to_string(i) + "].";
        // A braced list in a range-for needs one element type, so the two flags are widened to
        // int32_t to stand beside the other values.
        for (int32_t v : {trap.type, trap.cellX, trap.cellY, trap.param, trap.targetSide, trap.turnsLeft, trap.state,
                          int32_t{trap.visible}, int32_t{trap.removed}, trap.serial})
            t.Add(p + "field", v);
    }
    for (size_t i = 0; i < g_Field.events.size(); ++i) {
        const CEventBaseObject& e = *g_Field.events[i];
        const std::string p = "events[" + std::to_string(i) + "].";
        for (int32_t v : {e.typeId, e.cellX, e.cellY, e.value, int32_t{e.visible}, e.step, e.counter, int32_t{e.gone},
                          e.runState})
            t.Add(p + "field", v);
    }
    t.AddAll("g_StageFlags", g_StageFlags);
    t.Add("money", g_BattleMap.money);
    t.Add("g_PlayerActionCount", g_PlayerActionCount);
    for (int row = 0; row < kMapOptionCount; ++row)
        t.Add("mapOption[" + std::to_string(row) + "]", g_BattleMap.mapOption(row));
    // Just the half with i below j is read: pair [0][1] is listed and [1][0] is not. Fourteen
    // players give 14 * 13 / 2 = 91 lines.
    for (int i = 0; i < kPlayerCount; ++i)
        for (int j = i + 1; j < kPlayerCount; ++j)
            t.Add("g_PairSortieCount", g_PairSortieCount[i][j]);
    t.Add("music", g_BgmPlayers.currentId);
    t.AddAll("chapterClearTurns", g_SaveData.chapterClearTurns);
    t.AddAll("chapterMvp", g_SaveData.chapterMvp);
    return t.Take();
}

// Compares line by line at equal positions. One extra line in either text therefore makes the
// lines after it look different too, and the first reported difference is the one to look at.
void ExpectSameState(const std::string& expected, const std::string& actual)
{
    const std::vector<std::string> a = savetest::Lines(expected), b = savetest::Lines(actual);
    // A non-fatal check, so the common part is still compared when the lengths differ.
    EXPECT_EQ(a.size(), b.size());
    // Stops after ten differences, which keeps one shifted list from flooding the output.
    int shown = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()) && shown < 10; ++i)
        if (a[i] != b[i]) {
            ADD_FAILURE() << "expected " << a[i] << ", got " << b[i];
            ++shown;
        }
}

// The order counts: the base fixture comes first, the working folder is noted before the program
// folder is set, and the stage files are written before a test can start a stage.
void SlotTest::SetUp()
{
    savetest::SaveTest::SetUp();
    ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
    Kesta::SetProgramFolder(program_.Path());
    ASSERT_TRUE(KestaFile::Initialize());
    std::filesystem::create_directories(std::filesystem::path(program_.Path()) / "stage");
    // Chapter 1's stage adds the enemy whose chapter talk gives it a badge.
    CStageModel withBadge = stagetest::EveryKindStage();
    withBadge.maps[0].objects.push_back(stagetest::Place(71, 5, 6));
    // Index 0 is chapter 1 with the added enemy, index 1 is chapter 2 with the plain fixture
    // stage.
    const CStageModel stages[] = {withBadge, stagetest::EveryKindStage()};
    for (int chapter = 1; chapter <= 2; ++chapter) {
        const std::vector<uint8_t> stage = WriteStageFile(stages[chapter - 1]);
        // The files become "1_0.dsm" and "2_0.dsm". The stream is a temporary, so each file is
        // flushed and closed by the end of the statement.
        std::ofstream(std::filesystem::path(program_.Path()) / "stage" / (std::to_string(chapter) + "_0.dsm"),
                      std::ios::binary)
            .write(reinterpret_cast<const char*>(stage.data()), static_cast<std::streamsize>(stage.size()));
    }
    plat::SetProcessEndHook(&ThrowProcessEnded);
    // The recorder is handed the address of a fixture member, so TearDown has to take it away
    // before the fixture is destroyed.
    plat::SetMessageBoxRecorder(&boxes_);
    ResetGame();
}

// Undoes SetUp's process-wide changes, hooks first and the base fixture last. The working folder
// belongs to the whole process and would otherwise carry over into the next test.
void SlotTest::TearDown()
{
    plat::SetMessageBoxRecorder(nullptr);
    plat::SetProcessEndHook(nullptr);
    ResetField();
    g_ItemPool.Reset();
    KestaFile::Finalize();
    Kesta::ResetConfig();
    ASSERT_EQ(chdir(oldCwd_), 0);
    savetest::SaveTest::TearDown();
}

// The field and the item pool are emptied before CreatePlayers runs, so the roster is built on a
// cleared field.
void SlotTest::ResetGame()
{
    ResetField();
    g_ItemPool.Reset();
    g_BattleMap = CBattleMap();
    g_MapCursor = CMapCursor();
    ResetChapterFlow();
    ClearPairSortieCounts();
    g_BgmPlayers.currentId = 0;
    g_Scene = SCENE_TITLE;
    g_Field.CreatePlayers();
}

void SlotTest::LoadFromTitle(int slot, bool fromSuspend)
{
    ResetGame();
    g_SaveData.InitStatic();
    g_SaveData.ScanSlots();
    g_SaveData.slot = slot;
    // Splits the slot number into a page and a place on it. If a page held 10 slots, slot 23 would
    // be page 2, cursor 3.
    g_SaveData.cursor = slot % kSaveSlotsPerPage;
    g_SaveData.page = slot / kSaveSlotsPerPage;
    g_SaveData.loadFromSuspend = fromSuspend ? 1 : 0;
    // MakeChapterGame sets 2, so a load that left this 1 in place would show in the state text.
    g_SaveData.difficulty = 1;
    RestorePartyAfterBattle();
    g_SaveData.LoadSlot();
}

void SlotTest::MakeMapGame(int chapter)
{
    ResetPartyForNewGame();
    GiveStartingItems();
    g_SaveData.difficulty = 1;
    g_Chapter = chapter;
    g_ChapterStep = STEP_PREPARATION;
    g_Scene = SCENE_PREPARATION;
    g_BattleMap.StartStage();
    InitPreparationScreen();
    // These checks guard the fixed indexes used below. A failed one returns from this function
    // alone, and the calling test continues with its failure recorded.
    ASSERT_GE(g_Field.enemies.size(), 2u);
    ASSERT_FALSE(g_Field.others.empty());
    ASSERT_FALSE(g_Field.mapObjects.empty());
    ASSERT_FALSE(g_ItemPool.enemyItems.empty());
    CPlayerCharacter& lead = *g_Field.players[0];
    lead.hp = 3;
    lead.stats[STAT_SKILL] = 17;
    lead.ailment = STATUS_POISON;
    lead.standGuard = 1;
    lead.bondRank[1] = 2;
    lead.stageScore = 40;
    lead.damageDealt = 123;
    g_Field.players[13]->carriedUnit = 1;
    g_ItemPool.playerItems[0]->usesSpent = 4;
    g_ItemPool.CreatePlayerItem(g_ItemPool.playerItems[0]->number);  // one in the bag
    g_Field.enemies[0]->hp = 1;
    g_Field.enemies[0]->aiParam = 3;
    g_Field.enemies[0]->fightTalks.done[4] = 1;
    // The defeated enemy stays in the list, so the save has to carry it along with the living
    // ones.
    g_Field.enemies[1]->defeated = 1;
    g_Field.enemies[1]->aiMode2 = 7;
    g_ItemPool.enemyItems[0]->usesSpent = 2;
    g_Field.others[0]->ailmentTurns = 2;
    g_Field.mapObjects[0]->broken = 1;
    // Sets the two map object fields that GameStateText reads.
    g_Field.mapObjects[0]->durability[1] = 0;
    // Stage traps exist once their kinds have classes.
    for (CTrapBaseObject* trap : g_Field.traps) {
        // An empty list skips the loop, which is why no check above demands a trap.
        trap->state = TRAP_SPRUNG;
        trap->turnsLeft = 3;
    }
    // Events likewise exist once their kinds have classes.
    for (CEventBaseObject* event : g_Field.events) {
        event->step = 2;
        event->counter = 5;
    }
    // Two entries far apart, so that a load restoring just the first few flags would be noticed.
    g_StageFlags[7] = 9;
    g_StageFlags[99] = -1;
    g_TurnCount = 4;
    g_BattleMap.money = 4321;
    g_PlayerActionCount = 2;
    g_BattleMap.mapOption(1) = 2;
    g_BattleMap.mapOption(8) = 1;
    // Both pairs have the lower index first, the half GameStateText reads. They are the first and
    // the last pair of fourteen players.
    g_PairSortieCount[0][1] = 3;
    g_PairSortieCount[12][13] = 1;
    g_BgmPlayers.currentId = 6;
    g_SaveData.chapterClearTurns[1] = 12;
    g_SaveData.chapterMvp[1] = 3;
    g_SaveData.gamePlaySeconds = 777;
}

// Places no stage of its own, unlike MakeMapGame, so the party, the chapter values and the records
// are what it changes.
void SlotTest::MakeChapterGame()
{
    ResetPartyForNewGame();
    GiveStartingItems();
    g_SaveData.difficulty = 2;
    g_Chapter = 9;
    g_ChapterStep = STEP_PREPARATION;
    g_Scene = SCENE_SAVE;
    g_Field.players[4]->joined = 1;
    g_Field.players[4]->level = 8;
    g_ItemPool.playerItems[1]->holder = 0;
    g_BattleMap.money = 2500;
    g_SaveData.chapterClearTurns[8] = 21;
    g_SaveData.gamePlaySeconds = 3600;
    g_TurnCount = 1;
}

std::vector<std::string> SlotTest::PlainLines(const std::string& name) const
{
    return savetest::Lines(Decode(name));
}

// The last line gets its newline too, and an empty list gives an empty text.
void SlotTest::WriteLines(const std::string& name, const std::vector<std::string>& lines) const
{
    std::string plain;
    for (const std::string& line : lines)
        plain += line + "\n";
    WritePlain(name, plain);
}

// Decodes the file and lets WalkSlotText check it; the line and the reason it reports go into the
// failure message.
void SlotTest::ExpectLayout(const std::string& name) const
{
    std::vector<SlotWalkLine> walked;
    const SlotWalkResult result = WalkSlotText(Decode(name), &walked);
    EXPECT_TRUE(result.ok) << name << " line " << result.failLine << ": " << result.reason;
}

}  // namespace slottest
