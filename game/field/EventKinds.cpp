/*
 * Defines the map events: one table gives each event type its texts, picture and flags, a second
 * gives the class to create, and the class methods carry out the effect. An event moves from idle,
 * in some kinds through running, to finished, with `step` marking its place in a longer sequence.
 * Progress is shared through g_Field, g_BattleMap and the stage flags, and talks are started by
 * switching the battle map's sub-state. Some Draw methods also advance state: the tutorial opens
 * and closes its command-menu pictures there, and the light pulses and drifts with each draw, so
 * drawing must not be treated as free of side effects.
 */
#include "game/field/EventKinds.h"

#include "game/adv/ADVManager.h"
#include "game/battle/CBattleMap.h"
#include "game/field/CEventEnemyCreate.h"
#include "game/field/CEvent_Special.h"
#include "game/field/CField.h"
#include "game/field/EventSwitches.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"

#include <algorithm>
#include <cmath>

namespace {

// clang-format off
const EventKindRow kEventKinds[] = {
    // id, name, description, picture, V, B, F, hook, info panel, extra text
    {EVENT_CHEST, "宝箱", "ショウ君が開けられます。", 60, 0, 1, 1, 0, EVENT_HOOK_NONE, 0, nullptr},
    {EVENT_DOOR, "扉", "ショウ君が開けられます。", 180, 0, 1, 1, 0, EVENT_HOOK_NONE, 0, nullptr},
    {EVENT_DOOR_2, "扉", "ショウ君が開けられます。", 180, 0, 1, 1, 0, EVENT_HOOK_NONE, 0, nullptr},
    {EVENT_PICKUP, "アイテム", "何か拾えるかも？", 360, 0, 1, 0, 1, EVENT_HOOK_NONE, 0, nullptr},
    {EVENT_BREAKABLE_BOX, "壊せる木箱", "攻撃すると壊せる木箱", 120, 240, 1, 1, 0, EVENT_HOOK_NONE, 0, nullptr},
    {EVENT_PUSH_BOX, "押せる箱", "１マス押せる箱", 180, 240, 1, 1, 1, EVENT_HOOK_NONE, 0, nullptr},
    {EVENT_FOOD_STORE, "酒場の食料", "皆で守って！", 120, 240, 1, 1, 0, EVENT_HOOK_NONE, 0, nullptr},
    {EVENT_SPECIAL_CHEST, "宝箱", "ショウが開けられます。", 60, 0, 1, 1, 0, EVENT_HOOK_NONE, 0, nullptr},
    {EVENT_SHOP, "お店", "楽しくお買い物！", 660, 0, 1, 0, 0, EVENT_HOOK_NONE, 0, nullptr},
    {EVENT_AREA_TRIGGER, nullptr, nullptr, 0, 0, 0, 0, 1, EVENT_HOOK_NONE, 0, nullptr},
    {EVENT_TURN_TRIGGER, nullptr, nullptr, 0, 0, 0, 0, 0, EVENT_HOOK_NONE, 0, nullptr},
    // The move-to-point and the reinforcement point take their texts when drawn.
    {EVENT_MOVE_TO_POINT, nullptr, nullptr, 480, 0, 0, 0, 0, TURN_END, 0, nullptr},
    {EVENT_REINFORCEMENT, nullptr, nullptr, 300, 0, 1, 0, 0, TURN_END, 0, nullptr},
    {EVENT_HOUSE, "民家", "なにか話が聞けるかも？", 600, 0, 1, 0, 0, EVENT_HOOK_NONE, 0, nullptr},
    {EVENT_WITHDRAWAL, "離脱地点", "ここに到達で離脱可能", 480, 0, 1, 0, 0, EVENT_HOOK_NONE, 0, nullptr},
    {EVENT_TURN_TALK, nullptr, nullptr, 0, 0, 0, 0, 0, ENEMY_PHASE_START, 0, nullptr},
    {EVENT_SCRIPTED, nullptr, nullptr, 300, 240, 0, 0, 1, ENEMY_PHASE_START, 0, nullptr},
    {EVENT_DETONATOR, "起爆装置", "上に乗って押す！", 420, 0, 1, 0, 1, EVENT_HOOK_NONE, 2,
     "橋の中に味方がいない時、偽姫が橋の中に居る時に\nグリッツを含めて４箇所同時に乗って、皆で起動！"},
    {EVENT_MAGIC_CIRCLE, "魔法陣", "同時に乗ると…？", 420, 0, 1, 0, 1, EVENT_HOOK_NONE, 0, nullptr},
    {EVENT_SEIZE, "制圧地点", "グリッツかリアの到達", 420, 0, 1, 0, 0, EVENT_HOOK_NONE, 0, nullptr},
    {EVENT_DEFENCE, "防衛ポイント", "ここに敵を入れたら負け！", 540, 0, 1, 0, 1, EVENT_HOOK_NONE, 0, nullptr},
    {EVENT_TUTORIAL, nullptr, nullptr, 0, 0, 1, 0, 0, PLAYER_PHASE_START, 0, nullptr},
    {EVENT_LIGHT, nullptr, nullptr, 0, 0, 1, 0, 0, EVENT_HOOK_NONE, 0, nullptr},
};
// clang-format on

template <class T>
std::unique_ptr<CEventBaseObject> Make()
{
    return std::make_unique<T>();
}

// The classes by type id.
struct EventClassRow {
    int32_t typeId;
    std::unique_ptr<CEventBaseObject> (*make)();
};

// Both door ids share one class. An id needs a row here and in kEventKinds, because MakeEventKind
// reads this table and FindEventKind the other.
const EventClassRow kEventClasses[] = {
    {EVENT_CHEST, Make<CEventTakarabako>},
    {EVENT_DOOR, Make<CEventTobira>},
    {EVENT_DOOR_2, Make<CEventTobira>},
    {EVENT_PICKUP, Make<CEventItemGet>},
    {EVENT_BREAKABLE_BOX, Make<CEventBrakeBlock>},
    {EVENT_PUSH_BOX, Make<CEventPushBlock>},
    {EVENT_FOOD_STORE, Make<CEventShokuryou>},
    {EVENT_SPECIAL_CHEST, Make<CEventTakarabako_Special>},
    {EVENT_SHOP, Make<CEventShop>},
    {EVENT_AREA_TRIGGER, Make<CEventInCharacterTrigger>},
    {EVENT_TURN_TRIGGER, Make<CEventTurnTrigger>},
    {EVENT_MOVE_TO_POINT, Make<CEventMovetoPoint>},
    {EVENT_HOUSE, Make<CEventHouse>},
    {EVENT_WITHDRAWAL, Make<CEventRidatu>},
    {EVENT_TURN_TALK, Make<CEventTalk_Turn>},
    {EVENT_SEIZE, Make<CEvent_Seiatu>},
    {EVENT_DEFENCE, Make<CEvent_Bouei>},
    {EVENT_TUTORIAL, Make<CEvent_Tutorial>},
    {EVENT_LIGHT, Make<CEvent_Light>},
    {EVENT_REINFORCEMENT, Make<CEventEnemyCreate>},
    {EVENT_SCRIPTED, Make<CEvent_Special>},
    {EVENT_DETONATOR, Make<CEvent_Special_Push>},
    {EVENT_MAGIC_CIRCLE, Make<CEvent_Special_Push_Mahoujin>},
};

constexpr float kNoteX = 20.0f;
constexpr float kNoteY = 650.0f;
constexpr int32_t kOpenedChestU = 120;
constexpr int32_t kOpenDoorU = 240;
constexpr int32_t kTalkOfCurrentUnit = -1;
constexpr int32_t kEventTalkKind = 2;
constexpr int32_t kHouseTalkState = 23;
constexpr int32_t kTurnEndRunState = 73;
constexpr int32_t kStandaloneTalkState = 76;
constexpr int32_t kTurnEndTalkState = 74;
constexpr int32_t kTurnTalkId = 72;
constexpr int32_t kTurnTalkTurn = 7;
// The two values form a pair: a point with 55 hands 56 to the enemies standing on it, and a point
// with 56 is the one drawn as their exit.
constexpr int32_t kMoveToPointArmed = 55;
constexpr int32_t kMoveToPointGoal = 56;


// A new item of catalogue number `number` for player `index`; an index that
// names no player unit gets nothing (and no item is made).
void GiveItem(int32_t index, int32_t number)
{
    // The unit is looked up before the item is made; the other way round, a bad index would leave
    // an item in the pool that nobody holds.
    CPlayerCharacter* unit = PlayerUnit(index);
    if (!unit)
        return;
    const int32_t item = g_ItemPool.CreatePlayerItem(number);
    // A negative number means that no item was created, and the unit is left as it was.
    if (item >= 0)
        unit->TakeItem(item);
}





// What a pickup or a house gives.
enum GiftKind { GIFT_NONE, GIFT_HP, GIFT_ITEM, GIFT_MONEY };

struct Gift {
    GiftKind kind;
    int32_t amount;  // HP, item number or money
};

void GiveGift(const Gift& gift, int32_t playerIndex)
{
    switch (gift.kind) {
    case GIFT_HP:
        if (CPlayerCharacter* unit = PlayerUnit(playerIndex))
            unit->AddHp(gift.amount);
        break;
    case GIFT_ITEM: GiveItem(playerIndex, gift.amount); break;
    // Money goes to the battle map's common sum, so playerIndex matters only for HP and items.
    case GIFT_MONEY: g_BattleMap.money += gift.amount; break;
    case GIFT_NONE: break;
    }
}

struct PickupRow {
    int32_t note;
    Gift gift;
};

// Indexed by the event's value, so the order of the rows is part of the data. Note numbers differ
// from row numbers, since values 1 and 2 share note 1: value 3 shows note 2 and gives 200 money.
const PickupRow kPickups[] = {
    {0, {GIFT_HP, 5}},      {1, {GIFT_ITEM, 152}},  {1, {GIFT_ITEM, 153}},   {2, {GIFT_MONEY, 200}},
    {3, {GIFT_ITEM, 154}},  {5, {GIFT_ITEM, 170}},  {6, {GIFT_ITEM, 171}},   {7, {GIFT_ITEM, 150}},
    {8, {GIFT_ITEM, 175}},  {9, {GIFT_ITEM, 173}},  {10, {GIFT_MONEY, 500}}, {11, {GIFT_ITEM, 178}},
    {12, {GIFT_ITEM, 176}},
};

constexpr int32_t kNoNote = -1;

struct HouseRow {
    int32_t talkId;
    Gift gift;
    int32_t note;
};

// Indexed by the house's value; a row inserted in the middle would change every later house. For
// items the note is the item number itself, while the money rows use 2003 and 2004. Value 4 plays
// talk 7 and gives nothing.
const HouseRow kHouses[] = {
    {1, {GIFT_ITEM, 152}, 152},    {53, {GIFT_ITEM, 51}, 51},      {71, {GIFT_ITEM, 46}, 46},
    {101, {GIFT_ITEM, 63}, 63},    {7, {GIFT_NONE, 0}, kNoNote},   {161, {GIFT_ITEM, 174}, 174},
    {162, {GIFT_ITEM, 18}, 18},    {163, {GIFT_NONE, 0}, kNoNote}, {91, {GIFT_ITEM, 155}, 155},
    {92, {GIFT_MONEY, 1000}, 2003}, {163, {GIFT_ITEM, 155}, 155},  {164, {GIFT_MONEY, 2000}, 2004},
};

template <class Row, size_t N>
const Row* RowOf(const Row (&rows)[N], int32_t value)
{
    // The negative test comes first because the cast to size_t would turn a negative value into a
    // huge one. Callers get null for a value without a row.
    return value >= 0 && static_cast<size_t>(value) < N ? &rows[value] : nullptr;
}

// A chest gives its item once: an opened chest ignores further calls.
void OpenChest(CEventBaseObject& chest)
{
    if (chest.runState != EVENT_IDLE)
        return;
    AddCellIcon(chest, 0);
    // Finishing the event is what makes the gift happen once, since the idle test above then turns
    // later calls away.
    chest.runState = EVENT_FINISHED;
    chest.spriteU = kOpenedChestU;
    chest.spriteV = 0;
    AddEventNote(FX_REWARD_NOTE, chest.value);
    // The item goes to the selected unit, not to whoever stands on the chest's cell.
    GiveItem(g_Field.selectedUnit, chest.value);
}


struct LightRow {
    int32_t value;
    int32_t slot;
    float step;
    float bottom;
    float top;
    float drift;  // px a frame; 0 for the glow over the cell
};

// Searched by value and not indexed, because the values jump from 3 to 10. Only the first row has
// drift 0, which makes it the glow tied to a cell; the others are layers over the whole map.
const LightRow kLights[] = {
    {0, 92, 1.0f, 50.0f, 150.0f, 0.0f}, {1, 93, 0.4f, 10.0f, 99.0f, 1.0f}, {2, 94, 0.5f, 14.0f, 90.0f, 2.0f},
    {3, 95, 0.4f, 14.0f, 90.0f, 1.0f},  {10, 96, 0.4f, 5.0f, 21.0f, 1.0f},
};

constexpr float kLightDepth = 32852.0f;
constexpr float kLayerWidth = 2048.0f;
constexpr float kLayerHeight = 1024.0f;
constexpr float kGlowSize = 256.0f;
constexpr float kGlowOffset = 180.0f - 94.0f;
// At this scroll the first layer row, 1024 high, ends at y 1024 - 304 = 720, and from there on a
// second row is laid below it.
constexpr float kSecondRowScrollY = 304.0f;

// The tutorial pictures by value.
struct TutorialPicture {
    int32_t slot;
    float depth;
    int32_t fade;  // TutorialFade entry
    int32_t turn;  // turn of a turn picture, 0 for the others
};

// Indexed by the tutorial's value. A turn of 0 means that the picture is not tied to a turn.
const TutorialPicture kTutorialPictures[] = {
    {55, 32777.0f, TUTORIAL_FADE_OPENING, 0}, {56, 32767.0f, TUTORIAL_FADE_MENU, 0},
    {58, 32777.0f, TUTORIAL_FADE_TURN, 2},    {51, 32777.0f, TUTORIAL_FADE_TURN, 3},
    {57, 32767.0f, TUTORIAL_FADE_MENU, 0},    {52, 32777.0f, TUTORIAL_FADE_OPENING, 0},
    {53, 32777.0f, TUTORIAL_FADE_TURN, 2},
};

constexpr KestaRect kTutorialSource{0, 0, 765, 720};
constexpr KestaRect kTutorialDest{260, 0, 765, 720};
// Alpha changes by these amounts with each draw: 17 draws reach 255 on the way in (17 x 15), and
// 26 bring it back to 0.
constexpr int32_t kFadeIn = 15;
constexpr int32_t kFadeOut = -10;
constexpr int32_t kOpeningCloseAfter = 70;
constexpr int32_t kMenuCloseAfter = 80;
// The wait before a picture is removed. Even the command-menu pictures, which count two per
// update, get 31 updates, more than the 26 draws the fade needs when both run at the same pace.
constexpr int32_t kFadeOutFrames = 60;

bool DecideOrCancel()
{
    return (g_InputTrigger & (INPUT_BUTTON1 | INPUT_BUTTON2)) != 0;
}

}  // namespace

