#include "game/shell/SharedResources.h"

int g_SeEnemydead = -1;
int g_SeShaki = -1;
int g_SeFocusCancel = -1;
