// The traps that move something: the arrow that flies along its line at the
// turn end, and the spring and slippery floor that hand the unit on them to
// the field's forced-move queue.
#include "game/field/TrapKinds.h"

#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/camp/Preparation.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SharedResources.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/UnitSound.h"

#include <algorithm>

namespace {

constexpr float kArrowDepth = 32852.0f;
constexpr float kTrapDepth = 32859.0f;
constexpr int32_t kAimFrames = 60;
// Ten frames at kArrowStep's 6 pixels make 60 pixels, one field cell, so the drawn arrow and its
// cell advance at the same pace. Change the two constants together.
constexpr int32_t kFramesPerCell = 10;
constexpr float kArrowStep = 6.0f;
constexpr int32_t kPlayerArrowRange = 30;
constexpr int32_t kHardArrowPower = 15;
// Both cell counts are upper limits: a launch is cut short at the first cell that is not free.
constexpr int32_t kSpringCells = 5;
constexpr int32_t kSlipCells = 3;
constexpr int32_t kLastPlainState = 8;  // the panel shows above it
constexpr const char* kEnemyArrowHint = "射程は７。　ダメージは８！\n味方にも当たるので注意！";

// The step of a direction code; 0 counts as down (the arrow's and the
// spring's default). False for any other code.
bool ArrowStep(int32_t direction, int32_t& dx, int32_t& dy)
{
    // Zeroed first, so an unknown code leaves a step of (0, 0) even for a caller that ignores the
    // result.
    dx = 0;
    dy = 0;
    switch (direction) {
    case 0:
    case 2: dy = 1; return true;
    case 8: dy = -1; return true;
    case 4: dx = -1; return true;
    case 6: dx = 1; return true;
    default: return false;
    }
}

bool PanelShown()
{
    return g_BattleMap.subState > kLastPlainState || g_PrepScreen == 1;
}

}  // namespace

// ---- Arrow ----

void CTrap_Arrow::Update()
{
    // The phases are tested with separate ifs, so one update can run on into the next phase: a
    // target found by Look starts the aiming at once, and the end of the aiming also makes the
    // first flight step. Look and Aim set frame back to 0 as they hand over, so the next phase
    // counts from its own start.
    ++frame;
    if (phase == 0)
        Look();
    if (phase == 1)
        Aim();
    if (phase == 2)
        Fly();
}

void CTrap_Arrow::Look()
{
    int32_t dx, dy;
    const bool aimed = ArrowStep(param, dx, dy);
    // In the line: the same column or row, on the arrow's side of the trap;
    // distance, walls and units between do not matter.
    const auto inLine = [&](const CBaseCharacter& unit) {
        if (!aimed)
            return false;
        // Multiplying the distance by the step keeps the units on the arrow's side. With direction
        // 4 (dx -1), a trap in column 5 and a unit in column 3 give (3 - 5) * -1 = 2, in line; a
        // unit in column 7 gives -2 and is not. The trap's own cell gives 0 and does not count.
        if (dx == 0)
            return unit.cellX == cellX && (unit.cellY - cellY) * dy > 0;
        return unit.cellY == cellY && (unit.cellX - cellX) * dx > 0;
    };
    if (targetSide == TRAP_TARGETS_PLAYERS) {
        range = kPlayerArrowRange;
        // Set at the look, so the difficulty in force at that moment counts.
        if (g_SaveData.difficulty == kDifficultyHard)
            power = kHardArrowPower;
        for (const CPlayerCharacter* unit : g_Field.players)
            if (unit && !unit->defeated && unit->mapPresence == PRESENCE_ON_MAP && inLine(*unit))
                phase = 1;
    } else if (targetSide == TRAP_TARGETS_ENEMIES) {
        hint = kEnemyArrowHint;
        hintPanel = 1;
        for (const CEnemyCharacter* unit : g_Field.enemies)
            if (unit && !unit->defeated && inLine(*unit))
                phase = 1;
    }
    frame = 0;
    // With no target the trap is spent without losing a use, since turnsLeft is lowered in
    // EndShot, which this path does not reach.
    if (phase == 0)
        state = TRAP_SPENT;
}

