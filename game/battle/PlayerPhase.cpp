#include "game/battle/PlayerPhase.h"

#include "game/battle/BattleWindows.h"

#include "engine/input/KestaInput.h"
#include "engine/sound/KestaSound.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/battle/CMapCursor.h"
#include "game/field/CField.h"
#include "game/field/CMapBaseObject.h"
#include "game/shell/HelpWindow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/KeyMap.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/FieldCells.h"

#include <vector>

namespace {

constexpr int32_t kFirstMenuFrame = 2;        // state frames before an empty cell opens the system menu
constexpr int32_t kCancelRepeatFrom = 13;     // held cancel steps back from this frame on,
constexpr int32_t kCancelRepeatEvery = 3;     // every third frame
constexpr int32_t kCarrierMove = 7;           // unit 13's move when it goes on after carrying

void Play(int32_t handle) { KestaSound::Play(handle, 0); }

// Down in this frame, newly or held.
bool Down(uint16_t buttons) { return ((g_InputTrigger | g_InputHold) & buttons) != 0; }

bool OnCursor(const CBaseCharacter& unit)
{
    return unit.cellX == g_MapCursor.cellX && unit.cellY == g_MapCursor.cellY;
}

bool IsReady(const CPlayerCharacter* unit)
{
    return unit && unit->actionState == ACTION_READY && unit->mapPresence == PRESENCE_ON_MAP;
}

template <class Unit>
bool IsLiving(const Unit* unit)
{
    return unit && !unit->defeated;
}

// The opposite of a direction code; 0 for anything else.
int32_t Opposite(int32_t dir)
{
    switch (dir) {
    case DIR_DOWN: return DIR_UP;
    case DIR_UP: return DIR_DOWN;
    case DIR_LEFT: return DIR_RIGHT;
    case DIR_RIGHT: return DIR_LEFT;
    default: return DIR_NONE;
    }
}

int32_t LastPathCode()
{
    const CMapCursor& c = g_MapCursor;
    return c.stepsLeft > 0 && c.stepsLeft <= kCursorPathLength ? c.path[c.stepsLeft - 1] : DIR_NONE;
}

// The extra move cost of the map object on a cell; 0 without one or for a
// flying unit.
int32_t ExtraCost(int32_t x, int32_t y)
{
    if (g_MapCursor.flying)
        return 0;
    const CMapBaseObject* object = MapObjectAt(x, y);
    return object ? object->moveCost : 0;
}

CPlayerCharacter* ActingUnit() { return PlayerUnit(g_MapCursor.actingUnit); }
CPlayerCharacter* WalkingUnit() { return PlayerUnit(g_BattleScene.playerUnit); }

// The cursor jumps to a unit's cell.
void CursorTo(const CBaseCharacter& unit) { g_MapCursor.SetCell(unit.cellX, unit.cellY); }

// The first ready deployed player unit, or null.
CPlayerCharacter* FirstReadyPlayer()
{
    for (CPlayerCharacter* unit : g_Field.players)
        if (IsReady(unit))
            return unit;
    return nullptr;
}

// The next entry after `from` in list order that `fits`, wrapping to the
// first such entry; null when none fits.
template <class Unit, class Fits>
Unit* NextAfter(const std::vector<Unit*>& units, int32_t from, Fits fits)
{
    const int32_t count = static_cast<int32_t>(units.size());
    for (int32_t i = 1; i <= count; ++i) {
        Unit* unit = units[static_cast<size_t>(((from + i) % count + count) % count)];
        if (fits(unit))
            return unit;
    }
    return nullptr;
}

// The sub menu opens from its first row with its picture fades cleared.
void OpenSubMenu()
{
    ResetSubMenu();
    g_BattleMap.titlePromptChoice = 0;
    SetState(BMS_SUB_MENU);
}

// Selection of the hovered player unit (step 3).
void SelectHoveredPlayer()
{
    CMapCursor& c = g_MapCursor;
    if (Pressed(INPUT_BUTTON1) && !c.hoverActed) {
        const int32_t index = LayerAt(LAYER_UNIT_INDEX, c.cellX, c.cellY, -1);
        g_Field.selectedUnit = index;
        CPlayerCharacter* unit = PlayerUnit(index);
        // A damaged index selects nothing.
        if (!unit) {
            SetState(BMS_PLAYER_IDLE);
            return;
        }
        if (unit->actionState != ACTION_CARRIED) {
            if (unit->trapHold == TRAP_HOLD_FREE) {
                c.flying = unit->flying;
                c.ResetWalk();
                g_BattleMap.subState = BMS_MOVE_SELECT;
            } else {
                c.pathIndex = 0;
                unit->menuCursor = 0;
                unit->menuFrames = 0;
                unit->rangeShown = 0;
                g_BattleMap.subState = BMS_COMMAND_MENU;
            }
            Play(g_SeShaki);
        }
    }
    if (Pressed(INPUT_BUTTON3)) {
        Play(g_SePage);
        g_BattleMap.subState = BMS_UNIT_STATUS;
    }
}

// Steps 5 to 8: the cursor on no unit, the enemy ranges and the two menus.
void UpdateMenus()
{
    CMapCursor& c = g_MapCursor;
    if (!c.onPlayer && !c.onEnemy && !c.onOther && g_BattleMap.stateFrames >= kFirstMenuFrame) {
        if (Pressed(INPUT_BUTTON1)) {
            Play(g_SeMainfocusdecide);
            g_BattleMap.systemMenuConfirmOpen = 0;
            g_BattleMap.systemMenuRow = 0;
            SetState(BMS_SYSTEM_MENU);
        } else if (Pressed(INPUT_BUTTON2)) {
            if (const CPlayerCharacter* unit = FirstReadyPlayer())
                CursorTo(*unit);
        }
    }
    if (Pressed(INPUT_BUTTON4)) {
        Play(g_SeCursor5);
        c.showEnemyRanges = !c.showEnemyRanges;
    }
    const bool decideUp = !Down(INPUT_BUTTON1);
    if (Pressed(INPUT_BUTTON6) && decideUp)
        g_BattleMap.subState = BMS_MINIMAP;
    if ((Pressed(INPUT_BUTTON8) || KestaInput::GetKeyData(kKeyCodeEscape)) && decideUp)
        OpenSubMenu();
}

// The enemy and third-faction hover: a decide toggles the unit's range
// (for enemies only on the battle map) and button 3 opens its status.
template <class Unit>
bool HoverHostile(const std::vector<Unit*>& units, int32_t& hoverIndex, bool markOnlyOnMap)
{
    bool found = false;
    for (size_t i = 0; i < units.size(); ++i) {
        Unit* unit = units[i];
        if (!IsLiving(unit) || !OnCursor(*unit))
            continue;
        found = true;
        unit->ComputeMoveRange();
        if (Pressed(INPUT_BUTTON1)) {
            Play(g_SeCursor5);
            if (!markOnlyOnMap || g_Scene == SCENE_BATTLE_MAP)
                unit->rangeShown = !unit->rangeShown;
        }
        if (Pressed(INPUT_BUTTON3)) {
            Play(g_SePage);
            g_BattleMap.subState = BMS_UNIT_STATUS;
        }
        hoverIndex = static_cast<int32_t>(i);
    }
    return found;
}

// ---- path building ----

// One step of the path in `dir` from the cursor cell (the rules of the
// extra costs and of the retreat).
void PathStep(int32_t dir)
{
    CMapCursor& c = g_MapCursor;
    int32_t dx, dy;
    if (!DirectionStep(dir, dx, dy))
        return;
    const int32_t last = LastPathCode();
    const bool retreat = last != DIR_NONE && last == Opposite(dir);
    const int32_t x = c.cellX + dx, y = c.cellY + dy;
    const int32_t extra = retreat ? 0 : ExtraCost(x, y);
    const bool allowed = int64_t{c.movePoints} - extra > c.stepsLeft && IsCellOnMap(x, y);
    if (!retreat && (!allowed || c.stepsLeft >= kCursorPathLength))
        return;  // a full path takes no further step
    if (retreat) {
        RefundCellCost();
        c.path[--c.stepsLeft] = DIR_NONE;
    } else {
        c.movePoints -= extra;
        c.path[c.stepsLeft++] = dir;
        // The path always ends in a 0, whatever an earlier path left there.
        if (c.stepsLeft < kCursorPathLength)
            c.path[c.stepsLeft] = DIR_NONE;
    }
    c.cellX = x;
    c.cellY = y;
    Play(g_SeCursor3);
    c.repeatFrames = 0;
}

// The same behind the passability test of the unit being moved.
void TryPathStep(int32_t dir)
{
    int32_t x, y;
    if (!NeighbourCell(g_MapCursor.cellX, g_MapCursor.cellY, dir, x, y))
        return;
    if (g_MapCursor.flying ? IsFlyableCell(x, y) : IsWalkableCell(x, y))
        PathStep(dir);
}

void DecideDestination()
{
    CMapCursor& c = g_MapCursor;
    CPlayerCharacter* unit = WalkingUnit();
    if (unit)
        unit->stayedInPlace = 1;
    const bool onStart = c.cellX == c.startX && c.cellY == c.startY;
    if (onStart || LayerAt(LAYER_UNIT_KIND, c.cellX, c.cellY) == 0) {
        Play(g_SeShaki);
        StartUnitWalk();
    }
}

void HeldCancel()
{
    CMapCursor& c = g_MapCursor;
    if (Pressed(INPUT_BUTTON2)) {
        c.cancelHeld = 0;
        CancelPathStep();
        return;
    }
    if (!(g_InputHold & INPUT_BUTTON2))
        return;
    // Held for ever, the count keeps its every-third-frame pattern.
    if (c.cancelHeld >= kCancelRepeatFrom + kCancelRepeatEvery * 2)
        c.cancelHeld -= kCancelRepeatEvery;
    ++c.cancelHeld;
    if (c.cancelHeld >= kCancelRepeatFrom && c.cancelHeld % kCancelRepeatEvery == 0)
        CancelPathStep();
}

// Button 5 in the move choice: back to the free cursor with the unit on the
// cell where it was selected.
void UndoMove()
{
    Play(g_SeFocusCancel);
    CPlayerCharacter* unit = ActingUnit();
    if (!unit || unit->canUndoMove != 1)
        return;
    CMapCursor& c = g_MapCursor;
    SetState(BMS_PLAYER_IDLE);
    c.ResetWalk();
    unit->SetCell(unit->originX, unit->originY);
    c.SetCell(unit->cellX, unit->cellY);
    unit->rangeShown = 0;
}

// ---- the walk ----

struct WalkSpeed {
    int32_t pixels, framesPerCell;
};

WalkSpeed PlayerWalkSpeed()
{
    return g_BattleMap.gameSpeed == 1 ? WalkSpeed{10, 6} : WalkSpeed{5, 12};
}

void ArriveAtPathEnd(CPlayerCharacter& unit)
{
    CMapCursor& c = g_MapCursor;
    CPlayerCharacter* acting = ActingUnit();
    if (acting && acting->actionState == ACTION_MOVING_ON) {
        acting->actionState = ACTION_DONE;
        g_BattleMap.subState = BMS_PLAYER_IDLE;
        if (CPlayerCharacter* carrier = PlayerUnit(kCarrierUnit))
            carrier->effStats[STAT_MOVE] = kCarrierMove;
        return;
    }
    c.pathIndex = 0;
    unit.menuCursor = 0;
    unit.menuFrames = 0;
    unit.rangeShown = 0;
    g_BattleMap.subState = BMS_COMMAND_MENU;
}

}  // namespace

