// Loading a slot: the version dispatch, both readers with the map-state
// rebuild, the error path, and the new game a slot without a file gives.
#include "engine/core/KestaMsgBox.h"
#include "game/adv/ADVManager.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/camp/Preparation.h"
#include "game/camp/StorySoFar.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/CMapBaseObject.h"
#include "game/field/CTrapBaseObject.h"
#include "game/field/StageFile.h"
#include "game/save/SaveData.h"
#include "game/save/SaveFolder.h"
#include "game/save/SaveStream.h"
#include "game/save/SlotFormat.h"
#include "game/save/SlotRecords.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CItemPool.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/PlayerBonds.h"
#include "platform/PlatMessageBox.h"
#include "platform/PlatProcess.h"
#include "platform/PlatText.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <tuple>

// Thrown as plain pointers by the readers below. LoadSlot catches that type and hands the text to
// the console line.
const char* const kSlotValueOutOfRange = "値が範囲外です";
const char* const kSlotCountOutOfRange = "件数が範囲外です";
const char* const kSlotUnknownItem = "アイテム番号が不正です";
const char* const kSlotUnknownUnit = "ユニット番号が不正です";
const char* const kSlotIndexOutOfList = "番号がリストの外です";
const char* const kSlotMapObjectsDiffer = "マップオブジェクトの数がステージと違います";

namespace {

// Also the money for an older-version file saved outside a map, since such a file has no money
// line.
constexpr int kNewGameMoney = 1000;
// Both ends are included, which gives 15 accepted trap types.
constexpr int kFirstTrapType = 140;
constexpr int kLastTrapType = 154;
constexpr int kHolderDropped = -1;

// Leaves the whole load by exception. Values read so far have already gone into the live game
// state and are not rolled back, which is why the catching side ends the game.
void Require(bool ok, const char* reason)
{
    if (!ok)
        throw reason;
}

// A flag's scanned value until the line has scanned whole.
struct FlagTemp {
    // Points at the byte-sized flag in the unit or object, while the scanner writes to the bool
    // beside it.
    uint8_t* target;
    bool value = false;
};

// Runs the shared records out of the reader.
class LineReader {
public:
    explicit LineReader(SaveReader& r) : r_(r) {}

    // Works in three passes: wrap each argument, scan the line into the wrappers, then store the
    // flags. Plain integers are scanned straight into their fields. When ScanLine throws, the
    // store pass is skipped and the flags keep their old values. For the line "1 2 0" on players
    // on the map, joined becomes 1, mapPresence 2 and defeated 0.
    template <class... A>
    void Line(A&&... a)
    {
        // The tuple has a name so that the bools inside it stay at one address from the scan to
        // the store.
        auto held = std::make_tuple(Hold(a)...);
        std::apply([this](auto&... h) { r_.ScanLine(Ptr(h)...); }, held);
        std::apply([](auto&... h) { (Store(h), ...); }, held);
    }
    template <class... A>
    void Stats(A&... a)
    {
        r_.ScanLine(&a...);
    }

private:
    static int32_t* Hold(int32_t& v) { return &v; }
    static FlagTemp Hold(const SlotFlag& f) { return FlagTemp{&f.value}; }
    static int32_t* Ptr(int32_t* p) { return p; }
    static bool* Ptr(FlagTemp& f) { return &f.value; }
    // Nothing is left to do for an integer, but the overload lets the fold in Line treat both
    // kinds alike.
    static void Store(int32_t*) {}
    static void Store(FlagTemp& f) { *f.target = f.value ? 1 : 0; }

