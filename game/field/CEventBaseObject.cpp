/*
 * Slides a map event from cell to cell and draws its picture and information panel. StartSlide
 * stores a direction and a cell count; UpdateSlide then moves the event a sixth of a cell per
 * call, until the count runs out or the way is blocked and the battle map's sub-state is set back.
 * Drawing runs from Draw through DrawOnMap, which sets the screen position before the virtual
 * DrawInfo uses and shifts it. Activate, Rearm and Update are empty here, for the kinds to
 * replace.
 */
#include "game/field/CEventBaseObject.h"

#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/camp/Preparation.h"
#include "game/field/CField.h"
#include "game/field/CTrapBaseObject.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SharedResources.h"

namespace {

constexpr int32_t kEventSheetSlot = 45;
constexpr float kEventDepth = 32860.0f;

constexpr float kPanelTextDepth = 32767.0f;
constexpr KestaRect kRunningMarker{996, 81, 14, 26};
constexpr KestaRect kExtraPanels[] = {{1038, 354, 256, 94}, {1038, 260, 391, 94}};
constexpr float kPanelRaise = 80.0f;
constexpr int32_t kLastPanelState = 12;

// Six steps of 10 pixels make the 60 pixels of one cell, so these two values must change together.
constexpr int32_t kSlideStepPixels = 10;
constexpr int32_t kSlideFramesPerCell = 6;
constexpr int32_t kEnemyPhaseFirstState = 54;
constexpr int32_t kOtherPhaseFirstState = 62;

// The cell one step from (x, y) in a direction code (2 down, 8 up, 4 left,
// 6 right); any other code stays on the cell.
void StepCell(int32_t direction, int32_t& x, int32_t& y)
{
    switch (direction) {
    case 2: ++y; break;
    case 8: --y; break;
    case 4: --x; break;
    case 6: ++x; break;
    default: break;
    }
}

// The battle map's sub-state once a slide has ended: the command state of
// the player phase, the AI state of the enemy phase, later phases untouched.
void EndSlideState()
{
    // With the bounds 54 and 62, sub-state 60 becomes BMS_ENEMY_AI and 62 stays as it is.
    int32_t& state = g_BattleMap.subState;
    if (state < kEnemyPhaseFirstState)
        state = BMS_PLAYER_IDLE;
    else if (state < kOtherPhaseFirstState)
        state = BMS_ENEMY_AI;
}

void DrawText(const std::string& text, float x, float y, bool proportional)
{
    if (text.empty())
        return;
    const int32_t ix = static_cast<int32_t>(x);
    const int32_t iy = static_cast<int32_t>(y);
    if (proportional)
        DrawFontStringEx(kObjectPanelFont, text.c_str(), ix, iy, kPanelTextDepth, kOpaqueWhite);
    else
        DrawFontString(kObjectPanelFont, text.c_str(), ix, iy, kPanelTextDepth, kOpaqueWhite);
}

}  // namespace

CEventBaseObject::CEventBaseObject() : name("イベント") {}

void CEventBaseObject::UpdateSlide()
{
    int32_t nextX = cellX;
    int32_t nextY = cellY;
    // The cell ahead is tested on every call, not just when a cell begins, so a way that closes in
    // mid-step also stops the slide.
    StepCell(slideDir, nextX, nextY);
    if (!g_Field.IsCellFree(nextX, nextY)) {
        slideCells = 0;
        slideDir = 0;
    } else {
        // Stepping from (0, 0) turns the code into a direction vector: 4 gives (-1, 0), so pixelX
        // falls by 10.
        int32_t dx = 0;
        int32_t dy = 0;
        StepCell(slideDir, dx, dy);
        pixelX += static_cast<float>(dx * kSlideStepPixels);
        pixelY += static_cast<float>(dy * kSlideStepPixels);
        // The cell changes only on the sixth call; until then cellX and cellY name the cell being
        // left. A two-cell slide takes twelve calls.
        if (++slideFrame >= kSlideFramesPerCell) {
            cellX = nextX;
            cellY = nextY;
            --slideCells;
            slideFrame = 0;
        }
    }
    // A finished count and a blocked way both arrive here with no cells left, so the sub-state is
    // handed back in one place.
    if (slideCells <= 0) {
        slideCells = 0;
        slideFrame = 0;
        EndSlideState();
    }
}