// ---- the free cursor ----

void UpdateHoverPlayer()
{
    CMapCursor& c = g_MapCursor;
    for (size_t i = 0; i < g_Field.players.size(); ++i) {
        CPlayerCharacter* unit = g_Field.players[i];
        if (!unit || unit->mapPresence != PRESENCE_ON_MAP || unit->actionState == ACTION_CARRIED || !OnCursor(*unit))
            continue;
        c.onPlayer = 1;
        c.hoverActed = unit->actionState == ACTION_DONE;
        c.actingUnit = unit->unitId;
        g_BattleScene.playerUnit = unit->unitId;
        unit->originX = unit->cellX;
        unit->originY = unit->cellY;
        unit->ComputeMoveRange();
        c.movePoints = unit->effStats[STAT_MOVE];
        c.hoverPlayer = static_cast<int32_t>(i);
        const CPlayerCharacter* selected = PlayerUnit(g_Field.selectedUnit);
        const bool selectedHeld = selected && selected->trapHold != TRAP_HOLD_FREE;
        const bool statusWithHelp = g_BattleMap.subState == BMS_UNIT_STATUS && g_HelpWindow.enabled;
        if (g_Scene == SCENE_BATTLE_MAP && Pressed(INPUT_BUTTON1) && !c.hoverActed && !statusWithHelp && !selectedHeld)
            unit->rangeShown = !unit->rangeShown;
    }
}

