#include "game/camp/ItemScreen.h"

#include "game/camp/Preparation.h"
#include "game/camp/SubScreenExit.h"

int32_t g_PrepItemMode = ITEM_MODE_UNIT;
int32_t g_PrepItemCommand = 0;

void UpdateItemMenu() { LeaveSubScreenOnCancel(); }

void DrawItemMenu() {}