void SetStageFlag(int32_t index, int32_t value)
{
    // An event whose flag index lies outside the array sets nothing, and StageFlag reads such an
    // index as 0.
    if (index >= 0 && index < kStageFlagCount)
        g_StageFlags[index] = value;
}

int32_t StageFlag(int32_t index)
{
    return index >= 0 && index < kStageFlagCount ? g_StageFlags[index] : 0;
}

void AddCellIcon(const CEventBaseObject& event, int32_t icon)
{
    g_Field.AddEffect(FX_CELL_ICON, static_cast<float>(icon), 0.0f,
                      static_cast<float>(event.cellX * kFieldCellPixels + 50),
                      static_cast<float>(event.cellY * kFieldCellPixels + 20));
}

void AddEventNote(int32_t kind, int32_t value)
{
    g_Field.AddEffect(kind, static_cast<float>(value), 0.0f, kNoteX, kNoteY);
}

bool PlayerOnCell(const CEventBaseObject& event)
{
    // The range test must come first, since the layer is read with the event's own coordinates.
    return IsCellInLayers(event.cellX, event.cellY) &&
           g_Field.Cell(LAYER_UNIT_KIND, event.cellX, event.cellY) == CELL_PLAYER;
}

void PlayEventTalk(int32_t talkId)
{
    ADVMapManager::getInstance()->playTalk(talkId, kTalkOfCurrentUnit);
}