void UpdateHoverEnemy()
{
    if (HoverHostile(g_Field.enemies, g_MapCursor.hoverEnemy, true))
        g_MapCursor.onEnemy = 1;
}

void UpdateHoverOther()
{
    if (HoverHostile(g_Field.others, g_MapCursor.hoverOther, false))
        g_MapCursor.onOther = 1;
}

void JumpToNextUnit()
{
    if (g_BattleMap.subState != BMS_PLAYER_IDLE || !Pressed(INPUT_BUTTON5))
        return;
    const CMapCursor& c = g_MapCursor;
    const CBaseCharacter* next = nullptr;
    if (c.onPlayer) {
        Play(g_SeCurcor1);
        next = NextAfter(g_Field.players, c.hoverPlayer, IsReady);
    } else if (c.onEnemy) {
        next = NextAfter(g_Field.enemies, c.hoverEnemy, IsLiving<CEnemyCharacter>);
    } else if (c.onOther) {
        next = NextAfter(g_Field.others, c.hoverOther, IsLiving<COtherCharacter>);
    } else {
        next = FirstReadyPlayer();
    }
    if (next)
        CursorTo(*next);
}

void UpdatePlayerPhaseInput()
{
    CMapCursor& c = g_MapCursor;
    UpdateMapCursorInput();
    c.onPlayer = c.onEnemy = c.onOther = c.hoverActed = 0;
    UpdateHoverPlayer();
    if (c.onPlayer)
        SelectHoveredPlayer();
    UpdateHoverEnemy();
    UpdateHoverOther();
    UpdateMenus();
    JumpToNextUnit();
}

