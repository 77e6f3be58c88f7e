#include "game/camp/ItemScreen.h"

int32_t g_PrepItemMode = ITEM_MODE_UNIT;
int32_t g_PrepItemCommand = 0;
