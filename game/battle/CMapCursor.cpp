#include "game/battle/CMapCursor.h"

CMapCursor g_MapCursor;