// ---- the move choice ----

void PathStepDown() { PathStep(DIR_DOWN); }
void PathStepUp() { PathStep(DIR_UP); }
void PathStepLeft() { PathStep(DIR_LEFT); }
void PathStepRight() { PathStep(DIR_RIGHT); }
void TryPathStepDown() { TryPathStep(DIR_DOWN); }
void TryPathStepUp() { TryPathStep(DIR_UP); }
void TryPathStepLeft() { TryPathStep(DIR_LEFT); }
void TryPathStepRight() { TryPathStep(DIR_RIGHT); }

void RefundCellCost()
{
    g_MapCursor.movePoints += ExtraCost(g_MapCursor.cellX, g_MapCursor.cellY);
}

void CancelPathStep()
{
    CMapCursor& c = g_MapCursor;
    Play(g_SeFocusCancel);
    CPlayerCharacter* acting = ActingUnit();
    if (acting && acting->actionState == ACTION_MOVING_ON) {
        if (c.stepsLeft > 0) {
            c.SetCell(acting->cellX, acting->cellY);
            c.ResetWalk();
        } else {
            acting->actionState = ACTION_DONE;
            acting->rangeShown = 0;
            SetState(BMS_PLAYER_IDLE);
        }
        return;
    }
    if (c.stepsLeft > 0) {
        PathStep(Opposite(LastPathCode()));
        return;
    }
    SetState(BMS_PLAYER_IDLE);
    c.ResetWalk();
    if (CPlayerCharacter* selected = PlayerUnit(g_Field.selectedUnit))
        selected->rangeShown = 0;
}

void StartUnitWalk()
{
    CMapCursor& c = g_MapCursor;
    g_BattleMap.subState = BMS_MOVE_WALK;
    if (CPlayerCharacter* unit = WalkingUnit())
        unit->rangeShown = 0;
    c.pathIndex = 0;
    c.stepFrames = 0;
}

void UpdateMoveSelect()
{
    if (!ActingUnit() || !WalkingUnit()) {
        SetState(BMS_PLAYER_IDLE);  // nobody to move
        return;
    }
    DriveCursorKeys(TryPathStep);
    ClampCursorAndArmRepeat();
    if (Pressed(INPUT_BUTTON1))
        DecideDestination();
    if (g_BattleMap.subState == BMS_MOVE_SELECT)
        HeldCancel();
    if (g_BattleMap.subState == BMS_MOVE_SELECT && Pressed(INPUT_BUTTON5))
        UndoMove();
}

void UpdateMoveWalk()
{
    CMapCursor& c = g_MapCursor;
    CPlayerCharacter* unit = WalkingUnit();
    if (!unit) {
        SetState(BMS_PLAYER_IDLE);
        return;
    }
    // The walk ends at a 0 code or at the end of the path's array.
    const int32_t code = c.pathIndex >= 0 && c.pathIndex < kCursorPathLength ? c.path[c.pathIndex] : DIR_NONE;
    int32_t dx, dy;
    if (!DirectionStep(code, dx, dy)) {
        ArriveAtPathEnd(*unit);
        return;
    }
    const WalkSpeed speed = PlayerWalkSpeed();
    unit->pixelX += static_cast<float>(dx * speed.pixels);
    unit->pixelY += static_cast<float>(dy * speed.pixels);
    if (++c.stepFrames < speed.framesPerCell)
        return;
    unit->stayedInPlace = 0;
    unit->cellX += dx;
    unit->cellY += dy;
    ++c.pathIndex;
    c.stepFrames = 0;
}
