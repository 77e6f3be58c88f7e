// The battle map's state. Only the members the units and items read and
// write are here yet; the battle-map work completes the class and its scene.
#pragma once

#include <cstdint>

constexpr int kStageFlagCount = 100;

// Values of CBattleMap::subState; only those the units set are named yet.
enum BattleMapState {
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
};

extern CBattleMap g_BattleMap;

extern int32_t& g_DeploySlotCount;
extern int32_t (&g_StageFlags)[kStageFlagCount];
extern int32_t& g_PlayerActionCount;

// One frame of the battle map (scene 7), drawing included.
void UpdateBattleMap();
