#include "game/battle/CBattleScene.h"

CBattleScene g_BattleScene;

// The forecast, the fight picture and its drawing come with the fight work.
void CBattleScene::ComputeForecast() {}
void CBattleScene::ResetActorPositions() {}
void CBattleScene::DrawPortraits() {}
void CBattleScene::DrawKindIcons() {}
