#include "game/battle/CMapCursor.h"

CMapCursor g_MapCursor;

void CMapCursor::SetCell(int32_t x, int32_t y)
{
    cellX = x;
    cellY = y;
    pixelX = static_cast<float>(x * 60);
    pixelY = static_cast<float>(y * 60);
}