void CTrap_Arrow::Aim()
{
    g_MapCursor.SetCell(cellX, cellY);
    if (frame < kAimFrames)
        return;
    // The flight starts on the trap's own cell, kept twice: as a cell for the hits and as pixels
    // for the drawing. Update goes straight on to Fly, whose HitCell tests this starting cell
    // first, so a unit standing on the trap is hit before those further along.
    arrowCellX = cellX;
    arrowCellY = cellY;
    arrowX = cellX * kFieldCellPixels;
    arrowY = cellY * kFieldCellPixels;
    travelled = 0;
    PlayUnitSound(g_SeArrow);
    phase = 2;
    frame = 0;
}

void CTrap_Arrow::Fly()
{
    int32_t dx, dy;
    // The result can be ignored: Look finds no target for a code without a step, so a flight it
    // started has a real one.
    ArrowStep(param, dx, dy);
    arrowX += dx * kArrowStep;
    arrowY += dy * kArrowStep;
    if (frame >= kFramesPerCell) {
        arrowCellX += dx;
        arrowCellY += dy;
        ++travelled;
        frame = 0;
    }
    HitCell();
    // HitCell reports the end of the flight through the state. With the phase back at 0, the next
    // shot begins with a new look for targets.
    if (state == TRAP_SPENT)
        Reset();
}

void CTrap_Arrow::Reset()
{
    phase = 0;
    frame = 0;
}

void CTrap_Arrow::EndShot(int32_t burstX, int32_t burstY)
{
    --turnsLeft;
    state = TRAP_SPENT;
    // A count a save left at 0 or below ends the trap too.
    if (turnsLeft <= 0)
        removed = 1;
    // 30 is half a cell: a burst on cell (2, 3) lands at field pixels (150, 210).
    g_Field.AddEffect(FX_TRAP_BURST, 0.0f, 0.0f, burstX * kFieldCellPixels + 30.0f, burstY * kFieldCellPixels + 30.0f);
}

void CTrap_Arrow::HitCell()
{
    const int32_t x = arrowCellX;
    const int32_t y = arrowCellY;
    g_MapCursor.SetCell(x, y);
    // Tested before the layers are read, so Cell is not asked for a position outside the map.
    if (!IsCellOnMap(x, y)) {
        EndShot(x, y);
        return;
    }
    // Units are tested before walls and range, so one standing on the last cell of the range is
    // still hit. The trap's target side plays no part in who is hit; it matters for the search in
    // Look and for the experience.
    const int32_t kind = g_Field.Cell(LAYER_UNIT_KIND, x, y);
    const int32_t index = g_Field.Cell(LAYER_UNIT_INDEX, x, y);
    CBaseCharacter* victim = nullptr;
    if (kind == CELL_PLAYER)
        victim = ListEntry(g_Field.players, index);
    else if (kind == CELL_ENEMY)
        victim = ListEntry(g_Field.enemies, index);
    else if (kind >= CELL_OTHER && kind <= CELL_OTHER + 2)
        victim = ListEntry(g_Field.others, index);
    // An empty cell or an already defeated unit does not stop the arrow.
    if (victim && !victim->defeated) {
        // A defence at or above the power gives 0, and the shot still ends as a hit. Power 15
        // against defence 4 takes 11 hp, or 22 from a flying unit, because the doubling comes
        // after the subtraction.
        int32_t damage = std::max(0, power - victim->effStats[STAT_DEF]);
        if (victim->flying)
            damage *= 2;
        victim->hp -= damage;
        g_Field.AddEffect(FX_NUMBER, static_cast<float>(damage), -0.5f, x * kFieldCellPixels,
                          y * kFieldCellPixels + 20.0f);
        PostNews(kind == CELL_ENEMY ? FX_NEWS_PLAYER : FX_NEWS_ENEMY);
        if (victim->hp <= 0)
            victim->defeated = 1;
        // An enemy struck by an arrow meant for players gives no experience.
        if (kind == CELL_ENEMY && targetSide == TRAP_TARGETS_ENEMIES)
            AwardTrapExp(victim->level);
        if (kind == CELL_PLAYER || kind == CELL_ENEMY)
            EndShot(cellX, cellY);
        else
            EndShot(x, y);
        return;
    }
    const int32_t object = g_Field.Cell(LAYER_OBJECT_KIND, x, y);
    // A wall on the trap's own cell is ignored; otherwise an arrow mounted in a wall would end
    // before leaving it.
    const bool wall = (object == CELL_OBJECT_WALL || object == CELL_OBJECT_HIGH_WALL) && (x != cellX || y != cellY);
    if (wall || travelled >= range)
        EndShot(x, y);
}

