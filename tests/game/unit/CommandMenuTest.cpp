// The command menu: which commands a unit is offered where it stands, in
// which order, the hold-back of decide and cancel, each command's hand-over
// to the battle map, the house that made the offer, and cancel back to the
// origin cell.
#include "tests/game/unit/CommandTestWorld.h"

#include "game/camp/Shop.h"
#include "game/unit/FieldCells.h"
#include "game/unit/UnitCommands.h"

using namespace textfield;

namespace {

// Builds the command menu for units in small text fields and then plays it frame by frame.
// BuildMenu returns the commands on offer, and on the way it fills shared results that later steps
// use, such as the target lists, the trade partner in the battle scene and the shop number.
// UpdateCommandMenu then moves the cursor and turns decide or cancel into a new sub-state.
// Anything placed or moved after the field is loaded needs RebuildLayers before the menu is built.
// Tests of a single command write the menu entry themselves and set menuFrames to 10, past the
// wait that holds back decide and cancel.
class Menu : public CommandTestWorld {};

using Commands = std::vector<int32_t>;

}  // namespace

// Nothing stands near the unit, so the closing command is the whole menu. stayedInPlace alone
// decides which of the two it is, and they are never offered together.
TEST_F(Menu, WaitAfterAMoveAndStandGuardAfterStaying)
{
    LoadTextField({"a.."});
    CPlayerCharacter& unit = Player(0);
    unit.stayedInPlace = 1;
    EXPECT_EQ(BuildMenu(unit), (Commands{CMD_STAND_GUARD}));
    unit.stayedInPlace = 0;
    EXPECT_EQ(BuildMenu(unit), (Commands{CMD_WAIT}));
    // With no item found the slot is -1 while the item is 0, so the slot is the field that tells
    // there is none.
    EXPECT_EQ(unit.commandItemSlot, -1);
    EXPECT_EQ(unit.commandItem, 0);
}

// The menu's order is fixed by the commands and not by the bag: the consumable is given first and
// the dagger last, yet attack comes before trap and item. Events on both layers of the unit's cell
// are used, the seize point from the first and the shop from the second.
TEST_F(Menu, CommandsInPositionOrder)
{
    // Unit 0 on a seize point with a shop on the cell's second event layer,
    // an enemy and a comrade beside it and free cells for a trap.
    LoadTextField({"..E", ".ab", "..."});
    CPlayerCharacter& unit = Player(0);
    Kinds(unit, {ITEM_DAGGER, ITEM_TRAP});
    // The text puts the enemy diagonally at distance 2; it is moved directly above the unit to be
    // within the dagger's reach.
    g_Field.enemies[0]->SetCell(1, 0);
    PutEvent(1, 1, 230);
    PutEvent(1, 1, 211)->value = 3;
    RebuildLayers();
    Give(unit, 150);  // a consumable
    Give(unit, 100);  // a trap item
    Give(unit, 1);    // a dagger
    EXPECT_EQ(BuildMenu(unit), (Commands{CMD_SEIZE, CMD_SHOP, CMD_ATTACK, CMD_TRAP, CMD_TRADE, CMD_ITEM, CMD_WAIT}));
    // The shop's number comes from the value of its event, and the shop opened later depends on
    // it.
    EXPECT_EQ(g_ShopId, 3);
    EXPECT_EQ(g_BattleScene.enemyUnit, 1);  // the trade partner
    // The search for a trade partner must leave the attack list alone: it still holds the one
    // enemy, number 0.
    EXPECT_EQ(unit.targetCount, 1);
    EXPECT_EQ(unit.enemyTargets[0], 0);
}

