#include "game/shell/ChapterFlow.h"

int32_t g_Chapter = 0;
int32_t g_TurnCount = 0;
int32_t g_ChapterStep = 0;
uint8_t g_ChapterStepDone = 0;

void UpdateChapterFlow() {}
