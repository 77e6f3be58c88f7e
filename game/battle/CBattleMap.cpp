#include "game/battle/CBattleMap.h"

#include "game/field/StageSetup.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/WipeManager.h"

#include <algorithm>
#include <iterator>

CBattleMap g_BattleMap;

int32_t& g_DeploySlotCount = g_BattleMap.g_DeploySlotCount;
int32_t (&g_StageFlags)[kStageFlagCount] = g_BattleMap.g_StageFlags;
int32_t& g_PlayerActionCount = g_BattleMap.g_PlayerActionCount;

void CBattleMap::StartStage()
{
    subState = 0;
    stateFrames = 0;
    std::fill(std::begin(g_StageFlags), std::end(g_StageFlags), 0);
    LoadStage();
    g_TurnCount = 1;
    const bool afterWhiteCover = cWipeManagerObj.pattern == cWipeManager::LeftFeed_white;
    cWipeManagerObj.WipeSet(afterWhiteCover ? cWipeManager::None_White : cWipeManager::None);
}

void GameOver()
{
    g_BattleMap.subState = BMS_GAME_OVER;
}