void CTrap_Arrow::Draw()
{
    if (removed || visible != 1)
        return;
    static const KestaRect kDirections[] = {TrapCellRect(300, 60), TrapCellRect(360, 60), TrapCellRect(420, 60),
                                            TrapCellRect(480, 60)};
    // Directions 2, 4, 6 and 8 pick pictures 0 to 3. Any other code, 0 included, gives -1, and the
    // side's tile then stands in for the direction picture.
    const int32_t column = param == 2 ? 0 : param == 4 ? 1 : param == 6 ? 2 : param == 8 ? 3 : -1;
    DrawQuads(SideTile(), column >= 0 ? kDirections[column] : SideTile(), PanelShown());
    if (state != TRAP_SPRUNG || phase != 2)
        return;
    // From here on screenX and screenY hold the arrow's place instead of the trap's.
    screenX = arrowX - g_MapScroll.scrollX + kFieldScreenOrigin;
    screenY = arrowY - g_MapScroll.scrollY + kFieldScreenOrigin;
    const float sx = screenX;
    const float sy = screenY;
    switch (param) {
    // The offsets centre the shaft in the 60-pixel cell: 10 + 40 + 10 along it and, for the
    // upright pictures, 25 + 10 + 25 across.
    case 2: DrawSheetQuad({541, 61, 10, 40}, {sx + 25, sy + 10, 10, 40}, kArrowDepth); break;
    case 4: DrawSheetQuad({541, 105, 40, 9}, {sx + 10, sy + 25, 40, 9}, kArrowDepth); break;
    case 6: DrawSheetQuad({541, 117, 40, 9}, {sx + 10, sy + 25, 40, 9}, kArrowDepth); break;
    case 8: DrawSheetQuad({555, 61, 10, 40}, {sx + 25, sy + 10, 10, 40}, kArrowDepth); break;
    default: break;  // direction 0 flies down unseen
    }
}

// ---- Spring and slippery floor ----

void CPushTrap::Queue(int32_t unitIndex, int32_t side)
{
    queuedSlot = -1;
    for (int i = 0; i < kForcedMoveSlots; ++i) {
        // A negative unit marks a free slot, so unitIndex must be 0 or more, or the slot would be
        // handed out again.
        if (g_Field.forcedMoveUnits[i] < 0) {
            g_Field.forcedMoveUnits[i] = unitIndex;
            g_Field.forcedMoveSides[i] = side;
            queuedSlot = i;
            return;
        }
    }
}

void CPushTrap::Unqueue()
{
    // queuedSlot is -1 when the queue was full or the entry was already given up; clearing it then
    // would write outside the arrays.
    if (queuedSlot < 0 || queuedSlot >= kForcedMoveSlots)
        return;
    // Both halves are cleared: the unit value frees the slot for Queue, and the side value keeps
    // MoveQueued from matching it.
    g_Field.forcedMoveUnits[queuedSlot] = -1;
    g_Field.forcedMoveSides[queuedSlot] = FORCED_MOVE_NONE;
    queuedSlot = -1;
}

int32_t CPushTrap::FreeCellsAhead(int32_t direction, int32_t most) const
{
    int32_t dx, dy;
    // Direction 0 is refused although ArrowStep reads it as down, so a caller has to turn it into
    // 2 first, as the spring does.
    if (!ArrowStep(direction, dx, dy) || direction == 0)
        return 0;
    int32_t cells = 0;
    // Counts outward from the neighbouring cell. With a limit of 5 and the third cell taken the
    // result is 2; with the neighbour taken it is 0.
    while (cells < most && g_Field.IsCellFree(cellX + dx * (cells + 1), cellY + dy * (cells + 1)))
        ++cells;
    return cells;
}

void CPushTrap::MoveQueued(int32_t side, int32_t direction, int32_t cells)
{
    // Each entry moves the unit of its own side only.
    for (int i = 0; i < kForcedMoveSlots; ++i) {
        if (g_Field.forcedMoveSides[i] != side)
            continue;
        // The same index can stand for a player and for an enemy, so the side picks the list. An
        // entry that yields no unit is skipped.
        const int32_t index = g_Field.forcedMoveUnits[i];
        CBaseCharacter* unit = side == FORCED_MOVE_ENEMY ? static_cast<CBaseCharacter*>(ListEntry(g_Field.enemies, index))
                                                         : ListEntry(g_Field.players, index);
        if (unit)
            unit->SetForcedMove(direction, cells);
    }
}

