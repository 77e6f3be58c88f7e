#include "game/shell/MapScroll.h"

CMapScroll g_MapScroll;
