// The choice steps of the player unit's commands, one frame each: the item
// lists of the staff, ribbon, trap and item commands, the target choices of
// the battle's command window, the chest, door and box choices, carrying and
// dropping a comrade, and unit 0's look around for hidden traps.
#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/battle/CMapCursor.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CTrapBaseObject.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/FieldCells.h"
#include "game/unit/ItemUse.h"
#include "game/unit/UnitMath.h"
#include "game/unit/UnitSound.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int32_t kFirstFrames = 2;  // frames in which carry and drop pick their first cell
constexpr int32_t kRevealRadius = 2;

// Moves a list cursor by the buttons pressed, wrapping within `count`; an
// empty list keeps it at 0.
void StepCursor(int32_t& cursor, int32_t count, uint16_t next, uint16_t back, int sound)
{
    if (Pressed(next)) {
        cursor = WrapCursor(SaturatingAdd(cursor, 1), count);
        PlayUnitSound(sound);
    }
    if (Pressed(back)) {
        cursor = WrapCursor(SaturatingAdd(cursor, -1), count);
        PlayUnitSound(sound);
    }
    // Runs without a button too, because the list may have become shorter since the last frame.
    cursor = WrapCursor(cursor, count);
}

void StepItemCursor(int32_t& cursor, int32_t count)
{
    StepCursor(cursor, count, INPUT_DOWN, INPUT_UP, g_SeCurcor1);
}

// The battle's command window takes over: target choice for `leftSide`.
void OpenTargetWindow(int32_t leftSide)
{
    g_BattleMap.subState = BMS_ATTACK;
    // The sub-state is the same for all these target choices; leftSide tells them apart: 0 for an
    // ally, 1 for an enemy, 3 for a trap cell. The matching update methods write the same value
    // again on each call.
    g_BattleScene.leftSide = leftSide;
    g_BattleScene.firstStriker = 1;
    g_BattleScene.ResetActorPositions();
}

void PutMapCursor(int32_t x, int32_t y)
{
    g_MapCursor.cellX = x;
    g_MapCursor.cellY = y;
}

// The direction in which `event` lies from the unit, for a push away from it.
int32_t DirectionAway(const CBaseCharacter& unit, const CEventBaseObject& event)
{
    // The column is compared before the row: a unit at (3,5) and an event at (4,5) give DIR_RIGHT,
    // and an event on the unit's own cell falls through to DIR_UP.
    if (event.cellX > unit.cellX)
        return DIR_RIGHT;
    if (event.cellX < unit.cellX)
        return DIR_LEFT;
    return event.cellY > unit.cellY ? DIR_DOWN : DIR_UP;
}

struct DirectionKey {
    uint16_t button;
    int32_t dir;
};

}  // namespace

// ---- item lists ----

const CBaseItem* CPlayerCharacter::ItemListDecide(bool cancelSound)
{
    StepItemCursor(itemCursor, inventoryCount);
    if (Pressed(INPUT_BUTTON2)) {
        if (cancelSound)
            PlayUnitSound(g_SeFocusCancel);
        g_BattleMap.subState = BMS_COMMAND_MENU;
        return nullptr;
    }
    // Null stands for no decision, a cancel or an empty slot alike; a caller that must tell them
    // apart reads the buttons itself.
    return Pressed(INPUT_BUTTON1) ? HeldItem(itemCursor) : nullptr;
}

void CPlayerCharacter::UpdateStaffChoice()
{
    // Read separately because ItemListDecide returns null in several cases: only a real decision
    // on an empty or unfit slot may play the refusal sound, not every idle frame.
    const bool decided = Pressed(INPUT_BUTTON1) && !Pressed(INPUT_BUTTON2);
    const CBaseItem* staff = ItemListDecide(true);
    if (!decided)
        return;
    if (!staff || !staff->HasUsesLeft() || (staff->kind != ITEM_HEAL_STAFF && staff->kind != ITEM_STATUS_STAFF)) {
        PlayUnitSound(g_SeFocusCancel);
        return;
    }
    equippedItem = items[itemCursor];
    weaponKind = staff->kind;
    rangeMin = staff->rangeMin;
    rangeMax = staff->rangeMax;
    CheckSupport();
    if (staff->kind == ITEM_HEAL_STAFF) {
        // The purifying staff depends on canCure, the other heal staves on canHeal. On a refusal
        // the sub-state has not changed, so the list stays open.
        const bool allowed = staff->number == kPurifyingStaff ? g_BattleScene.canCure : g_BattleScene.canHeal;
        if (!allowed)
            return;
        ReequipAfterUse(ITEM_HEAL_STAFF);
        if (targetCount > 0) {
            PlayUnitSound(g_SeShaki);
            OpenTargetWindow(0);
        }
        return;
    }
    PlayUnitSound(g_SeFocusCancel);
    // For a status staff the count that matters is the one after this check, not the one left by
    // CheckSupport.
    CheckStatusStaff();
    if (targetCount > 0) {
        ReequipAfterUse(ITEM_STATUS_STAFF);
        OpenTargetWindow(1);
    }
}

