// Writing a slot file or a suspend file.
#include "engine/sound/KestaSound.h"
#include "game/battle/CBattleMap.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/CMapBaseObject.h"
#include "game/field/CTrapBaseObject.h"
#include "game/save/SaveData.h"
#include "game/save/SaveFolder.h"
#include "game/save/SaveStream.h"
#include "game/save/SlotFormat.h"
#include "game/save/SlotRecords.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CItemPool.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/PlayerBonds.h"
#include "platform/PlatText.h"

namespace {

// Written as the chapter of a clear save, whatever g_Chapter holds at that moment.
constexpr int kClearSaveChapter = 25;

// Runs the shared records into the writer.
class LineWriter {
public:
    explicit LineWriter(SaveWriter& w) : w_(w) {}

    // The record templates call Line and Stats on their visitor, so both names must stay as they
    // are. Value turns each argument into an int32_t before it reaches the writer, so a byte field
    // goes out as a number.
    template <class... A>
    void Line(const A&... a)
    {
        w_.Line(Value(a)...);
    }
    // The stats line goes out through a different writer call from the other record lines. Making
    // the difference here keeps the spacing out of the shared records.
    template <class... A>
    void Stats(const A&... a)
    {
        w_.LineWithTrailingSpace(Value(a)...);
    }

private:
    static int32_t Value(int32_t v) { return v; }
    // A flag byte of 2 goes out as 1.
    static int32_t Value(const SlotFlag& f) { return f.value != 0 ? 1 : 0; }

    SaveWriter& w_;
};

void WriteHeader(SaveWriter& w, const CSaveData& d)
{
    const int chapter = d.menuMode == SAVEMENU_CLEAR_SAVE ? kClearSaveChapter : g_Chapter;
    // Suspend and preparation saves name their scene outright, whatever g_Scene is while the save
    // runs; other modes write g_Scene unchanged.
    int scene = g_Scene;
    if (d.menuMode == SAVEMENU_SUSPEND)
        scene = SCENE_BATTLE_MAP;
    else if (d.menuMode == SAVEMENU_SAVE_PREP)
        scene = SCENE_PREPARATION;
    w.Line(kSlotVersionCurrent);
    w.Line(d.difficulty);
    w.Line(chapter, g_ChapterStep);
    w.Line(d.gamePlaySeconds);
    w.Line(scene);
    w.Line(g_TurnCount);
    w.Text(kSlotCommentPlayers);
}

// Units are written in the order of g_Field.players and without an id or a count, so a unit's
// place in the list is what identifies its lines.
void WriteProgress(SaveWriter& w, const CSaveData& d)
{
    LineWriter v(w);
    for (CPlayerCharacter* unit : g_Field.players)
        slotrecords::Party(v, *unit);
    // The item list varies in length, so its count goes first; each item then takes two lines.
    w.Line(g_ItemPool.playerItems.size());
    for (const auto& item : g_ItemPool.playerItems) {
        w.Line(item->number, item->maxUses, item->usesSpent);
        w.Line(item->holder);
    }
    for (const CPlayerCharacter* unit : g_Field.players)
        w.Line(unit->items[0], unit->items[1], unit->items[2], unit->items[3], unit->items[4]);
    for (int row = 0; row < kMapOptionCount; ++row)
        w.Line(g_BattleMap.mapOption(row));
    // Each pair is written once, from the half of the table above the diagonal: three players
    // would give (0,1), (0,2), (1,2). Counts stored at [j][i] with j > i do not reach the file.
    for (int i = 0; i < kPlayerCount; ++i)
        for (int j = i + 1; j < kPlayerCount; ++j)
            w.Line(g_PairSortieCount[i][j]);
    w.Line(g_BgmPlayers.currentId);
    // Neither this list nor the MVP list has a count before it, so a change in the length of one
    // shifts the lines that follow.
    for (int turns : d.chapterClearTurns)
        w.Line(turns);
    for (int mvp : d.chapterMvp)
        w.Line(mvp);
}

// The first line of an enemy or third-faction unit; slotrecords::UnitBody must follow directly. It
// is a template because the two kinds are different classes.
template <class Unit>
void WriteUnitHead(SaveWriter& w, const Unit& u)
{
    w.Line(u.cellX, u.cellY, u.unitId);
}

// Unlike the player items, these take one line each, with the holder before the spent uses.
void WriteSideItems(SaveWriter& w, const CItemPool::ItemList& items)
{
    w.Line(items.size());
    for (const auto& item : items)
        w.Line(item->number, item->maxUses, item->holder, item->usesSpent);
}

// Writes the map as sections, each opened by a comment line. Lists of varying length carry their
// count, while players and map objects have none, so the file itself does not tell how many of
// those to expect.
void WriteMapState(SaveWriter& w)
{
    LineWriter v(w);
    w.Text(kSlotCommentPlayersMap);
    for (CPlayerCharacter* unit : g_Field.players) {
        // This line adds the defeated flag, which the party block of the same unit lacks.
        v.Line(SlotFlag{unit->joined}, unit->mapPresence, SlotFlag{unit->defeated});
        slotrecords::PlayerOnMap(v, *unit);
    }
    w.Text(kSlotCommentEnemies);
    w.Line(g_Field.enemies.size());
    for (CEnemyCharacter* unit : g_Field.enemies) {
        WriteUnitHead(w, *unit);
        slotrecords::UnitBody(v, *unit);
        // Must follow UnitBody, as these are the lines after it; third-faction units have no such
        // lines.
        slotrecords::FightTalksDone(v, *unit);
    }
    w.Text(kSlotCommentEnemyItems);
    WriteSideItems(w, g_ItemPool.enemyItems);
    w.Text(kSlotCommentOthers);
    w.Line(g_Field.others.size());
    for (COtherCharacter* unit : g_Field.others) {
        WriteUnitHead(w, *unit);
        slotrecords::UnitBody(v, *unit);
    }
    w.Text(kSlotCommentOtherItems);
    WriteSideItems(w, g_ItemPool.otherItems);
    w.Text(kSlotCommentMapObjects);
    for (CMapBaseObject* object : g_Field.mapObjects)
        slotrecords::MapObject(v, *object);
    w.Text(kSlotCommentTraps);
    w.Line(g_Field.traps.size());
    for (CTrapBaseObject* trap : g_Field.traps) {
        w.Line(trap->type, trap->cellX, trap->cellY, trap->param);
        slotrecords::TrapBody(v, *trap);
    }
    w.Text(kSlotCommentEvents);
    w.Line(g_Field.events.size());
    for (CEventBaseObject* event : g_Field.events)
        slotrecords::Event(v, *event);
    w.Text(kSlotCommentFlags);
    for (int flag : g_StageFlags)
        w.Line(flag);
    // The turn count is also in the header, so a file with map state holds it twice.
    w.Line(g_TurnCount);
    w.Line(g_BattleMap.money);
    w.Line(g_PlayerActionCount);
}

}  // namespace

