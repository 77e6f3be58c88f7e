// The choice steps of the commands frame by frame: the staff, ribbon, trap
// and item lists, the command window's target choices with weapon cycling,
// the trap cell, chests, doors and boxes, carrying and dropping a comrade,
// and unit 0's look around for hidden traps.
#include "tests/game/unit/CommandTestWorld.h"

#include "game/unit/FieldCells.h"
#include "game/unit/UnitCommands.h"

using namespace textfield;

namespace {

// Runs the choice steps that follow a chosen command, one frame per call, and checks what each
// leaves behind. A test loads a small text field where a letter places the player unit of that
// index (a is 0, g is 6) and E an enemy, gives the unit items, sets the sub-state, then passes
// Frame a step method and the buttons held. Results show in the unit and in shared globals: the
// battle map's sub-state, the battle scene, the map cursor and the player action count. TakeSounds
// returns the sounds since its last call and empties the list, so each check covers the frames
// since the one before.
class Choice : public CommandTestWorld {
protected:
    using Sounds = std::vector<int>;
};

}  // namespace

// Unit 6 stands at column 0 with the hurt unit 2 beside it and the enemy at column 5. An accepted
// staff is equipped and moves on to BMS_ATTACK; a refused one stays in BMS_STAFF. The sound alone
// does not tell them apart: the status staff plays SE_FOCUS_CANCEL either way, and the refused
// purifying staff plays nothing.
TEST_F(Choice, StaffChoice)
{
    struct Case {
        const char* what;
        int32_t slot;  // of: 0 heal staff, 1 status staff, 2 purifying staff, 3 herb
        int32_t allyAilment;
        bool enemyInReach;
        Sounds sounds;
        int32_t subState;
        int32_t leftSide;
    };
    const Case cases[] = {
        {"a heal staff for a hurt ally", 0, 0, false, {SE_SHAKI}, BMS_ATTACK, 0},
        {"the purifying staff without an ailing ally", 2, 0, false, {}, BMS_STAFF, 9},
        {"the purifying staff with one", 2, 1, false, {SE_SHAKI}, BMS_ATTACK, 0},
        {"a status staff with an enemy in reach", 1, 0, true, {SE_FOCUS_CANCEL}, BMS_ATTACK, 1},
        {"a status staff without", 1, 0, false, {SE_FOCUS_CANCEL}, BMS_STAFF, 9},
        {"not a staff", 3, 0, false, {SE_FOCUS_CANCEL}, BMS_STAFF, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTextField({"gc...E"});
        CPlayerCharacter& unit = Player(6);
        Kinds(unit, {ITEM_HEAL_STAFF, ITEM_STATUS_STAFF});
        // The order of these calls fixes the slot numbers used in the table. Give returns the
        // item's pool index, and equippedItem holds such an index, not a slot.
        const int32_t indexes[] = {Give(unit, 30), Give(unit, 35), Give(unit, 70), Give(unit, 150)};
        // Unit 2 is hurt in every case, so the purifying staff row without an ailment shows that a
        // wound alone is no reason to accept that staff.
        Hurt(Player(2));
        Player(2).ailment = c.allyAilment;
        // The enemy stays on its cell in every case; marking it defeated is what takes it out of
        // the status staff's reach.
        g_Field.enemies[0]->defeated = c.enemyInReach ? 0 : 1;
        g_BattleMap.subState = BMS_STAFF;
        // 9 is a marker that no accepted choice in the table writes, so a 9 afterwards means that
        // the refused choice left the scene alone.
        g_BattleScene.leftSide = 9;
        unit.itemCursor = c.slot;
        Frame(unit, &CPlayerCharacter::UpdateStaffChoice, INPUT_BUTTON1);
        EXPECT_EQ(TakeSounds(), c.sounds);
        EXPECT_EQ(g_BattleMap.subState, c.subState);
        EXPECT_EQ(g_BattleScene.leftSide, c.leftSide);
        if (c.subState == BMS_ATTACK) {
            EXPECT_EQ(unit.equippedItem, indexes[c.slot]);
            EXPECT_EQ(g_BattleScene.firstStriker, 1);
        }
    }
}

// Cancel leads from each of the four lists back to the command menu, but only the staff list plays
// a sound for it. Unit 0 holds no items here, so cancel has to work on an empty list too.
TEST_F(Choice, ItemListsReturnToTheMenu)
{
    struct Case {
        void (CPlayerCharacter::*slot)();
        int32_t subState;
        Sounds sounds;
    };
    const Case cases[] = {
        {&CPlayerCharacter::UpdateStaffChoice, BMS_STAFF, {SE_FOCUS_CANCEL}},
        {&CPlayerCharacter::UpdateRibbonChoice, BMS_DANCE, {}},
        {&CPlayerCharacter::UpdateTrapChoice, BMS_TRAP_SET, {}},
        {&CPlayerCharacter::UpdateUnitItemMenu, BMS_ITEM, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subState);
        LoadTextField({"a"});
        g_BattleMap.subState = c.subState;
        Frame(Player(0), c.slot, INPUT_BUTTON2);
        EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
        EXPECT_EQ(TakeSounds(), c.sounds);
    }
}

// The first decide is on ribbon 60 in slot 0 and is refused, yet it plays the same SE_SHAKI as an
// accepted one, so the unchanged sub-state is the real check. Down then moves to ribbon 61 in slot
// 1, which takes the ready unit 1 as its target.
TEST_F(Choice, RibbonChoice)
{
    LoadTextField({"ib"});
    CPlayerCharacter& unit = Player(8);
    Kinds(unit, {ITEM_RIBBON});
    Give(unit, 60);
    const int32_t stat = Give(unit, 61);
    unit.UpdateDerivedStats();
    g_BattleMap.subState = BMS_DANCE;
    // The white ribbon needs an ally that has acted: unit 1 has not.
    Frame(unit, &CPlayerCharacter::UpdateRibbonChoice, INPUT_BUTTON1);
    EXPECT_EQ(g_BattleMap.subState, BMS_DANCE);
    EXPECT_EQ(TakeSounds(), (Sounds{SE_SHAKI}));
    Frame(unit, &CPlayerCharacter::UpdateRibbonChoice, INPUT_DOWN);
    Frame(unit, &CPlayerCharacter::UpdateRibbonChoice, INPUT_BUTTON1);
    EXPECT_EQ(TakeSounds(), (Sounds{SE_CURCOR1, SE_SHAKI}));
    EXPECT_EQ(unit.equippedItem, stat);
    EXPECT_EQ(g_BattleMap.subState, BMS_ATTACK);
    EXPECT_EQ(g_BattleScene.leftSide, 0);
    // The list holds unit numbers: this 1 is the comrade placed by the letter b, not a count.
    EXPECT_EQ(unit.allyTargets[0], 1);
}

// Slot 0 holds a dagger, slot 1 a spent trap and slot 2 a fresh one. The first two are refused
// without a sound. The third is stored both as pool index and as slot, and the unit's range
// becomes exactly 1, since a trap goes on a neighbouring cell.
TEST_F(Choice, TrapChoice)
{
    LoadTextField({"...", ".a.", "..."});
    CPlayerCharacter& unit = Player(0);
    Kinds(unit, {ITEM_DAGGER, ITEM_TRAP});
    Give(unit, 1);
    const int32_t spent = Give(unit, 100);
    const int32_t trap = Give(unit, 101);
    // Five uses spend this trap completely; the same number takes the trap command off the menu in
    // the TrapCommand test.
    g_ItemPool.PlayerItem(spent)->usesSpent = 5;
    g_BattleMap.subState = BMS_TRAP_SET;
    for (int32_t slot : {0, 1}) {
        // The cursor is written directly rather than moved by keys, so no cursor sound can get
        // into the check for silence after the loop.
        unit.itemCursor = slot;
        Frame(unit, &CPlayerCharacter::UpdateTrapChoice, INPUT_BUTTON1);
        EXPECT_EQ(g_BattleMap.subState, BMS_TRAP_SET) << slot;
    }
    EXPECT_TRUE(TakeSounds().empty());
    unit.itemCursor = 2;
    Frame(unit, &CPlayerCharacter::UpdateTrapChoice, INPUT_BUTTON1);
    EXPECT_EQ(TakeSounds(), (Sounds{SE_SHAKI}));
    EXPECT_EQ(unit.commandItem, trap);
    EXPECT_EQ(unit.commandItemSlot, 2);
    EXPECT_EQ(unit.rangeMin, 1);
    EXPECT_EQ(unit.rangeMax, 1);
    EXPECT_EQ(g_BattleMap.subState, BMS_ATTACK);
    EXPECT_EQ(g_BattleScene.leftSide, 3);
    // A command's flag holds the command's own number, not 1, with 0 for a command that is not
    // available.
    EXPECT_EQ(unit.commandFlags[CMD_TRAP], CMD_TRAP);
}

// With three items the cursor runs 0, 1, 2, back to 0, and up from 0 leads to 2. Each of the four
// presses plays the cursor sound once.
TEST_F(Choice, ItemMenuCursorWrapsOverTheItems)
{
    LoadTextField({"a"});
    CPlayerCharacter& unit = Player(0);
    for (int32_t number : {150, 152, 154})
        Give(unit, number);
    g_BattleMap.subState = BMS_ITEM;
    const struct {
        uint16_t button;
        int32_t cursor;
    } steps[] = {{INPUT_DOWN, 1}, {INPUT_DOWN, 2}, {INPUT_DOWN, 0}, {INPUT_UP, 2}};
    for (const auto& step : steps) {
        Frame(unit, &CPlayerCharacter::UpdateUnitItemMenu, step.button);
        EXPECT_EQ(unit.itemCursor, step.cursor);
    }
    EXPECT_EQ(TakeSounds(), Sounds(4, SE_CURCOR1));

    // Without items the cursor stays at 0 and a decide chooses nothing.
    LoadTextField({"a"});
    // The second load gives a unit 0 without the three items above, so wrapping has no item count
    // to work with and must leave the cursor at 0.
    CPlayerCharacter& empty = Player(0);
    for (uint16_t button : {INPUT_DOWN, INPUT_UP, INPUT_BUTTON1}) {
        Frame(empty, &CPlayerCharacter::UpdateUnitItemMenu, button);
        EXPECT_EQ(empty.itemCursor, 0);
    }
    // The sub-state was set before the second load and not since, so this check also relies on
    // LoadTextField leaving it as it was.
    EXPECT_EQ(g_BattleMap.subState, BMS_ITEM);
    EXPECT_EQ(empty.itemMenuMode, 0);
}

// A refused herb must cost nothing: no use is spent, the list stays open and the unit can still
// act. Only the cancel sound tells the player.
TEST_F(Choice, HealingAtFullHpIsRefused)
{
    LoadTextField({"a"});
    CPlayerCharacter& unit = Player(0);
    const int32_t herb = Give(unit, 152);
    // Hurt takes the hp first and the maximum second, so 20 of 20 leaves nothing to heal.
    Hurt(unit, 20, 20);
    g_BattleMap.subState = BMS_ITEM;
    Frame(unit, &CPlayerCharacter::UpdateUnitItemMenu, INPUT_BUTTON1);
    EXPECT_EQ(TakeSounds(), (Sounds{SE_FOCUS_CANCEL}));
    EXPECT_EQ(unit.hp, 20);
    EXPECT_EQ(g_ItemPool.PlayerItem(herb)->usesSpent, 0);
    EXPECT_EQ(g_BattleMap.subState, BMS_ITEM);
    EXPECT_EQ(unit.actionState, ACTION_READY);
}

// The herb raises hp from 5 to 15, short of the maximum of 20, so the cap plays no part here.
// Using it ends the unit's action: one use is spent, the action count rises by one, and the map
// returns to its idle sub-state with unit 0 as the actor in the scene.
TEST_F(Choice, UsingAnItemEndsTheAction)
{
    LoadTextField({"a"});
    CPlayerCharacter& unit = Player(0);
    const int32_t herb = Give(unit, 152);
    Hurt(unit, 5, 20);
    // The value must start above 0 for the check below to show that the remaining move points are
    // dropped.
    g_MapCursor.movePoints = 4;
    g_BattleMap.subState = BMS_ITEM;
    Frame(unit, &CPlayerCharacter::UpdateUnitItemMenu, INPUT_BUTTON1);
    EXPECT_EQ(TakeSounds(), (Sounds{SE_SHAKI}));
    EXPECT_EQ(unit.hp, 15);
    EXPECT_EQ(g_ItemPool.PlayerItem(herb)->usesSpent, 1);
    EXPECT_EQ(unit.actionState, ACTION_DONE);
    EXPECT_EQ(g_PlayerActionCount, 1);
    EXPECT_EQ(g_MapCursor.movePoints, 0);
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    EXPECT_EQ(g_BattleScene.leftSide, 4);
    EXPECT_EQ(g_BattleScene.playerUnit, 0);
    EXPECT_EQ(g_BattleScene.firstStriker, 1);
}

// A decide on an item that is not consumed on the spot opens swap mode, where swapCursor moves and
// itemCursor stays on the first item. Up from slot 0 wraps to slot 2 and the second decide
// exchanges the two, so dagger, herb, bow becomes bow, herb, dagger.
TEST_F(Choice, OtherItemsSwapPlaces)
{
    LoadTextField({"a"});
    CPlayerCharacter& unit = Player(0);
    Kinds(unit, {ITEM_DAGGER});
    const int32_t dagger = Give(unit, 1);
    const int32_t herb = Give(unit, 152);
    const int32_t bow = Give(unit, 5);
    g_BattleMap.subState = BMS_ITEM;
    Frame(unit, &CPlayerCharacter::UpdateUnitItemMenu, INPUT_BUTTON1);  // the dagger: swap mode
    EXPECT_EQ(unit.itemMenuMode, 1);
    EXPECT_EQ(unit.swapCursor, 0);
    Frame(unit, &CPlayerCharacter::UpdateUnitItemMenu, INPUT_UP);  // to the third slot
    EXPECT_EQ(unit.swapCursor, 2);
    EXPECT_EQ(unit.itemCursor, 0);
    Frame(unit, &CPlayerCharacter::UpdateUnitItemMenu, INPUT_BUTTON1);
    EXPECT_EQ(unit.itemMenuMode, 0);
    EXPECT_EQ(std::vector<int32_t>(unit.items, unit.items + 5), (std::vector<int32_t>{bow, herb, dagger, -1, -1}));
    // The dagger stays equipped although it now lies in slot 2, because equippedItem names the
    // item and not its slot.
    EXPECT_EQ(unit.equippedItem, dagger);
    // Cancel leaves the swap mode first, then the list.
    Frame(unit, &CPlayerCharacter::UpdateUnitItemMenu, INPUT_BUTTON1);
    // The test must stop here if swap mode did not open, because the cancel below would then close
    // the list instead.
    ASSERT_EQ(unit.itemMenuMode, 1);
    Frame(unit, &CPlayerCharacter::UpdateUnitItemMenu, INPUT_BUTTON2);
    EXPECT_EQ(unit.itemMenuMode, 0);
    EXPECT_EQ(g_BattleMap.subState, BMS_ITEM);
}

// With the third enemy defeated, two targets remain, both at distance 1 + 1 = 2. A step either way
// lands on the other one, so the rows prove that all four keys move and wrap the cursor, not which
// way each key goes.
TEST_F(Choice, AttackTargets)
{
    LoadTextField({"E.E", ".a.", "..E"});
    CPlayerCharacter& unit = Player(0);
    unit.rangeMin = 1;
    unit.rangeMax = 2;
    g_Field.enemies[2]->defeated = 1;
    g_BattleMap.subState = BMS_ATTACK;
    const struct {
        uint16_t button;
        int32_t target;  // enemy serial
    } steps[] = {{0, 0}, {INPUT_RIGHT, 1}, {INPUT_DOWN, 0}, {INPUT_LEFT, 1}, {INPUT_UP, 0}};
    for (const auto& step : steps) {
        Frame(unit, &CPlayerCharacter::UpdateAttackTarget, step.button);
        EXPECT_EQ(g_BattleScene.enemyUnit, step.target);
        EXPECT_EQ(g_MapCursor.cellX, g_Field.enemies[step.target]->cellX);
        // Both remaining enemies stand in row 0, so only the column changes between them.
        EXPECT_EQ(g_MapCursor.cellY, 0);
        EXPECT_EQ(g_BattleScene.distance, 2);
        EXPECT_EQ(g_BattleScene.leftSide, 1);
        EXPECT_EQ(g_BattleScene.firstStriker, 1);
    }
    // There are five frames but four sounds: the first frame has no key and only picks the first
    // target.
    EXPECT_EQ(TakeSounds(), Sounds(4, SE_MAINFOCUS1));

    // Out of reach of every enemy: the cursor rests at 0 and nothing is chosen.
    unit.rangeMax = 1;
    Frame(unit, &CPlayerCharacter::UpdateAttackTarget, INPUT_DOWN);
    EXPECT_EQ(unit.targetCursor, 0);
    // The enemy chosen by the frame before must be replaced by -1, or a target out of reach would
    // remain selected.
    EXPECT_EQ(g_BattleScene.enemyUnit, -1);
}

// The search starts at the slot after the equipped weapon, wraps round and stops after one pass.
// It skips spent weapons and kinds that the unit cannot use: with items 1, spent 2 and 3 and slot
// 0 equipped, slot 1 is passed over and slot 2 taken. Slot 0 has a stricter rule: in the row with
// items 25 and 1 the search wraps to it, but item 25 is not of the first usable kind, so slot 1
// stays equipped.
TEST_F(Choice, WeaponCycling)
{
    struct Case {
        const char* what;
        std::vector<int32_t> items;   // catalogue numbers; negative: spent
        std::vector<int32_t> kinds;   // usable kinds
        int32_t equippedSlot;         // -1 none
        int32_t expectedSlot;         // -1 none
    };
    const Case cases[] = {
        {"a single weapon stays equipped", {1}, {ITEM_DAGGER}, 0, 0},
        {"the next weapon in slot order", {1, 2, 3}, {ITEM_DAGGER}, 0, 1},
        {"wrapping round to slot 0", {1, 2, 3}, {ITEM_DAGGER}, 2, 0},
        {"past items it cannot equip", {1, 100, 150, 2}, {ITEM_DAGGER, ITEM_TRAP}, 0, 3},
        {"past spent weapons", {1, -2, 3}, {ITEM_DAGGER}, 0, 2},
        {"slot 0 takes only the first usable kind", {25, 1}, {ITEM_DAGGER, ITEM_SLINGSHOT}, 1, 1},
        {"every weapon spent: one pass, nothing changes", {-1, -2}, {ITEM_DAGGER}, 0, 0},
        {"no weapon held", {150, 100}, {ITEM_DAGGER, ITEM_TRAP}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTextField({"aE"});
        CPlayerCharacter& unit = Player(0);
        Kinds(unit, {});
        std::vector<int32_t> indexes;
        for (int32_t number : c.items) {
            indexes.push_back(g_ItemPool.CreatePlayerItem(number < 0 ? -number : number));
            if (number < 0)
                g_ItemPool.PlayerItem(indexes.back())->usesSpent = 99;
        }
        // The items are copied straight into the slots, so an item's position in the case is its
        // slot number, and the equipped weapon is set by hand below.
        std::copy(indexes.begin(), indexes.end(), unit.items);
        std::copy(c.kinds.begin(), c.kinds.end(), unit.usableKinds);
        unit.equippedItem = c.equippedSlot >= 0 ? indexes[c.equippedSlot] : -1;
        unit.rangeMin = unit.rangeMax = 1;
        Frame(unit, &CPlayerCharacter::UpdateAttackTarget, INPUT_BUTTON5);
        EXPECT_EQ(unit.equippedItem, c.expectedSlot >= 0 ? indexes[c.expectedSlot] : -1);
        // weaponCycleSlot keeps the slot the search started from, even after a new weapon is
        // equipped, and is -1 if none was equipped.
        EXPECT_EQ(unit.weaponCycleSlot, c.equippedSlot);
        // weaponSlot is compared only when the weapon changes; for the other rows the table makes
        // no claim about it.
        if (c.expectedSlot >= 0 && c.expectedSlot != c.equippedSlot) {
            EXPECT_EQ(unit.weaponSlot, c.expectedSlot);
        }
    }
}

// Unit 6 stands at column 2 between two hurt comrades at columns 0 and 5, so the distance must
// change from 2 to 3 as the cursor moves. A distance kept from the first target would fail the
// second half.
TEST_F(Choice, SupportTargetTakesTheChosenAllysDistance)
{
    LoadTextField({"b.g..c"});
    CPlayerCharacter& unit = Player(6);
    Kinds(unit, {ITEM_HEAL_STAFF});
    Give(unit, 33);  // range 1-5
    unit.UpdateDerivedStats();
    Hurt(Player(1));
    Hurt(Player(2));
    g_BattleMap.subState = BMS_ATTACK;
    Frame(unit, &CPlayerCharacter::UpdateSupportTarget, 0);
    ASSERT_EQ(unit.targetCount, 2);
    // For a support command this field holds the chosen comrade's unit number, although its name
    // speaks of an enemy.
    EXPECT_EQ(g_BattleScene.enemyUnit, 1);
    EXPECT_EQ(g_BattleScene.distance, 2);
    EXPECT_EQ(g_MapCursor.cellX, 0);
    Frame(unit, &CPlayerCharacter::UpdateSupportTarget, INPUT_RIGHT);
    EXPECT_EQ(g_BattleScene.enemyUnit, 2);
    EXPECT_EQ(g_BattleScene.distance, 3);
    EXPECT_EQ(g_MapCursor.cellX, 5);
    EXPECT_EQ(g_BattleScene.leftSide, 0);
    EXPECT_EQ(TakeSounds(), (Sounds{SE_CURCOR1}));
}

TEST_F(Choice, TradePartnersAsAllies)
{
    // The trade partner choice marks the unit with weapon kind 16: its ally
    // list is then the comrades beside it, whatever its weapon's range.
    LoadTextField({"b.a", "..c"});
    // Unit 1 is two cells away and unit 2 is directly below. The weapon range of 2 would list unit
    // 1, so finding only unit 2 shows that the range is ignored.
    CPlayerCharacter& unit = Player(0);
    unit.weaponKind = 16;
    unit.rangeMin = unit.rangeMax = 2;
    Frame(unit, &CPlayerCharacter::UpdateSupportTarget, 0);
    ASSERT_EQ(unit.targetCount, 1);
    EXPECT_EQ(g_BattleScene.enemyUnit, 2);
}

// Without a key the cursor goes to the first free neighbour, trying up, then down, then left. A
// direction key overrides this only if its cell is free: with a comrade to the right, pressing
// right still gives up. The marks show every free neighbour, not just the chosen one. If there is
// none, the cursor stays on the unit and the trap flag is cleared.
TEST_F(Choice, TrapCell)
{
    struct Case {
        const char* what;
        Grid field;
        uint16_t button;
        int32_t dir;  // 0: the cursor stays on the unit
        Grid marks;
    };
    const Case cases[] = {
        {"up first", {"...", ".a.", "..."}, 0, DIR_UP, {".x.", "x.x", ".x."}},
        {"then down", {".w.", ".a.", "..."}, 0, DIR_DOWN, {"...", "x.x", ".x."}},
        {"then left", {".w.", ".a.", ".E."}, 0, DIR_LEFT, {"...", "x.x", "..."}},
        {"a key picks a free cell", {"...", ".a.", "..."}, INPUT_RIGHT, DIR_RIGHT, {".x.", "x.x", ".x."}},
        {"and not a taken one", {"...", ".ab", "..."}, INPUT_RIGHT, DIR_UP, {".x.", "x..", ".x."}},
        {"no cell at all", {".w.", "wab", ".w."}, 0, 0, {"...", "...", "..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTextField(c.field);
        CPlayerCharacter& unit = Player(0);
        // The flag is set beforehand, as choosing the command would leave it, so that the last
        // case can show it being cleared.
        unit.commandFlags[CMD_TRAP] = CMD_TRAP;
        g_MapCursor.cellX = unit.cellX;
        g_MapCursor.cellY = unit.cellY;
        Frame(unit, &CPlayerCharacter::UpdateTrapCell, c.button);
        // The expected cell starts as the unit's own and stays so for direction 0, since
        // NeighbourCell is then not called.
        int32_t x = 1, y = 1;
        if (c.dir)
            NeighbourCell(1, 1, c.dir, x, y);
        EXPECT_EQ(g_MapCursor.cellX, x);
        EXPECT_EQ(g_MapCursor.cellY, y);
        if (c.dir) {
            EXPECT_EQ(unit.commandDir, c.dir);
        }
        EXPECT_EQ(unit.commandFlags[CMD_TRAP], c.dir ? CMD_TRAP : 0);
        EXPECT_EQ(ReachText(unit, -1), Lines(c.marks));
        EXPECT_EQ(g_BattleScene.leftSide, 3);
    }
}

// Chests and doors share the same flow. Two of a kind stand to the left of and below unit 5; down
// moves the cursor from the first to the second, and the decide must run only the event under the
// cursor. Opening ends the unit's action.
TEST_F(Choice, ChestsAndDoorsOpen)
{
    for (int32_t type : {200, 202}) {
        SCOPED_TRACE(type);
        LoadTextField({"...", ".f.", "..."});
        RecordingEvent* left = PutEvent<RecordingEvent>(0, 1, type);
        RecordingEvent* below = PutEvent<RecordingEvent>(1, 2, type);
        // The events were placed after the field was loaded, so the cell layers have to be rebuilt
        // before the step looks for them.
        RebuildLayers();
        CPlayerCharacter& unit = Player(5);
        const bool chest = type == 200;
        g_BattleMap.subState = chest ? BMS_CHEST : BMS_DOOR;
        void (CPlayerCharacter::*slot)() = chest ? &CPlayerCharacter::UpdateChestChoice : &CPlayerCharacter::UpdateDoorChoice;
        Frame(unit, slot, 0);
        EXPECT_EQ(unit.eventTargetCount, 2);
        EXPECT_EQ(g_MapCursor.cellX, 0);  // left comes before down
        Frame(unit, slot, INPUT_DOWN);
        EXPECT_EQ(g_MapCursor.cellY, 2);
        Frame(unit, slot, INPUT_BUTTON1);
        EXPECT_EQ(left->updates, 0);
        EXPECT_EQ(below->updates, 1);
        EXPECT_EQ(TakeSounds(), (Sounds{SE_CURCOR1, SE_KEY}));
        EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
        EXPECT_EQ(unit.actionState, ACTION_DONE);
        EXPECT_EQ(g_PlayerActionCount, 1);
        // The count is cleared by hand so that the pass for doors can expect 1 again.
        g_PlayerActionCount = 0;
    }
}

// A box of type 207 loses the unit's attack from its durability of 5: an attack of 3 leaves 2, and
// 5 leaves 0 and marks it gone. A push box, type 208, keeps its durability and slides one cell
// away from the unit. A single frame with decide finds the box, handles it and returns to idle
// without a sound.
TEST_F(Choice, Boxes)
{
    struct Case {
        const char* what;
        int32_t type;
        int32_t x, y;
        int32_t attack;
        int32_t durability;  // 207: after the blow
        uint8_t gone;
        int32_t slideDir;    // 208
    };
    const Case cases[] = {
        {"a blow that leaves the box standing", 207, 2, 1, 3, 2, 0, 0},
        {"a blow that breaks it", 207, 2, 1, 5, 0, 1, 0},
        {"a blow of 0", 207, 2, 1, 0, 5, 0, 0},
        {"a push box to the right slides right", 208, 2, 1, 0, 1, 0, DIR_RIGHT},
        {"to the left, left", 208, 0, 1, 0, 1, 0, DIR_LEFT},
        {"below, down", 208, 1, 2, 0, 1, 0, DIR_DOWN},
        {"above, up", 208, 1, 0, 0, 1, 0, DIR_UP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTextField({"...", ".a.", "..."});
        CEventBaseObject* box = PutEvent(c.x, c.y, c.type);
        box->durability = c.type == 207 ? 5 : 1;
        RebuildLayers();
        CPlayerCharacter& unit = Player(0);
        unit.attack = c.attack;
        g_BattleMap.subState = BMS_BLOCK;
        Frame(unit, &CPlayerCharacter::UpdateBlockChoice, INPUT_BUTTON1);
        EXPECT_EQ(box->durability, c.durability);
        EXPECT_EQ(box->gone, c.gone);
        EXPECT_EQ(box->slideDir, c.slideDir);
        EXPECT_EQ(box->slideCells, c.slideDir ? 1 : 0);
        EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
        EXPECT_TRUE(TakeSounds().empty());
    }
}

// No chest stands beside the unit, so the list is empty. Down and decide in the same frame must
// neither move the target cursor nor end the action, though the cursor sound is still played.
TEST_F(Choice, EventChoiceCancelAndEmptyList)
{
    LoadTextField({"...", ".f.", "..."});
    CPlayerCharacter& unit = Player(5);
    g_BattleMap.subState = BMS_CHEST;
    // The map cursor starts one column off the unit, so that cancel visibly brings it back to (1,
    // 1).
    g_MapCursor.cellX = 2;
    Frame(unit, &CPlayerCharacter::UpdateChestChoice, INPUT_DOWN | INPUT_BUTTON1);
    EXPECT_EQ(unit.targetCursor, 0);
    EXPECT_EQ(g_BattleMap.subState, BMS_CHEST);
    EXPECT_EQ(unit.actionState, ACTION_READY);
    Frame(unit, &CPlayerCharacter::UpdateChestChoice, INPUT_BUTTON2);
    EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
    EXPECT_EQ(g_MapCursor.cellX, 1);
    EXPECT_EQ(g_MapCursor.cellY, 1);
    EXPECT_EQ(TakeSounds(), (Sounds{SE_CURCOR1, SE_FOCUS_CANCEL}));
}

// A pick-up moves the comrade onto the carrier's cell and lets the carrier walk on with what is
// left of its move: 7 less the 3 in stepsLeft makes 4, and stepsLeft restarts at 0. The pick-up
// counts as a player action, and the move before it can no longer be undone.
TEST_F(Choice, CarryAComrade)
{
    LoadTextField({".b.", ".nc", ".d."});
    CPlayerCharacter& carrier = Player(13);
    Player(3).trapHold = TRAP_HOLD_LEGHOLD;  // below, held by a trap
    carrier.effStats[STAT_MOVE] = 7;
    g_MapCursor.stepsLeft = 3;
    g_BattleMap.subState = BMS_CARRY;
    g_BattleMap.stateFrames = 1;
    // The last of right, down, left, up holding a free comrade: up (unit 1).
    Frame(carrier, &CPlayerCharacter::UpdateCarry, 0);
    EXPECT_EQ(carrier.carryCandidate, 1);
    Frame(carrier, &CPlayerCharacter::UpdateCarry, INPUT_DOWN);  // held by a trap
    EXPECT_EQ(carrier.carryCandidate, 1);
    Frame(carrier, &CPlayerCharacter::UpdateCarry, INPUT_RIGHT);
    EXPECT_EQ(carrier.carryCandidate, 2);
    // The decide comes with the frame count at 3, the count that the command menu also asks for
    // before it takes one.
    g_BattleMap.stateFrames = 3;
    Frame(carrier, &CPlayerCharacter::UpdateCarry, INPUT_BUTTON1);
    CPlayerCharacter& comrade = Player(2);
    EXPECT_EQ(carrier.carriedUnit, 2);
    EXPECT_EQ(comrade.actionState, ACTION_CARRIED);
    EXPECT_EQ(comrade.cellX, 1);
    EXPECT_EQ(comrade.cellY, 1);
    EXPECT_EQ(comrade.pixelX, carrier.pixelX);
    EXPECT_EQ(carrier.actionState, ACTION_MOVING_ON);
    EXPECT_EQ(carrier.effStats[STAT_MOVE], 4);
    EXPECT_EQ(g_MapCursor.stepsLeft, 0);
    EXPECT_EQ(g_BattleMap.subState, BMS_MOVE_SELECT);
    EXPECT_EQ(carrier.rangeShown, 1);
    EXPECT_EQ(carrier.canUndoMove, 0);
    EXPECT_EQ(g_PlayerActionCount, 1);
}

// An enemy above and a comrade in a pit below are both no candidates. With nobody to carry, the
// step returns to the menu by itself, even on a frame with decide pressed.
TEST_F(Choice, CarryWithNobodyToCarry)
{
    LoadTextField({".E.", ".n.", ".d."});
    Player(3).trapHold = TRAP_HOLD_PIT;
    g_BattleMap.subState = BMS_CARRY;
    g_BattleMap.stateFrames = 1;
    Frame(Player(13), &CPlayerCharacter::UpdateCarry, INPUT_BUTTON1);
    EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
    EXPECT_EQ(Player(13).carriedUnit, -1);
}

// Putting a comrade down mirrors the pick-up: the comrade is ready to act again, both carry fields
// return to -1, and the carrier may walk on with 7 - 2 = 5. A key towards a taken cell leaves the
// chosen cell unchanged.
TEST_F(Choice, DropAComrade)
{
    LoadTextField({".w.", "bn.", "..."});
    CPlayerCharacter& carrier = Player(13);
    CPlayerCharacter& comrade = Player(4);
    carrier.carriedUnit = 4;
    // Unit 4 has no letter in the field, so its presence, state and cell are set by hand to those
    // of a carried unit, which shares its carrier's cell.
    comrade.mapPresence = PRESENCE_ON_MAP;
    comrade.actionState = ACTION_CARRIED;
    comrade.SetCell(1, 1);
    carrier.effStats[STAT_MOVE] = 7;
    g_MapCursor.stepsLeft = 2;
    g_BattleMap.subState = BMS_DROP;
    g_BattleMap.stateFrames = 1;
    // Free neighbours: right and down; the last of left, right, up, down.
    Frame(carrier, &CPlayerCharacter::UpdateDrop, 0);
    EXPECT_EQ(g_MapCursor.cellX, 1);
    EXPECT_EQ(g_MapCursor.cellY, 2);
    g_BattleMap.stateFrames = 3;
    Frame(carrier, &CPlayerCharacter::UpdateDrop, INPUT_LEFT);  // taken by unit 1
    EXPECT_EQ(g_MapCursor.cellY, 2);
    Frame(carrier, &CPlayerCharacter::UpdateDrop, INPUT_RIGHT);
    EXPECT_EQ(g_MapCursor.cellX, 2);
    EXPECT_EQ(g_MapCursor.cellY, 1);
    Frame(carrier, &CPlayerCharacter::UpdateDrop, INPUT_BUTTON1);
    EXPECT_EQ(comrade.cellX, 2);
    EXPECT_EQ(comrade.cellY, 1);
    EXPECT_EQ(comrade.actionState, ACTION_READY);
    EXPECT_EQ(carrier.carriedUnit, -1);
    EXPECT_EQ(carrier.carryCandidate, -1);
    EXPECT_EQ(carrier.actionState, ACTION_MOVING_ON);
    EXPECT_EQ(carrier.effStats[STAT_MOVE], 5);
    EXPECT_EQ(g_BattleMap.subState, BMS_MOVE_SELECT);
    EXPECT_EQ(g_PlayerActionCount, 1);
    EXPECT_EQ(TakeSounds(), (Sounds{SE_WALK}));
}

// A wall, two comrades and an enemy fill the four neighbours. Unlike the carry step, this one does
// not leave by itself: decide does nothing and the player has to cancel.
TEST_F(Choice, DropNeedsAFreeNeighbour)
{
    LoadTextField({".w.", "bnc", ".E."});
    CPlayerCharacter& carrier = Player(13);
    carrier.carriedUnit = 4;
    g_MapCursor.cellX = 1;
    g_MapCursor.cellY = 1;
    g_BattleMap.subState = BMS_DROP;
    g_BattleMap.stateFrames = 1;
    Frame(carrier, &CPlayerCharacter::UpdateDrop, INPUT_BUTTON1);
    EXPECT_EQ(carrier.carriedUnit, 4);
    EXPECT_EQ(g_BattleMap.subState, BMS_DROP);
    Frame(carrier, &CPlayerCharacter::UpdateDrop, INPUT_BUTTON2);
    EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
    EXPECT_EQ(TakeSounds(), (Sounds{SE_FOCUS_CANCEL}));
}

// The square reaches two cells each way from the unit, here columns 0 to 2 and rows up to 3. The
// traps are numbered row by row as they appear in the text. Only a trap that was hidden until now
// gets an effect, hence two effects and not three.
TEST_F(Choice, RevealTraps)
{
    LoadTextField({"^.*...", "a.....", "......", "..^...", "...^.."});
    CPlayerCharacter& unit = Player(0);
    unit.RevealTraps();
    // (0, 0) and (2, 3) lie in the 5 x 5 square around (0, 1); (3, 4) does
    // not; (2, 0) was visible already.
    EXPECT_EQ(g_Field.traps[0]->visible, 1);
    EXPECT_EQ(g_Field.traps[2]->visible, 1);
    EXPECT_EQ(g_Field.traps[3]->visible, 0);
    const std::vector<FieldEffect> effects = ActiveEffects();
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0].kind, FX_CELL_ICON);
    EXPECT_EQ(effects[0].value, 0.0f);
    EXPECT_EQ(effects[0].x, 50.0f);
    EXPECT_EQ(effects[0].y, 20.0f);
    // Cells are 60 pixels apart: from (50, 20) for cell (0, 0), cell (2, 3) lies at 50 + 120 = 170
    // and 20 + 180 = 200.
    EXPECT_EQ(effects[1].x, 170.0f);
    EXPECT_EQ(effects[1].y, 200.0f);
}