void CEventBaseObject::StartSlide(int32_t direction, int32_t cells)
{
    slideDir = direction;
    slideFrame = 0;
    slideCells = cells;
}

void CEventBaseObject::Activate() {}
void CEventBaseObject::Rearm() {}
void CEventBaseObject::Update() {}

void CEventBaseObject::Draw()
{
    DrawOnMap(true);
}

void CEventBaseObject::DrawOnMap(bool panelOnPrepScreen)
{
    // A hidden event is still drawn while it runs.
    if (!visible && runState != EVENT_RUNNING)
        return;
    PlaceOnScreen();
    DrawSheetPart(spriteU, spriteV, kFieldCellPixels, kFieldCellPixels, screenX, screenY);
    if (g_BattleMap.subState >= BMS_TURN_START_STATUS || (panelOnPrepScreen && g_PrepScreen == 1))
        DrawInfo();
}

void CEventBaseObject::PlaceOnScreen()
{
    screenX = static_cast<float>(cellX * kFieldCellPixels) - g_MapScroll.scrollX + kFieldScreenOrigin;
    screenY = static_cast<float>(cellY * kFieldCellPixels) - g_MapScroll.scrollY + kFieldScreenOrigin;
}

void CEventBaseObject::DrawSheetPart(int32_t u, int32_t v, int32_t w, int32_t h, float x, float y)
{
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    DrawSpriteSlot(kEventSheetSlot, KestaRect{static_cast<float>(u), static_cast<float>(v), fw, fh},
                   KestaRect{x, y, fw, fh}, kOpaqueWhite, kEventDepth);
}

// Adds 80 pixels for each of three things on the cell, so a unit and a trap give 160 and all three
// give 240. A cell outside the layers returns 0 before any layer is read.
float CEventBaseObject::PanelRaise() const
{
    if (!IsCellInLayers(cellX, cellY))
        return 0.0f;
    float raise = 0.0f;
    const int32_t unit = g_Field.Cell(LAYER_UNIT_KIND, cellX, cellY);
    if (unit == CELL_PLAYER || unit == CELL_ENEMY)
        raise += kPanelRaise;
    if (g_Field.Cell(LAYER_EVENT_KIND, cellX, cellY) == CELL_EVENT &&
        g_Field.Cell(LAYER_EVENT2_INDEX, cellX, cellY) == serial)
        raise += kPanelRaise;
    if (g_Field.Cell(LAYER_TRAP, cellX, cellY) == CELL_TRAP)
        raise += kPanelRaise;
    return raise;
}

void CEventBaseObject::DrawInfo()
{
    if (g_MapCursor.cellX != cellX || g_MapCursor.cellY != cellY || g_BattleMap.subState > kLastPanelState)
        return;
    // This changes the member itself, so PlaceOnScreen must run before each call or the raise
    // would add up from frame to frame.
    screenY -= PanelRaise();
    DrawSpriteSlot(kObjectPanelSlot, kObjectPanelSource,
                   KestaRect{screenX - 10, screenY - 100, kObjectPanelSource.w, kObjectPanelSource.h}, kOpaqueWhite,
                   kObjectPanelDepth);
    if (runState == EVENT_RUNNING)
        DrawSpriteSlot(kObjectPanelSlot, kRunningMarker,
                       KestaRect{screenX + 164, screenY - 38, kRunningMarker.w, kRunningMarker.h}, kOpaqueWhite,
                       kObjectPanelDepth);
    DrawText(name, screenX + 20, screenY - 94, false);
    DrawText(description, screenX, screenY - 63, true);
    // infoPanel counts from 1 and the table from 0; the test keeps other values from indexing
    // outside its two entries.
    if (infoPanel == 1 || infoPanel == 2) {
        const KestaRect& source = kExtraPanels[infoPanel - 1];
        DrawSpriteSlot(kObjectPanelSlot, source, KestaRect{screenX - 10, screenY - 175, source.w, source.h},
                       kOpaqueWhite, kObjectPanelDepth);
        DrawText(extraText, screenX, screenY - 165, true);
    }
}
