#include "game/battle/CMapCursor.h"

#include "engine/sound/KestaSound.h"
#include "game/camp/DeploySlots.h"
#include "game/camp/Preparation.h"
#include "game/field/CField.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SharedResources.h"
#include "game/shell/SheetRects.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CPlayerCharacter.h"

#include <algorithm>

CMapCursor g_MapCursor;

namespace {

constexpr int32_t kMapWindowSlot = 40;
constexpr float kCursorDepth = 32830.0f;
constexpr SheetRects::Rect kCursorCell = SheetRects::At(SheetRects::kMapWindow, "cursor", 0);

// The deployed player unit standing on a cell, or null.
CPlayerCharacter* DeployedPlayerAt(int32_t x, int32_t y)
{
    for (CPlayerCharacter* unit : g_Field.players)
        if (unit && unit->mapPresence == PRESENCE_ON_MAP && unit->cellX == x && unit->cellY == y)
            return unit;
    return nullptr;
}

bool IsStartCell(int32_t x, int32_t y)
{
    const int32_t count = DeploySlotsInUse();
    for (int32_t i = 0; i < count; ++i)
        if (g_DeploySlotX[i] == x && g_DeploySlotY[i] == y)
            return true;
    return false;
}

// Units the pick leaves where they are: those the chapter requires and
// those the stage places itself or that another unit carries.
bool RefusedForPick(const CPlayerCharacter& unit)
{
    return unit.mustDeploy == 1 || unit.ailment == STATUS_WAITING_ALLY || unit.actionState == ACTION_CARRIED;
}

void Play(int32_t handle) { KestaSound::Play(handle, 0); }

void DrawCursorFrameAt(int32_t cellX, int32_t cellY)
{
    const float x = 60.0f * static_cast<float>(cellX) - g_MapScroll.scrollX + 180.0f - 4.0f;
    const float y = 60.0f * static_cast<float>(cellY) - g_MapScroll.scrollY + 180.0f - 4.0f;
    DrawSpriteSlot(kMapWindowSlot, {float(kCursorCell.x), float(kCursorCell.y), float(kCursorCell.w), float(kCursorCell.h)},
                   {x, y, float(kCursorCell.w), float(kCursorCell.h)}, 0xFFFFFFFF, kCursorDepth);
}

// Decide with nothing picked. True when a unit was handled (picked or
// refused).
bool PickFirst(CMapCursor& c)
{
    c.deployUnit = -1;
    if (CPlayerCharacter* unit = DeployedPlayerAt(c.cellX, c.cellY)) {
        if (RefusedForPick(*unit)) {
            Play(g_SeFocusCancel);
            c.deployUnit = -2;
            return true;
        }
        Play(g_SeMainfocusdecide);
        c.deployUnit = unit->unitId;
    } else if (!IsStartCell(c.cellX, c.cellY)) {
        return false;
    } else {
        Play(g_SeMainfocusdecide);
    }
    c.deployPicking = 1;
    c.deployFromX = c.cellX;
    c.deployFromY = c.cellY;
    return c.deployUnit >= 0;
}

CPlayerCharacter* PickedUnit(const CMapCursor& c)
{
    if (c.deployUnit < 0 || c.deployUnit >= static_cast<int32_t>(g_Field.players.size()))
        return nullptr;
    return g_Field.players[static_cast<size_t>(c.deployUnit)];
}

// Decide with something picked. True when a unit was handled.
bool PlaceSecond(CMapCursor& c)
{
    CPlayerCharacter* picked = PickedUnit(c);
    if (CPlayerCharacter* there = DeployedPlayerAt(c.cellX, c.cellY)) {
        if (RefusedForPick(*there)) {
            Play(g_SeFocusCancel);
            return true;
        }
        Play(g_SeMainfocusdecide);
        const int32_t x = there->cellX, y = there->cellY;
        there->SetCell(c.deployFromX, c.deployFromY);
        if (picked)
            picked->SetCell(x, y);
        c.deployPicking = 0;
        return true;
    }
    if (picked && IsStartCell(c.cellX, c.cellY)) {
        Play(g_SeMainfocusdecide);
        picked->SetCell(c.cellX, c.cellY);
        c.deployPicking = 0;
        return true;
    }
    return false;
}

}  // namespace

void CMapCursor::SetCell(int32_t x, int32_t y)
{
    cellX = x;
    cellY = y;
    pixelX = static_cast<float>(x * 60);
    pixelY = static_cast<float>(y * 60);
}

void CMapCursor::Draw() { DrawCursorFrameAt(cellX, cellY); }

void CMapCursor::DrawDeployCursor()
{
    if (deployPicking)
        DrawCursorFrameAt(deployFromX, deployFromY);
}

void ResetMapCursor()
{
    CMapCursor& c = g_MapCursor;
    const CPlayerCharacter* target = nullptr;
    for (const CPlayerCharacter* unit : g_Field.players)
        if (unit && unit->mapPresence == PRESENCE_ON_MAP) {
            target = unit;
            break;
        }
    if (target)
        c.SetCell(target->cellX, target->cellY);
    c.actingUnit = 0;
    c.movePoints = 1;
    c.deployPicking = 0;
    c.deployUnit = -1;
    c.deployFromX = 0;
    c.deployFromY = 0;
    c.pixelX = static_cast<float>(c.cellX) * 60.0f;
    c.pixelY = static_cast<float>(c.cellY) * 60.0f;
    g_MapScroll.scrollX = c.pixelX - 400.0f;
    g_MapScroll.scrollY = c.pixelY - 360.0f;
}

void UpdateMapCursorInput()
{
    CMapCursor& c = g_MapCursor;
    struct Step {
        uint16_t button;
        int32_t dx, dy;
    };
    static constexpr Step kSteps[] = {{INPUT_DOWN, 0, 1}, {INPUT_UP, 0, -1}, {INPUT_RIGHT, 1, 0}, {INPUT_LEFT, -1, 0}};
    int32_t x = c.cellX, y = c.cellY;
    for (const Step& s : kSteps)
        if (g_InputTrigger & s.button) {
            x += s.dx;
            y += s.dy;
            Play(g_SeCursor3);
        }
    x = std::clamp(x, 0, std::max(0, g_MapMaxX));
    y = std::clamp(y, 0, std::max(0, g_MapMaxY));
    c.SetCell(x, y);
}

void MoveDeploySelection()
{
    CMapCursor& c = g_MapCursor;
    bool handledUnit = false;
    if (g_InputTrigger & INPUT_BUTTON1)
        handledUnit = c.deployPicking ? PlaceSecond(c) : PickFirst(c);
    if ((g_InputTrigger & INPUT_BUTTON2) && !handledUnit) {
        Play(g_SeFocusCancel);
        g_PrepScreen = PREP_TOP_MENU;
    }
}