// The menu mode alone decides the file's shape. Money is written once either way: near the end of
// the map state, or as the last line of a file without one.
void CSaveData::WriteSlotLines(SaveWriter& w) const
{
    WriteHeader(w, *this);
    WriteProgress(w, *this);
    if (menuMode == SAVEMENU_SAVE_PREP || menuMode == SAVEMENU_SUSPEND)
        WriteMapState(w);
    else
        w.Line(g_BattleMap.money);
}

bool CSaveData::WriteSlot()
{
    if (slot < 0 || slot >= kSaveSlotCount) {
        plat::ConsolePrint("セーブデータの書き込みに失敗しました: スロット %d は 0-%d の外です\n", slot,
                           kSaveSlotCount - 1);
        return false;
    }
    // The player blocks have no count, so a list of another length would give a file whose later
    // lines are all displaced. Checking before the writer is opened leaves the existing file
    // alone.
    if (g_Field.players.size() != kPlayerCount) {
        plat::ConsolePrint("セーブデータの書き込みに失敗しました: プレイヤーユニットがありません\n");
        return false;
    }
    const bool suspend = menuMode == SAVEMENU_SUSPEND;
    const std::string path = SaveFilePath(suspend ? SaveSuspendFileName(slot) : SaveSlotFileName(slot));
    SaveWriter writer(path);
    if (writer.IsOpen())
        WriteSlotLines(writer);
    // Commit runs only on a writer that opened, and its result decides whether the save counts as
    // done.
    if (!writer.IsOpen() || !writer.Commit()) {
        plat::ConsolePrint("セーブデータの書き込みに失敗しました: %s\n",
                           writer.IsOpen() ? writer.ErrorText().c_str() : path.c_str());
        return false;
    }
    // Only a file in place gets its date and its play time in the grid.
    WriteSaveDates();
    slotPlaySeconds[slot] = gamePlaySeconds;
    KestaSound::Play(g_SeTitleFocusdecide, 0);
    return true;
}