    SaveReader& r_;
};

// The number from the file is cast to SceneId afterwards, so a scene outside this list must be
// refused first.
bool IsKnownScene(int scene)
{
    return scene == SCENE_PREPARATION || scene == SCENE_STORY_SO_FAR || scene == SCENE_SAVE ||
           scene == SCENE_BATTLE_MAP || scene == SCENE_ENDING;
}

// The lists own their units and traps. Clearing after the deletes leaves no dangling pointers for
// the rebuild that follows.
template <class T>
void FreeAll(std::vector<T*>& list)
{
    for (T* element : list)
        delete element;
    list.clear();
}

// A saved unit's placement: type and cell from the file, no items, the
// rest 0.
CObjectChip SavedPlacement(int x, int y, int typeId)
{
    CObjectChip placement;
    placement.typeId = typeId;
    placement.x = x;
    placement.y = y;
    std::fill(std::begin(placement.items), std::end(placement.items), -1);
    return placement;
}

// One reader serves both versions, and the version matters in a single place, the money of saves
// outside a map. The version line must already have been taken from the reader before Read is
// called.
class SlotLoader {
public:
    SlotLoader(CSaveData& d, SaveReader& r, int version) : d_(d), r_(r), v_(r), version_(version) {}

    // The calls follow the order of the lines in the file, so they cannot be swapped freely: each
    // helper starts where the one before it stopped.
    void Read()
    {
        ReadHeader();
        ReadParty();
        ReadPlayerItems();
        ReadInventories();
        ReadSettings();
        // Has to come before the map state: the stage's map objects and events must exist, because
        // their records are read into existing objects.
        StartSavedScreen();
        RestartMusic();
        ReadChapterRecords();
        ApplyMessageSpeedToTalkManagers();
        if (SlotSceneHasMapState(scene_))
            ReadMapState();
        else if (version_ == kSlotVersionCurrent)
            r_.ScanLine(&g_BattleMap.money);
        else
            g_BattleMap.money = kNewGameMoney;
        // Replaces the play time taken from the header with the one in the slot's summary, for
        // suspend files as well.
        d_.gamePlaySeconds = d_.slotPlaySeconds[d_.slot];
    }

private:
    // Tested before any loop uses it, so a damaged count cannot drive thousands of creations. Both
    // 0 and 10000 are accepted.
    int Count()
    {
        int count = 0;
        r_.ScanLine(&count);
        Require(count >= 0 && count <= kSlotMaxCount, kSlotCountOutOfRange);
        return count;
    }

    // Takes one line and drops it without comparing. The size must cover the text and its
    // terminator, or getline stops partway and sets the stream's fail state, so longer comments
    // pass the long size.
    void Comment(size_t size = kSaveLineBufferSize)
    {
        char line[kSaveLongLineBufferSize];
        r_.Stream().getline(line, static_cast<std::streamsize>(size));
    }

    void ReadHeader()
    {
        r_.ScanLine(&d_.difficulty);
        Require(d_.difficulty == 1 || d_.difficulty == 2, kSlotValueOutOfRange);
        r_.ScanLine(&g_Chapter, &g_ChapterStep);
        Require(ChapterFlowCanResume(g_Chapter, g_ChapterStep), kSlotValueOutOfRange);
        r_.ScanLine(&d_.gamePlaySeconds);
        int scene = 0;
        r_.ScanLine(&scene);
        Require(IsKnownScene(scene), kSlotValueOutOfRange);
        // Later steps choose by this copy, so they follow the file's scene whatever happens to
        // g_Scene while the screen starts.
        scene_ = scene;
        g_Scene = static_cast<SceneId>(scene);
        // A map save has the turn count a second time near its end, and that later value is the
        // one that stays.
        r_.ScanLine(&g_TurnCount);
        // Consumes the players comment, leaving the reader at the first party record.
        Comment();
    }

    void ReadParty()
    {
        // The party section has no count line, so a list of another length would shift every line
        // after it.
        Require(g_Field.players.size() == kPlayerCount, kSlotIndexOutOfList);
        for (CPlayerCharacter* unit : g_Field.players) {
            // The party record has no defeated flag, so a value from earlier play would otherwise
            // survive. Map saves supply the flag later.
            unit->defeated = 0;
            slotrecords::Party(v_, *unit);
        }
    }