void PlayReturningTalk(int32_t talkId, bool eventTalkKind)
{
    PlayEventTalk(talkId);
    if (eventTalkKind)
        g_BattleMap.mapTalkKind = kEventTalkKind;
    // returnState is set to the idle player state together with the talk's sub-state, so that the
    // talk has a place to lead back to. ReturningTalkRunning recognises the talk by that sub-state
    // alone.
    g_BattleMap.returnState = BMS_PLAYER_IDLE;
    g_BattleMap.subState = kStandaloneTalkState;
}

bool ReturningTalkRunning()
{
    return g_BattleMap.subState == kStandaloneTalkState;
}

void ForbidUndo(int32_t playerIndex)
{
    if (CPlayerCharacter* unit = PlayerUnit(playerIndex))
        unit->canUndoMove = 0;
}

bool EnemyOnCell(int32_t x, int32_t y)
{
    // Compares unit coordinates instead of reading the layers, so no range test is needed, and
    // empty list entries are skipped.
    for (const CEnemyCharacter* enemy : g_Field.enemies)
        if (enemy && enemy->cellX == x && enemy->cellY == y)
            return true;
    return false;
}

void StepTowardGameOver(CEventBaseObject& event, bool enemyThere)
{
    if (event.runState >= EVENT_FINISHED)
        return;
    // While nobody has entered, the event is kept idle. The first call that sees an enemy only
    // sets step 1, and from then on enemyThere is no longer consulted: leaving the cell does not
    // stop the count.
    if (event.step == 0) {
        event.runState = EVENT_IDLE;
        if (enemyThere)
            event.step = 1;
        return;
    }
    // Two more calls take step from 1 to 2 to 3, so the game over comes on the third call,
    // counting the one that saw the enemy. Finishing the event first keeps it from being called
    // again.
    if (++event.step >= 3) {
        event.step = 3;
        event.runState = EVENT_FINISHED;
        GameOver();
    }
}

