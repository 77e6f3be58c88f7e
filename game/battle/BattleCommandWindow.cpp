/*
 * Handles the player's choices for the acting unit: a target or trap cell in the command window, a
 * trade partner, or a unit to push. The update methods read the buttons and change the battle
 * map's state; with no acting unit they fall back to the idle state. The push keeps its choice
 * between calls in the scene's forcedMove fields and in the field's aiActionKind and aiTarget.
 * TestPushDirection fills these, and PushedUnit later turns them back into a unit.
 */
#include "game/battle/BattleCommandWindow.h"

#include "engine/sound/KestaSound.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/battle/CMapCursor.h"
#include "game/field/CField.h"
#include "game/field/CTrapBaseObject.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/FieldCells.h"
#include "game/unit/UnitMath.h"

#include <utility>

namespace {

constexpr int32_t kButtonsFromFrame = 3;  // the window's buttons count from its third frame
constexpr int32_t kPushFirstFrames = 1;   // the push looks for its targets in these frames
constexpr int32_t kTradePartnerKind = 16;
constexpr int32_t kUnitKindPlayer = 1;
constexpr int32_t kUnitKindEnemy = 2;

struct TrapRow {
    int32_t item;
    int32_t trapType;
    bool directed;  // takes the direction of the chosen cell (arrow, spring)
};

// The trap types have no fixed distance from the item numbers (100 gives 140, 101 gives 142, 111
// gives 146), so each item needs its own row.
constexpr TrapRow kTrapRows[] = {
    {100, 140, false}, {101, 142, false}, {102, 143, false}, {103, 144, true},
    {104, 145, true},  {105, 148, false}, {106, 149, false}, {107, 150, false},
    {108, 151, false}, {109, 152, false}, {110, 153, false}, {111, 146, false},
};

const TrapRow* TrapRowOf(int32_t number)
{
    for (const TrapRow& row : kTrapRows)
        if (row.item == number)
            return &row;
    return nullptr;
}

void Play(int32_t handle) { KestaSound::Play(handle, 0); }
void CursorOnto(const CBaseCharacter& unit) { g_MapCursor.SetCell(unit.cellX, unit.cellY); }

// The weapon chosen in the window becomes the first item; a slot outside
// 0-4 exchanges nothing.
void ChosenWeaponFirst(CPlayerCharacter& unit)
{
    if (unit.weaponSlot > 0 && unit.weaponSlot < kInventorySlots)
        std::swap(unit.items[0], unit.items[unit.weaponSlot]);
    // The slot follows the weapon to the front: after slot 2 is exchanged with slot 0 it reads 0,
    // and a second call changes nothing.
    unit.weaponSlot = 0;
}

void RunTargetChoice(CPlayerCharacter& unit)
{
    // leftSide selects the kind of choice: 1 attack, 0 support, 3 trap cell. Other values choose
    // nothing.
    switch (g_BattleScene.leftSide) {
    case 1: unit.UpdateAttackTarget(); break;
    case 0: unit.UpdateSupportTarget(); break;
    case 3: unit.UpdateTrapCell(); break;
    default: break;
    }
}

void DecideTarget(CPlayerCharacter& unit)
{
    // Without a target there is nothing to decide on.
    if (g_BattleScene.enemyUnit < 0)
        return;
    // The exchange comes before BeginFight so that the chosen weapon is already the first item
    // when the fight begins.
    ChosenWeaponFirst(unit);
    Play(g_SeShaki);
    SetState(BMS_FIGHT_TALK_CHECK);
    g_BattleScene.BeginFight(1);
}

void DecideTrapCell(CPlayerCharacter& unit)
{
    const int32_t x = g_MapCursor.cellX, y = g_MapCursor.cellY;
    CBaseItem* item = unit.ItemAt(unit.commandItem);
    const TrapRow* row = item ? TrapRowOf(item->number) : nullptr;
    // Only a cell the trap choice allowed takes the trap, and only an item
    // with a row sets one; otherwise the window stays open.
    const bool allowedCell = IsCellOnMap(x, y) && unit.attackGrid[x][y] == 1;
    // A missing item also leaves row null, so the test of row protects the use of item after it.
    if (!row || !allowedCell || !item->HasUsesLeft()) {
        Play(g_SeFocusCancel);
        return;
    }
    Play(g_SeShaki);
    // If the trap cannot be placed, no use is spent and the unit's action does not end.
    if (!g_Field.PlaceTrap(x, y, row->trapType, row->directed ? unit.commandDir : 0))
        return;
    item->usesSpent = SaturatingAdd(item->usesSpent, 1);
    // The setting ends the unit's action as a fight does (done, sub-state
    // 45, one more battle).
    g_BattleScene.EndFight();
}

void CancelWindow(CPlayerCharacter& unit)
{
    // Cancelling keeps the weapon choice too: the chosen weapon stays first in the inventory.
    ChosenWeaponFirst(unit);
    unit.commandItemSlot = -1;
    Play(g_SeFocusCancel);
    SetState(BMS_COMMAND_MENU);
    CursorOnto(unit);
}

void BackToMenu(const CPlayerCharacter& unit)
{
    CursorOnto(unit);
    g_BattleMap.subState = BMS_COMMAND_MENU;
}

// Looks the unit up again by kind and index, and gives null when no push was found or the index no
// longer fits the enemy list.
CBaseCharacter* PushedUnit()
{
    if (!g_BattleScene.forcedMoveFound)
        return nullptr;
    if (g_Field.aiActionKind == kUnitKindPlayer)
        return PlayerUnit(g_Field.aiTarget);
    const int32_t i = g_Field.aiTarget;
    return i >= 0 && i < static_cast<int32_t>(g_Field.enemies.size()) ? g_Field.enemies[static_cast<size_t>(i)]
                                                                          : nullptr;
}

void ChoosePush(CPlayerCharacter& unit)
{
    struct Key {
        uint16_t button;
        int32_t dir;
    };
    static constexpr Key kKeys[] = {
        {INPUT_RIGHT, DIR_RIGHT}, {INPUT_DOWN, DIR_DOWN}, {INPUT_LEFT, DIR_LEFT}, {INPUT_UP, DIR_UP}};
    CBattleScene& s = g_BattleScene;
    if (g_BattleMap.stateFrames <= kPushFirstFrames) {
        g_Field.aiTarget = -1;
        s.forcedMoveDir = 0;
        s.forcedMoveX = unit.cellX;
        s.forcedMoveY = unit.cellY;
        s.forcedMoveFound = false;
        // Each direction that works overwrites the one before, so the last in this order is
        // preselected: with targets to the right and to the left, left wins.
        for (int32_t dir : {DIR_RIGHT, DIR_DOWN, DIR_LEFT, DIR_UP})
            s.TestPushDirection(dir);
        if (!s.forcedMoveFound) {
            BackToMenu(unit);
            return;
        }
    }
    for (const Key& key : kKeys)
        if (Pressed(key.button)) {
            Play(g_SeCurcor1);
            // A direction that fails leaves the earlier choice standing, because TestPushDirection
            // writes only on success.
            s.TestPushDirection(key.dir);
        }
    if (Pressed(INPUT_BUTTON1)) {
        Play(g_SePunch);
        SetState(BMS_PUSH_WALK);
        unit.actionState = ACTION_DONE;
        g_PlayerActionCount = SaturatingAdd(g_PlayerActionCount, 1);
        // The pushed unit gets a one-cell walk in the chosen direction, which UpdatePush steps
        // while the state is BMS_PUSH_WALK.
        if (CBaseCharacter* pushed = PushedUnit())
            pushed->SetScriptedWalk(s.forcedMoveDir, 1);
    } else if (Pressed(INPUT_BUTTON2)) {
        BackToMenu(unit);
    }
}

}  // namespace

