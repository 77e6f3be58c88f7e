#include "game/camp/Preparation.h"

#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/VirtualButtons.h"

int32_t g_PrepScreen = PREP_TOP_MENU;
int32_t g_PrepTopCursor = 0;

namespace {

bool SeriousChapter(int32_t chapter)
{
    switch (chapter) {
    case 4: case 9: case 13: case 16: case 19: case 20:
        return true;
    default:
        return false;
    }
}

}  // namespace

void InitPreparationScreen()
{
    g_PrepScreen = PREP_TOP_MENU;
    g_PrepTopCursor = 0;
    g_TurnCount = 1;
    g_BgmPlayers.Play(SeriousChapter(g_Chapter) ? BGM_HENSEI_SERIOUS : BGM_HENSEI);
}

void UpdatePreparation()
{
    if (g_InputTrigger & INPUT_BUTTON1)
        g_ChapterStepDone = 1;
}

void ReturnToPreparationAfterTalk()
{
    g_Scene = SCENE_PREPARATION;
    g_ChapterStep = 4;
}