const EventKindRow* FindEventKind(int32_t typeId)
{
    for (const EventKindRow& row : kEventKinds)
        if (row.typeId == typeId)
            return &row;
    return nullptr;
}

void ApplyEventKind(CEventBaseObject& event, const EventKindRow& row)
{
    // A null text keeps whatever the event already has. The numbers below have no such mark and
    // are overwritten each time, so values of its own must be set after this call.
    if (row.name)
        event.name = row.name;
    if (row.description)
        event.description = row.description;
    if (row.extraText)
        event.extraText = row.extraText;
    event.spriteU = row.spriteU;
    event.spriteV = row.spriteV;
    event.visible = row.visible;
    event.blocks = row.blocks;
    event.perFrame = row.perFrame;
    event.phaseHook = row.phaseHook;
    event.infoPanel = row.infoPanel;
}

std::unique_ptr<CEventBaseObject> MakeEventKind(int32_t typeId)
{
    for (const EventClassRow& row : kEventClasses)
        if (row.typeId == typeId)
            return row.make();
    return nullptr;
}

void CEventTakarabako::Update()
{
    OpenChest(*this);
}

void CEventTakarabako_Special::Update()
{
    // OpenChest has the same test, but its early return would not stop the flag below from being
    // set again on each later call.
    if (runState != EVENT_IDLE)
        return;
    OpenChest(*this);
    SetStageFlag(flagIndex);
}