void CPlayerCharacter::UpdateRibbonChoice()
{
    const CBaseItem* ribbon = ItemListDecide(false);
    if (!ribbon || ribbon->kind != ITEM_RIBBON || !ribbon->HasUsesLeft())
        return;
    PlayUnitSound(g_SeShaki);
    equippedItem = items[itemCursor];
    rangeMin = ribbon->rangeMin;
    rangeMax = ribbon->rangeMax;
    CheckSupport();
    if (targetCount > 0)
        OpenTargetWindow(0);
}

void CPlayerCharacter::UpdateTrapChoice()
{
    const CBaseItem* trap = ItemListDecide(false);
    if (!trap || trap->kind != ITEM_TRAP || !trap->HasUsesLeft())
        return;
    PlayUnitSound(g_SeShaki);
    // A trap goes into commandItem and its slot, so the equipped weapon stays as it is.
    commandItem = items[itemCursor];
    commandItemSlot = itemCursor;
    rangeMin = rangeMax = 1;
    CheckTrap();
    // Opens without a count test; UpdateTrapCell looks for usable cells itself and withdraws the
    // command when there are none.
    OpenTargetWindow(3);
}

void CPlayerCharacter::UpdateUnitItemMenu()
{
    // The menu works in two modes: 0 picks an item, any other value picks the slot to swap it
    // with. One call serves one mode, so the press that picks the item cannot also confirm the
    // swap in the same call.
    if (itemMenuMode != 0) {
        StepItemCursor(swapCursor, inventoryCount);
        if (Pressed(INPUT_BUTTON1)) {
            if (itemCursor >= 0 && itemCursor < kInventorySlots && swapCursor >= 0 && swapCursor < kInventorySlots) {
                // Only the pool indexes trade places; the items and their holder are unaffected.
                // With itemCursor 3 and swapCursor 0 the fourth item moves to the first slot.
                std::swap(items[itemCursor], items[swapCursor]);
                CompactInventory();
            }
            itemMenuMode = 0;
        } else if (Pressed(INPUT_BUTTON2)) {
            itemMenuMode = 0;
        }
        return;
    }
    StepItemCursor(itemCursor, inventoryCount);
    if (Pressed(INPUT_BUTTON2)) {
        g_BattleMap.subState = BMS_COMMAND_MENU;
        return;
    }
    const CBaseItem* item = HeldItem(itemCursor);
    if (!Pressed(INPUT_BUTTON1) || !item)
        return;
    if (item->kind != ITEM_CONSUMABLE) {
        itemMenuMode = 1;
        swapCursor = 0;
    } else if (IsHealingConsumable(item->number) && hp >= maxHp) {
        // At 20 of 20 HP a healing item is refused before a use is spent; at 19 of 20 it goes on
        // to UseSelectedItem.
        PlayUnitSound(g_SeFocusCancel);
    } else {
        UseSelectedItem();
    }
}

void CPlayerCharacter::UseSelectedItem()
{
    // The shared item use plays the use sound, or refuses a use that would
    // change nothing with the refusal sound and keeps the unit's turn.
    if (!UseHeldItem(unitId, itemCursor))
        return;
    g_BattleScene.firstStriker = 1;
    g_BattleScene.playerUnit = unitId;
    g_BattleScene.leftSide = 4;
    // The forecast takes no arguments, so the unit and side it may need are set in the scene
    // first.
    g_BattleScene.ComputeForecast();
    g_BattleScene.ResetActorPositions();
    actionState = ACTION_DONE;
    g_PlayerActionCount = SaturatingAdd(g_PlayerActionCount, 1);
    g_MapCursor.movePoints = 0;
    g_BattleMap.subState = BMS_PLAYER_IDLE;
}

