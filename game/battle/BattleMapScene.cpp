#include "game/battle/CBattleMap.h"

#include "game/shell/ChapterFlow.h"
#include "game/shell/VirtualButtons.h"

void CBattleMap::DrawBattleMap() {}

void UpdateBattleMap()
{
    if (g_InputTrigger & INPUT_BUTTON1)
        g_ChapterStepDone = 1;
}