    // The list is empty at every load from the title; emptied here as well,
    // so the file's inventory indexes always name the file's items.
    void ReadPlayerItems()
    {
        g_ItemPool.ClearPlayerItems();
        const int count = Count();
        for (int i = 0; i < count; ++i) {
            int number = 0, maxUses = 0, usesSpent = 0, holder = 0;
            r_.ScanLine(&number, &maxUses, &usesSpent);
            r_.ScanLine(&holder);
            Require(holder >= kHolderDropped && holder <= kPlayerCount, kSlotIndexOutOfList);
            const int32_t index = g_ItemPool.CreatePlayerItem(number);
            Require(index >= 0, kSlotUnknownItem);
            CBaseItem* item = g_ItemPool.PlayerItem(index);
            item->maxUses = maxUses;
            item->usesSpent = usesSpent;
            item->holder = holder;
        }
    }

    // Needs the items to be in place, as their number is the limit: with 3 items the values -1 to
    // 2 pass and 3 fails. The check comes before the weapon is picked, so the choice works on
    // valid indexes.
    void ReadInventories()
    {
        const int32_t size = static_cast<int32_t>(g_ItemPool.playerItems.size());
        for (CPlayerCharacter* unit : g_Field.players) {
            int32_t* s = unit->items;
            r_.ScanLine(&s[0], &s[1], &s[2], &s[3], &s[4]);
            for (int k = 0; k < kInventorySlots; ++k)
                Require(s[k] >= -1 && s[k] < size, kSlotIndexOutOfList);
            // The file keeps no equipped weapon: the unit takes up the one
            // its inventory gives it, as after any change of its items, or
            // it would stay unarmed (no attack, no counter) after a load.
            unit->PickEquippedWeapon();
        }
    }

    // Each value lands in the live option before its range is tested. A bad one therefore ends the
    // load rather than being clamped.
    void ReadSettings()
    {
        for (int row = 0; row < kMapOptionCount; ++row) {
            int32_t& option = g_BattleMap.mapOption(row);
            r_.ScanLine(&option);
            Require(option >= 0 && option <= CBattleMap::mapOptionMax(row), kSlotValueOutOfRange);
        }
        // Reads the upper half of the table row by row. With 14 players the first row has 13
        // lines, the next 12, down to 1, 91 in all.
        for (int i = 0; i < kPlayerCount; ++i)
            for (int j = i + 1; j < kPlayerCount; ++j)
                r_.ScanLine(&g_PairSortieCount[i][j]);
    }

    // Prepares the screen the save was made on. The ending scene needs nothing here and falls to
    // the default.
    void StartSavedScreen()
    {
        switch (scene_) {
        case SCENE_SAVE:
            g_ChapterStepDone = 1;
            break;
        case SCENE_STORY_SO_FAR:
            LoadStorySoFar();
            break;
        case SCENE_PREPARATION:
            g_BattleMap.StartStage();
            InitPreparationScreen();
            break;
        case SCENE_BATTLE_MAP:
            g_BattleMap.StartStage();
            ResetMapCursor();
            break;
        default:
            break;
        }
    }

    // Runs after the screen has started, so the saved track is the last one requested. The id is
    // set to -1 first, so no track counts as current when Play is called.
    void RestartMusic()
    {
        g_BgmPlayers.currentId = -1;
        int id = 0;
        r_.ScanLine(&id);
        g_BgmPlayers.Play(static_cast<BgmId>(id));
    }

    // All the clear turns come first and then all the best units, one number per line. The two
    // loops cannot be merged.
    void ReadChapterRecords()
    {
        for (int& turns : d_.chapterClearTurns)
            r_.ScanLine(&turns);
        for (int& mvp : d_.chapterMvp)
            r_.ScanLine(&mvp);
    }

    static void RequireOnMap(int32_t x, int32_t y) { Require(IsCellOnMap(x, y), kSlotValueOutOfRange); }

