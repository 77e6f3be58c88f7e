/*
 * Moves, eases and draws the map cursor, walks AI units along its path, and handles picking and
 * placing units on the preparation map. The cell is the logical position and changes at once on a
 * key press, while the pixel position catches up in FollowCell, which Draw calls, so drawing also
 * advances the cursor and the map scroll. Key input runs DriveCursorKeys first and
 * ClampCursorAndArmRepeat after it. An AI walk instead moves cursor and unit together, pixels
 * every frame and cells once per step.
 */
#include "game/battle/CMapCursor.h"

#include "engine/sound/KestaSound.h"
#include "game/battle/CBattleMap.h"
#include "game/camp/DeploySlots.h"
#include "game/camp/Preparation.h"
#include "game/field/CField.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SharedResources.h"
#include "game/shell/SheetRects.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/FieldCells.h"

#include <algorithm>
#include <cmath>
#include <vector>

CMapCursor g_MapCursor;

namespace {

constexpr int32_t kMapWindowSlot = 40;
constexpr float kCursorDepth = 32830.0f;
// The animation cycle is split into four pictures. kCursorAnimFrames has to be a multiple of 4, or
// CursorPicture could return 4 on the last frames.
constexpr int32_t kCursorPictureFrames = kCursorAnimFrames / 4;
constexpr uint16_t kDirections = INPUT_UP | INPUT_DOWN | INPUT_LEFT | INPUT_RIGHT;
// The first state from which the enemy phase's drawing no longer follows the
// cursor, and the first in which the cursor is not drawn at all.
constexpr int32_t kFollowBelowState = 54;
constexpr int32_t kHiddenFromState = 68;

// The AI walk: pixels a frame and frames a cell, whatever the game speed.
constexpr int32_t kAiStepPixels = 10;
// Six frames of 10 pixels make the 60 of one cell, so pixels and cell agree when StepAiUnit
// advances the cell. Change the two constants together.
constexpr int32_t kAiFramesPerCell = 6;
constexpr int32_t kAiWalkDone = 5;

struct DirectionKey {
    uint16_t button;
    int32_t dir;
};
// The order in which the cursor tests its direction buttons.
constexpr DirectionKey kCursorKeys[] = {
    {INPUT_DOWN, DIR_DOWN}, {INPUT_UP, DIR_UP}, {INPUT_RIGHT, DIR_RIGHT}, {INPUT_LEFT, DIR_LEFT}};

// (delay, interval) of the key repeat by the cursor-speed option.
struct RepeatTiming {
    int32_t delay, interval;
};
constexpr RepeatTiming kRepeatTimings[] = {{20, 7}, {10, 3}, {8, 2}};

void Play(int32_t handle) { KestaSound::Play(handle, 0); }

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

void DrawCursorFrame(float mapX, float mapY, int32_t picture)
{
    const SheetRects::Rect r = SheetRects::At(SheetRects::kMapWindow, "cursor", 0);
    // The 180 is three cells of 60, the same margin StepAiUnit includes in a unit's pixels but the
    // cursor's own pixels leave out. For cell 5 the cursor holds 300 and the unit 480.
    const float x = mapX - g_MapScroll.scrollX + 180.0f - 4.0f;
    const float y = mapY - g_MapScroll.scrollY + 180.0f - 4.0f;
    DrawSpriteSlot(kMapWindowSlot, {float(r.x + picture * r.w), float(r.y), float(r.w), float(r.h)},
                   {x, y, float(r.w), float(r.h)}, 0xFFFFFFFF, kCursorDepth);
}

int32_t CursorPicture() { return std::clamp(g_MapCursor.animFrames, 0, kCursorAnimFrames - 1) / kCursorPictureFrames; }

// Decide with nothing picked. True when a unit was handled (picked or
// refused).
bool PickFirst(CMapCursor& c)
{
    // deployUnit holds the picked unit's id, -1 when the pick is an empty start cell, and -2 when
    // the unit was refused.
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
    // An empty start cell opens a pick too, so a unit chosen second can be moved onto it.
    c.deployPicking = 1;
    c.deployFromX = c.cellX;
    c.deployFromY = c.cellY;
    return c.deployUnit >= 0;
}

CPlayerCharacter* PickedUnit(const CMapCursor& c) { return PlayerUnit(c.deployUnit); }

// Decide with something picked. True when a unit was handled.
bool PlaceSecond(CMapCursor& c)
{
    CPlayerCharacter* picked = PickedUnit(c);
    if (CPlayerCharacter* there = DeployedPlayerAt(c.cellX, c.cellY)) {
        if (RefusedForPick(*there)) {
            // A refusal leaves deployPicking set, so the first pick stays open for another cell.
            Play(g_SeFocusCancel);
            return true;
        }
        Play(g_SeMainfocusdecide);
        // The cell is copied before SetCell overwrites it. With a pick from (2,3) and a unit at
        // (5,3), that unit goes to (2,3) and the picked one to (5,3). If the first pick was an
        // empty cell, only the second unit moves; deciding on the picked unit again ends the pick
        // with nobody moved.
        const int32_t x = there->cellX, y = there->cellY;
        there->SetCell(c.deployFromX, c.deployFromY);
        if (picked)
            picked->SetCell(x, y);
        c.deployPicking = 0;
        return true;
    }
    // Two empty cells, or a picked unit on a cell that is not a start cell, change nothing, and
    // the pick stays open.
    if (picked && IsStartCell(c.cellX, c.cellY)) {
        Play(g_SeMainfocusdecide);
        picked->SetCell(c.cellX, c.cellY);
        c.deployPicking = 0;
        return true;
    }
    return false;
}

void MoveCursorCell(int32_t dir)
{
    int32_t dx, dy;
    if (!DirectionStep(dir, dx, dy))
        return;
    // The cell may leave the map here; ClampCursorAndArmRepeat brings it back in the same input
    // step.
    g_MapCursor.cellX += dx;
    g_MapCursor.cellY += dy;
    Play(g_SeCursor3);
    // Restarts the count, so a fresh press waits out the full delay before it can repeat.
    g_MapCursor.repeatFrames = 0;
}

// One axis of FollowCell: the drawn position toward the cell's, by steps
// that shrink as it comes near; true while it is still 20 or more away.
bool EaseAxis(float& position, int32_t cell)
{
    const float target = static_cast<float>(cell) * kFieldCellPixels;
    const float d = std::fabs(target - position);
    const float dir = target > position ? 1.0f : -1.0f;
    // Each step is smaller than the distance that selects it, so the position never overshoots.
    // From 60 pixels away the distance runs 40, 30, 20, 10, 6, 2, 0: seven frames.
    if (d >= 60.0f)
        position += 20.0f * dir;
    else if (d >= 20.0f)
        position += 10.0f * dir;
    else if (d >= 5.0f)
        position += 4.0f * dir;
    else
        position = target;
    // Tests the distance from before this frame's step.
    return d >= 20.0f;
}

// One frame of an AI unit's walk along the cursor's path.
void StepAiUnit(CMapCursor& c, CBaseCharacter* unit, int32_t& aiStep)
{
    // An index off the path reads as 0, the value ResetWalk fills the path with, so running past
    // the last entry ends the walk like an unused one.
    const int32_t code = c.pathIndex >= 0 && c.pathIndex < kCursorPathLength ? c.path[c.pathIndex] : 0;
    int32_t dx, dy;
    if (!unit || !DirectionStep(code, dx, dy)) {
        if (unit) {
            // Puts the unit exactly on its cell, margin of three cells included.
            unit->pixelX = static_cast<float>((unit->cellX + 3) * 60);
            unit->pixelY = static_cast<float>((unit->cellY + 3) * 60);
        }
        c.pathIndex = 0;
        c.stepFrames = 0;
        // Set even when there is no unit, so the AI step still moves on.
        aiStep = kAiWalkDone;
        return;
    }
    const float px = static_cast<float>(dx * kAiStepPixels), py = static_cast<float>(dy * kAiStepPixels);
    unit->pixelX += px;
    unit->pixelY += py;
    c.pixelX += px;
    c.pixelY += py;
    // Until the sixth frame only pixels move; both cells still name the cell being left.
    if (++c.stepFrames < kAiFramesPerCell)
        return;
    c.stepFrames = 0;
    unit->cellX += dx;
    unit->cellY += dy;
    c.cellX += dx;
    c.cellY += dy;
    ++c.pathIndex;
}

}  // namespace