void CEventTobira::Update()
{
    // Done before the idle test, so a door with value 1 shows the open picture even when the rest
    // of the update is skipped.
    if (value == 1)
        spriteU = kOpenDoorU;
    if (runState != EVENT_IDLE)
        return;
    AddCellIcon(*this, 0);
    runState = EVENT_FINISHED;
    // An opened door is gone as well as finished, while a chest stays on the map with its open
    // picture.
    gone = 1;
}

void CEventItemGet::Update()
{
    if (runState != EVENT_IDLE || !PlayerOnCell(*this))
        return;
    AddCellIcon(*this, 1);
    // The finder is the unit the layer puts on the cell, which need not be the selected one; a
    // negative index falls back to player 0.
    int32_t unit = g_Field.Cell(LAYER_UNIT_INDEX, cellX, cellY);
    if (unit < 0)
        unit = 0;
    // A value without a row gives no note and no gift, yet the pickup is still used up below.
    if (const PickupRow* row = RowOf(kPickups, value)) {
        AddEventNote(FX_PICKUP_NOTE, row->note);
        GiveGift(row->gift, unit);
    }
    // Otherwise the player could take the gift and then take back the move that reached it.
    ForbidUndo(unit);
    runState = EVENT_FINISHED;
    gone = 1;
}

