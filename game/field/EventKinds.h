// The kinds of map event: one table of the values their constructors set,
// and the classes that give the kinds with behaviour their operations.
#pragma once

#include "game/field/CEventBaseObject.h"

#include <cstdint>
#include <memory>

// Type ids of the event kinds.
enum EventTypeId : int32_t {
    EVENT_CHEST = 200,
    EVENT_DOOR = 202,
    EVENT_DOOR_2 = 203,
    EVENT_PICKUP = 205,
    EVENT_BREAKABLE_BOX = 207,
    EVENT_PUSH_BOX = 208,
    EVENT_FOOD_STORE = 209,
    EVENT_SPECIAL_CHEST = 210,
    EVENT_SHOP = 211,
    EVENT_AREA_TRIGGER = 220,
    EVENT_TURN_TRIGGER = 221,
    EVENT_MOVE_TO_POINT = 222,
    EVENT_REINFORCEMENT = 223,
    EVENT_HOUSE = 224,
    EVENT_WITHDRAWAL = 225,
    EVENT_TURN_TALK = 226,
    EVENT_SCRIPTED = 227,
    EVENT_DETONATOR = 228,
    EVENT_MAGIC_CIRCLE = 229,
    EVENT_SEIZE = 230,
    EVENT_DEFENCE = 231,
    EVENT_TUTORIAL = 232,
    EVENT_LIGHT = 233,
};

// What a kind's constructor sets.
struct EventKindRow {
    int32_t typeId;
    const char* name;         // null: the base's name stays
    const char* description;
    int32_t spriteU;
    int32_t spriteV;
    uint8_t visible;
    uint8_t blocks;
    uint8_t perFrame;
    int32_t phaseHook;
    int32_t infoPanel;
    const char* extraText;
};

// The row of a type id; null for an id that names no kind.
const EventKindRow* FindEventKind(int32_t typeId);
// Applies a row's values to an event.
void ApplyEventKind(CEventBaseObject& event, const EventKindRow& row);
// A new event of the kind's class; null for an id without one.
std::unique_ptr<CEventBaseObject> MakeEventKind(int32_t typeId);

// A kind's class: the base with its row applied.
template <int32_t TypeId>
class CEventKind : public CEventBaseObject {
public:
    CEventKind()
    {
        if (const EventKindRow* row = FindEventKind(TypeId))
            ApplyEventKind(*this, *row);
    }
};

// Chests, doors and the move-to-point draw their panel only from sub-state
// 9 on, never on the preparation screen.
template <int32_t TypeId>
class CEventPanelFromState9 : public CEventKind<TypeId> {
public:
    void Draw() override { this->DrawOnMap(false); }
};

class CEventTakarabako : public CEventPanelFromState9<EVENT_CHEST> {
public:
    void Update() override;
};
class CEventTakarabako_Special final : public CEventPanelFromState9<EVENT_SPECIAL_CHEST> {
public:
    void Update() override;
};
class CEventTobira final : public CEventPanelFromState9<EVENT_DOOR> {
public:
    void Update() override;
};
class CEventItemGet final : public CEventKind<EVENT_PICKUP> {
public:
    void Update() override;
};
class CEventBrakeBlock final : public CEventKind<EVENT_BREAKABLE_BOX> {};
class CEventPushBlock final : public CEventKind<EVENT_PUSH_BOX> {
public:
    void Update() override;
};
class CEventShokuryou final : public CEventKind<EVENT_FOOD_STORE> {};
class CEventShop final : public CEventKind<EVENT_SHOP> {};
class CEventInCharacterTrigger final : public CEventKind<EVENT_AREA_TRIGGER> {
public:
    void Update() override;
};
class CEventTurnTrigger final : public CEventKind<EVENT_TURN_TRIGGER> {
public:
    void Update() override;
};
class CEventMovetoPoint final : public CEventKind<EVENT_MOVE_TO_POINT> {
public:
    void Update() override;
    void Draw() override;
};
class CEventHouse final : public CEventKind<EVENT_HOUSE> {
public:
    void Activate() override;
    void Update() override;
};
class CEventRidatu final : public CEventKind<EVENT_WITHDRAWAL> {
public:
    void Draw() override;
};
class CEventTalk_Turn final : public CEventKind<EVENT_TURN_TALK> {
public:
    void Update() override;
    int32_t talkTurn = 10;
};
class CEvent_Seiatu final : public CEventKind<EVENT_SEIZE> {};
class CEvent_Bouei final : public CEventKind<EVENT_DEFENCE> {
public:
    void Update() override;
};
// A full-height how-to-play picture at the first player phase, when a given
// unit opens its command menu, or at the start of turn 2 or 3.
class CEvent_Tutorial final : public CEventKind<EVENT_TUTORIAL> {
public:
    void Update() override;
    void Draw() override;

private:
    bool CommandMenuPicture() const { return value == 1 || value == 4; }
    // The opening pictures always, the turn pictures in their turn.
    bool Current() const;
    void DrawPicture(int32_t alphaStep);
};
class CEvent_Light final : public CEventKind<EVENT_LIGHT> {
public:
    void Draw() override;
    float alpha = 50.0f;
    uint8_t alphaRising = 1;
};

// Where a light's drifting layer is drawn this frame: `count` top-left
// corners (2, or 4 once the map is scrolled 304 px down or more).
struct LightLayerOrigins {
    int32_t count = 0;
    float x[4] = {};
    float y[4] = {};
};
LightLayerOrigins LightLayerPlacement(float drift, float scrollX, float scrollY);

// Helpers the kinds share.
// Sets g_StageFlags[index] to `value`; an index outside the table (it comes
// from the stage file) sets nothing.
void SetStageFlag(int32_t index, int32_t value = 1);
// g_StageFlags[index]; 0 for an index outside the table.
int32_t StageFlag(int32_t index);
// FX_CELL_ICON `icon` over the event's cell.
void AddCellIcon(const CEventBaseObject& event, int32_t icon);
// A message line of `kind` (FX_PICKUP_NOTE, FX_REWARD_NOTE, FX_NEWS_ENEMY).
void AddEventNote(int32_t kind, int32_t value);
// True when a player unit stands on the event's cell.
bool PlayerOnCell(const CEventBaseObject& event);
// Starts a map talk of the unit whose command is carried out.
void PlayEventTalk(int32_t talkId);
// A map talk on its own (sub-state 76) that returns to the player phase's
// free cursor; `eventTalkKind` also marks it as an event's talk.
void PlayReturningTalk(int32_t talkId, bool eventTalkKind);
// True while the battle map is in that talk's sub-state.
bool ReturningTalkRunning();
// The player unit may no longer undo its move.
void ForbidUndo(int32_t playerIndex);
// True when an enemy of the list (removed or not) has the cell.
bool EnemyOnCell(int32_t x, int32_t y);
// The defeat countdown of the defence point and the guarded stairway: idle
// until an enemy is there, then one step a call, and the game is lost at 3.
void StepTowardGameOver(CEventBaseObject& event, bool enemyThere);

// While the battle map is in sub-states 21, 22 and 24: Update of every
// running house.
void UpdateRunningHouses();
