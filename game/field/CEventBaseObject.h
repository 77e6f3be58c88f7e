// A map event on one cell (chest, door, house, box, trigger, reinforcement
// point, scripted scene, ...). The base holds what every kind shares; the
// kinds set their texts, picture and flags in their constructors and replace
// the operations they need.
#pragma once

#include <cstdint>
#include <string>

enum EventRunState {
    EVENT_IDLE = 0,
    EVENT_PENDING = 1,
    EVENT_RUNNING = 2,
    EVENT_FINISHED = 3,
};

enum EventPhaseHook {
    EVENT_HOOK_NONE = 0,
    PLAYER_PHASE_START = 1,
    ENEMY_PHASE_START = 2,
    OTHER_PHASE_START = 3,
    TURN_END = 4,
};

class CEventBaseObject {
public:
    // Names the event "イベント" until a kind sets its own.
    CEventBaseObject();
    // Virtual: the field deletes every kind through this base.
    virtual ~CEventBaseObject() = default;
    CEventBaseObject(const CEventBaseObject&) = delete;
    CEventBaseObject& operator=(const CEventBaseObject&) = delete;

    virtual void UpdateSlide();
    virtual void StartSlide(int32_t direction, int32_t cells);
    virtual void Activate();
    virtual void Rearm();
    virtual void Update();
    virtual void Draw();
    virtual void DrawInfo();

    // The base drawing: the picture on the cell and the panel from
    // sub-state 9 on (also on the preparation screen's map view when asked).
    void DrawOnMap(bool panelOnPrepScreen);
    // How far the panel goes up for what else is on the cell: a standing
    // unit, a non-blocking first event under this one, a live trap.
    float PanelRaise() const;
    // screenX and screenY from the cell and the map view's scroll.
    void PlaceOnScreen();
    // A w x h part of the event sheet from (u, v) drawn at (x, y) at the
    // events' depth, full colour.
    static void DrawSheetPart(int32_t u, int32_t v, int32_t w, int32_t h, float x, float y);

    std::string name;         // title of the information panel
    std::string description;  // its second line
    std::string extraText;    // text of the wide extra panel
    int32_t typeId = 0;       // EventTypeId, 200-233
    int32_t serial = 0;       // index in CField::events
    int32_t cellX = 0;
    int32_t cellY = 0;
    float pixelX = 0.0f;      // (cell + 3) x 60 at creation, moved by the slide
    float pixelY = 0.0f;
    float screenX = 0.0f;     // top-left screen position of the last Draw
    float screenY = 0.0f;
    int32_t durability = 1;   // a breakable box's hit points
    uint8_t gone = 0;         // removed from the map
    int32_t spriteU = 0;      // picture origin in the event sheet
    int32_t spriteV = 0;
    int32_t value = 0;        // kind-specific selector (placement state)
    int32_t turn = 0;         // turn of the turn-bound hooks (placement level)
    int32_t step = 0;         // kind-specific progress, 0 not started
    int32_t slideFrame = 0;
    int32_t slideDir = 0;
    int32_t slideCells = 0;
    int32_t phaseHook = EVENT_HOOK_NONE;
    int32_t counter = 0;
    int32_t frames = 0;
    uint8_t blocks = 0;       // 1: the cell is blocked (layer value 12)
    int32_t runState = EVENT_IDLE;
    uint8_t visible = 0;
    uint8_t perFrame = 0;     // 1: Update runs every battle-map frame
    int32_t param11 = 0;      // placement value1
    int32_t param12 = 0;      // placement value2
    int32_t stageWord0 = 0;   // placement mode, mode2, mode3
    int32_t stageWord1 = 0;
    int32_t stageWord2 = 0;
    int32_t flagIndex = 0;    // placement param1: a g_StageFlags index
    int32_t stageWord14 = 0;  // placement param2, param3
    int32_t stageWord15 = 0;
    int32_t infoPanel = 0;    // 0 none, 1 or 2 a wide extra panel
};