void CEventPushBlock::Update()
{
    // Only a box that still has cells to slide needs work here; a resting box costs one comparison
    // per frame.
    if (slideCells > 0)
        UpdateSlide();
}

void CEventInCharacterTrigger::Update()
{
    if (runState != EVENT_IDLE || !PlayerOnCell(*this))
        return;
    runState = EVENT_FINISHED;
    SetStageFlag(flagIndex);
}

void CEventTurnTrigger::Update()
{
    if (runState != EVENT_IDLE)
        return;
    if (g_TurnCount >= value)
        SetStageFlag(flagIndex);
    runState = EVENT_FINISHED;
}

void CEventMovetoPoint::Update()
{
    // There is no idle test, so each call hands the goal to the enemies standing on the point at
    // that moment, even after the event has finished.
    if (param12 == kMoveToPointArmed)
        for (CEnemyCharacter* enemy : g_Field.enemies)
            if (enemy && enemy->cellX == cellX && enemy->cellY == cellY)
                enemy->aiParam = kMoveToPointGoal;
    runState = EVENT_FINISHED;
}

void CEventMovetoPoint::Draw()
{
    if (param12 != kMoveToPointGoal)
        return;
    // The table leaves this kind hidden and without texts, so all three are supplied here, and
    // only for points that serve as an exit.
    visible = 1;
    name = "離脱ポイント";
    description = "敵がここから逃げる！";
    DrawOnMap(false);
}

void CEventHouse::Activate()
{
    if (runState != EVENT_IDLE)
        return;
    // Only marks the house as running; UpdateRunningHouses makes the calls that play the talk and
    // give the gift.
    runState = EVENT_RUNNING;
    step = 0;
}

void CEventHouse::Update()
{
    const HouseRow* row = RowOf(kHouses, value);
    if (!row)
        return;
    // The work is split over two calls: the first starts the talk and switches to its sub-state,
    // the next one gives the reward. Step must advance in the first, or the talk would start over.
    if (step == 0) {
        PlayEventTalk(row->talkId);
        g_BattleMap.subState = kHouseTalkState;
        step = 1;
    } else if (step == 1) {
        runState = EVENT_FINISHED;
        visible = 0;
        GiveGift(row->gift, g_Field.selectedUnit);
        if (row->note != kNoNote)
            AddEventNote(FX_REWARD_NOTE, row->note);
        // The visiting unit returns to its command menu, but its move can no longer be taken back
        // because the gift has been given.
        g_BattleMap.subState = BMS_COMMAND_MENU;
        ForbidUndo(g_Field.selectedUnit);
    }
}

void CEventRidatu::Draw()
{
    // Values other than 0 and 1 leave the visibility as it stands.
    if (value == 1)
        visible = 0;
    else if (value == 0)
        visible = 1;
    if (visible)
        DrawOnMap(false);
}

void CEventTalk_Turn::Update()
{
    // The table hooks this kind to the start of the enemy phase; a value of 0 moves it to the turn
    // end and fixes its turn at 7. This happens before the running test, so even an idle talk gets
    // the right hook.
    if (value == 0) {
        phaseHook = TURN_END;
        talkTurn = kTurnTalkTurn;
    }
    if (runState != EVENT_RUNNING)
        return;
    if (g_BattleMap.subState != kTurnEndRunState) {
        // Running anywhere else it would hold the enemy phase for ever: give
        // the phase back. A value-0 talk waits for the turn-end runner.
        if (value != 0)
            runState = EVENT_IDLE;
        return;
    }
    // On turn 7 a value-0 talk starts talk 72 and goes to step 2, and the next call in the
    // turn-end state finishes it. On another turn step is still 0, so the event returns to idle
    // and can be tried at a later turn end.
    if (step == 0 && g_TurnCount == talkTurn) {
        PlayEventTalk(kTurnTalkId);
        g_BattleMap.mapTalkKind = kEventTalkKind;
        g_BattleMap.subState = kTurnEndTalkState;
        step = 2;
    } else if (step == 2) {
        runState = EVENT_FINISHED;
    } else if (step == 0) {
        runState = EVENT_IDLE;
    }
}

