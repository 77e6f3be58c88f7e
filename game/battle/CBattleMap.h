// The battle map's state. Only the members the units and items read and
// write are here yet; the battle-map work completes the class and its scene.
#pragma once

#include <cstdint>

constexpr int kStageFlagCount = 100;

// Values of CBattleMap::subState; only those the units set and the help line
// reads are named yet.
enum BattleMapState {
    BMS_CONFIG = 5,        // the options window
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
    BMS_SYSTEM_MENU = 50,
    BMS_SUB_MENU = 51,     // the help-and-title menu
    BMS_STAGE_CLEAR = 80,
};

class CBattleMap {
public:
    // The battle map's drawing requests for one frame (also under the map
    // talk, scene 10).
    void DrawBattleMap();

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
};

extern CBattleMap g_BattleMap;

extern int32_t& g_DeploySlotCount;
extern int32_t (&g_StageFlags)[kStageFlagCount];
extern int32_t& g_PlayerActionCount;

// One frame of the battle map (scene 7), drawing included.
void UpdateBattleMap();