void CMapCursor::SetCell(int32_t x, int32_t y)
{
    cellX = x;
    cellY = y;
    // Sets the drawn position as well, so the cursor jumps and FollowCell has nothing to ease.
    pixelX = static_cast<float>(x * 60);
    pixelY = static_cast<float>(y * 60);
}

void CMapCursor::ResetWalk()
{
    std::fill(std::begin(path), std::end(path), 0);
    stepsLeft = 0;
    stepFrames = 0;
    pathIndex = 0;
    // The walk starts from the present cell, so place the cursor before calling this.
    startX = cellX;
    startY = cellY;
}

void CMapCursor::StepEnemyUnit()
{
    StepAiUnit(*this, ListEntry(g_Field.enemies, g_Field.enemyAiUnit), g_Field.enemyAiStep);
}

void CMapCursor::StepOtherUnit()
{
    StepAiUnit(*this, ListEntry(g_Field.others, g_Field.otherAiUnit), g_Field.otherAiStep);
}

void CMapCursor::FollowCell()
{
    // Both axes are eased before the test; joining the calls with || would hold back the vertical
    // move while the horizontal one is far.
    const bool farX = EaseAxis(pixelX, cellX);
    const bool farY = EaseAxis(pixelY, cellY);
    if (!farX && !farY)
        return;
    CMapScroll& s = g_MapScroll;
    // The map scrolls only while the cursor is still travelling and has reached the edge of the
    // view: with scrollX 200, a cursor at pixel 1000 stands at 800 and moves the scroll to 210.
    if (pixelX - s.scrollX >= 800.0f)
        s.scrollX += 10.0f;
    else if (pixelX <= s.scrollX && s.scrollX > 0.0f)
        s.scrollX -= 10.0f;
    if (pixelY - s.scrollY >= 420.0f)
        s.scrollY += 10.0f;
    else if (pixelY <= s.scrollY && s.scrollY > 0.0f)
        s.scrollY -= 10.0f;
}