// The unit stands on the event itself. Which field closes an event depends on its type: a house is
// done at run state 3, a withdrawal point once its value is no longer 0. A seize point also
// depends on who stands there: unit 1 here and unit 0 in the test above may seize, unit 2 may not.
TEST_F(Menu, CellEvents)
{
    struct Case {
        const char* what;
        int32_t unitId;
        int32_t type;
        int32_t value;
        int32_t runState;
        Commands menu;
    };
    const Case cases[] = {
        {"a house not yet visited", 2, 224, 0, 0, {CMD_HOUSE, CMD_WAIT}},
        {"a visited house", 2, 224, 0, 3, {CMD_WAIT}},
        {"a withdrawal point while its value is 0", 2, 225, 0, 0, {CMD_WITHDRAW, CMD_WAIT}},
        {"and not after", 2, 225, 1, 0, {CMD_WAIT}},
        {"a seize point for unit 1", 1, 230, 0, 0, {CMD_SEIZE, CMD_WAIT}},
        {"but not for unit 2", 2, 230, 0, 0, {CMD_WAIT}},
        {"a shop", 2, 211, 4, 0, {CMD_SHOP, CMD_WAIT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTextField({"..."});
        // The unit differs from case to case, so it is put on the map by hand instead of by a
        // letter in the field.
        CPlayerCharacter& unit = Player(c.unitId);
        unit.mapPresence = PRESENCE_ON_MAP;
        unit.SetCell(1, 0);
        CEventBaseObject* event = PutEvent(1, 0, c.type);
        event->value = c.value;
        event->runState = c.runState;
        RebuildLayers();
        EXPECT_EQ(BuildMenu(unit), c.menu);
    }
}

// Beside means one step up, down, left or right, so from (1, 1) a chest at (1, 3) is out of reach.
// Types 200 and 210 both count as chests, and 202 and 203 as doors. When both kinds are in reach
// the door wins and the chest is not offered at all.
TEST_F(Menu, ChestsDoorsAndBoxes)
{
    struct Placed {
        int32_t x, y, type, runState;
    };
    struct Case {
        const char* what;
        char who;
        std::vector<Placed> events;
        Commands menu;
    };
    const Case cases[] = {
        {"unit 5 beside a chest and a door is offered the door", 'f', {{0, 1, 200, 0}, {2, 1, 202, 0}},
         {CMD_DOOR, CMD_WAIT}},
        {"beside a chest alone, the chest", 'f', {{1, 0, 210, 0}}, {CMD_CHEST, CMD_WAIT}},
        {"an opened chest is no chest", 'f', {{1, 0, 200, 3}}, {CMD_WAIT}},
        {"a chest two cells away", 'f', {{1, 3, 200, 0}}, {CMD_WAIT}},
        {"only unit 5 opens chests and doors", 'a', {{0, 1, 200, 0}, {2, 1, 203, 0}}, {CMD_WAIT}},
        {"any unit beside a box", 'a', {{1, 2, 207, 0}}, {CMD_BLOCK, CMD_WAIT}},
        {"or a push box", 'c', {{1, 0, 208, 0}}, {CMD_BLOCK, CMD_WAIT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTextField({"...", "...", "...", "..."});
        // Letters count from a, so f stands for unit 5.
        CPlayerCharacter& unit = Player(c.who - 'a');
        unit.mapPresence = PRESENCE_ON_MAP;
        unit.SetCell(1, 1);
        for (const Placed& p : c.events)
            PutEvent(p.x, p.y, p.type)->runState = p.runState;
        RebuildLayers();
        EXPECT_EQ(BuildMenu(unit), c.menu);
        EXPECT_EQ(unit.eventTargetCount, 0);  // listed only in the command's own sub-state
    }
}

// In the second pass the unit stands at (2, 1), the last column, and the thing at (3, 1), one past
// it. A neighbour test that reads the layers without comparing with g_MapMaxX would still offer
// the command. The first pass shifts both one cell left, to show that the setup does produce the
// offer.
TEST_F(Menu, NeighboursBeyondTheMapsEdgeAreNotRead)
{
    // The map is 3 x 3 inside the 100 x 100 layers; the layers at column 3
    // hold what a careless neighbour read would find. Each unit stands on the
    // right edge; the same thing on the map is offered.
    struct Case {
        const char* what;
        char who;
        int32_t command;
        void (*place)(int32_t x, int32_t y);
    };
    const Case cases[] = {
        {"a chest", 'f', CMD_CHEST, [](int32_t x, int32_t y) { PutEvent(x, y, 200); }},
        {"a door", 'f', CMD_DOOR, [](int32_t x, int32_t y) { PutEvent(x, y, 202); }},
        {"a box", 'a', CMD_BLOCK, [](int32_t x, int32_t y) { PutEvent(x, y, 207); }},
        {"an enemy to push", 'd', CMD_PUSH, [](int32_t x, int32_t y) { PutEnemy(x, y); }},
        {"a comrade to carry", 'n', CMD_CARRY, [](int32_t x, int32_t y) { Player(2).SetCell(x, y); }},
    };
    for (const Case& c : cases) {
        for (bool onMap : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (onMap ? " on the map" : " beyond the edge"));
            LoadTextField({"...", "...", "..."});
            CPlayerCharacter& unit = Player(c.who - 'a');
            unit.mapPresence = PRESENCE_ON_MAP;
            unit.SetCell(onMap ? 1 : 2, 1);
            Player(2).mapPresence = PRESENCE_ON_MAP;
            g_MapMaxX = 3;  // put the thing in reach of the layer rebuild ...
            c.place(onMap ? 2 : 3, 1);
            RebuildLayers();
            g_MapMaxX = 2;  // ... then shrink the map under it
            // The menu has to be built after the map is shrunk, while the layers still hold the
            // entry at column 3.
            const Commands menu = BuildMenu(unit);
            // Only the command in question is counted, because the same neighbour can bring others
            // with it, as a comrade to carry also allows a trade.
            EXPECT_EQ(std::count(menu.begin(), menu.end(), c.command), onMap ? 1 : 0);
        }
    }
}

// The staff command depends on matching a usable staff with an ally in its range: staff 30 reaches
// one cell, staff 33 two. A wound counts only for a heal staff and an ailment only for the
// purifying staff, number 70. canHeal and canCure record the two separately, so with 70 and 30 in
// the bag and an ally both hurt and ailing, both are set.
TEST_F(Menu, HealStaves)
{
    struct Case {
        const char* what;
        std::vector<int32_t> items;
        int32_t hp, maxHp, ailment, distance;
        bool staff;
        uint8_t canHeal, canCure;
    };
    const Case cases[] = {
        {"a heal staff beside a full-HP ally without ailments", {30}, 20, 20, 0, 1, false, 0, 0},
        {"beside a hurt ally", {30}, 5, 20, 0, 1, true, 1, 0},
        {"a hurt ally out of the staff's range", {30}, 5, 20, 0, 2, false, 0, 0},
        {"a long staff reaches it", {33}, 5, 20, 0, 2, true, 1, 0},
        {"the purifying staff needs an ailment", {70}, 5, 20, 0, 1, false, 0, 0},
        {"and cures one", {70}, 20, 20, 1, 1, true, 0, 1},
        {"a spent staff heals nobody", {-30}, 5, 20, 0, 1, false, 0, 0},
        {"the purifying staff beside another item heals no wounds", {70, 35}, 5, 20, 0, 1, false, 0, 0},
        {"both staves: each its own allies", {70, 30}, 5, 20, 2, 1, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTextField({"g...."});
        CPlayerCharacter& unit = Player(6);
        Kinds(unit, {ITEM_HEAL_STAFF, ITEM_STATUS_STAFF});
        for (int32_t number : c.items) {
            // A negative number stands for the same item with 99 uses spent.
            const int32_t index = Give(unit, number < 0 ? -number : number);
            if (number < 0)
                g_ItemPool.PlayerItem(index)->usesSpent = 99;
        }
        CPlayerCharacter& ally = Player(2);
        ally.mapPresence = PRESENCE_ON_MAP;
        ally.SetCell(c.distance, 0);
        ally.hp = c.hp;
        ally.maxHp = c.maxHp;
        ally.ailment = c.ailment;
        RebuildLayers();
        // Each case starts from a fresh scene; otherwise a canHeal or canCure set by the case
        // before could pass for this one's result.
        g_BattleScene = CBattleScene();
        const Commands menu = BuildMenu(unit);
        EXPECT_EQ(std::count(menu.begin(), menu.end(), CMD_STAFF), c.staff ? 1 : 0);
        EXPECT_EQ(g_BattleScene.canHeal, c.canHeal);
        EXPECT_EQ(g_BattleScene.canCure, c.canCure);
    }
}

// Ribbon 60 works on an ally that has finished its action, while ribbon 62 also works on one that
// is still ready. A pit rules the ally out, but a leg-hold trap does not, so the two kinds of hold
// must not be treated alike.
TEST_F(Menu, Ribbons)
{
    struct Case {
        const char* what;
        int32_t ribbon;
        int32_t allyState;
        int32_t trapHold;
        int32_t subState;
        bool dance;
    };
    const Case cases[] = {
        {"the white ribbon beside an ally that has acted", 60, ACTION_DONE, 0, BMS_COMMAND_MENU, true},
        {"not beside a ready ally", 60, ACTION_READY, 0, BMS_COMMAND_MENU, false},
        {"a stat ribbon beside a ready ally", 62, ACTION_READY, 0, BMS_COMMAND_MENU, true},
        {"not beside an ally in a pit", 62, ACTION_READY, TRAP_HOLD_PIT, BMS_COMMAND_MENU, false},
        {"a leg-hold trap does not stop it", 62, ACTION_READY, TRAP_HOLD_LEGHOLD, BMS_COMMAND_MENU, true},
        {"counted only while the menu is open", 62, ACTION_READY, 0, BMS_DANCE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTextField({"ib"});
        CPlayerCharacter& unit = Player(8);
        Kinds(unit, {ITEM_RIBBON});
        Give(unit, c.ribbon);
        Player(1).actionState = c.allyState;
        Player(1).trapHold = c.trapHold;
        // The sub-state has to be set before the menu is built, because the ribbon check looks at
        // it: in BMS_DANCE even a suitable ally brings no offer.
        g_BattleMap.subState = c.subState;
        const Commands menu = BuildMenu(unit);
        EXPECT_EQ(std::count(menu.begin(), menu.end(), CMD_DANCE), c.dance ? 1 : 0);
    }
}

// Who may talk to whom is tied to the chapter: in chapter 1 unit 0 to unit 4, in chapter 2 units 1
// and 5 to unit 6, and in chapter 3 not even the pair from chapter 1. The partner must also still
// have the waiting status.
TEST_F(Menu, TalkToAWaitingAlly)
{
    struct Case {
        int32_t chapter;
        char who;
        char partner;
        int32_t ailment;
        bool talk;
    };
    const Case cases[] = {
        {1, 'a', 'e', STATUS_WAITING_ALLY, true},  {1, 'b', 'e', STATUS_WAITING_ALLY, false},
        {1, 'a', 'e', STATUS_NONE, false},         {2, 'f', 'g', STATUS_WAITING_ALLY, true},
        {2, 'b', 'g', STATUS_WAITING_ALLY, true},  {2, 'a', 'g', STATUS_WAITING_ALLY, false},
        {3, 'a', 'e', STATUS_WAITING_ALLY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("chapter ") + std::to_string(c.chapter) + " " + c.who);
        g_Chapter = c.chapter;
        // The two letters make a field of one row with the units side by side.
        LoadTextField({std::string{c.who, c.partner}});
        CPlayerCharacter& unit = Player(c.who - 'a');
        Player(c.partner - 'a').ailment = c.ailment;
        const Commands menu = BuildMenu(unit);
        EXPECT_EQ(std::count(menu.begin(), menu.end(), CMD_TALK), c.talk ? 1 : 0);
        if (c.talk) {
            // The offer also leaves the partner's unit number first in the ally list.
            EXPECT_EQ(unit.allyTargets[0], c.partner - 'a');
        }
    }
}

// Each direction has its own method, and their rules differ on purpose of this table: a visible
// tutorial event is accepted to the right but not below, and a hidden enemy stair below but not to
// the left. A flyer may use a low wall below it but not one above. Folding the four into one
// shared neighbour test would break these rows.
TEST_F(Menu, TrapCells)
{
    enum Thing { FREE, EVENT, TRAP, UNIT, OBJECT };
    struct Case {
        const char* what;
        int32_t dir;
        Thing thing;
        int32_t value;  // event type or object kind
        bool visible;
        bool flying;
        bool takes;
    };
    const Case cases[] = {
        {"a free cell", DIR_UP, FREE, 0, false, false, true},
        {"a tutorial event to the right, visible", DIR_RIGHT, EVENT, 232, true, false, true},
        {"a tutorial event below, visible", DIR_DOWN, EVENT, 232, true, false, false},
        {"a tutorial event below, hidden", DIR_DOWN, EVENT, 232, false, false, true},
        {"a hidden enemy stair below", DIR_DOWN, EVENT, 223, false, false, true},
        {"a hidden enemy stair to the left", DIR_LEFT, EVENT, 223, false, false, false},
        {"a turn trigger above, visible", DIR_UP, EVENT, 221, true, false, false},
        {"a pickup is no trigger", DIR_RIGHT, EVENT, 205, false, false, false},
        {"a chest blocks", DIR_RIGHT, EVENT, 200, false, false, false},
        {"a trap", DIR_LEFT, TRAP, 0, false, false, false},
        {"a unit", DIR_UP, UNIT, 0, false, false, false},
        {"grass", DIR_UP, OBJECT, 6, false, false, true},
        {"a low wall", DIR_UP, OBJECT, 7, false, false, false},
        {"a low wall below a flyer", DIR_DOWN, OBJECT, 7, false, true, true},
        {"a hole below a flyer", DIR_DOWN, OBJECT, 9, false, true, false},
        {"a low wall above a flyer", DIR_UP, OBJECT, 7, false, true, false},
        {"a visible pickup below a flyer", DIR_DOWN, EVENT, 205, true, true, true},
    };
    // The order matters: the check below picks the method with dir / 2 - 1, so directions 2, 4, 6
    // and 8 lead to entries 0 to 3, which are down, left, right and up.
    bool (CPlayerCharacter::*const asks[])() = {&CPlayerCharacter::CanSetTrapDown, &CPlayerCharacter::CanSetTrapLeft,
                                                &CPlayerCharacter::CanSetTrapRight, &CPlayerCharacter::CanSetTrapUp};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTextField({"...", ".a.", "..."});
        CPlayerCharacter& unit = Player(0);
        unit.flying = c.flying ? 1 : 0;
        int32_t x, y;
        // x and y have no value until NeighbourCell fills them, so the case must end here if the
        // call fails.
        ASSERT_TRUE(NeighbourCell(1, 1, c.dir, x, y));
        switch (c.thing) {
        case FREE: break;
        case EVENT: PutEvent(x, y, c.value, c.visible); break;
        case TRAP: PutTrap(x, y, false); break;
        case UNIT: PutEnemy(x, y); break;
        case OBJECT: PutTerrain(x, y, c.value); break;
        }
        RebuildLayers();
        EXPECT_EQ((unit.*asks[c.dir / 2 - 1])(), c.takes);
    }
}

// The trap command needs both a trap with uses left and a neighbouring cell that takes it. The
// first half removes the uses, the second the cells.
TEST_F(Menu, TrapCommand)
{
    LoadTextField({"...", ".a.", "..."});
    CPlayerCharacter& unit = Player(0);
    Kinds(unit, {ITEM_DAGGER, ITEM_TRAP});
    const int32_t trap = Give(unit, 100);
    EXPECT_EQ(BuildMenu(unit), (Commands{CMD_TRAP, CMD_ITEM, CMD_WAIT}));
    // Once spent, the trap no longer brings its own command, but it still lies in the bag, so the
    // item command remains.
    g_ItemPool.PlayerItem(trap)->usesSpent = 5;
    EXPECT_EQ(BuildMenu(unit), (Commands{CMD_ITEM, CMD_WAIT}));

    // Walled in: no cell takes a trap.
    LoadTextField({".w.", "wab", ".w."});
    CPlayerCharacter& walled = Player(0);
    Kinds(walled, {ITEM_TRAP});
    Give(walled, 100);
    EXPECT_EQ(BuildMenu(walled), (Commands{CMD_TRADE, CMD_ITEM, CMD_WAIT}));
}

// Carry and drop exclude each other: unit 13 gets carry with empty hands and drop when it holds a
// comrade and has a free cell. Unit 3 is shown pushing an enemy and unit 12 a comrade. No attack
// is offered even beside an enemy, because none of these units holds a weapon.
TEST_F(Menu, CarryPushAndTrade)
{
    struct Case {
        const char* what;
        Grid field;
        char who;
        int32_t carried;  // unit 13's comrade, -1 none
        int32_t trapHold;  // of the first enemy
        Commands menu;
    };
    const Case cases[] = {
        {"unit 13 beside a comrade carries", {"nc."}, 'n', -1, 0, {CMD_CARRY, CMD_TRADE, CMD_WAIT}},
        {"beside an enemy it does not", {"nE."}, 'n', -1, 0, {CMD_WAIT}},
        {"carrying, it drops on a free cell", {"n.."}, 'n', 2, 0, {CMD_DROP, CMD_WAIT}},
        {"carrying, walled in, no drop", {"nw"}, 'n', 2, 0, {CMD_WAIT}},
        {"unit 3 pushes an enemy", {"dE"}, 'd', -1, 0, {CMD_PUSH, CMD_WAIT}},
        {"not one caught in a trap", {"dE"}, 'd', -1, TRAP_HOLD_LEGHOLD, {CMD_WAIT}},
        {"unit 12 pushes a comrade", {"m.", "a."}, 'm', -1, 0, {CMD_PUSH, CMD_TRADE, CMD_WAIT}},
        {"unit 0 pushes nobody", {"aE"}, 'a', -1, 0, {CMD_WAIT}},
        {"a comrade two cells away is no trade partner", {"a.b"}, 'a', -1, 0, {CMD_WAIT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTextField(c.field);
        CPlayerCharacter& unit = Player(c.who - 'a');
        unit.carriedUnit = c.carried;
        // Several fields have no enemy, so the list must be checked before its first entry is
        // used.
        if (!g_Field.enemies.empty())
            g_Field.enemies[0]->trapHold = c.trapHold;
        EXPECT_EQ(BuildMenu(unit), c.menu);
    }
}

// The neighbours are units 3, 10, 5 and 1. All four are counted, but the scene has room for one
// partner, and the highest index wins whatever side it stands on: here unit 10, on the left.
TEST_F(Menu, TradePartnerIsTheLastComradeInIndexOrder)
{
    LoadTextField({".d.", "kaf", ".b."});
    CPlayerCharacter& unit = Player(0);
    BuildMenu(unit);
    EXPECT_EQ(unit.tradeCount, 4);
    EXPECT_EQ(g_BattleScene.enemyUnit, 10);
}

// 25 enemies are in range but the list must stop at 20 entries, or it would write past its end.
// The first 20 by number are kept and the rest are left out without an error.
TEST_F(Menu, TargetListsHoldTwenty)
{
    LoadTextField({"......", "......", "...g..", "......", "......", "......"});
    CPlayerCharacter& unit = Player(6);
    // The enemies fill rows 0 and 1, then go on from row 3, leaving out row 2 where the unit
    // stands: number 11 is at (5, 1) and number 12 at (0, 3). The farthest is 6 cells away, well
    // within the range of 10.
    for (int i = 0; i < 25; ++i)
        PutEnemy(i % 6, i < 12 ? i / 6 : i / 6 + 1);
    RebuildLayers();
    unit.rangeMin = 1;
    unit.rangeMax = 10;
    // The check is called directly, with the range set by hand, so no staff is needed in the bag.
    unit.CheckStatusStaff();
    EXPECT_EQ(unit.targetCount, 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(unit.enemyTargets[i], i);
    EXPECT_EQ(unit.commandFlags[CMD_STAFF], CMD_STAFF);
}

// Two counts hold back decide and cancel, and both must be far enough. During the first five
// frames the buttons are ignored without a sound. On the sixth the menu's own count is reached but
// stateFrames is still 2, so the decide works only on the seventh, with stateFrames at 3.
TEST_F(Menu, DecideAndCancelWaitForTheMenusSixthFrame)
{
    LoadTextField({"a.."});
    CPlayerCharacter& unit = Player(0);
    BuildMenu(unit);
    unit.menuFrames = 0;
    for (int frame = 1; frame <= 5; ++frame) {
        Frame(unit, &CPlayerCharacter::UpdateCommandMenu, INPUT_BUTTON1 | INPUT_BUTTON2);
        EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU) << frame;
    }
    EXPECT_TRUE(TakeSounds().empty());
    // The sub-state's own count must have reached 3 as well.
    g_BattleMap.stateFrames = 2;
    Frame(unit, &CPlayerCharacter::UpdateCommandMenu, INPUT_BUTTON1);
    EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
    g_BattleMap.stateFrames = 3;
    Frame(unit, &CPlayerCharacter::UpdateCommandMenu, INPUT_BUTTON1);
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    EXPECT_EQ(TakeSounds(), (std::vector<int>{SE_SHAKI}));
    // The menu's count rises on every frame, including those on which the buttons were ignored.
    EXPECT_EQ(unit.menuFrames, 7);
}

// The menu holds trade, item and wait. Up from 0 leads to 2, and down from 2 leads back to 0.
TEST_F(Menu, CursorWrapsWithinTheMenu)
{
    LoadTextField({"ab."});
    CPlayerCharacter& unit = Player(0);
    Give(unit, 150);
    BuildMenu(unit);
    ASSERT_EQ(unit.menuCount, 3);
    // Starting the count at 0 puts all five steps inside the wait for decide and cancel, which
    // shows that the cursor keys are not held back.
    unit.menuFrames = 0;
    const struct {
        uint16_t button;
        int32_t cursor;
    } steps[] = {{INPUT_UP, 2}, {INPUT_DOWN, 0}, {INPUT_DOWN, 1}, {INPUT_DOWN, 2}, {INPUT_DOWN, 0}};
    for (const auto& step : steps) {
        Frame(unit, &CPlayerCharacter::UpdateCommandMenu, step.button);
        EXPECT_EQ(unit.menuCursor, step.cursor);
    }
    EXPECT_EQ(TakeSounds(), std::vector<int>(5, SE_CURCOR1));

    // An empty menu keeps the cursor at 0 and a decide chooses nothing.
    unit.menuCount = 0;
    // The count is put past the wait, so that it is the empty menu, not the menu's own count, that
    // stops the decide below.
    unit.menuFrames = 10;
    Frame(unit, &CPlayerCharacter::UpdateCommandMenu, INPUT_DOWN);
    EXPECT_EQ(unit.menuCursor, 0);
    // Whatever the down press played is thrown away here, so the last check speaks for the decide
    // alone.
    TakeSounds();
    Frame(unit, &CPlayerCharacter::UpdateCommandMenu, INPUT_BUTTON1);
    EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
    EXPECT_TRUE(TakeSounds().empty());
}

// Each command is placed in a menu of one entry and chosen in a single frame. The 9 and 99 are
// markers for scene fields that the command must leave alone: attack sets only the left side,
// trade is the one row that sets the right side too, and only staff, dance, trap and item name the
// unit as actor.
TEST_F(Menu, EachCommandHandsOver)
{
    struct Case {
        int32_t command;
        int32_t subState;
        int32_t leftSide;  // 9: left as it was
        int32_t rightSide;
        bool actor;  // firstStriker 1 and playerUnit = the unit
    };
    const Case cases[] = {
        {CMD_ATTACK, BMS_ATTACK, 1, 9, false},       {CMD_STAFF, BMS_STAFF, 0, 9, true},
        {CMD_DANCE, BMS_DANCE, 0, 9, true},          {CMD_TRADE, BMS_TRADE_SELECT, 0, 0, false},
        {CMD_PUSH, BMS_PUSH, 0, 9, false},           {CMD_CARRY, BMS_CARRY, 0, 9, false},
        {CMD_DROP, BMS_DROP, 0, 9, false},           {CMD_CHEST, BMS_CHEST, 9, 9, false},
        {CMD_DOOR, BMS_DOOR, 9, 9, false},           {CMD_BLOCK, BMS_BLOCK, 9, 9, false},
        {CMD_HOUSE, BMS_VISIT, 9, 9, false},         {CMD_TALK, BMS_TALK_COMMAND, 9, 9, false},
        {CMD_WITHDRAW, BMS_WITHDRAW, 9, 9, false},   {CMD_SEIZE, BMS_STAGE_CLEAR, 9, 9, false},
        {CMD_SHOP, BMS_SHOP, 9, 9, false},           {CMD_TRAP, BMS_TRAP_SET, 3, 9, true},
        {CMD_ITEM, BMS_ITEM, 4, 9, true},            {CMD_WAIT, BMS_PLAYER_IDLE, 9, 9, false},
        {CMD_STAND_GUARD, BMS_PLAYER_IDLE, 9, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        LoadTextField({".c."});
        PutEvent(1, 0, 224);  // the house to visit
        RebuildLayers();
        CPlayerCharacter& unit = Player(2);
        unit.menuCommands[0] = c.command;
        unit.menuCount = 1;
        unit.menuFrames = 10;
        g_BattleMap.subState = BMS_COMMAND_MENU;
        // The count is high enough for the decide to be taken, and not 0, so that the check below
        // shows the new sub-state starting its own count.
        g_BattleMap.stateFrames = 5;
        g_BattleScene.leftSide = g_BattleScene.rightSide = 9;
        g_BattleScene.firstStriker = 0;
        g_BattleScene.playerUnit = 99;
        TakeSounds();
        Frame(unit, &CPlayerCharacter::UpdateCommandMenu, INPUT_BUTTON1);
        EXPECT_EQ(g_BattleMap.subState, c.subState);
        EXPECT_EQ(g_BattleMap.stateFrames, 0);
        EXPECT_EQ(g_BattleScene.leftSide, c.leftSide);
        EXPECT_EQ(g_BattleScene.rightSide, c.rightSide);
        EXPECT_EQ(g_BattleScene.firstStriker, c.actor ? 1 : 0);
        EXPECT_EQ(g_BattleScene.playerUnit, c.actor ? 2 : 99);
        EXPECT_EQ(TakeSounds(), (std::vector<int>{SE_SHAKI}));
        // Wait and stand guard are the only commands that end the unit's action at once; after the
        // others it is still ready, and the next sub-state decides.
        const bool ends = c.command == CMD_WAIT || c.command == CMD_STAND_GUARD;
        EXPECT_EQ(unit.actionState, ends ? ACTION_DONE : ACTION_READY);
        EXPECT_EQ(g_PlayerActionCount, ends ? 1 : 0);
        EXPECT_EQ(unit.standGuard, c.command == CMD_STAND_GUARD ? 1 : 0);
        // Cleared by hand so that the case after a wait starts from 0 again.
        g_PlayerActionCount = 0;
    }
}

// The bag holds two daggers and the equipped one is spent. Choosing attack must switch to the
// usable one before targets are picked, and equipChanged records that the switch took place.
TEST_F(Menu, AttackReequipsTheWeaponsKind)
{
    LoadTextField({"aE"});
    CPlayerCharacter& unit = Player(0);
    Kinds(unit, {ITEM_DAGGER});
    const int32_t spent = Give(unit, 1);
    const int32_t fresh = Give(unit, 2);
    g_ItemPool.PlayerItem(spent)->usesSpent = 20;  // spent but kept: it restores each chapter
    unit.equippedItem = spent;
    unit.menuCommands[0] = CMD_ATTACK;
    unit.menuCount = 1;
    unit.menuFrames = 10;
    Frame(unit, &CPlayerCharacter::UpdateCommandMenu, INPUT_BUTTON1);
    EXPECT_EQ(unit.equippedItem, fresh);
    EXPECT_EQ(unit.equipChanged, 1);
}

// The offer can come from either event layer of the cell, so the visit has to go to the house that
// is still open and not simply to the first event. With a visited house, run state 3, on the first
// layer, the one on the second must be activated and the first must not.
TEST_F(Menu, TheHouseThatMadeTheOfferIsVisited)
{
    struct Case {
        const char* what;
        int32_t firstType;   // 0: nothing on the first layer
        int32_t firstRunState;
        int visited;  // which event gets Activate: 0 the first, 1 the second
    };
    const Case cases[] = {
        {"a house on the second layer under a trigger", 221, 0, 1},
        {"a house on the second layer under a visited house", 224, 3, 1},
        {"a house on the first layer", 224, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTextField({"a"});
        RecordingEvent* first = PutEvent<RecordingEvent>(0, 0, c.firstType);
        first->runState = c.firstRunState;
        RecordingEvent* second = PutEvent<RecordingEvent>(0, 0, 224);
        RebuildLayers();
        // The layer holds the event's index, so 1 confirms that the second event really lies on
        // the second layer. Without that the cases would prove nothing.
        ASSERT_EQ(g_Field.Cell(LAYER_EVENT2_INDEX, 0, 0), 1);
        CPlayerCharacter& unit = Player(0);
        EXPECT_EQ(BuildMenu(unit), (Commands{CMD_HOUSE, CMD_WAIT}));
        unit.menuFrames = 10;
        g_BattleMap.stateFrames = 10;
        Frame(unit, &CPlayerCharacter::UpdateCommandMenu, INPUT_BUTTON1);
        EXPECT_EQ(g_BattleMap.subState, BMS_VISIT);
        EXPECT_EQ(first->activations, c.visited == 0 ? 1 : 0);
        EXPECT_EQ(second->activations, c.visited == 1 ? 1 : 0);
    }
}

// The traps at (1, 0) and (1, 2) also lie within two cells of unit 1 at (0, 1). That they stay
// hidden when unit 1 waits shows that the look around belongs to unit 0 and does not depend on
// distance alone.
TEST_F(Menu, WaitingUnitZeroRevealsTraps)
{
    for (int32_t selected : {0, 1}) {
        SCOPED_TRACE(selected);
        LoadTextField({"a^.^", "b...", ".^.."});
        // The selected unit has to match the one whose menu is run.
        g_Field.selectedUnit = selected;
        CPlayerCharacter& unit = Player(selected);
        unit.menuCommands[0] = CMD_WAIT;
        unit.menuCount = 1;
        unit.menuFrames = 10;
        g_BattleMap.stateFrames = 10;
        Frame(unit, &CPlayerCharacter::UpdateCommandMenu, INPUT_BUTTON1);
        // Unit 0's 5 x 5 square holds the traps at (1, 0) and (1, 2); (3, 0) lies beyond it.
        EXPECT_EQ(g_Field.traps[0]->visible, selected == 0 ? 1 : 0);
        EXPECT_EQ(g_Field.traps[1]->visible, 0);
        EXPECT_EQ(g_Field.traps[2]->visible, selected == 0 ? 1 : 0);
    }
}

// Going back needs both canUndoMove and an action state that still allows it: a unit that has
// traded stays where it is even with canUndoMove set. The cancel sound is played either way, so
// only the position and the sub-state tell the two outcomes apart.
TEST_F(Menu, CancelPutsTheUnitBackOnlyWhileItMayUndo)
{
    struct Case {
        uint8_t canUndoMove;
        int32_t actionState;
        bool back;
    };
    for (const Case& c : {Case{1, ACTION_READY, true}, Case{1, ACTION_MOVING_ON, true}, Case{1, ACTION_TRADED, false},
                          Case{0, ACTION_READY, false}}) {
        SCOPED_TRACE(std::to_string(c.canUndoMove) + " " + std::to_string(c.actionState));
        LoadTextField({"....", "...a"});
        CPlayerCharacter& unit = Player(0);
        // The origin differs from the unit's cell (3, 1) in both column and row, so a return that
        // restores just one of them fails.
        unit.originX = 1;
        unit.originY = 0;
        unit.canUndoMove = c.canUndoMove;
        unit.actionState = c.actionState;
        BuildMenu(unit);
        unit.menuFrames = 10;
        g_BattleMap.subState = BMS_COMMAND_MENU;
        g_BattleMap.stateFrames = 10;
        g_MapCursor.cellX = 3;
        g_MapCursor.cellY = 1;
        TakeSounds();
        Frame(unit, &CPlayerCharacter::UpdateCommandMenu, INPUT_BUTTON2);
        EXPECT_EQ(TakeSounds(), (std::vector<int>{SE_FOCUS_CANCEL}));
        EXPECT_EQ(g_BattleMap.subState, c.back ? BMS_PLAYER_IDLE : BMS_COMMAND_MENU);
        EXPECT_EQ(unit.cellX, c.back ? 1 : 3);
        EXPECT_EQ(unit.cellY, c.back ? 0 : 1);
        // Cells are 60 pixels apart, so two columns back from 360 is 240. The drawn position has
        // to follow the cell, or the unit would be shown where it no longer stands.
        EXPECT_EQ(unit.pixelX, c.back ? 240.0f : 360.0f);
        // The map cursor must end on the unit in both outcomes; after a return it has to move from
        // (3, 1) to (1, 0) as well.
        EXPECT_EQ(g_MapCursor.cellX, unit.cellX);
        EXPECT_EQ(g_MapCursor.cellY, unit.cellY);
    }
}