    // The closing values come last in the file and replace the turn count and whatever money the
    // started stage left.
    void ReadMapState()
    {
        if (scene_ == SCENE_BATTLE_MAP)
            g_BattleMap.subState = BMS_PLAYER_IDLE;
        ReadPlayersOnMap();
        ReadEnemies();
        ReadOthers();
        ReadMapObjects();
        ReadTraps();
        ReadEvents();
        Comment(kSaveLongLineBufferSize);
        for (int& flag : g_StageFlags)
            r_.ScanLine(&flag);
        r_.ScanLine(&g_TurnCount);
        r_.ScanLine(&g_BattleMap.money);
        r_.ScanLine(&g_PlayerActionCount);
    }

    // Reads the players a second time, over the party records: joined, presence, cell and stats
    // now get their state on the map.
    void ReadPlayersOnMap()
    {
        Comment();
        bool anyStanding = false;
        for (CPlayerCharacter* unit : g_Field.players) {
            unit->defeated = 0;
            v_.Line(SlotFlag{unit->joined}, unit->mapPresence, SlotFlag{unit->defeated});
            slotrecords::PlayerOnMap(v_, *unit);
            // A unit that is not on the map may have any cell, so its coordinates are not tested.
            if (unit->mapPresence == PRESENCE_ON_MAP)
                RequireOnMap(unit->cellX, unit->cellY);
            // Pixels are not in the file and are derived from the cell, so they must be set again
            // after every change of it here.
            unit->pixelX = FieldPixel(unit->cellX);
            unit->pixelY = FieldPixel(unit->cellY);
            // Hit points win over the saved flag: a unit stored with defeated 0 and hp 0 is still
            // marked defeated.
            if (unit->hp <= 0)
                unit->defeated = 1;
            anyStanding = anyStanding || (!unit->defeated && unit->mapPresence == PRESENCE_ON_MAP);
        }
        // Done after the loop, when all players have their cells, and skipped when nobody stands
        // on the map.
        if (anyStanding)
            ResetMapCursor();
    }

    // Line 1 of an enemy or third-faction unit: its placement.
    CObjectChip ReadPlacement()
    {
        int x = 0, y = 0, typeId = 0;
        r_.ScanLine(&x, &y, &typeId);
        RequireOnMap(x, y);
        return SavedPlacement(x, y, typeId);
    }

    // A side's items: each made by its factory, given its uses and handed
    // to the holder of the side's rebuilt unit list.
    template <class Unit>
    void ReadSideItems(const std::vector<Unit*>& units, int32_t (CItemPool::*create)(int32_t),
                       CBaseItem* (CItemPool::*at)(int32_t) const)
    {
        const int count = Count();
        for (int i = 0; i < count; ++i) {
            int number = 0, maxUses = 0, holder = 0, usesSpent = 0;
            r_.ScanLine(&number, &maxUses, &holder, &usesSpent);
            // The holder is a position in the rebuilt unit list, so that list must have been
            // filled in file order first. Unlike player items, -1 is refused here: each item needs
            // a unit to take it.
            Require(holder >= 0 && holder < static_cast<int>(units.size()), kSlotIndexOutOfList);
            const int32_t index = (g_ItemPool.*create)(number);
            Require(index >= 0, kSlotUnknownItem);
            CBaseItem* item = (g_ItemPool.*at)(index);
            item->maxUses = maxUses;
            item->usesSpent = usesSpent;
            units[static_cast<size_t>(holder)]->TakeItem(index);
        }
    }

