#include "game/shell/ChapterFlow.h"

int32_t g_Chapter = 0;
int32_t g_TurnCount = 0;
