#include "game/battle/CBattleMap.h"

void CBattleMap::DrawBattleMap() {}

void UpdateBattleMap() {}
