#include "game/battle/CBattleScene.h"

#include "game/battle/CBattleMap.h"

CBattleScene g_BattleScene;

// The forecast, the fight picture and its drawing come with the fight work.
void CBattleScene::ComputeForecast() {}
void CBattleScene::ResetActorPositions() {}
void CBattleScene::DrawPortraits() {}
void CBattleScene::DrawKindIcons() {}

void CBattleScene::ResetForStage()
{
    step = 0;
    forcedMoveDir = 0;
}

void CBattleScene::Update() { g_BattleMap.subState = BMS_AFTER_FIGHT_TALK_CHECK; }
void CBattleScene::UpdateCommandWindow() { g_BattleMap.subState = BMS_COMMAND_MENU; }
void CBattleScene::UpdatePush()
{
    g_BattleMap.subState = g_BattleMap.subState == BMS_PUSH_WALK ? BMS_PLAYER_IDLE : BMS_COMMAND_MENU;
}
void CBattleScene::UpdateTradeTarget() { g_BattleMap.subState = BMS_COMMAND_MENU; }
void CBattleScene::Draw() {}
void CBattleScene::DrawItemUseWindow() {}
void CBattleScene::DrawItemChoiceWindow() {}
