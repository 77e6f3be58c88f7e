/*
 * Holds the stage's start cells, finds the first one without a unit and draws the preparation
 * map's markers. Both loops take their end from DeploySlotsInUse, so a count outside 0 to 15
 * cannot index past the tables.
 */
#include "game/camp/DeploySlots.h"

#include "game/battle/CBattleMap.h"
#include "game/battle/BattleMapDraw.h"
#include "game/battle/CMapCursor.h"
#include "game/camp/CampDraw.h"
#include "game/camp/Preparation.h"
#include "game/field/CField.h"
#include "game/shell/MapScroll.h"

#include <algorithm>

// The first fourteen entries start empty (-1); the fifteenth is first written
// by a stage that has fifteen start cells.
int32_t g_DeploySlotX[kDeploySlotMax] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0};
int32_t g_DeploySlotY[kDeploySlotMax] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0};
uint8_t g_DeploySlotFixed[kDeploySlotMax] = {};

namespace {

constexpr int32_t kMainDotSlot = 37;
constexpr float kMarkerDepth = 32840.0f;
constexpr KestaColor kMarkerColor = 0xAAFFFFFF;

}  // namespace

int32_t DeploySlotsInUse() { return std::clamp(g_DeploySlotCount, 0, kDeploySlotMax); }

int32_t FirstFreeDeploySlot()
{
    const int32_t count = DeploySlotsInUse();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = g_DeploySlotX[i], y = g_DeploySlotY[i];
        // The bounds are tested first, so the unit layer is not read for a cell off the field,
        // such as an entry still at -1.
        if (x >= 0 && y >= 0 && x < kFieldSize && y < kFieldSize && g_Field.Cell(LAYER_UNIT_KIND, x, y) == 0)
            return i;
    }
    return -1;
}

void DrawDeployMapView()
{
    g_MapCursor.Draw();
    constexpr SheetRects::Rect kMarker = SheetRects::At(SheetRects::kMainDot, "move", 0);
    const int32_t count = DeploySlotsInUse();
    for (int32_t i = 0; i < count; ++i) {
        // Cells are 60 pixels apart and cell 0 lies at 180 without scroll: x = 5 with scrollX 120
        // gives 300 - 120 + 180 = 360.
        const float x = 60.0f * static_cast<float>(g_DeploySlotX[i]) - g_MapScroll.scrollX + 180.0f;
        const float y = 60.0f * static_cast<float>(g_DeploySlotY[i]) - g_MapScroll.scrollY + 180.0f;
        DrawCampCell(kMainDotSlot, kMarker, x, y, kMarkerDepth, kMarkerColor);
    }
    g_MapCursor.DrawDeployCursor();
    if (g_PrepShowUnitStatus == 1)
        DrawUnitStatusAtCursor();
}
