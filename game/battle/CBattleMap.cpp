#include "game/battle/CBattleMap.h"

CBattleMap g_BattleMap;

int32_t& g_DeploySlotCount = g_BattleMap.g_DeploySlotCount;
int32_t (&g_StageFlags)[kStageFlagCount] = g_BattleMap.g_StageFlags;
int32_t& g_PlayerActionCount = g_BattleMap.g_PlayerActionCount;
