#include "game/shell/SharedResources.h"

int g_SeEnemydead = -1;
