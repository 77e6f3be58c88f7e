// The field's factories: each maps a type id or chip value to a class,
// fills what the placement gives, stamps the next serial of its list and
// appends the object. An id outside a table makes nothing and moves no
// counter; the list's slot is reserved before anything is counted, so a
// failed allocation moves none either.
#include "game/field/CEventBaseObject.h"
#include "game/field/EventKinds.h"
#include "game/field/CField.h"
#include "game/field/CMapBaseObject.h"
#include "game/field/CTrapBaseObject.h"
#include "game/field/TrapKinds.h"
#include "game/field/StageFile.h"
#include "game/save/SaveData.h"
#include "game/shell/ChapterFlow.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/CItemPool.h"
#include "game/unit/UnitClasses.h"

#include <memory>

int32_t g_NextEnemyIndex = 0;
int32_t g_NextOtherIndex = 0;
int32_t g_NextEventIndex = 0;
int32_t g_NextObjectIndex = 0;

namespace {

constexpr int32_t kModeDormant = 12;      // placed asleep: ailment 5
constexpr int32_t kBadgeTalk = 2;         // map mark of a unit with a fight talk
constexpr int32_t kTalkBeforeFight = 1;   // fight-talk conditions
constexpr int32_t kTalkAfterFight = 3;
constexpr int32_t kAnyUnit = -1;

// Chapter battle talks and badges by the chapter and the unit's type id.
struct ChapterTalkRow {
    int32_t chapter;
    int32_t unitId;        // kAnyUnit: every unit
    bool needsValue2;      // only with the placement's value2 at 1 or more
    bool badge;
    int32_t talkBefore;    // 0: no talk pair
    int32_t talkAfter;
    int32_t move;          // 0: the move stays
};

const ChapterTalkRow kChapterTalks[] = {
    {1, 71, false, true, 8, 9, 0},    {1, 70, false, false, 15, 16, 0}, {2, 71, false, false, 24, 25, 0},
    {2, 70, false, false, 17, 18, 0}, {3, 24, false, true, 22, 23, 0},  {5, 27, false, true, 41, 42, 3},
    {6, 30, false, true, 51, 52, 0},  {7, 17, true, true, 61, 62, 0},   {14, kAnyUnit, true, true, 0, 0, 0},
};

void SetTalk(FightTriggerRows& talks, int row, int32_t condition, int32_t id)
{
    talks.condition[row] = condition;
    talks.partner[row] = kAnyUnit;
    talks.id[row] = id;
    talks.done[row] = 0;
}

void ApplyChapterTalks(CBaseCharacter& unit, const CObjectChip& placement)
{
    for (const ChapterTalkRow& row : kChapterTalks) {
        if (row.chapter != g_Chapter || (row.unitId != kAnyUnit && row.unitId != unit.unitId) ||
            (row.needsValue2 && PlacementInt(placement.value2) < 1))
            continue;
        if (row.badge)
            unit.mapMark = kBadgeTalk;
        if (row.talkBefore) {
            SetTalk(unit.fightTalks, 0, kTalkBeforeFight, row.talkBefore);
            SetTalk(unit.fightTalks, 1, kTalkAfterFight, row.talkAfter);
        }
        if (row.move) {
            unit.stats[STAT_MOVE] = row.move;
            unit.effStats[STAT_MOVE] = row.move;
        }
    }
}

// A unit, event, trap or object on a cell: the cell and its map pixel
// position, (cell + 3) x 60.
template <class T>
void PutOnCell(T& object, int32_t x, int32_t y)
{
    object.cellX = x;
    object.cellY = y;
    object.pixelX = FieldPixel(x);
    object.pixelY = FieldPixel(y);
}

// Steps 1, 2 and 4 of the unit factories: level, cell and behaviour.
void PlaceUnit(CBaseCharacter& unit, const CObjectChip& placement)
{
    unit.GrowToLevel(PlacementInt(placement.level));
    PutOnCell(unit, placement.x, placement.y);
    unit.aiPlacedMode = placement.mode;
    unit.aiMode = placement.mode;
    unit.aiMode1 = placement.mode2;
    unit.aiMode2 = placement.mode3;
    unit.aiParam2 = placement.param1;
    unit.aiTrigger1 = placement.param2;
    unit.aiTrigger2 = placement.param3;
    unit.aiSwitchTurn = PlacementInt(placement.value1);
    unit.aiParam = PlacementInt(placement.value2);
}

// Step 7: each item number of 1 or more made by the side's item factory and
// taken by the unit. A number the factory does not know makes no item, and
// then the unit takes none (never the newest item of someone else).
void GiveItems(CBaseCharacter& unit, const CObjectChip& placement, int32_t (CItemPool::*create)(int32_t),
               CBaseItem* (CItemPool::*item)(int32_t) const, int32_t holder)
{
    for (int32_t number : placement.items) {
        if (number < 1)
            continue;
        const int32_t index = (g_ItemPool.*create)(number);
        if (CBaseItem* made = index >= 0 ? (g_ItemPool.*item)(index) : nullptr) {
            unit.TakeItem(index);
            made->holder = holder;
        }
    }
}

template <class T>
void Reserve(std::vector<T*>& list)
{
    list.reserve(list.size() + 1);
}

template <class Trap>
std::unique_ptr<CTrapBaseObject> MakeTrap()
{
    return std::make_unique<Trap>();
}

// The trap classes by type id; `stage` marks the types the stage file may
// place.
struct TrapClassRow {
    int32_t typeId;
    bool stage;
    std::unique_ptr<CTrapBaseObject> (*make)();
};

const TrapClassRow kTrapClasses[] = {
    {140, true, MakeTrap<CTrap_Torabasami>},
    {141, true, MakeTrap<CTrap_Otosiana>},
    {142, true, MakeTrap<CTrap_Needle>},
    {143, true, MakeTrap<CTrap_RedNeedle>},
    {144, true, MakeTrap<CTrap_Arrow>},
    {145, true, MakeTrap<CTrap_Maruta>},
    {146, true, MakeTrap<CTrap_MagicBomb>},
    {147, true, MakeTrap<CTrap_Acid>},
    {148, true, MakeTrap<CTrap_Fire>},
    {149, true, MakeTrap<CTrap_Otosiana>},
    {150, false, MakeTrap<CTrap_HeavyWater>},
    {151, false, MakeTrap<CTrap_TimeBomb>},
    {152, false, MakeTrap<CTrap_Slip>},
    {153, false, MakeTrap<CTrap_Ami>},
    {154, false, MakeTrap<CTrap_Bomb>},
};

template <class Row, size_t N>
const Row* FindRow(const Row (&rows)[N], int32_t typeId)
{
    for (const Row& row : rows)
        if (row.typeId == typeId && row.make)
            return &row;
    return nullptr;
}

constexpr int32_t kTrapArrow = 144;
constexpr int32_t kTrapMagicBomb = 146;
constexpr int32_t kTrapAttackBomb = 154;
constexpr int32_t kArrowTurns = 3;
constexpr int32_t kStageTrapOnEnemies = 1;  // a stage trap's value1 aiming it at enemies

}  // namespace

