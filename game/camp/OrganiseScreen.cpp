#include "game/camp/OrganiseScreen.h"

int32_t g_OrganiseCursor = 0;