int32_t TrapTypeOfItem(int32_t number)
{
    // Gives 0 for an item that sets no trap.
    const TrapRow* row = TrapRowOf(number);
    return row ? row->trapType : 0;
}

void CBattleScene::UpdateCommandWindow()
{
    CPlayerCharacter* unit = Actor();
    if (!unit) {
        SetState(BMS_PLAYER_IDLE);  // no acting unit to choose for
        return;
    }
    // Stats, target choice and forecast are updated from the first frame, in this order; only the
    // buttons wait.
    unit->UpdateDerivedStats();
    RunTargetChoice(*unit);
    ComputeForecast();
    if (g_BattleMap.stateFrames < kButtonsFromFrame)
        return;
    if (Pressed(INPUT_BUTTON1)) {
        if (leftSide == 1 || leftSide == 0)
            DecideTarget(*unit);
        else if (leftSide == 3)
            DecideTrapCell(*unit);
    } else if (Pressed(INPUT_BUTTON2)) {
        CancelWindow(*unit);
    }
}

void CBattleScene::UpdateTradeTarget()
{
    CPlayerCharacter* unit = Actor();
    if (!unit) {
        SetState(BMS_PLAYER_IDLE);
        return;
    }
    // The kind is set before UpdateSupportTarget on each call, so the choice always runs with the
    // trade value.
    unit->weaponKind = kTradePartnerKind;
    unit->UpdateSupportTarget();
    ComputeForecast();
    if (Pressed(INPUT_BUTTON1) && enemyUnit >= 0) {
        g_BattleMap.subState = BMS_TRADE;
    } else if (Pressed(INPUT_BUTTON2)) {
        Play(g_SeFocusCancel);
        // A unit that has already traded keeps that state when the player cancels; others become
        // ready again.
        if (unit->actionState != ACTION_TRADED)
            unit->actionState = ACTION_READY;
        g_BattleMap.subState = BMS_COMMAND_MENU;
    }
}

