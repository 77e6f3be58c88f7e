// The fight's presentation.
#include "game/battle/CBattleScene.h"

void CBattleScene::ResetActorPositions() {}
void CBattleScene::DrawPortraits() {}
void CBattleScene::DrawKindIcons() { DrawPortraits(); }
void CBattleScene::Draw() {}
