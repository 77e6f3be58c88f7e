#include "game/battle/BattleWindows.h"

#include "game/battle/CBattleMap.h"
#include "game/shell/VirtualButtons.h"

namespace {

void CloseOnCancel()
{
    if (g_InputTrigger & INPUT_BUTTON2)
        g_BattleMap.subState = BMS_PLAYER_IDLE;
}

}  // namespace

void UpdateConfigWindow() { CloseOnCancel(); }
void UpdateStatusWindow() { CloseOnCancel(); }
void UpdateArmySituation() { CloseOnCancel(); }
void UpdateSystemMenu() { CloseOnCancel(); }
void UpdateSubMenu() { CloseOnCancel(); }

void DrawConfigWindow() {}
void DrawStatusWindow() {}
void DrawArmySituation() {}
void DrawSystemMenu() {}
void DrawSubMenu() {}