void CField::CreatePlayers()
{
    if (!players.empty())
        return;
    for (int32_t id = 0; id < kPlayerCount; ++id) {
        std::unique_ptr<CPlayerCharacter> unit = UnitRoster::MakePlayer(id);
        if (!unit)
            continue;
        if (id >= 2) {
            unit->joined = 0;
            unit->mapPresence = PRESENCE_OFF_MAP;
        }
        Reserve(players);
        players.push_back(unit.release());
    }
    for (CPlayerCharacter* unit : players)
        unit->serial = unit->unitId;
}

CEnemyCharacter* CField::CreateEnemy(const CObjectChip& placement)
{
    std::unique_ptr<CEnemyCharacter> unit = UnitRoster::MakeEnemy(placement.typeId, g_SaveData.difficulty);
    if (!unit)
        return nullptr;
    Reserve(enemies);
    PlaceUnit(*unit, placement);
    unit->serial = g_NextEnemyIndex;
    unit->actionState = PlacementInt(placement.state);
    if (placement.mode == kModeDormant)
        unit->ailment = STATUS_PLACED;
    ApplyChapterTalks(*unit, placement);
    GiveItems(*unit, placement, &CItemPool::CreateEnemyItem, &CItemPool::EnemyItem, g_NextEnemyIndex);
    ++g_NextEnemyIndex;
    enemies.push_back(unit.release());
    return enemies.back();
}