void CEvent_Bouei::Update()
{
    StepTowardGameOver(*this, EnemyOnCell(cellX, cellY));
}

bool CEvent_Tutorial::Current() const
{
    const TutorialPicture* picture = RowOf(kTutorialPictures, value);
    // The command-menu pictures are never current: they follow the selected unit and the menu, not
    // the turn, and have their own path in Draw and Update.
    if (!picture || CommandMenuPicture())
        return false;
    return picture->turn == 0 || picture->turn == g_TurnCount;
}

void CEvent_Tutorial::DrawPicture(int32_t alphaStep)
{
    // The index is not checked here; Draw has already found the row for the same value before it
    // calls this.
    const TutorialPicture& picture = kTutorialPictures[value];
    // The alpha belongs to the fade entry and not to the event, so pictures with the same entry
    // continue from one shared value.
    int32_t& alpha = g_BattleMap.tutorialAlpha[picture.fade];
    // Clamping keeps the alpha within one byte: 250 + 15 stops at 255, and 5 - 10 stops at 0.
    // Without it the shift below would wrap or spill.
    alpha = std::min(std::max(alpha + alphaStep, 0), 255);
    const KestaColor colour = (static_cast<KestaColor>(alpha) << 24) | 0x00FFFFFFu;
    DrawSpriteSlot(picture.slot, kTutorialSource, kTutorialDest, colour, picture.depth);
}

void CEvent_Tutorial::Draw()
{
    const TutorialPicture* picture = RowOf(kTutorialPictures, value);
    if (!picture)
        return;
    if (picture->fade == TUTORIAL_FADE_OPENING)
        phaseHook = PLAYER_PHASE_START;
    if (CommandMenuPicture()) {
        perFrame = 1;
        // The picture with value 1 waits for player unit 0, any other command-menu picture for
        // unit 1.
        if (g_Field.selectedUnit == (value == 1 ? 0 : 1)) {
            // Step and run state change together: Update counts frames only while running, and it
            // sends a running menu picture with step 0 back to idle.
            if (g_BattleMap.subState == BMS_COMMAND_MENU && step == 0) {
                step = 1;
                runState = EVENT_RUNNING;
            }
            if (step == 1) {
                // The command menu reacts only once its state is 3 frames old.
                g_BattleMap.stateFrames = 0;
                // The buttons close the picture only after the minimum time, and the counter
                // restarts so that it can time the fade-out.
                if (frames > kMenuCloseAfter && DecideOrCancel()) {
                    step = 2;
                    frames = 0;
                }
            }
            if (step == 2 && frames > kFadeOutFrames) {
                runState = EVENT_FINISHED;
                gone = 1;
            }
        }
        // This stands outside the unit test, so a fade already under way goes on when the
        // selection changes. Step 1 fades in and step 2 fades out.
        if (g_BattleMap.subState >= BMS_COMMAND_MENU && (step == 1 || step == 2))
            DrawPicture(step == 1 ? kFadeIn : kFadeOut);
        return;
    }
    // A turn picture starts itself when its turn is drawn, and the last branch puts it back to
    // idle in other turns.
    if (picture->turn != 0 && g_TurnCount == picture->turn) {
        phaseHook = PLAYER_PHASE_START;
        runState = EVENT_RUNNING;
    }
    if (runState == EVENT_RUNNING && Current()) {
        if (step == 0 || step == 1)
            DrawPicture(step == 0 ? kFadeIn : kFadeOut);
    } else if (picture->turn != 0) {
        runState = EVENT_IDLE;
    }
}