bool CBattleScene::TestPushDirection(int32_t dir)
{
    int32_t x, y, behindX, behindY;
    // A push needs two cells in line: the target's and the one behind it. From (5, 5), a target on
    // (6, 5) needs (7, 5) to be free.
    if (!NeighbourCell(forcedMoveX, forcedMoveY, dir, x, y) ||
        !NeighbourCell(x, y, dir, behindX, behindY))
        return false;  // nothing is pushed off the map or against its edge
    const int32_t kind = LayerAt(LAYER_UNIT_KIND, x, y);
    if (kind != kUnitKindPlayer && kind != kUnitKindEnemy)
        return false;
    const CBaseCharacter* unit = PlayerOrEnemyAt(x, y);
    // A unit held by a leg-hold trap or a pit cannot be pushed.
    if (!unit || unit->trapHold == TRAP_HOLD_LEGHOLD || unit->trapHold == TRAP_HOLD_PIT ||
        !g_Field.IsCellFree(behindX, behindY))
        return false;
    // Nothing is written before all the tests have passed, so a refused direction keeps the
    // previous target, cursor and direction.
    g_Field.aiActionKind = kind;
    g_Field.aiTarget = LayerAt(LAYER_UNIT_INDEX, x, y, -1);
    forcedMoveDir = dir;
    g_MapCursor.SetCell(x, y);
    forcedMoveFound = true;
    return true;
}

void CBattleScene::UpdatePush()
{
    if (g_BattleMap.subState == BMS_PUSH_WALK) {
        CBaseCharacter* pushed = PushedUnit();
        if (pushed)
            pushed->StepScriptedWalk();
        else
            g_BattleMap.subState = BMS_PLAYER_IDLE;
        return;
    }
    CPlayerCharacter* unit = Actor();
    if (!unit) {
        SetState(BMS_PLAYER_IDLE);
        return;
    }
    ChoosePush(*unit);
}
