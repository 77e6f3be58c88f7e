// The battle map's state. Only the members the units and items read and
// write are here yet; the battle-map work completes the class and its scene.
#pragma once

#include <cstdint>

constexpr int kStageFlagCount = 100;

// Values of CBattleMap::subState; only those the units, the field and the
// help line use are named yet.
enum BattleMapState {
    BMS_CONFIG = 5,        // the options window
    BMS_ARMY_SITUATION = 7,
    BMS_TURN_START_STATUS = 9,
    BMS_PLAYER_IDLE = 10,  // free cursor of the player phase
    BMS_MOVE_SELECT = 11,
    BMS_UNIT_STATUS = 13,  // status screen of the unit at the cursor
    BMS_COMMAND_MENU = 14,
    BMS_ATTACK = 15,       // the target window: attack, staff, ribbon, trap
    BMS_CARRY = 16,
    BMS_DROP = 17,
    BMS_CHEST = 18,
    BMS_DOOR = 19,
    BMS_BLOCK = 20,
    BMS_VISIT = 22,
    BMS_TALK_COMMAND = 26,
    BMS_WITHDRAW = 30,
    BMS_SHOP = 33,
    BMS_PUSH = 34,
    BMS_TRADE_SELECT = 36,
    BMS_TRADE = 37,
    BMS_ITEM = 38,
    BMS_TRAP_SET = 39,
    BMS_STAFF = 40,
    BMS_DANCE = 41,
    BMS_MINIMAP = 49,
    BMS_SYSTEM_MENU = 50,
    BMS_SUB_MENU = 51,     // the help-and-title menu
    BMS_ENEMY_INTERRUPT = 52,
    BMS_ENEMY_PHASE_START = 53,
    BMS_ENEMY_BANNER = 58,
    BMS_FORCED_MOVE = 59,
    BMS_ENEMY_AI = 60,
    BMS_STAGE_CLEAR = 80,
};

class CBattleMap {
public:
    // The battle map's drawing requests for one frame (also under the map
    // talk, scene 10).
    void DrawBattleMap();
    // Loads and starts the map of g_Chapter: the sub-state and its frames
    // back to 0, the stage flags zeroed, the stage set up (LoadStage),
    // g_TurnCount := 1, and the wipe restarted as None_White after a
    // LeftFeed_white cover, as None otherwise. The battle-map work adds the
    // map view, the cursor and the tutorial pictures.
    void StartStage();

    // Members that other subsystems address directly by these names (the
    // references below).
    int32_t g_DeploySlotCount = 0;          // player start cells of the stage
    int32_t g_StageFlags[kStageFlagCount] = {};
    int32_t subState = 0;                   // BattleMapState
    int32_t g_PlayerActionCount = 0;        // player actions finished
    int32_t stateFrames = 0;                // frames in the current sub-state
    int32_t hpGaugeMode = 0;                // 0: an HP gauge under every unit
    int32_t money = 0;                      // the party's money (フェスタ)
    int32_t systemMenuRow = 0;              // system menu row, 0 to 4
    int32_t helpMenuRow = 0;                // help-and-title menu row, 0 to 2
    int32_t configRow = 0;                  // options window row, 0 to 12
    // State to resume after a forced move (59) or a stand-alone map talk (76).
    int32_t returnState = 0;
    int32_t messageLineCount = 0;           // message lines of the effect ring showing
    int32_t manualPhaseEnd = 0;             // option: 1 keeps the player phase open
    int32_t gridOpacity = 0;                // option 0-100: opacity of the map grid

    // ---- Options of the options window saved in the slot files ----
    // Rows 0 to 8 of the window in its row order (row 1 is g_MessageSpeed,
    // row 6 manualPhaseEnd, row 8 hpGaugeMode); mapOptions() lists them.
    int32_t gameSpeed = 0;              // 0 normal, 1 fast
    int32_t g_MessageSpeed = 0;         // 0-2, both talk managers
    int32_t cursorSpeed = 0;            // 0-2, the map cursor's key repeat
    int32_t expWindowMode = 0;          // 0-2
    int32_t battleAnimation = 0;        // 0 off, 1 on
    int32_t skipEndTurnConfirm = 0;     // 0/1
    int32_t keepCursorAtTurnStart = 0;  // 0/1
    static constexpr int kMapOptionCount = 9;
    // The option of row `row` (0-8) and the highest value the window gives it.
    int32_t& mapOption(int row);
    static int32_t mapOptionMax(int row);
};


extern CBattleMap g_BattleMap;

extern int32_t& g_DeploySlotCount;
extern int32_t (&g_StageFlags)[kStageFlagCount];
extern int32_t& g_PlayerActionCount;
extern int32_t& g_MessageSpeed;

// Puts the map cursor on player unit 0 when it is deployed, else on the
// first deployed player unit. Least form until the player-phase work adds
// the deploy pick and the view.
void ResetMapCursor();

// One frame of the battle map (scene 7), drawing included. Until the
// battle-map work, a least form that draws nothing: decide confirms the
// stage clear (g_ChapterStepDone := 1), as the stage-clear screen will.
void UpdateBattleMap();
