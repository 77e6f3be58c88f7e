// The battle command window and its neighbours on the real battle map: the
// attack decide with the weapon exchange and the way into the fight, cancel,
// trap setting through the item-to-trap table, the push with its
// preselection and refusals, the trade partner choice, and the command
// menu's wait, stand guard and cancel after a move.
#include "tests/game/battle/PlayerPhaseWorld.h"

#include "game/battle/BattleCommandWindow.h"
#include "game/battle/BattleItemWindows.h"
#include "game/field/CMapBaseObject.h"
#include "game/field/TrapKinds.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/UnitCommands.h"

#include <algorithm>

namespace {

using battletest::PlayerPhaseWorld;

// Drives the battle command window frame by frame and checks the unit, the cursor and the global
// battle state that each button leaves behind. A test places its units, points g_BattleScene and
// g_BattleMap at them by hand instead of playing up to that moment, then steps frames with or
// without a button. Push and Commands build on the same helpers for their own states. Because the
// state is global, a test that loops over cases calls Restart first in each pass and only then
// fetches its units.
class CommandWindow : public PlayerPhaseWorld {
protected:
    // Returns the item's index in the pool, which is what commandItem and g_ItemPool.PlayerItem
    // take; it is not the inventory slot.
    static int32_t Give(CPlayerCharacter& unit, int32_t number)
    {
        const int32_t index = g_ItemPool.CreatePlayerItem(number);
        unit.TakeItem(index);
        return index;
    }

    // A unit with two daggers, the first equipped, an enemy next to it and
    // the command window open on it.
    CPlayerCharacter& Attacker()
    {
        CPlayerCharacter& unit = Unit(0, 5, 5);
        // Clears every usable kind before allowing daggers, so the weapon choice does not depend
        // on what unit 0 can normally wield.
        std::fill(std::begin(unit.usableKinds), std::end(unit.usableKinds), -1);
        unit.usableKinds[0] = ITEM_DAGGER;
        Give(unit, 1);
        Give(unit, 1);
        // equippedItem holds a pool index, not a slot. The two daggers share item number 1 but
        // have different indices, which is how the tests can see them change places.
        unit.equippedItem = unit.items[0];
        CEnemyCharacter* enemy = PutEnemy(6, 5);
        enemy->hp = enemy->maxHp = 20;
        Open(unit, 1);
        return unit;
    }