// ---- the command window's target choices ----

void CPlayerCharacter::UpdateTrapCell()
{
    static constexpr DirectionKey kCells[] = {
        {INPUT_UP, DIR_UP}, {INPUT_DOWN, DIR_DOWN}, {INPUT_LEFT, DIR_LEFT}, {INPUT_RIGHT, DIR_RIGHT}};
    // All four cells are judged once up front, so the first pick, the marked cells and the button
    // moves agree.
    bool takes[4];
    for (int i = 0; i < 4; ++i)
        takes[i] = CanSetTrap(kCells[i].dir);
    // A cursor on the unit's own cell means that no cell has been picked yet.
    if (g_MapCursor.cellX == cellX && g_MapCursor.cellY == cellY) {
        const bool* first = std::find(std::begin(takes), std::end(takes), true);
        if (first == std::end(takes)) {
            commandFlags[CommandPosition(CMD_TRAP)] = 0;
        } else {
            // The table order sets the preference. If only left and right take a trap, the first
            // hit is index 2, DIR_LEFT, so a unit at (4,4) gets the cursor on (3,4).
            commandDir = kCells[first - takes].dir;
            int32_t x, y;
            NeighbourCell(cellX, cellY, commandDir, x, y);
            PutMapCursor(x, y);
        }
    }
    std::fill_n(&attackGrid[0][0], kGridSize * kGridSize, 0);
    for (int i = 0; i < 4; ++i) {
        int32_t x, y;
        if (!takes[i] || !NeighbourCell(cellX, cellY, kCells[i].dir, x, y))
            continue;
        attackGrid[x][y] = 1;
        if (Pressed(kCells[i].button)) {
            PlayUnitSound(g_SeCurcor1);
            commandDir = kCells[i].dir;
            PutMapCursor(x, y);
        }
    }
    g_BattleScene.leftSide = 3;
    g_BattleScene.firstStriker = 1;
}

void CPlayerCharacter::UpdateAttackTarget()
{
    // The list is rebuilt before the cursor is wrapped, so targetCursor is within it when
    // enemyTargets is read. A weapon change below affects the list only in the next call.
    CheckAttack();
    StepCursor(targetCursor, targetCount, INPUT_DOWN | INPUT_RIGHT, INPUT_UP | INPUT_LEFT, g_SeMainfocus1);
    if (Pressed(INPUT_BUTTON5))
        CycleWeapon();
    g_BattleScene.leftSide = 1;
    g_BattleScene.firstStriker = 1;
    const CEnemyCharacter* enemy = nullptr;
    if (targetCount > 0) {
        const int32_t serial = enemyTargets[targetCursor];
        // A serial outside the list, or an empty entry in it, leaves enemy null and ends in the
        // no-target branch.
        if (serial >= 0 && serial < static_cast<int32_t>(g_Field.enemies.size()))
            enemy = g_Field.enemies[serial];
    }
    // Without a target the window's decide finds nothing to choose.
    if (!enemy) {
        g_BattleScene.enemyUnit = -1;
        return;
    }
    g_BattleScene.enemyUnit = enemy->serial;
    PutMapCursor(enemy->cellX, enemy->cellY);
    g_BattleScene.distance = static_cast<int32_t>(CellDistance(*this, *enemy));
}

void CPlayerCharacter::UpdateSupportTarget()
{
    CheckSupport();
    StepCursor(targetCursor, targetCount, INPUT_DOWN | INPUT_RIGHT, INPUT_UP | INPUT_LEFT, g_SeCurcor1);
    g_BattleScene.leftSide = 0;
    g_BattleScene.firstStriker = 1;
    const CPlayerCharacter* ally = targetCount > 0 ? PlayerUnit(allyTargets[targetCursor]) : nullptr;
    if (!ally) {
        g_BattleScene.enemyUnit = -1;
        return;
    }
    // With leftSide 0, enemyUnit holds a player unit's id, not an enemy serial, so its reader has
    // to look at leftSide first.
    g_BattleScene.enemyUnit = ally->unitId;
    PutMapCursor(ally->cellX, ally->cellY);
    // The chosen ally's distance, not that of the last ally listed.
    g_BattleScene.distance = static_cast<int32_t>(CellDistance(*this, *ally));
}