    void ReadEnemies()
    {
        // The stage start may already have placed units, so the list is emptied and filled from
        // the file alone.
        FreeAll(g_Field.enemies);
        Comment();
        const int count = Count();
        g_NextEnemyIndex = 0;
        for (int i = 0; i < count; ++i) {
            CEnemyCharacter* unit = g_Field.CreateEnemy(ReadPlacement());
            Require(unit != nullptr, kSlotUnknownUnit);
            slotrecords::UnitBody(v_, *unit);
            slotrecords::FightTalksDone(v_, *unit);
            // Must follow UnitBody, which brings the saved aiParam.
            if (unit->aiParam == 0)
                unit->mapMark = 0;
        }
        // Inventories refer to pool entries by index. They are emptied before the pool list is
        // cleared, so no unit keeps an index into the old list, and the file's items are handed
        // out afterwards.
        for (CEnemyCharacter* unit : g_Field.enemies)
            unit->ClearInventory();
        g_ItemPool.ClearEnemyItems();
        Comment(kSaveLongLineBufferSize);
        ReadSideItems(g_Field.enemies, &CItemPool::CreateEnemyItem, &CItemPool::EnemyItem);
    }

    // Same steps as for the enemies, but without the talk flags, which this side's records do not
    // have.
    void ReadOthers()
    {
        FreeAll(g_Field.others);
        Comment(kSaveLongLineBufferSize);
        const int count = Count();
        g_NextOtherIndex = 0;
        for (int i = 0; i < count; ++i) {
            COtherCharacter* unit = g_Field.CreateOtherUnit(ReadPlacement(), g_NextOtherIndex);
            Require(unit != nullptr, kSlotUnknownUnit);
            slotrecords::UnitBody(v_, *unit);
        }
        for (COtherCharacter* unit : g_Field.others)
            unit->ClearInventory();
        g_ItemPool.ClearOtherItems();
        Comment(kSaveLongLineBufferSize);
        ReadSideItems(g_Field.others, &CItemPool::CreateOtherItem, &CItemPool::OtherItem);
    }

    // The section has no count: the objects are the stage's, and the traps'
    // comment must follow the last of them.
    void ReadMapObjects()
    {
        Comment(kSaveLongLineBufferSize);
        for (CMapBaseObject* object : g_Field.mapObjects)
            slotrecords::MapObject(v_, *object);
        char line[kSaveLongLineBufferSize];
        // Takes the traps comment too, which is why ReadTraps starts directly with its count. If
        // the file holds more objects than the stage, a durability line turns up here and the load
        // fails.
        r_.Stream().getline(line, sizeof line);
        Require(std::string(line) == kSlotCommentTraps, kSlotMapObjectsDiffer);
    }

    void ReadTraps()
    {
        // Traps are recreated from the file, unlike map objects and events, which are updated in
        // place.
        FreeAll(g_Field.traps);
        g_NextTrapIndex = 0;
        const int count = Count();
        for (int i = 0; i < count; ++i) {
            int type = 0, x = 0, y = 0, param = 0;
            r_.ScanLine(&type, &x, &y, &param);
            Require(type >= kFirstTrapType && type <= kLastTrapType, kSlotValueOutOfRange);
            RequireOnMap(x, y);
            CTrapBaseObject* trap = g_Field.PlaceTrap(x, y, type, param);
            Require(trap != nullptr, kSlotUnknownUnit);
            slotrecords::TrapBody(v_, *trap);
        }
    }

    void ReadEvents()
    {
        Comment(kSaveLongLineBufferSize);
        const int count = Count();
        // A smaller count is accepted: the first events are updated and the rest stay as the stage
        // made them. A larger one would run past the list.
        Require(count <= static_cast<int>(g_Field.events.size()), kSlotCountOutOfRange);
        for (int i = 0; i < count; ++i) {
            CEventBaseObject& event = *g_Field.events[static_cast<size_t>(i)];
            slotrecords::Event(v_, event);
            RequireOnMap(event.cellX, event.cellY);
        }
    }

