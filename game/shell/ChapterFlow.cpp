#include "game/shell/ChapterFlow.h"

#include "game/shell/SceneDispatcher.h"

int32_t g_Chapter = 0;
int32_t g_TurnCount = 0;
int32_t g_ChapterStep = 0;
uint8_t g_ChapterStepDone = 0;

void UpdateChapterFlow()
{
    // Step 0 shows the chapter's story so far in every frame of the step.
    // The chapter-flow work adds the rest of the steps.
    if (g_ChapterStep == 0)
        g_Scene = SCENE_STORY_SO_FAR;
}