// ---- chests, doors and boxes ----

void CPlayerCharacter::ChooseEventTarget(void (CPlayerCharacter::*check)(), int32_t command)
{
    (this->*check)();
    // The check has just run and may have changed the list, so the cursor is wrapped to the
    // present count before it is used as an index.
    StepCursor(targetCursor, eventTargetCount, INPUT_DOWN | INPUT_RIGHT, INPUT_UP | INPUT_LEFT, g_SeCurcor1);
    CEventBaseObject* event = eventTargetCount > 0 ? EventByIndex(eventTargets[targetCursor]) : nullptr;
    if (event)
        PutMapCursor(event->cellX, event->cellY);
    if (Pressed(INPUT_BUTTON1) && event) {
        // Set before the event runs, so that a sub-state chosen by the event is not overwritten.
        g_BattleMap.subState = BMS_PLAYER_IDLE;
        ActOnEvent(*event, command);
        actionState = ACTION_DONE;
        g_PlayerActionCount = SaturatingAdd(g_PlayerActionCount, 1);
    } else if (Pressed(INPUT_BUTTON2)) {
        MoveMapCursorToSelf();
        g_BattleMap.subState = BMS_COMMAND_MENU;
        PlayUnitSound(g_SeFocusCancel);
    }
}

void CPlayerCharacter::ActOnEvent(CEventBaseObject& event, int32_t command)
{
    if (command != CMD_BLOCK) {
        event.Update();
        PlayUnitSound(g_SeKey);
    } else if (event.typeId == 207) {
        // Each blow takes the unit's attack off. Durability 12 against attack 5 goes to 7, then 2,
        // then below 1, where it is set to 0 and the event is gone; attack 0, as for an unarmed
        // unit, changes nothing.
        event.durability = SaturatingAdd(event.durability, -attack);
        if (event.durability < 1) {
            event.durability = 0;
            event.gone = 1;
        }
    } else {
        event.StartSlide(DirectionAway(*this, event), 1);
    }
}

void CPlayerCharacter::UpdateChestChoice() { ChooseEventTarget(&CPlayerCharacter::CheckChests, CMD_CHEST); }
void CPlayerCharacter::UpdateDoorChoice() { ChooseEventTarget(&CPlayerCharacter::CheckDoors, CMD_DOOR); }
void CPlayerCharacter::UpdateBlockChoice() { ChooseEventTarget(&CPlayerCharacter::CheckBlocks, CMD_BLOCK); }

// ---- carrying ----

int32_t CPlayerCharacter::CarryCandidateAt(int32_t dir) const
{
    int32_t x, y;
    if (!NeighbourCell(cellX, cellY, dir, x, y))
        return -1;
    const CPlayerCharacter* comrade = PlayerAt(x, y);
    // -1 covers an empty cell, the unit itself and a comrade a trap is holding.
    return comrade && comrade != this && comrade->trapHold == TRAP_HOLD_FREE ? comrade->unitId : -1;
}

void CPlayerCharacter::MoveOnAfterCarrying()
{
    actionState = ACTION_MOVING_ON;
    g_PlayerActionCount = SaturatingAdd(g_PlayerActionCount, 1);
    g_BattleMap.subState = BMS_MOVE_SELECT;
    effStats[STAT_MOVE] = SaturatingAdd(effStats[STAT_MOVE], -g_MapCursor.stepsLeft);
    g_MapCursor.stepsLeft = 0;
    g_MapCursor.pathIndex = 0;
    rangeShown = 1;
    // The walk made before cannot be taken back once a comrade was picked up or put down.
    canUndoMove = 0;
}