    // Enters the window by writing the state directly, without the command menu. leftSide selects
    // what the window is opened for: the attack tests pass 1, the trap tests 3. stateFrames must
    // restart at zero because the window ignores buttons in its first frames.
    static void Open(const CPlayerCharacter& unit, int32_t leftSide)
    {
        g_Field.selectedUnit = unit.unitId;
        g_BattleScene.playerUnit = unit.unitId;
        g_BattleScene.leftSide = leftSide;
        g_BattleMap.subState = BMS_ATTACK;
        g_BattleMap.stateFrames = 0;
        g_MapCursor.SetCell(unit.cellX, unit.cellY);
    }
};

TEST_F(CommandWindow, ButtonsCountFromTheThirdFrame)
{
    for (uint16_t button : {INPUT_BUTTON1, INPUT_BUTTON2})
        for (int pressFrame : {1, 2}) {
            // Packs both loop values into one number; the last digit is the frame of the early
            // press.
            SCOPED_TRACE(button * 10 + pressFrame);
            Restart();
            Attacker();
            // The early press lasts one frame and must change nothing. Frame 3 has no button in
            // any case, so the press after the loop is a new one and has to be taken.
            for (int frame = 1; frame <= 3; ++frame)
                Step(frame == pressFrame ? button : 0);
            EXPECT_EQ(g_BattleMap.subState, BMS_ATTACK);
            EXPECT_EQ(g_BattleScene.enemyUnit, 0);
            Step(button);
            EXPECT_EQ(g_BattleMap.subState, button == INPUT_BUTTON1 ? BMS_FIGHT_TALK_CHECK : BMS_COMMAND_MENU);
        }
}

TEST_F(CommandWindow, DecideAfterChangingWeaponsPutsItFirstAndFights)
{
    CPlayerCharacter& unit = Attacker();
    const int32_t first = unit.items[0], second = unit.items[1];
    Frames(3);
    Press(INPUT_BUTTON5);
    EXPECT_EQ(unit.equippedItem, second);
    EXPECT_EQ(unit.weaponSlot, 1);
    // Remembers how many states were recorded so far, so that only those from the decide onwards
    // are compared below.
    const size_t from = steps.size();
    Step(INPUT_BUTTON1);
    EXPECT_EQ(unit.items[0], second);
    EXPECT_EQ(unit.items[1], first);
    // The chosen dagger moved from slot 1 to slot 0, so the slot is reset with it and still names
    // the same weapon.
    EXPECT_EQ(unit.weaponSlot, 0);
    EXPECT_EQ(g_BattleScene.step, 1);
    EXPECT_EQ(g_BattleScene.firstStriker, 1);
    Frames(3);
    // Four entries: one for the decide and three for the frames after it. The decide's frame is
    // recorded under the state it began in, hence BMS_ATTACK comes first.
    const std::vector<int32_t> states(steps.begin() + static_cast<long>(from), steps.end());
    // The talk check keeps the fight's step: the fight runs in 42.
    EXPECT_EQ(states, (std::vector<int32_t>{BMS_ATTACK, BMS_FIGHT_TALK_CHECK, BMS_FIGHT, BMS_FIGHT}));
    EXPECT_GE(g_BattleScene.step, 1);
}

TEST_F(CommandWindow, CancelKeepsTheChosenWeaponFirst)
{
    CPlayerCharacter& unit = Attacker();
    const int32_t second = unit.items[1];
    Frames(3);
    Press(INPUT_BUTTON5);
    // Moves the cursor away on purpose, so that finding it at (5, 5) afterwards proves the cancel
    // put it back on the unit.
    g_MapCursor.SetCell(0, 0);
    Step(INPUT_BUTTON2);
    EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
    EXPECT_EQ(unit.items[0], second);
    EXPECT_EQ(unit.commandItemSlot, -1);
    EXPECT_EQ(g_MapCursor.cellX, 5);
    EXPECT_EQ(g_MapCursor.cellY, 5);
}

// Slots that name no inventory entry exchange nothing.
TEST_F(CommandWindow, WeaponSlotOutsideTheInventoryExchangesNothing)
{
    for (int32_t slot : {-1, 5, 77}) {
        Restart();
        CPlayerCharacter& unit = Attacker();
        const std::vector<int32_t> before(unit.items, unit.items + kInventorySlots);
        Frames(3);
        // Written after the opening frames, directly before the cancel that has to cope with it.
        // The slot must come back as 0 even though no items change places.
        unit.weaponSlot = slot;
        Step(INPUT_BUTTON2);
        EXPECT_EQ(std::vector<int32_t>(unit.items, unit.items + kInventorySlots), before) << slot;
        EXPECT_EQ(unit.weaponSlot, 0);
    }
}

TEST_F(CommandWindow, NoTargetNoFight)
{
    CPlayerCharacter& unit = Attacker();
    // The enemy stays in the list and is only marked defeated, so the window has to skip it by
    // that mark and not by an empty list.
    g_Field.enemies[0]->defeated = 1;
    Frames(3);
    Step(INPUT_BUTTON1);
    EXPECT_EQ(g_BattleMap.subState, BMS_ATTACK);
    EXPECT_EQ(unit.actionState, ACTION_READY);
}

TEST_F(CommandWindow, TheTrapItemsTable)
{
    // The types do not follow from the item number by a fixed offset: 100 gives 140, but 101 gives
    // 142, and 111 falls back to 146. Each row therefore has to be checked.
    const int32_t expected[][2] = {{100, 140}, {101, 142}, {102, 143}, {103, 144}, {104, 145}, {105, 148},
                                   {106, 149}, {107, 150}, {108, 151}, {109, 152}, {110, 153}, {111, 146}};
    for (const auto& row : expected)
        EXPECT_EQ(TrapTypeOfItem(row[0]), row[1]) << row[0];
    // 99 and 112 lie just outside the table's two ends; 0 is the answer for an item that sets no
    // trap.
    for (int32_t number : {0, 99, 112, 150, -1})
        EXPECT_EQ(TrapTypeOfItem(number), 0) << number;
}

TEST_F(CommandWindow, SettingAnArrowTrapOnTheRightHandCell)
{
    CPlayerCharacter& unit = Unit(0, 5, 5);
    const int32_t trapItem = Give(unit, 103);
    unit.commandItem = trapItem;
    unit.commandItemSlot = 0;
    Open(unit, 3);
    Step();
    // The choice starts on the first free neighbour, up.
    EXPECT_EQ(g_MapCursor.cellX, 5);
    EXPECT_EQ(g_MapCursor.cellY, 4);
    Press(INPUT_RIGHT);
    EXPECT_EQ(g_MapCursor.cellX, 6);
    // Directions are numbered as on a numeric keypad: 6 is right, 8 is up. The trap set below
    // takes this value as its param.
    EXPECT_EQ(unit.commandDir, 6);
    Step(INPUT_BUTTON1);
    ASSERT_EQ(g_Field.traps.size(), 1u);
    const CTrapBaseObject& trap = *g_Field.traps[0];
    // Checks the object's class as well as its type number, since the arrow trap must be created
    // as its own subclass.
    EXPECT_NE(dynamic_cast<const CTrap_Arrow*>(&trap), nullptr);
    EXPECT_EQ(trap.type, 144);
    EXPECT_EQ(trap.param, 6);
    EXPECT_EQ(trap.cellX, 6);
    EXPECT_EQ(trap.cellY, 5);
    EXPECT_EQ(trap.visible, 1);
    EXPECT_EQ(g_ItemPool.PlayerItem(trapItem)->usesSpent, 1);
    EXPECT_EQ(g_BattleMap.subState, BMS_AFTER_FIGHT_TALK_CHECK);
    EXPECT_EQ(unit.actionState, ACTION_DONE);
    EXPECT_EQ(unit.battleCount, 1);
    EXPECT_EQ(g_PlayerActionCount, 1);
}

// An item number without a row places nothing, spends nothing and keeps the
// window open.
TEST_F(CommandWindow, TrapItemWithoutARowSetsNothing)
{
    CPlayerCharacter& unit = Unit(0, 5, 5);
    const int32_t trapItem = Give(unit, 100);
    // The item is created with a valid number and changed afterwards, so the pool entry exists and
    // only the lookup in the trap table fails.
    g_ItemPool.PlayerItem(trapItem)->number = 999;
    unit.commandItem = trapItem;
    Open(unit, 3);
    Frames(3);
    Step(INPUT_BUTTON1);
    EXPECT_TRUE(g_Field.traps.empty());
    EXPECT_EQ(g_ItemPool.PlayerItem(trapItem)->usesSpent, 0);
    EXPECT_EQ(g_BattleMap.subState, BMS_ATTACK);
    EXPECT_EQ(unit.actionState, ACTION_READY);
}

// With every neighbour taken the cursor stays on the unit, and a decide
// there sets no trap under the unit itself.
TEST_F(CommandWindow, NoTrapWithoutAnAllowedCell)
{
    CPlayerCharacter& unit = Unit(0, 0, 0);
    // In the corner (0, 0) only the right and lower neighbours are on the map, so two walls close
    // off every cell.
    PutObject(1, 0, MAP_OBJECT_WALL);
    PutObject(0, 1, MAP_OBJECT_WALL);
    unit.commandItem = Give(unit, 100);
    Open(unit, 3);
    Frames(3);
    Step(INPUT_BUTTON1);
    EXPECT_TRUE(g_Field.traps.empty());
    EXPECT_EQ(g_BattleMap.subState, BMS_ATTACK);
    EXPECT_EQ(g_MapCursor.cellX, 0);
    EXPECT_EQ(g_MapCursor.cellY, 0);
}

class Push : public CommandWindow {
protected:
    // Only prepares the push. The target is preselected in the first Step afterwards, so the units
    // to be offered must be in place by then.
    CPlayerCharacter& Pusher(int32_t x, int32_t y)
    {
        CPlayerCharacter& unit = Unit(3, x, y);
        g_BattleScene.playerUnit = 3;
        g_BattleMap.subState = BMS_PUSH;
        g_BattleMap.stateFrames = 0;
        return unit;
    }
};

TEST_F(Push, UpIsPreselectedOverRightAndDecideWalksTheUnit)
{
    CPlayerCharacter& ally = Unit(1, 6, 5);
    CEnemyCharacter* enemy = PutEnemy(5, 4);
    CPlayerCharacter& unit = Pusher(5, 5);
    Step();
    EXPECT_EQ(g_BattleScene.forcedMoveDir, 8);
    EXPECT_EQ(g_MapCursor.cellY, 4);
    EXPECT_EQ(g_Field.aiActionKind, 2);
    // Right picks the ally instead.
    Press(INPUT_RIGHT);
    EXPECT_EQ(g_BattleScene.forcedMoveDir, 6);
    EXPECT_EQ(g_MapCursor.cellX, 6);
    EXPECT_EQ(g_Field.aiTarget, 1);
    Step(INPUT_BUTTON1);
    EXPECT_EQ(g_BattleMap.subState, BMS_PUSH_WALK);
    EXPECT_EQ(unit.actionState, ACTION_DONE);
    EXPECT_EQ(g_PlayerActionCount, 1);
    // The limit of 12 frames makes a walk that never ends fail the next check instead of hanging
    // the test.
    for (int i = 0; i < 12 && g_BattleMap.subState == BMS_PUSH_WALK; ++i)
        Step();
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    // The ally was pushed from column 6 to 7, while the enemy that was preselected first stays
    // where it was.
    EXPECT_EQ(ally.cellX, 7);
    EXPECT_EQ(enemy->cellY, 4);
}

TEST_F(Push, UnitsThatCannotBePushedAreNeverOffered)
{
    struct Case {
        const char* what;
        int32_t pusherX;
        int32_t hold;      // trap hold of the unit to the right
        bool wallBehind;
        bool offered;
    };
    // The unit to be pushed stands one cell right of the pusher and needs the cell beyond it free.
    // With the pusher at 18 it stands on column 19, and the push would take it to 20, off the map.
    const Case cases[] = {
        {"a free unit", 5, TRAP_HOLD_FREE, false, true},
        {"a unit in a pit", 5, TRAP_HOLD_PIT, false, false},
        {"a unit in a leg-hold trap", 5, TRAP_HOLD_LEGHOLD, false, false},
        {"a unit with a wall behind it", 5, TRAP_HOLD_FREE, true, false},
        {"a unit on the map's edge", 18, TRAP_HOLD_FREE, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        Unit(1, c.pusherX + 1, 5).trapHold = c.hold;
        if (c.wallBehind)
            PutObject(c.pusherX + 2, 5, MAP_OBJECT_WALL);
        Pusher(c.pusherX, 5);
        Step();
        // With nobody to offer, the first frame already returns to the command menu and leaves the
        // cursor on the pusher.
        EXPECT_EQ(g_BattleMap.subState, c.offered ? BMS_PUSH : BMS_COMMAND_MENU);
        EXPECT_EQ(g_MapCursor.cellX, c.offered ? c.pusherX + 1 : c.pusherX);
    }
}

TEST_F(CommandWindow, TradePartnerChoice)
{
    struct Case {
        uint16_t button;
        int32_t actionBefore;
        int32_t state;
        int32_t actionAfter;
    };
    const Case cases[] = {
        {INPUT_BUTTON1, ACTION_READY, BMS_TRADE, ACTION_READY},
        {INPUT_BUTTON2, ACTION_MOVING_ON, BMS_COMMAND_MENU, ACTION_READY},
        {INPUT_BUTTON2, ACTION_TRADED, BMS_COMMAND_MENU, ACTION_TRADED},
    };
    for (const Case& c : cases) {
        Restart();
        CPlayerCharacter& unit = Unit(0, 5, 5);
        Unit(1, 5, 6);
        unit.actionState = c.actionBefore;
        g_BattleScene.playerUnit = 0;
        g_BattleMap.subState = BMS_TRADE_SELECT;
        // One frame preselects the partner, and the button in the very next frame counts; the
        // attack window's longer wait does not apply here.
        Step();
        EXPECT_EQ(g_BattleScene.enemyUnit, 1);
        EXPECT_EQ(g_MapCursor.cellY, 6);
        Step(c.button);
        EXPECT_EQ(g_BattleMap.subState, c.state);
        EXPECT_EQ(unit.actionState, c.actionAfter);
    }
}

// The command menu's own choices, end to end from the selection.
class Commands : public CommandWindow {
protected:
    // The unit selected, walked by `path` and in its command menu, ready
    // for decide and cancel.
    void ToMenu(CPlayerCharacter& unit, std::initializer_list<uint16_t> path)
    {
        Select(unit);
        Walk(path);
        Step(INPUT_BUTTON1);
        for (int i = 0; i < 80 && g_BattleMap.subState != BMS_COMMAND_MENU; ++i)
            Step();
        ASSERT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
        Frames(8);
    }

    // Finds the command's row by searching, because its position depends on which commands the
    // menu offers; only the first menuCount entries belong to the menu. The function returns void
    // because ASSERT_NE leaves it by a plain return.
    static void Choose(const CPlayerCharacter& unit, int32_t command)
    {
        const int32_t* end = unit.menuCommands + unit.menuCount;
        const int32_t* at = std::find(unit.menuCommands, end, command);
        ASSERT_NE(at, end) << command;
        const_cast<CPlayerCharacter&>(unit).menuCursor = static_cast<int32_t>(at - unit.menuCommands);
        Step(INPUT_BUTTON1);
    }
};

TEST_F(Commands, WaitAndStandGuardOfTheLeadRevealTraps)
{
    for (int32_t command : {CMD_WAIT, CMD_STAND_GUARD}) {
        SCOPED_TRACE(command);
        Restart();
        g_PlayerActionCount = 0;
        CPlayerCharacter& unit = Unit(0, 5, 5);
        CTrapBaseObject* near = PutTrap(7, 7);
        // The reveal reaches two cells along each axis, as a square. From (5, 5) the trap at (7,
        // 7) is 2 and 2 away and is shown, while (8, 5) is 3 columns away and stays hidden.
        // Waiting happens after a step to (6, 5), from where both are within two.
        CTrapBaseObject* far = PutTrap(8, 5);
        near->visible = far->visible = 0;
        // Both branches name the list type because a bare braced list cannot be an operand of the
        // conditional operator.
        ToMenu(unit, command == CMD_WAIT ? std::initializer_list<uint16_t>{INPUT_RIGHT} : std::initializer_list<uint16_t>{});
        Choose(unit, command);
        EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
        EXPECT_EQ(unit.actionState, ACTION_DONE);
        EXPECT_EQ(g_PlayerActionCount, 1);
        EXPECT_EQ(near->visible, 1);
        EXPECT_EQ(far->visible, command == CMD_WAIT ? 1 : 0);
        EXPECT_EQ(unit.standGuard, command == CMD_STAND_GUARD ? 1 : 0);
        for (int32_t never : {11, 18})
            EXPECT_EQ(std::count(unit.menuCommands, unit.menuCommands + unit.menuCount, never), 0);
    }
}

TEST_F(Commands, CancelPutsAMovedUnitBackUnlessItTraded)
{
    for (int32_t action : {ACTION_READY, ACTION_TRADED}) {
        SCOPED_TRACE(action);
        Restart();
        CPlayerCharacter& unit = Unit(0, 5, 5);
        ToMenu(unit, {INPUT_RIGHT, INPUT_RIGHT});
        EXPECT_EQ(unit.cellX, 7);
        // Set by hand once the menu is open, in place of a real trade. A traded unit must stay on
        // column 7 with its menu open; otherwise the cancel returns it to column 5 and to the free
        // cursor.
        unit.actionState = action;
        Step(INPUT_BUTTON2);
        EXPECT_EQ(unit.cellX, action == ACTION_TRADED ? 7 : 5);
        EXPECT_EQ(g_BattleMap.subState, action == ACTION_TRADED ? BMS_COMMAND_MENU : BMS_PLAYER_IDLE);
    }
}

}  // namespace

namespace {

// Needs no open window: the preview is computed directly from the unit's inventory and itemCursor,
// without stepping a frame.
class ItemWindows : public battletest::PlayerPhaseWorld {};

TEST_F(ItemWindows, UsePreviewShowsTheHealOrTheItemsText)
{
    CPlayerCharacter& unit = Unit(0, 5, 5);
    unit.hp = 5;
    const int32_t herb = g_ItemPool.CreatePlayerItem(152);
    unit.TakeItem(herb);
    const int32_t power = g_ItemPool.PlayerItem(herb)->power;
    const int32_t other = g_ItemPool.CreatePlayerItem(155);  // holy water: no heal
    unit.TakeItem(other);

    unit.itemCursor = 0;
    ItemUsePreview p = PreviewItemUse(unit);
    EXPECT_TRUE(p.heals);
    EXPECT_EQ(p.hp, 5);
    // The herb's power is read from the item, so the expectation follows the item data; 20 is the
    // unit's maximum.
    EXPECT_EQ(p.hpAfter, std::min(5 + power, 20));
    unit.hp = 19;
    EXPECT_EQ(PreviewItemUse(unit).hpAfter, 20);  // never past the maximum

    unit.itemCursor = 1;
    p = PreviewItemUse(unit);
    EXPECT_FALSE(p.heals);
    const CBaseItem& item = *g_ItemPool.PlayerItem(other);
    // The item's effect text is preferred, and its description stands in when that is empty.
    EXPECT_STREQ(p.text, (!item.effectText.empty() ? item.effectText : item.description).c_str());

    // The unit holds two items, so 2 is the first slot without one, and -1 and 9 are further out.
    // The text must be an empty string, not null, as EXPECT_STREQ tells the two apart.
    for (int32_t cursor : {2, -1, 9}) {
        unit.itemCursor = cursor;
        p = PreviewItemUse(unit);
        EXPECT_FALSE(p.heals) << cursor;
        EXPECT_STREQ(p.text, "") << cursor;
    }
}

}  // namespace