    CSaveData& d_;
    SaveReader& r_;
    // Wraps the same reader as r_, so lines read through either one advance the same position.
    LineReader v_;
    int version_;
    int scene_ = 0;
};

// The load failed: the console line, the box, the global save, the end.
void FailLoad(CSaveData& d, const char* reason)
{
    // The reason is null when something other than a text was thrown.
    if (reason)
        plat::ConsolePrint("セーブデータの読み込みに失敗しました: %s\n", reason);
    else
        plat::ConsolePrint("セーブデータの読み込みに失敗しました\n");
    Kesta::MsgBox(plat::MSGBOX_ICONERROR, "エラー", "%s",
                  "セーブデータのバージョンが違い、読み込めませんでした。\r\nゲームを終了します。");
    // The volumes and the clear count of this run are kept; the failed load
    // has not touched them.
    d.WriteGlobal();
    plat::EndProcess(1);
}

}  // namespace

void CSaveData::ReadSlotV201503101(SaveReader& reader)
{
    SlotLoader(*this, reader, kSlotVersionCurrent).Read();
}

void CSaveData::ReadSlotV201412161(SaveReader& reader)
{
    SlotLoader(*this, reader, kSlotVersionOlder).Read();
}

void CSaveData::LoadSlot()
{
    // Returns before anything is touched, so a bad slot number leaves the current game as it was.
    if (slot < 0 || slot >= kSaveSlotCount) {
        plat::ConsolePrint("セーブデータの読み込みに失敗しました: スロット %d は 0-%d の外です\n", slot,
                           kSaveSlotCount - 1);
        return;
    }
    // Copied before loading, so the deletion at the end depends on the same choice as the file
    // that was opened.
    const bool fromSuspend = loadFromSuspend == 1;
    {
        // The surrounding block ends the reader's life before the suspend file is deleted.
        SaveReader reader(SaveFilePath(fromSuspend ? SaveSuspendFileName(slot) : SaveSlotFileName(slot)));
        if (!reader.IsOpen()) {
            StartNewGame();
        } else {
            try {
                g_StoryFlowActive = 1;
                int version = 0;
                reader.ScanLine(&version);
                // A number that is neither version starts a new game, whereas a known version with
                // bad contents takes the error path.
                if (version == kSlotVersionOlder)
                    ReadSlotV201412161(reader);
                else if (version == kSlotVersionCurrent)
                    ReadSlotV201503101(reader);
                else
                    StartNewGame();
            } catch (const char* reason) {
                // Leaves without reaching the deletion below, so a suspend file that could not be
                // read stays on disk.
                FailLoad(*this, reason);
                return;
            } catch (...) {
                FailLoad(*this, nullptr);
                return;
            }
        }
    }
    if (fromSuspend)
        DeleteSuspendFile();
}

// Keeps the difficulty as the caller left it and copies it into the summary below.
void CSaveData::StartNewGame()
{
    RestorePartyAfterBattle();
    g_ChapterStepDone = 0;
    // Chapter and step go back to 0 before the story screen is loaded, so it does not see the old
    // position.
    g_Chapter = 0;
    g_ChapterStep = 0;
    LoadStorySoFar();
    g_StoryFlowActive = 1;
    ResetPartyForNewGame();
    GiveStartingItems();
    g_NextOtherIndex = 0;
    g_NextEnemyIndex = 0;
    // The slot grid shows the slot as taken; a cursor on the page's buttons
    // (12, 13) or a page out of range names no slot and marks nothing.
    const int shown = cursor + kSaveSlotsPerPage * page;
    // With 12 boxes to a page, cursor 5 on page 2 means slot 5 + 12 * 2 = 29. The cursor is tested
    // on its own because a button such as 12 on page 0 would otherwise count as the first box of
    // page 1.
    if (cursor >= 0 && cursor < kSaveSlotsPerPage && shown >= 0 && shown < kSaveSlotCount)
        slotDifficulty[shown] = difficulty;
    keptGameValue = 0;
    g_BattleMap.money = kNewGameMoney;
    gamePlaySeconds = 0;
    std::fill(std::begin(chapterClearTurns), std::end(chapterClearTurns), 0);
    std::fill(std::begin(chapterMvp), std::end(chapterMvp), 0);
}