void CPlayerCharacter::UpdateCarry()
{
    // Later entries overwrite earlier ones in both loops below: with comrades to the right and
    // above, the one above is picked.
    static constexpr DirectionKey kFirstPick[] = {
        {INPUT_RIGHT, DIR_RIGHT}, {INPUT_DOWN, DIR_DOWN}, {INPUT_LEFT, DIR_LEFT}, {INPUT_UP, DIR_UP}};
    if (g_BattleMap.stateFrames <= kFirstFrames) {
        carriedUnit = carryCandidate = -1;
        for (const DirectionKey& key : kFirstPick)
            if (const int32_t candidate = CarryCandidateAt(key.dir); candidate >= 0)
                carryCandidate = candidate;
        if (carryCandidate < 0) {
            g_BattleMap.subState = BMS_COMMAND_MENU;
            return;
        }
    }
    // Pressing towards a cell without a fitting comrade keeps the present candidate.
    for (const DirectionKey& key : kFirstPick)
        if (Pressed(key.button))
            if (const int32_t candidate = CarryCandidateAt(key.dir); candidate >= 0)
                carryCandidate = candidate;
    CPlayerCharacter* comrade = PlayerUnit(carryCandidate);
    if (Pressed(INPUT_BUTTON1) && comrade && comrade != this) {
        carriedUnit = carryCandidate;
        MoveOnAfterCarrying();
        // In this state the comrade gives no bond bonuses, as GatherBondBonuses skips it.
        comrade->actionState = ACTION_CARRIED;
        comrade->SetCell(cellX, cellY);
    } else if (Pressed(INPUT_BUTTON2)) {
        carriedUnit = carryCandidate = -1;
        g_BattleMap.subState = BMS_COMMAND_MENU;
        PlayUnitSound(g_SeFocusCancel);
    }
}

void CPlayerCharacter::UpdateDrop()
{
    // The last free cell in table order gets the cursor at first, so below is preferred, then
    // above, right and left.
    static constexpr DirectionKey kCells[] = {
        {INPUT_LEFT, DIR_LEFT}, {INPUT_RIGHT, DIR_RIGHT}, {INPUT_UP, DIR_UP}, {INPUT_DOWN, DIR_DOWN}};
    auto freeNeighbour = [this](int32_t dir, int32_t& x, int32_t& y) {
        return NeighbourCell(cellX, cellY, dir, x, y) && g_Field.IsCellFree(x, y);
    };
    int32_t x, y;
    if (g_BattleMap.stateFrames <= kFirstFrames)
        for (const DirectionKey& key : kCells)
            if (freeNeighbour(key.dir, x, y))
                PutMapCursor(x, y);
    for (const DirectionKey& key : kCells)
        if (Pressed(key.button) && freeNeighbour(key.dir, x, y))
            PutMapCursor(x, y);
    CPlayerCharacter* comrade = PlayerUnit(carriedUnit);
    // Column and row distance added up: 1 is a direct neighbour, 2 can be a diagonal, 0 is the
    // unit's own cell, where the cursor can still be when no neighbour is free. Widening to 64
    // bits before subtracting avoids overflow.
    const int64_t cursorDistance = std::llabs(int64_t{g_MapCursor.cellX} - cellX) +
                                   std::llabs(int64_t{g_MapCursor.cellY} - cellY);
    // Only a free neighbouring cell takes the comrade.
    const bool onFreeNeighbour = cursorDistance == 1 && g_Field.IsCellFree(g_MapCursor.cellX, g_MapCursor.cellY);
    if (Pressed(INPUT_BUTTON1) && comrade && comrade != this && onFreeNeighbour) {
        MoveOnAfterCarrying();
        comrade->actionState = ACTION_READY;
        comrade->SetCell(g_MapCursor.cellX, g_MapCursor.cellY);
        // Clearing carriedUnit stops MoveCarriedComrade from pulling the comrade back to the
        // carrier's cell in the next update.
        carriedUnit = carryCandidate = -1;
        PlayUnitSound(g_SeWalk);
    } else if (Pressed(INPUT_BUTTON2)) {
        MoveMapCursorToSelf();
        g_BattleMap.subState = BMS_COMMAND_MENU;
        PlayUnitSound(g_SeFocusCancel);
    }
}

// ---- traps ----

void CPlayerCharacter::RevealTraps()
{
    if (!IsCellOnMap(cellX, cellY))
        return;
    for (int32_t x = cellX - kRevealRadius; x <= cellX + kRevealRadius; ++x)
        for (int32_t y = cellY - kRevealRadius; y <= cellY + kRevealRadius; ++y) {
            CTrapBaseObject* trap = TrapAt(x, y);
            // Traps already visible are skipped, so a trap gets its effect here only when it is
            // uncovered.
            if (!trap || trap->visible)
                continue;
            trap->visible = 1;
            g_Field.AddEffect(FX_CELL_ICON, 0.0f, 0.0f, x * kFieldCellPixels + 50.0f, y * kFieldCellPixels + 20.0f);
        }
}
