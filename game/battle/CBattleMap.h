// The battle map's state. Only the members the units and items read and
// write are here yet; the battle-map work completes the class and its scene.
#pragma once

#include <cstdint>

constexpr int kStageFlagCount = 100;

// Values of CBattleMap::subState; only those the units and the field use are
// named yet.
enum BattleMapState {
    BMS_ARMY_SITUATION = 7,
    BMS_TURN_START_STATUS = 9,
    BMS_MINIMAP = 49,
    BMS_ENEMY_INTERRUPT = 52,
    BMS_ENEMY_PHASE_START = 53,
    BMS_ENEMY_BANNER = 58,
    BMS_FORCED_MOVE = 59,
    BMS_ENEMY_AI = 60,
    BMS_PLAYER_IDLE = 10,  // free cursor of the player phase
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
    // State to resume after a forced move (59) or a stand-alone map talk (76).
    int32_t returnState = 0;
    int32_t messageLineCount = 0;           // message lines of the effect ring showing
    int32_t manualPhaseEnd = 0;             // option: 1 keeps the player phase open
    int32_t gridOpacity = 0;                // option 0-100: opacity of the map grid
};


extern CBattleMap g_BattleMap;

extern int32_t& g_DeploySlotCount;
extern int32_t (&g_StageFlags)[kStageFlagCount];
extern int32_t& g_PlayerActionCount;

// One frame of the battle map (scene 7), drawing included.
void UpdateBattleMap();