void CEvent_Tutorial::Update()
{
    if (runState != EVENT_RUNNING)
        return;
    // Set again in every running update, so each path that ends or suspends the picture has to
    // clear it.
    g_BattleMap.tutorialShowing = 1;
    ++frames;
    if (Current()) {
        // Step 0 shows the picture and step 1 fades it out, one lower than for the command-menu
        // pictures, whose step 0 means not yet opened.
        if (step == 0 && frames > kOpeningCloseAfter && DecideOrCancel()) {
            step = 1;
            frames = 0;
        }
        if (step == 1 && frames > kFadeOutFrames) {
            runState = EVENT_FINISHED;
            gone = 1;
            g_BattleMap.tutorialShowing = 0;
        }
    } else if (!CommandMenuPicture()) {
        // The picture does not belong to this turn: it goes back to idle and does not finish, so
        // it can still appear when its turn comes.
        runState = EVENT_IDLE;
        g_BattleMap.tutorialShowing = 0;
        return;
    }
    if (!CommandMenuPicture())
        return;
    ++frames;  // the command-menu pictures count at double rate
    // Only the flag is cleared here; finishing the event after the fade is left to Draw.
    if (step == 2 && frames > kFadeOutFrames)
        g_BattleMap.tutorialShowing = 0;
    if (step == 0) {
        runState = EVENT_IDLE;
        g_BattleMap.tutorialShowing = 0;
    }
}

LightLayerOrigins LightLayerPlacement(float drift, float scrollX, float scrollY)
{
    LightLayerOrigins out;
    // Two columns are always laid so that the second fills the gap the drift opens on the right.
    // With drift -100, scrollX 200 and scrollY 310, the columns start at x -300 and 1748, the rows
    // at y -310 and 714, and count is 4.
    const int32_t rows = scrollY >= kSecondRowScrollY ? 2 : 1;
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < 2; ++column) {
            out.x[out.count] = drift - scrollX + column * kLayerWidth;
            out.y[out.count] = -scrollY + row * kLayerHeight;
            ++out.count;
        }
    return out;
}

void CEvent_Light::Draw()
{
    const LightRow* row = nullptr;
    for (const LightRow& candidate : kLights)
        if (candidate.value == value)
            row = &candidate;
    if (!row)
        return;
    // The alpha swings between the row's bounds and turns round on reaching one. The glow takes
    // 100 draws from 50 to 150 and as many back; a step such as 0.4 may pass a bound by less than
    // itself before turning.
    alpha += alphaRising ? row->step : -row->step;
    if (alpha >= row->top)
        alphaRising = 0;
    else if (alpha <= row->bottom)
        alphaRising = 1;
    const KestaColor colour = (static_cast<KestaColor>(static_cast<int32_t>(alpha)) << 24) | 0x00FFFFFFu;
    // The exact comparison is sound because drift is copied straight from the table and never
    // computed.
    if (row->drift == 0.0f) {
        screenX = static_cast<float>(cellX * kFieldCellPixels) - g_MapScroll.scrollX + kGlowOffset;
        screenY = static_cast<float>(cellY * kFieldCellPixels) - g_MapScroll.scrollY + kGlowOffset;
        DrawSpriteSlot(row->slot, KestaRect{0, 0, kGlowSize, kGlowSize}, KestaRect{screenX, screenY, kGlowSize, kGlowSize},
                       colour, kLightDepth);
        return;
    }
    // For a layer screenX holds the accumulated drift, not a position on the screen, so it must
    // survive from one draw to the next.
    screenX -= row->drift;
    // After 2048 pixels the second column stands exactly where the first began, so the jump back
    // to 0 does not show. Drifts of 1 and 2 both reach -2048 exactly.
    if (screenX <= -kLayerWidth)
        screenX = 0.0f;
    screenY = 0.0f;
    const LightLayerOrigins origins = LightLayerPlacement(screenX, g_MapScroll.scrollX, g_MapScroll.scrollY);
    for (int32_t i = 0; i < origins.count; ++i)
        DrawSpriteSlot(row->slot, KestaRect{0, 0, kLayerWidth, kLayerHeight},
                       KestaRect{origins.x[i], origins.y[i], kLayerWidth, kLayerHeight}, colour, kLightDepth);
}

void UpdateRunningHouses()
{
    // The list is re-read after each call: an update may add to it.
    for (size_t i = 0; i < g_Field.events.size(); ++i) {
        CEventBaseObject* event = g_Field.events[i];
        // The running state is tested afresh for each house, so one that has finished is not given
        // its reward step again.
        if (event && !event->gone && event->typeId == EVENT_HOUSE && event->runState == EVENT_RUNNING)
            event->Update();
    }
}
