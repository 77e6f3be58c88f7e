#include "game/battle/CMapCursor.h"

#include "game/field/CField.h"
#include "game/unit/CPlayerCharacter.h"

CMapCursor g_MapCursor;

void CMapCursor::SetCell(int32_t x, int32_t y)
{
    cellX = x;
    cellY = y;
    pixelX = static_cast<float>(x * 60);
    pixelY = static_cast<float>(y * 60);
}

void CMapCursor::Draw() {}

void ResetMapCursor()
{
    for (const CPlayerCharacter* unit : g_Field.players) {
        if (unit && unit->mapPresence == PRESENCE_ON_MAP) {
            g_MapCursor.SetCell(unit->cellX, unit->cellY);
            return;
        }
    }
}
