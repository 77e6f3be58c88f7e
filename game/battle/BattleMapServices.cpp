// The battle map's services the preparation screen uses: the reset to the
// title, the options window, the information panel, the status page at the
// cursor and the drawing of everything on the map. Least forms where the
// battle map's own screens are not built yet: the options window only
// leaves on cancel, the panel draws nothing.
#include "engine/sound/KestaSound.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/camp/Preparation.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/CTrapBaseObject.h"
#include "game/field/FieldEffectDraw.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CItemPool.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"

void CBattleMap::ResetBattleMap()
{
    stateFrames = 0;
    subState = 0;
    DestroyStageObjects();
    g_ItemPool.ClearPlayerItems();
    g_ItemPool.ClearEnemyItems();
    g_ItemPool.ClearOtherItems();
    g_ChapterStep = 0;
    g_Chapter = 0;
    g_ChapterStepDone = 0;
}

void CBattleMap::UpdateConfigWindow()
{
    if (!(g_InputTrigger & INPUT_BUTTON2))
        return;
    KestaSound::Play(g_SeFocusCancel, 0);
    if (g_Scene == SCENE_PREPARATION)
        g_PrepScreen = PREP_TOP_MENU;
    else
        subState = BMS_PLAYER_IDLE;
}

void CBattleMap::DrawConfigWindow() {}

void CBattleMap::DrawMapInfoPanel() {}

void CBattleMap::DrawUnitStatusAtCursor()
{
    for (CPlayerCharacter* unit : g_Field.players)
        if (unit && unit->mapPresence == PRESENCE_ON_MAP && unit->actionState != ACTION_CARRIED &&
            unit->cellX == g_MapCursor.cellX && unit->cellY == g_MapCursor.cellY) {
            unit->DrawStatusScreen();
            return;
        }
}

void DrawFieldObjects()
{
    for (CEventBaseObject* event : g_Field.events)
        if (event && !event->gone && event->visible)
            event->Draw();
    for (COtherCharacter* unit : g_Field.others)
        if (unit && !unit->defeated)
            unit->Draw();
    for (CEnemyCharacter* unit : g_Field.enemies)
        if (unit && !unit->defeated)
            unit->Draw();
    UpdateDrawFieldEffects();
    for (CPlayerCharacter* unit : g_Field.players)
        if (unit && unit->mapPresence == PRESENCE_ON_MAP && unit->actionState != ACTION_CARRIED)
            unit->Draw();
    for (CTrapBaseObject* trap : g_Field.traps)
        if (trap && trap->visible && !trap->removed)
            trap->Draw();
}