void CPushTrap::Catch(int32_t unitIndex, int32_t side, int sound)
{
    ShowBurst();
    PlayUnitSound(sound);
    Queue(unitIndex, side);
    ShowCellIcon();
    // The move does not start here: the pending state makes the next update call Launch.
    state = TRAP_PENDING;
    visible = 1;
    pushCells = 0;
    if (side != FORCED_MOVE_ENEMY)
        return;
    // Experience for the enemies in the queue; player entries give none.
    for (int i = 0; i < kForcedMoveSlots; ++i)
        if (g_Field.forcedMoveSides[i] == FORCED_MOVE_ENEMY)
            if (const CEnemyCharacter* enemy = ListEntry(g_Field.enemies, g_Field.forcedMoveUnits[i]))
                AwardTrapExp(enemy->level);
}

void CPushTrap::Launch(int32_t direction, int32_t most)
{
    g_Field.RebuildLayers();
    // A launch costs a use even when the unit turns out to have nowhere to go.
    --turnsLeft;
    state = TRAP_SPRUNG;
    pushCells = FreeCellsAhead(direction, most);
    const bool enemies = targetSide == TRAP_TARGETS_ENEMIES || targetSide == TRAP_TARGETS_BOTH;
    const bool players = targetSide == TRAP_TARGETS_PLAYERS || targetSide == TRAP_TARGETS_BOTH;
    // Going straight to spent keeps AfterLaunch from switching the battle to the forced-move state
    // with nothing to move. A trap for enemies finishes the enemy's action here, as no forced move
    // follows.
    if (pushCells == 0) {
        state = TRAP_SPENT;
        Unqueue();
        if (targetSide == TRAP_TARGETS_ENEMIES)
            g_Field.FinishEnemyAction();
        return;
    }
    if (enemies)
        MoveQueued(FORCED_MOVE_ENEMY, direction, pushCells);
    if (players)
        MoveQueued(FORCED_MOVE_PLAYER, direction, pushCells);
}

void CPushTrap::AfterLaunch()
{
    if (state == TRAP_SPRUNG) {
        state = TRAP_SPENT;
        // If the battle is already in the forced-move state, the return state saved earlier is
        // kept; overwriting it would make the forced move return to itself.
        if (g_BattleMap.subState != BMS_FORCED_MOVE)
            g_BattleMap.returnState = g_BattleMap.subState;
        g_BattleMap.subState = BMS_FORCED_MOVE;
        return;
    }
    if (state != TRAP_SPENT)
        return;
    // The trap stays spent while a unit stands on it, so one that could not be pushed away is not
    // caught again at every update.
    const bool empty = UnitKindOnCell() == 0;
    if (targetSide == TRAP_TARGETS_PLAYERS && empty) {
        state = TRAP_ARMED;
    } else if (targetSide == TRAP_TARGETS_ENEMIES) {
        if (empty)
            state = TRAP_ARMED;
        if (breakAfterUse)
            Break();
    }
    // Tested in the spent step, so the last use still gets its forced move before the trap goes.
    if (turnsLeft <= 0)
        removed = 1;
}

CTrap_Maruta::CTrap_Maruta()
{
    ApplyTrapKind(*this, kType);
}

void CTrap_Maruta::Update()
{
    if (state == TRAP_ARMED) {
        const bool enemies = targetSide == TRAP_TARGETS_ENEMIES || targetSide == TRAP_TARGETS_BOTH;
        const bool players = targetSide == TRAP_TARGETS_PLAYERS || targetSide == TRAP_TARGETS_BOTH;
        if (CEnemyCharacter* enemy = enemies ? EnemyOnCell() : nullptr) {
            Catch(g_Field.Cell(LAYER_UNIT_INDEX, cellX, cellY), FORCED_MOVE_ENEMY, g_SeBane);
            if (g_BattleMap.subState == BMS_ENEMY_AI)
                g_Field.enemyAiStep = 0;
            PostNews(FX_NEWS_PLAYER);
            // Remembered until AfterLaunch, so the trap breaks after the push and not before it.
            if (BreaksTraps(*enemy))
                breakAfterUse = 1;
        } else if (players && PlayerOnCell()) {
            Catch(g_Field.Cell(LAYER_UNIT_INDEX, cellX, cellY), FORCED_MOVE_PLAYER, g_SeBane);
            LockSelectedMove();
            EndWalkHere();
            PostNews(FX_NEWS_ENEMY);
        }
    } else if (state == TRAP_PENDING) {
        Launch(param == 0 ? 2 : param, kSpringCells);
    } else {
        AfterLaunch();
    }
}

