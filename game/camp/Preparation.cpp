#include "game/camp/Preparation.h"

int32_t g_PrepScreen = PREP_TOP_MENU;
