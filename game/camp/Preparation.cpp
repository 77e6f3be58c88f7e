#include "game/camp/Preparation.h"

int32_t g_PrepScreen = PREP_TOP_MENU;
int32_t g_PrepTopCursor = 0;

#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"

void UpdatePreparation() {}

void ReturnToPreparationAfterTalk()
{
    g_Scene = SCENE_PREPARATION;
    g_ChapterStep = 4;
}
