#include "game/battle/PlayerPhase.h"

#include "game/battle/CBattleMap.h"

void UpdatePlayerPhaseInput() {}
void UpdateMoveSelect() { g_BattleMap.subState = BMS_PLAYER_IDLE; }
void UpdateMoveWalk() { g_BattleMap.subState = BMS_COMMAND_MENU; }
