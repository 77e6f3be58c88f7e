#include "game/battle/CBattleMap.h"

#include "game/battle/CMapCursor.h"
#include "game/field/CField.h"
#include "game/field/StageSetup.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/WipeManager.h"

#include <algorithm>
#include <iterator>

CBattleMap g_BattleMap;

int32_t& g_DeploySlotCount = g_BattleMap.g_DeploySlotCount;
int32_t (&g_StageFlags)[kStageFlagCount] = g_BattleMap.g_StageFlags;
int32_t& g_PlayerActionCount = g_BattleMap.g_PlayerActionCount;
int32_t& g_MessageSpeed = g_BattleMap.g_MessageSpeed;

namespace {

struct MapOptionRow {
    int32_t CBattleMap::*field;
    int32_t max;
};

constexpr MapOptionRow kMapOptionRows[CBattleMap::kMapOptionCount] = {
    {&CBattleMap::gameSpeed, 1},          {&CBattleMap::g_MessageSpeed, 2},
    {&CBattleMap::cursorSpeed, 2},        {&CBattleMap::expWindowMode, 2},
    {&CBattleMap::battleAnimation, 1},    {&CBattleMap::skipEndTurnConfirm, 1},
    {&CBattleMap::manualPhaseEnd, 1},     {&CBattleMap::keepCursorAtTurnStart, 1},
    {&CBattleMap::hpGaugeMode, 1},
};

}  // namespace

int32_t& CBattleMap::mapOption(int row) { return this->*kMapOptionRows[row].field; }

int32_t CBattleMap::mapOptionMax(int row) { return kMapOptionRows[row].max; }

void ResetMapCursor()
{
    for (const CPlayerCharacter* unit : g_Field.players) {
        if (unit && unit->mapPresence == PRESENCE_ON_MAP) {
            g_MapCursor.SetCell(unit->cellX, unit->cellY);
            g_MapCursor.actingUnit = unit->unitId;
            return;
        }
    }
}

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