void CTrap_Maruta::Draw()
{
    if (removed || visible != 1)
        return;
    const KestaRect first = param == 0 ? SideTile() : KestaRect{0, 0, 0, 0};
    // Armed or spent / sprung pictures by direction; the sprung side views
    // are 70 pixels high.
    const bool sprung = state == TRAP_SPRUNG;
    KestaRect second = first;
    switch (param) {
    case 2:
        second = sprung ? TrapCellRect(540, 180) : TrapCellRect(300, 120);
        break;
    case 4:
        second = sprung ? TrapCellRect(600, 170, 70) : TrapCellRect(360, 120);
        break;
    case 6:
        second = sprung ? TrapCellRect(660, 170, 70) : TrapCellRect(420, 120);
        break;
    case 8:
        second = sprung ? TrapCellRect(720, 180) : TrapCellRect(480, 120);
        break;
    default: break;
    }
    PlaceOnScreen();
    DrawSheet(first);
    // The height follows the picture, so the 70-pixel side views are not squeezed into 60, while
    // an empty rectangle still gets a full cell.
    DrawSheetQuad(second,
                  {screenX, screenY, kFieldCellPixels, second.h > kFieldCellPixels ? second.h : kFieldCellPixels},
                  kTrapDepth);
    LiftOverUnit();
    if (PanelShown())
        DrawInfo();
}

CTrap_Slip::CTrap_Slip()
{
    ApplyTrapKind(*this, kType);
}

void CTrap_Slip::TakeSlideDirection(const CEnemyCharacter& enemy)
{
    // An enemy already being pushed keeps the direction of that push, and its walking direction
    // comes second. Failing both, the cursor's path decides: with pathIndex 3 the step taken is
    // path[2].
    if (enemy.pushDir != 0) {
        slideDirection = enemy.pushDir;
    } else if (enemy.walkDir != 0) {
        slideDirection = enemy.walkDir;
    } else {
        // The step that brought the enemy here; with no step before the
        // path's start the current direction stays.
        const int32_t step = g_MapCursor.pathIndex - 1;
        if (step >= 0 && step < kCursorPathLength)
            slideDirection = g_MapCursor.path[step];
    }
}

void CTrap_Slip::Update()
{
    if (state == TRAP_ARMED) {
        const bool enemies = targetSide == TRAP_TARGETS_ENEMIES || targetSide == TRAP_TARGETS_BOTH;
        const bool players = targetSide == TRAP_TARGETS_PLAYERS || targetSide == TRAP_TARGETS_BOTH;
        CEnemyCharacter* enemy = enemies ? EnemyOnCell() : nullptr;
        // Flying enemies do not slip; the player branch below makes no such test.
        if (enemy && !enemy->flying) {
            // Stored at the catch because the launch comes an update later. A caught player does
            // not set it and slides in the direction last stored, 2 at first.
            TakeSlideDirection(*enemy);
            Catch(g_Field.Cell(LAYER_UNIT_INDEX, cellX, cellY), FORCED_MOVE_ENEMY, g_SeBane);
            PostNews(FX_NEWS_PLAYER);
            if (BreaksTraps(*enemy))
                breakAfterUse = 1;
        } else if (players && PlayerOnCell()) {
            Catch(g_Field.Cell(LAYER_UNIT_INDEX, cellX, cellY), FORCED_MOVE_PLAYER, g_SeTrap);
            LockSelectedMove();
            EndWalkHere();
            PostNews(FX_NEWS_ENEMY);
        }
    } else if (state == TRAP_PENDING) {
        Launch(slideDirection, kSlipCells);
    } else {
        AfterLaunch();
    }
}

void CTrap_Slip::Draw()
{
    // The floor looks the same whichever way it slides.
    if (visible == 1)
        DrawQuads(SideTile(), TrapCellRect(600, 60), PanelShown());
}
