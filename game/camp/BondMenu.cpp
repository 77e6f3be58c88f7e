#include "game/camp/BondMenu.h"

int32_t g_BondMenuState = 0;