COtherCharacter* CField::CreateOtherUnit(const CObjectChip& placement, int32_t serial)
{
    std::unique_ptr<COtherCharacter> unit = UnitRoster::MakeOther(placement.typeId);
    if (!unit)
        return nullptr;
    Reserve(others);
    PlaceUnit(*unit, placement);
    unit->serial = serial;
    GiveItems(*unit, placement, &CItemPool::CreateOtherItem, &CItemPool::OtherItem, g_NextOtherIndex);
    ++g_NextOtherIndex;
    others.push_back(unit.release());
    return others.back();
}

CEventBaseObject* CField::CreateEvent(const CObjectChip& placement)
{
    return AppendEvent(MakeEventKind(placement.typeId), placement);
}

CEventBaseObject* CField::AppendEvent(std::unique_ptr<CEventBaseObject> event, const CObjectChip& placement)
{
    if (!event)
        return nullptr;
    Reserve(events);
    CEventBaseObject& e = *event;
    PutOnCell(e, placement.x, placement.y);
    e.gone = 0;
    e.typeId = placement.typeId;
    e.serial = g_NextEventIndex;
    e.runState = EVENT_IDLE;
    e.value = PlacementInt(placement.state);
    e.turn = PlacementInt(placement.level);
    e.param11 = PlacementInt(placement.value1);
    e.param12 = PlacementInt(placement.value2);
    e.stageWord0 = placement.mode;
    e.stageWord1 = placement.mode2;
    e.stageWord2 = placement.mode3;
    e.flagIndex = placement.param1;
    e.stageWord14 = placement.param2;
    e.stageWord15 = placement.param3;
    ++g_NextEventIndex;
    events.push_back(event.release());
    return events.back();
}

CTrapBaseObject* CField::CreateStageTrap(const CObjectChip& placement)
{
    const TrapClassRow* row = FindRow(kTrapClasses, placement.typeId);
    return row && row->stage ? AppendStageTrap(row->make(), placement) : nullptr;
}

CTrapBaseObject* CField::AppendStageTrap(std::unique_ptr<CTrapBaseObject> trap, const CObjectChip& placement)
{
    if (!trap)
        return nullptr;
    Reserve(traps);
    CTrapBaseObject& t = *trap;
    PutOnCell(t, placement.x, placement.y);
    t.removed = 0;
    t.type = placement.typeId;
    t.stageValue = PlacementInt(placement.value1);
    // Aimed at the player's units it keeps its class's visibility (hidden
    // unless the class shows it); aimed at enemies it is shown.
    if (t.stageValue == kStageTrapOnEnemies) {
        t.targetSide = TRAP_TARGETS_ENEMIES;
        t.visible = 1;
    } else {
        t.targetSide = TRAP_TARGETS_PLAYERS;
    }
    t.serial = g_NextTrapIndex;
    t.param = PlacementInt(placement.state);
    ++g_NextTrapIndex;
    traps.push_back(trap.release());
    return traps.back();
}

CTrapBaseObject* CField::PlaceTrap(int32_t x, int32_t y, int32_t type, int32_t param)
{
    const TrapClassRow* row = FindRow(kTrapClasses, type);
    return row ? AppendPlacedTrap(row->make(), x, y, type, param) : nullptr;
}

CTrapBaseObject* CField::AppendPlacedTrap(std::unique_ptr<CTrapBaseObject> trap, int32_t x, int32_t y, int32_t type,
                                          int32_t param)
{
    if (!trap)
        return nullptr;
    Reserve(traps);
    CTrapBaseObject& t = *trap;
    t.removed = 0;
    t.serial = g_NextTrapIndex;
    t.type = type;
    t.visible = 1;
    if (type == kTrapAttackBomb)
        t.targetSide = TRAP_TARGETS_PLAYERS;
    else if (type != kTrapMagicBomb)
        t.targetSide = TRAP_TARGETS_ENEMIES;
    if (type == kTrapArrow)
        t.turnsLeft = kArrowTurns;
    t.param = param;
    PutOnCell(t, x, y);
    ++g_NextTrapIndex;
    traps.push_back(trap.release());
    return traps.back();
}

CMapBaseObject* CField::CreateMapObject(int32_t x, int32_t y, int32_t chip)
{
    const MapObjectKind* kind = FindMapObjectKind(chip);
    if (!kind)
        return nullptr;
    std::unique_ptr<CMapBaseObject> object = kind->make();
    Reserve(mapObjects);
    PutOnCell(*object, x, y);
    object->serial = g_NextObjectIndex++;
    mapObjects.push_back(object.release());
    return mapObjects.back();
}
