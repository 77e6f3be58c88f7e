#include "game/battle/BattleWindows.h"

#include "engine/sound/KestaSound.h"
#include "game/battle/CBattleMap.h"
#include "game/camp/Preparation.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"

namespace {

void CloseOnCancel()
{
    if (g_InputTrigger & INPUT_BUTTON2)
        g_BattleMap.subState = BMS_PLAYER_IDLE;
}

}  // namespace

// The preparation screen (scene 3) opens the same window; there cancel goes
// back to its top menu.
void UpdateConfigWindow()
{
    if (!(g_InputTrigger & INPUT_BUTTON2))
        return;
    KestaSound::Play(g_SeFocusCancel, 0);
    if (g_Scene == SCENE_PREPARATION)
        g_PrepScreen = PREP_TOP_MENU;
    else
        g_BattleMap.subState = BMS_PLAYER_IDLE;
}
void UpdateStatusWindow() { CloseOnCancel(); }
void UpdateArmySituation() { CloseOnCancel(); }
void UpdateSystemMenu() { CloseOnCancel(); }
void UpdateSubMenu() { CloseOnCancel(); }

void DrawConfigWindow() {}
void DrawStatusWindow() {}
void DrawArmySituation() {}
void DrawSystemMenu() {}
void DrawSubMenu() {}