void CMapCursor::Draw()
{
    const bool prepMap = g_PrepScreen == PREP_MAP;
    const int32_t state = g_BattleMap.subState;
    if (!prepMap && state >= kHiddenFromState)
        return;
    // From state 54 StepAiUnit moves the cursor's pixels ahead of its cell, and easing toward the
    // cell would pull them back. The call stands before the window check, so the cursor still
    // catches up under an open window.
    if (prepMap || state < kFollowBelowState)
        FollowCell();
    // Under the options, status and army-situation windows the cursor
    // neither animates nor draws.
    if (!prepMap && (state == BMS_CONFIG || state == BMS_STATUS || state == BMS_ARMY_SITUATION))
        return;
    animFrames = (animFrames + 1) % kCursorAnimFrames;
    DrawCursorFrame(pixelX, pixelY, CursorPicture());
}

void CMapCursor::DrawDeployCursor()
{
    if (deployPicking)
        DrawCursorFrame(static_cast<float>(deployFromX) * kFieldCellPixels,
                        static_cast<float>(deployFromY) * kFieldCellPixels, CursorPicture());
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
    // With no unit on the map the cursor keeps its old cell, and the pixels and scroll below are
    // set from that.
    if (target) {
        c.cellX = target->cellX;
        c.cellY = target->cellY;
    }
    c.actingUnit = 0;
    c.animFrames = 0;
    c.movePoints = 1;
    c.deployPicking = 0;
    c.deployUnit = -1;
    c.deployFromX = 0;
    c.deployFromY = 0;
    c.pixelX = static_cast<float>(c.cellX) * kFieldCellPixels;
    c.pixelY = static_cast<float>(c.cellY) * kFieldCellPixels;
    // Places the cursor 400 pixels right of and 360 below the scroll origin. Near the map's left
    // or top edge the result is negative and is not limited here.
    g_MapScroll.scrollX = c.pixelX - 400.0f;
    g_MapScroll.scrollY = c.pixelY - 360.0f;
}

void DriveCursorKeys(void (*step)(int32_t dir))
{
    CMapCursor& c = g_MapCursor;
    const size_t speed = static_cast<size_t>(std::clamp(g_BattleMap.cursorSpeed, 0, 2));
    c.repeatDelay = kRepeatTimings[speed].delay;
    c.repeatInterval = kRepeatTimings[speed].interval;
    // Repeating ends only when all four directions are idle, so rolling from one direction to
    // another keeps the fast rate.
    if ((g_InputIdle & kDirections) == kDirections)
        c.repeating = 0;
    // Every pressed direction steps, so two pressed together move the cursor diagonally.
    for (const DirectionKey& key : kCursorKeys)
        if (g_InputTrigger & key.button)
            step(key.dir);
    if (!(g_InputHold & kDirections))
        return;
    // Held for ever, the count stays just past the delay.
    c.repeatFrames = std::min(c.repeatFrames + 1, c.repeatDelay + 1);
    // At speed 1 (delay 10, interval 3) the count reaches 11 and arms the repeat, the next held
    // frame steps, and after that every fourth frame does, since the count must exceed 3.
    if (c.repeating && c.repeatFrames > c.repeatInterval) {
        for (const DirectionKey& key : kCursorKeys)
            if (g_InputHold & key.button)
                step(key.dir);
        c.repeatFrames = 0;
    }
}

void ClampCursorAndArmRepeat()
{
    CMapCursor& c = g_MapCursor;
    // The inner max keeps the upper limit at 0 or more, because std::clamp is undefined when it
    // lies below the lower one.
    c.cellX = std::clamp(c.cellX, 0, std::max(0, MapLastColumn()));
    c.cellY = std::clamp(c.cellY, 0, std::max(0, MapLastRow()));
    // DriveCursorKeys reads and clears this flag but does not set it, so a caller that wants held
    // keys to repeat needs this step after it.
    if (c.repeatFrames > c.repeatDelay)
        c.repeating = 1;
}

void UpdateMapCursorInput()
{
    DriveCursorKeys(MoveCursorCell);
    ClampCursorAndArmRepeat();
}

void MoveDeploySelection()
{
    CMapCursor& c = g_MapCursor;
    bool handledUnit = false;
    if (g_InputTrigger & INPUT_BUTTON1)
        handledUnit = c.deployPicking ? PlaceSecond(c) : PickFirst(c);
    // When decide and cancel arrive in the same frame, a decide that handled a unit wins and the
    // screen stays open.
    if ((g_InputTrigger & INPUT_BUTTON2) && !handledUnit) {
        Play(g_SeFocusCancel);
        g_PrepScreen = PREP_TOP_MENU;
    }
}
