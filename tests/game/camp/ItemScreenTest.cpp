// The item sub-screen's rules without the engine: each mode as a sequence of
// frames with the slots, holders, equipped weapon and pool lists before and
// after, the bag list movement as a table, and a table of hostile states
// that a save or a stage can leave behind.
#include "game/camp/ItemScreen.h"
#include "game/camp/Preparation.h"

#include "tests/game/camp/ItemTestWorld.h"

#include <climits>

namespace {

using Sounds = std::vector<std::string>;
using SlotList = std::vector<int32_t>;

// Runs the item screen one update at a time on the world that ItemTestWorld builds, planting
// cursors and modes in the global g_Prep* and g_Bag* variables and reading the results back from
// the same globals, the units' slots and the item pool. Tests reach a command through the unit
// list, then send presses that each include a release frame. The derived BagList fixture mostly
// skips the menu and updates the bag list directly. Since the state is global, it is reset before
// and after each test, and recorded sounds are drained so that a check hears just its own steps.
class ItemScreen : public ItemTestWorld {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the loop below walks g_Field.players and
        // changes the units in it.
        ItemTestWorld::SetUp();
        ResetPreparation();
        g_PrepScreen = PREP_ITEMS;
        // Each unit starts unlisted and able to use the three weapon kinds the tests hand out, so
        // a given weapon can become the equipment. The cap of 30 is the limit that the stat item
        // test runs into.
        for (CPlayerCharacter* unit : g_Field.players) {
            unit->joined = 0;
            unit->usableKinds[0] = ITEM_DAGGER;
            unit->usableKinds[1] = ITEM_KNIGHT_SWORD;
            unit->usableKinds[2] = ITEM_BOW;
            std::fill(std::begin(unit->statCaps), std::end(unit->statCaps), 30);
        }
        // With units 0, 1 and 2 joined, a row in the unit list equals the unit's id. Tests that
        // join a unit further on, such as 5, lose that match.
        Join({0, 1, 2});
    }
    void TearDown() override
    {
        ResetPreparation();
        ItemTestWorld::TearDown();
    }

    static void Join(std::initializer_list<int32_t> ids)
    {
        // Flags are set here and none are cleared, so a call adds to the units joined in SetUp. A
        // test that wants fewer units must zero `joined` itself.
        for (int32_t id : ids)
            Unit(id).joined = 1;
    }

    // One frame of the screen with `now` down.
    void Frame(uint16_t now)
    {
        SetButtons(now);
        UpdateItemMenu();
    }
    // A press and its release.
    void Press(uint16_t button)
    {
        Frame(button);
        // The release makes the next press of the same button a new one. Without it, a second
        // press would count as a held key, which moves a cursor at the repeat rate only.
        Frame(0);
    }
    // The screen on unit `id`'s command list, at command `command`.
    void OnCommand(int32_t row, int32_t command)
    {
        // `row` is a position among the joined units, not a unit id: with 0, 1, 2 and 5 joined,
        // row 3 is unit 5.
        g_PrepUnitCursor = row;
        g_PrepItemMode = ITEM_MODE_UNIT;
        // An idle frame lets the screen take the planted cursor and see all buttons up before the
        // decide press.
        Frame(0);
        Press(INPUT_BUTTON1);
        // A failed ASSERT in a helper leaves the helper, not the test, so the calling test would
        // carry on with the command unset.
        ASSERT_EQ(g_PrepItemMode, ITEM_MODE_COMMAND);
        g_PrepItemCommand = command;
        // Throws away the sounds made on the way here, so the caller's next Heard() holds just
        // what follows.
        Heard();
    }
};

// ---- Mode 0 and 1 -----------------------------------------------------------------------

TEST_F(ItemScreen, TheUnitListWrapsWithItsSoundsAndDecideOpensTheCommands)
{
    Join({5});  // listed: 0, 1, 2, 5
    // The last two rows plant a cursor outside the four-row list with no key down: 9 is past the
    // end and becomes row 0, while -4 is below zero and becomes row 3, which is unit 5. Neither
    // correction makes a sound.
    const struct {
        int32_t row;
        uint16_t key;
        int32_t row2;
        int32_t unit;
        Sounds sounds;
    } cases[] = {
        {0, INPUT_DOWN, 1, 1, {"cursor2"}}, {3, INPUT_DOWN, 0, 0, {"cursor2"}}, {0, INPUT_UP, 3, 5, {"cursor2"}},
        {2, 0, 2, 2, {}},                   {9, 0, 0, 0, {}},                   {-4, 0, 3, 5, {}},
    };
    for (const auto& c : cases) {
        g_PrepUnitCursor = c.row;
        g_PrepItemMode = ITEM_MODE_UNIT;
        Frame(c.key);
        Frame(0);
        EXPECT_EQ(g_PrepUnitCursor, c.row2) << c.row << " key " << c.key;
        EXPECT_EQ(g_PrepUnit, c.unit) << c.row << " key " << c.key;
        EXPECT_EQ(Heard(), c.sounds) << c.row << " key " << c.key;
    }
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_PrepItemMode, ITEM_MODE_COMMAND);
    Press(INPUT_BUTTON2);
    EXPECT_EQ(g_PrepItemMode, ITEM_MODE_UNIT);
    EXPECT_EQ(g_PrepScreen, PREP_ITEMS);
    Press(INPUT_BUTTON2);
    EXPECT_EQ(g_PrepScreen, PREP_TOP_MENU);
    // Three presses give one sound: opening the commands and going back to the unit list are
    // silent, and leaving the page plays the cancel sound.
    EXPECT_EQ(Heard(), Sounds{"focus_cancel"});
}

TEST_F(ItemScreen, AHeldDirectionRepeatsFromTheSeventeenthHeldFrameEveryFourth)
{
    // Fourteen listed units give the cursor room: the press and three repeats end on row 4, so no
    // wrap confuses the count.
    for (int32_t id = 3; id < 14; ++id)
        Unit(id).joined = 1;
    g_PrepUnitCursor = 0;
    // This is the press itself and moves at once. The loop counts the held frames after it, so
    // frame 1 is the second frame with the key down.
    Frame(INPUT_DOWN);
    std::vector<int> moves;
    int32_t row = g_PrepUnitCursor;
    for (int frame = 1; frame <= 28; ++frame) {
        Frame(INPUT_DOWN);
        if (g_PrepUnitCursor != row)
            moves.push_back(frame);
        row = g_PrepUnitCursor;
    }
    // The first repeat comes on the 20th frame after the press and the next ones four frames
    // apart.
    EXPECT_EQ(moves, (std::vector<int>{20, 24, 28}));
    // The first move and the repeats sound different: cursor2 for the press, cursor3 for each
    // repeated step.
    Sounds expected = {"cursor2", "cursor3", "cursor3", "cursor3"};
    EXPECT_EQ(Heard(), expected);
    Frame(0);
    EXPECT_EQ(g_ItemKeyRepeat, 0);
}

TEST_F(ItemScreen, WithNoListedUnitOnlyCancelDoesAnything)
{
    for (CPlayerCharacter* unit : g_Field.players)
        unit->joined = 0;
    // A leftover id of a unit that is not joined. Decide must not open the command list for it
    // when the list is empty.
    g_PrepUnit = 4;
    for (uint16_t key : {INPUT_DOWN, INPUT_UP, INPUT_BUTTON1}) {
        Press(key);
        EXPECT_EQ(g_PrepItemMode, ITEM_MODE_UNIT);
        EXPECT_EQ(g_PrepUnitCursor, 0);
        EXPECT_EQ(g_PrepScreen, PREP_ITEMS);
    }
    EXPECT_TRUE(Heard().empty());
    Press(INPUT_BUTTON2);
    EXPECT_EQ(g_PrepScreen, PREP_TOP_MENU);
    EXPECT_EQ(Heard(), Sounds{"focus_cancel"});
}

TEST_F(ItemScreen, CommandsWrapAndEachDecideOpensItsMode)
{
    const struct {
        int32_t command;
        int32_t mode;
    } cases[] = {{0, ITEM_MODE_EXCHANGE_PARTNER}, {1, ITEM_MODE_DEPOSIT}, {2, ITEM_MODE_RECEIVE}, {3, ITEM_MODE_USE},
                 {4, ITEM_MODE_SWAP},             {5, ITEM_MODE_COMMAND},  // deposit all is one frame
                 {6, ITEM_MODE_LIST}};
    for (const auto& c : cases) {
        OnCommand(0, c.command);
        // Values that differ from the expected 720 and 0, so the checks below prove that opening a
        // bag mode resets the panel and the tab.
        g_BagPanelY = 400;
        g_BagTab = 3;
        Press(INPUT_BUTTON1);
        EXPECT_EQ(g_PrepItemMode, c.mode) << c.command;
        // Deposit, receive and list are the commands that show the bag, so they are the ones
        // checked for a fresh panel position and first tab.
        if (c.command == 1 || c.command == 2 || c.command == 6) {
            EXPECT_EQ(g_BagPanelY, 720.0f) << c.command;
            EXPECT_EQ(g_BagTab, 0) << c.command;
        }
    }
    OnCommand(0, 6);
    Press(INPUT_DOWN);
    EXPECT_EQ(g_PrepItemCommand, 0);
    Press(INPUT_UP);
    EXPECT_EQ(g_PrepItemCommand, 6);
    EXPECT_EQ(Heard(), (Sounds{"cursor2", "cursor2"}));
}

TEST_F(ItemScreen, ReceiveIsRefusedWithTheCancelSoundWhileFiveItemsAreHeld)
{
    // Five items fill all the slots, so there is no room for anything from the bag.
    for (int i = 0; i < 5; ++i)
        Give(0, 4);
    OnCommand(0, ITEM_CMD_RECEIVE);
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_PrepItemMode, ITEM_MODE_COMMAND);
    EXPECT_EQ(Heard(), Sounds{"focus_cancel"});
}

TEST_F(ItemScreen, ExchangeIsRefusedBelowTwoListedUnits)
{
    // Leaves unit 0 as the one listed unit, so there is no row on which a partner cursor could
    // rest.
    Unit(1).joined = 0;
    Unit(2).joined = 0;
    OnCommand(0, ITEM_CMD_EXCHANGE);
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_PrepItemMode, ITEM_MODE_COMMAND);
    EXPECT_EQ(Heard(), Sounds{"focus_cancel"});
}

// ---- Exchange -----------------------------------------------------------------------------

TEST_F(ItemScreen, ThePartnerCursorSkipsTheUnitsOwnRow)
{
    Join({3});  // listed 0, 1, 2, 3
    // The cursor starts on the first row that is not the unit's own and steps over that row in
    // both directions. For unit row 2 it starts at 0, goes down to 1, skips 2 to reach 3, then
    // comes back up to 1 and 0. For unit row 0, down from 3 wraps past 0 to 1, and up from 1 wraps
    // to 3.
    const struct {
        int32_t unitRow;
        int32_t startRow;  // where decide on 交換 puts the partner cursor
        std::vector<uint16_t> keys;
        std::vector<int32_t> rows;
    } cases[] = {
        {0, 1, {INPUT_DOWN, INPUT_DOWN, INPUT_DOWN, INPUT_UP}, {2, 3, 1, 3}},
        {2, 0, {INPUT_DOWN, INPUT_DOWN, INPUT_UP, INPUT_UP}, {1, 3, 1, 0}},
        {3, 0, {INPUT_UP, INPUT_DOWN, INPUT_DOWN, INPUT_DOWN}, {2, 0, 1, 2}},
    };
    for (const auto& c : cases) {
        OnCommand(c.unitRow, ITEM_CMD_EXCHANGE);
        Press(INPUT_BUTTON1);
        ASSERT_EQ(g_PrepItemMode, ITEM_MODE_EXCHANGE_PARTNER);
        EXPECT_EQ(g_PrepPartnerCursor, c.startRow) << c.unitRow;
        std::vector<int32_t> rows;
        for (uint16_t key : c.keys) {
            Press(key);
            rows.push_back(g_PrepPartnerCursor);
            // Units 0 to 3 are listed without a gap, so here the partner's id equals its row.
            EXPECT_EQ(g_PrepPartner, g_PrepPartnerCursor) << c.unitRow;
        }
        EXPECT_EQ(rows, c.rows) << c.unitRow;
        // One sound per press, including the presses that skip a row; the decide that opened the
        // mode adds none.
        EXPECT_EQ(Heard(), Sounds(c.keys.size(), "cursor3")) << c.unitRow;
    }
}

TEST_F(ItemScreen, WithTwoUnitsThePartnerCursorRestsOnlyOnTheOther)
{
    Unit(2).joined = 0;
    // The unit is on row 1 of two, so a step either way from row 0 meets its own row and ends on
    // row 0 again. The idle frame at the end of the key list must not move the cursor either.
    OnCommand(1, ITEM_CMD_EXCHANGE);
    Press(INPUT_BUTTON1);
    for (uint16_t key : std::initializer_list<uint16_t>{INPUT_DOWN, INPUT_UP, INPUT_UP, INPUT_DOWN, 0}) {
        Press(key);
        EXPECT_EQ(g_PrepPartnerCursor, 0);
        EXPECT_EQ(g_PrepPartner, 0);
    }
}

TEST_F(ItemScreen, ExchangingIntoAnEmptySlotGivesTheItemAwayAndNamesItsNewHolder)
{
    const int32_t sword = Give(0, 22);
    const int32_t dagger = Give(0, 4);
    const int32_t bow = Give(1, 8);
    // The equipment is the first usable weapon in slot order, so the sword in slot 0 is worn
    // rather than the dagger in slot 1.
    EXPECT_EQ(Unit(0).equippedItem, sword);
    OnCommand(0, ITEM_CMD_EXCHANGE);
    Press(INPUT_BUTTON1);  // partner: unit 1
    Press(INPUT_BUTTON1);  // mode 3
    ASSERT_EQ(g_PrepItemMode, ITEM_MODE_EXCHANGE_OWN_SLOT);
    Press(INPUT_BUTTON1);  // unit's slot 0, the sword
    ASSERT_EQ(g_PrepItemMode, ITEM_MODE_EXCHANGE_PARTNER_SLOT);
    Press(INPUT_DOWN);  // the partner's first empty slot
    EXPECT_EQ(g_PrepItemSlot2, 1);
    Press(INPUT_DOWN);  // wraps: the slots are 0 .. count
    EXPECT_EQ(g_PrepItemSlot2, 0);
    // Back from slot 0 to the empty slot 1, this time by wrapping upwards.
    Press(INPUT_UP);
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_PrepItemMode, ITEM_MODE_EXCHANGE_OWN_SLOT);
    // The sword leaves a gap in slot 0 and packing moves the dagger down into it, which also makes
    // the dagger the equipment.
    EXPECT_EQ(Slots(0), (SlotList{dagger, -1, -1, -1, -1}));
    EXPECT_EQ(Slots(1), (SlotList{bow, sword, -1, -1, -1}));
    // A holder is stored as the unit's id plus one, so unit 1 is 2. Zero means the bag, and -1
    // means that the item is gone.
    EXPECT_EQ(Holder(sword), 2);
    EXPECT_EQ(Holder(bow), 2);
    EXPECT_EQ(Unit(0).equippedItem, dagger);

    // The unit's empty slot takes the partner's item.
    Press(INPUT_DOWN);
    EXPECT_EQ(g_PrepItemSlot, 1);
    Press(INPUT_BUTTON1);
    // The partner cursor stood on slot 1 at the last exchange. That the bow is taken from slot 0
    // shows that it starts from the top each time this mode is entered.
    Press(INPUT_BUTTON1);  // partner slot 0, the bow
    EXPECT_EQ(Slots(0), (SlotList{dagger, bow, -1, -1, -1}));
    EXPECT_EQ(Slots(1), (SlotList{sword, -1, -1, -1, -1}));
    EXPECT_EQ(Holder(bow), 1);
    EXPECT_EQ(Unit(1).equippedItem, sword);
    Press(INPUT_BUTTON2);
    EXPECT_EQ(g_PrepItemMode, ITEM_MODE_EXCHANGE_PARTNER);
}

// ---- Deposit, receive, deposit all ------------------------------------------------------------

TEST_F(ItemScreen, DepositPutsTheSlotsItemInTheBagAndPacksTheSlots)
{
    const int32_t sword = Give(0, 22);
    const int32_t dagger = Give(0, 4);
    OnCommand(0, ITEM_CMD_DEPOSIT);
    Press(INPUT_BUTTON1);
    ASSERT_EQ(g_PrepItemMode, ITEM_MODE_DEPOSIT);
    Press(INPUT_BUTTON1);
    EXPECT_EQ(Slots(0), (SlotList{dagger, -1, -1, -1, -1}));
    EXPECT_EQ(Holder(sword), 0);
    EXPECT_EQ(Unit(0).equippedItem, dagger);
    EXPECT_EQ(g_ItemPool.kindCounts[0], 1);
    EXPECT_EQ(g_ItemPool.kindLists[0][0], sword);
    // The slot cursor wraps over the held items only.
    Press(INPUT_DOWN);
    // One item is left, so the cursor has one place to rest. Unlike in an exchange, the empty slot
    // after the held items cannot be chosen here.
    EXPECT_EQ(g_PrepItemSlot, 0);
    Press(INPUT_BUTTON1);
    // With no item held, decide changes nothing, so the bag count below stays at 2.
    Press(INPUT_BUTTON1);  // nothing left to deposit
    EXPECT_EQ(Slots(0), (SlotList{-1, -1, -1, -1, -1}));
    EXPECT_EQ(Unit(0).equippedItem, -1);
    EXPECT_EQ(g_ItemPool.kindCounts[0], 2);
    Press(INPUT_BUTTON2);
    EXPECT_EQ(g_PrepItemMode, ITEM_MODE_COMMAND);
}

TEST_F(ItemScreen, TakingTheFifthItemReturnsToTheCommandsInTheSameFrame)
{
    // Three held items leave slots 3 and 4 free: the first take must keep the mode open and the
    // second must end it.
    for (int i = 0; i < 3; ++i)
        Give(0, 4);
    const int32_t a = Give(-1, 22);
    const int32_t b = Give(-1, 8);
    OnCommand(0, ITEM_CMD_RECEIVE);
    Press(INPUT_BUTTON1);
    ASSERT_EQ(g_PrepItemMode, ITEM_MODE_RECEIVE);
    // An idle frame puts the entry under the cursor into selectedSerial, which is what decide then
    // takes.
    Frame(0);
    EXPECT_EQ(g_ItemPool.selectedSerial, a);
    // A single frame instead of a press, so that the mode is read before the release frame could
    // change it.
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(Unit(0).items[3], a);
    EXPECT_EQ(Holder(a), 1);
    EXPECT_EQ(g_PrepItemMode, ITEM_MODE_RECEIVE);
    Frame(0);
    // The sword has left the bag list, so the bow has moved up under the unmoved cursor.
    EXPECT_EQ(g_ItemPool.selectedSerial, b);
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(Unit(0).items[4], b);
    EXPECT_EQ(g_PrepItemMode, ITEM_MODE_COMMAND);
}

TEST_F(ItemScreen, DepositAllEmptiesTheSlotsAndLeavesTheUnitUnarmed)
{
    // Empty: back to the commands, nothing changed.
    OnCommand(0, ITEM_CMD_DEPOSIT_ALL);
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_PrepItemMode, ITEM_MODE_COMMAND);
    EXPECT_EQ(Slots(0), (SlotList{-1, -1, -1, -1, -1}));

    std::vector<int32_t> given;
    for (int number : {22, 4, 8, 150, 100})
        given.push_back(Give(0, number));
    // Makes sure that a weapon is worn before the deposit, so that the -1 checked afterwards is a
    // real change.
    ASSERT_NE(Unit(0).equippedItem, -1);
    // The command cursor still stands on deposit all after the empty run, so one press runs it
    // again.
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_PrepItemMode, ITEM_MODE_COMMAND);
    EXPECT_EQ(Slots(0), (SlotList{-1, -1, -1, -1, -1}));
    EXPECT_EQ(Unit(0).equippedItem, -1);
    for (int32_t index : given)
        EXPECT_EQ(Holder(index), 0) << index;
    // The five items spread over three lists: 22, 4 and 8 are weapons, 100 is a trap and 150 is a
    // consumable.
    EXPECT_EQ(g_ItemPool.kindCounts[KIND_LIST_WEAPONS], 3);
    EXPECT_EQ(g_ItemPool.kindCounts[KIND_LIST_TRAPS], 1);
    EXPECT_EQ(g_ItemPool.kindCounts[KIND_LIST_CONSUMABLES], 1);
}

// ---- Use and swap ------------------------------------------------------------------------

TEST_F(ItemScreen, UseRaisesAStatWithAStatItemAndNothingElse)
{
    const struct {
        int32_t number;
        int32_t strBefore;
        int32_t strAfter;
        bool kept;
        Sounds sounds;
    } cases[] = {
        {170, 6, 7, false, {"shaki"}},         // raises strength, spent and dropped
        {170, 30, 30, true, {"focus_cancel"}},  // at the cap: refused and kept
        {150, 6, 6, true, {}},                  // healing: nothing here
        {22, 6, 6, true, {}},                   // a weapon: nothing
    };
    for (const auto& c : cases) {
        // Every case gets a new world, which drops the settings made in SetUp. The joined flags,
        // weapon kind and stat caps therefore have to be set again before the item is given.
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        Join({0, 1});
        Unit(0).usableKinds[0] = ITEM_KNIGHT_SWORD;
        std::fill(std::begin(Unit(0).statCaps), std::end(Unit(0).statCaps), 30);
        Unit(0).maxHp = 20;
        // 5 of 20 hit points leaves room to heal, so an unchanged value shows that the healing
        // item did nothing, not that the unit was already full.
        Unit(0).hp = 5;
        Unit(0).stats[STAT_STR] = c.strBefore;
        const int32_t item = Give(0, c.number);
        OnCommand(0, ITEM_CMD_USE);
        Press(INPUT_BUTTON1);
        ASSERT_EQ(g_PrepItemMode, ITEM_MODE_USE);
        Press(INPUT_BUTTON1);
        EXPECT_EQ(Unit(0).stats[STAT_STR], c.strAfter) << c.number;
        EXPECT_EQ(Unit(0).hp, 5) << c.number;
        EXPECT_EQ(Unit(0).items[0] == item, c.kept) << c.number;
        // A kept item still names unit 0, stored as 1. A spent one has holder -1 and so belongs
        // neither to a unit nor to the bag.
        EXPECT_EQ(Holder(item), c.kept ? 1 : -1) << c.number;
        EXPECT_EQ(Heard(), c.sounds) << c.number;
        Press(INPUT_BUTTON2);
        EXPECT_EQ(g_PrepItemMode, ITEM_MODE_COMMAND);
    }
}

TEST_F(ItemScreen, SwapMovesAWeaponToTheTopWhereItBecomesTheEquipment)
{
    const int32_t trap = Give(0, 100);
    const int32_t dagger = Give(0, 4);
    const int32_t sword = Give(0, 22);
    // The trap in slot 0 is no weapon and is passed over, so the dagger in slot 1 is worn.
    EXPECT_EQ(Unit(0).equippedItem, dagger);
    OnCommand(0, ITEM_CMD_SWAP);
    Press(INPUT_BUTTON1);
    ASSERT_EQ(g_PrepItemMode, ITEM_MODE_SWAP);
    Press(INPUT_BUTTON1);  // first slot 0
    EXPECT_EQ(g_PrepSortStep, 1);
    // The second cursor starts at slot 0, so two steps reach the sword in slot 2.
    Press(INPUT_DOWN);
    Press(INPUT_DOWN);
    EXPECT_TRUE(Heard().empty());  // the second cursor is silent
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_PrepSortStep, 0);
    EXPECT_EQ(Slots(0), (SlotList{sword, dagger, trap, -1, -1}));
    EXPECT_EQ(Unit(0).equippedItem, sword);
    // Swapping with the first empty slot moves the item to the end once
    // compaction has packed the slots.
    Press(INPUT_UP);
    // Three items are held, so the first cursor runs over slots 0 to 3 and up from 0 wraps to the
    // empty slot 3.
    EXPECT_EQ(g_PrepItemSlot, 3);
    EXPECT_EQ(Heard(), Sounds{"curcor1"});
    Press(INPUT_BUTTON1);
    Press(INPUT_BUTTON1);  // second slot 0
    // The swap first gives empty, dagger, trap, sword; packing then closes the gap at the top.
    EXPECT_EQ(Slots(0), (SlotList{dagger, trap, sword, -1, -1}));
    EXPECT_EQ(Unit(0).equippedItem, dagger);
    Press(INPUT_BUTTON1);
    // Cancel during the second choice goes straight to the commands instead of back to the first
    // choice, and it must clear the step so that the next swap starts afresh.
    Press(INPUT_BUTTON2);
    EXPECT_EQ(g_PrepSortStep, 0);
    EXPECT_EQ(g_PrepItemMode, ITEM_MODE_COMMAND);
}

// ---- The bag list --------------------------------------------------------------------------

class BagList : public ItemScreen {
protected:
    // `count` daggers in the bag and the list view open on them.
    void OpenOn(int32_t count)
    {
        for (int i = 0; i < count; ++i)
            Give(-1, 4);
        // Give does not refresh the bag lists, so they are built before the view opens. Tests that
        // change the bag later build them again before the next Step.
        g_ItemPool.BuildBagKindLists();
        ResetItemListView();
    }
    void Step(uint16_t now)
    {
        SetButtons(now);
        UpdateBagList();
    }
};

TEST_F(BagList, MovesByRowsKeepingOneRowOfContext)
{
    // Eight rows show at once. The index and row count from 0 and the top from 1, so index = top -
    // 1 + row. With 9 entries the seventh step down keeps row 6 and scrolls to top 2, because one
    // more entry follows (2 - 1 + 6 = 7); the eighth reaches row 7 and entry 8. Further steps stop
    // there, as this list does not wrap.
    const struct {
        int32_t count;
        int downs;
        int ups;
        int32_t index, row, top, item;
    } cases[] = {
        {0, 1, 0, 0, 0, 1, -1},  {0, 0, 1, 0, 0, 1, -1},  {1, 3, 0, 0, 0, 1, 0},   {3, 1, 0, 1, 1, 1, 1},
        {3, 5, 0, 2, 2, 1, 2},   {8, 6, 0, 6, 6, 1, 6},   {8, 7, 0, 7, 7, 1, 7},   {8, 12, 0, 7, 7, 1, 7},
        {9, 6, 0, 6, 6, 1, 6},   {9, 7, 0, 7, 6, 2, 7},   {9, 8, 0, 8, 7, 2, 8},   {9, 9, 0, 8, 7, 2, 8},
        {9, 8, 1, 7, 6, 2, 7},   {9, 8, 7, 1, 1, 1, 1},   {9, 8, 8, 0, 0, 1, 0},   {20, 19, 0, 19, 7, 13, 19},
        {20, 12, 0, 12, 6, 7, 12}, {20, 19, 10, 9, 1, 9, 9}, {5, 0, 3, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        // A new world numbers its daggers from 0 again, so the expected item equals the index, or
        // is -1 for an empty list.
        ResetWorld();
        MakePlayers();
        OpenOn(c.count);
        for (int i = 0; i < c.downs; ++i) {
            Step(INPUT_DOWN);
            Step(0);
        }
        // Going up, the view scrolls once the cursor is on row 1. From entry 19 of 20 (top 13, row
        // 7), six steps reach row 1 and four more scroll the top to 9, which gives entry 9. Row 0
        // is used only when the top is 1.
        for (int i = 0; i < c.ups; ++i) {
            Step(INPUT_UP);
            Step(0);
        }
        const std::string at = std::to_string(c.count) + " entries, " + std::to_string(c.downs) + " down " +
                               std::to_string(c.ups) + " up";
        EXPECT_EQ(g_BagIndex[0], c.index) << at;
        EXPECT_EQ(g_BagRow[0], c.row) << at;
        EXPECT_EQ(g_BagTop[0], c.top) << at;
        EXPECT_EQ(g_ItemPool.selectedSerial, c.item) << at;
    }
}

TEST_F(BagList, AHeldKeyRepeatsAfterTwelveHeldFramesThenEveryFourth)
{
    // Thirty entries are more than the five moves need, so the end of the list cannot stop a
    // repeat.
    OpenOn(30);
    Step(INPUT_DOWN);
    std::vector<int> moves;
    int32_t index = g_BagIndex[0];
    for (int frame = 1; frame <= 25; ++frame) {
        Step(INPUT_DOWN);
        if (g_BagIndex[0] != index)
            moves.push_back(frame);
        index = g_BagIndex[0];
    }
    // Twelve held frames, then the thirteenth moves.
    EXPECT_EQ(moves, (std::vector<int>{13, 17, 21, 25}));
    Step(0);
    EXPECT_EQ(g_BagKeyRepeat, 0);
}

TEST_F(BagList, TabsWrapAndEachKeepsItsOwnPosition)
{
    OpenOn(4);
    Give(-1, 100);  // a trap
    g_ItemPool.BuildBagKindLists();
    Step(INPUT_DOWN);
    // Left comes right after down with no release between them; a newly pressed key acts at once
    // even so. Tab 0 wraps to 5, the last tab.
    Step(INPUT_LEFT);
    EXPECT_EQ(g_BagTab, 5);
    EXPECT_EQ(g_ItemPool.selectedSerial, -1);  // no usable in the bag
    Step(INPUT_RIGHT);
    Step(0);
    Step(INPUT_RIGHT);
    EXPECT_EQ(g_BagTab, 1);
    Step(0);
    Step(INPUT_RIGHT);
    Step(0);
    Step(INPUT_RIGHT);
    Step(0);
    EXPECT_EQ(g_BagTab, 3);
    // The daggers took items 0 to 3, so the trap on tab 3 is item 4.
    EXPECT_EQ(g_ItemPool.selectedSerial, 4);
    EXPECT_EQ(g_BagIndex[0], 1);
}

TEST_F(BagList, AnEmptyTabKeepsItsCursorAndAFillingTabIsReadInsideItsList)
{
    OpenOn(0);
    Step(INPUT_DOWN);
    Step(0);
    EXPECT_EQ(g_BagIndex[0], 0);
    EXPECT_EQ(g_BagRow[0], 0);
    // A deposit fills the tab: its first entry is under the cursor.
    const int32_t dagger = Give(-1, 4);
    g_ItemPool.BuildBagKindLists();
    Step(0);
    EXPECT_EQ(g_ItemPool.selectedSerial, dagger);
    // A take shortens a short list under a cursor on its last entry: the
    // entry past the list is not read and the cursor steps back.
    const int32_t second = Give(-1, 4);
    g_ItemPool.BuildBagKindLists();
    Step(INPUT_DOWN);
    EXPECT_EQ(g_ItemPool.selectedSerial, second);
    // Writing the holder by hand takes the dagger out of the bag without going through receive, so
    // nothing has adjusted the cursor before the next Step.
    g_ItemPool.PlayerItem(second)->holder = 1;
    g_ItemPool.BuildBagKindLists();
    // The index is still 1 and the list has one entry. This frame selects nothing and moves the
    // cursor back; the frame after it selects the remaining dagger.
    Step(0);
    EXPECT_EQ(g_ItemPool.selectedSerial, -1);
    EXPECT_EQ(g_BagRow[0], 0);
    EXPECT_EQ(g_BagIndex[0], 0);
    Step(0);
    EXPECT_EQ(g_ItemPool.selectedSerial, dagger);
}

TEST_F(BagList, TakingTheLastEntryOfALongListKeepsTheViewFull)
{
    Join({0});
    for (int i = 0; i < 11; ++i)
        Give(-1, 4);
    for (int i = 0; i < 9; ++i)
        Give(-1, 100);  // traps
    g_PrepUnit = 0;
    g_PrepItemMode = ITEM_MODE_RECEIVE;
    ResetBagList();
    // Tab 0 at its last entry, the trap tab in the middle.
    g_ItemPool.BuildBagKindLists();
    // Ten steps over eleven daggers end on index 10 at row 7, which makes the top 4 (4 - 1 + 7 =
    // 10).
    for (int i = 0; i < 10; ++i) {
        Frame(INPUT_DOWN);
        Frame(0);
    }
    g_BagTab = 3;
    // A consistent position, 2 - 1 + 3 = 4, in the middle of the nine traps, there to show that a
    // take on tab 0 leaves it alone.
    g_BagTop[3] = 2, g_BagRow[3] = 3, g_BagIndex[3] = 4;
    g_BagTab = 0;
    ASSERT_EQ(g_BagIndex[0], 10);
    ASSERT_EQ(g_BagTop[0], 4);
    const int32_t last = g_ItemPool.selectedSerial;
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(Holder(last), 1);
    // The top and the index step back together in the frame of the take, so the cursor stays on
    // row 7 (3 - 1 + 7 = 9) and no blank row opens at the bottom.
    EXPECT_EQ(g_BagTop[0], 3);
    EXPECT_EQ(g_BagIndex[0], 9);
    EXPECT_EQ(g_BagTop[3], 2);  // the trap tab only steps back at its end
    Frame(0);
    EXPECT_EQ(g_ItemPool.kindCounts[0], 10);
    EXPECT_EQ(g_BagRow[0], 7);
    EXPECT_EQ(g_ItemPool.selectedSerial, g_ItemPool.kindLists[0][9]);  // the new last entry, rows 0-7 full
}

TEST_F(BagList, ScrollClampsStepBackOnlyLongTabs)
{
    // A tab of eight entries or a view already at top 1 stays as it is. Otherwise the tabs differ:
    // tab 0 with 9 entries goes back from top 2 even with the index at 4, while tab 3 does so only
    // with the index on the last entry, 8. The index itself steps back only from the last entry.
    const struct {
        int32_t tab, count, top, index;
        int32_t top2, index2;
    } cases[] = {
        {0, 8, 1, 7, 1, 7},  {0, 9, 2, 8, 1, 7}, {0, 9, 2, 4, 1, 4},  {0, 12, 1, 3, 1, 3},
        {3, 9, 2, 8, 1, 7},  {3, 9, 2, 4, 2, 4}, {5, 20, 5, 19, 4, 18},
    };
    for (const auto& c : cases) {
        ResetBagList();
        g_BagTop[c.tab] = c.top;
        g_BagIndex[c.tab] = c.index;
        int32_t counts[kBagTabCount] = {};
        counts[c.tab] = c.count;
        ClampBagListScroll(counts);
        EXPECT_EQ(g_BagTop[c.tab], c.top2) << c.tab << " " << c.count << " " << c.top << " " << c.index;
        EXPECT_EQ(g_BagIndex[c.tab], c.index2) << c.tab << " " << c.count << " " << c.top << " " << c.index;
    }
}

// ---- States a save or a stage can leave ---------------------------------------------------------

TEST_F(ItemScreen, HostileStatesNeitherCrashNorReadOutsideTheLists)
{
    const int32_t sword = Give(0, 22);
    // Slots naming no item of the list; a holder naming nobody; a kind no
    // tab lists; uses spent beyond the maximum; more than 200 items of a
    // group.
    Unit(0).items[1] = 5000;
    Unit(0).items[3] = -77;
    Unit(1).items[0] = INT32_MAX;
    const int32_t stray = Give(-1, 4);
    g_ItemPool.PlayerItem(stray)->holder = 99;
    const int32_t oddKind = Give(-1, 8);
    g_ItemPool.PlayerItem(oddKind)->kind = 21;
    g_ItemPool.PlayerItem(Give(-1, 150))->usesSpent = 1000;
    for (int i = 0; i < 230; ++i)
        Give(-1, 4);
    // Each state mixes ids, rows, slots and tabs that lie outside their lists, and two use modes
    // that do not exist. The values at the int's ends matter because adding or subtracting one
    // before a range check would overflow, which is undefined for signed integers.
    const struct {
        int32_t mode, unit, partner, unitRow, partnerRow, slot, slot2, tab;
    } states[] = {
        {ITEM_MODE_COMMAND, 0, 1, 0, 1, 0, 0, 0},         {ITEM_MODE_EXCHANGE_PARTNER_SLOT, 0, 0, 0, 0, 1, 1, 0},
        {ITEM_MODE_EXCHANGE_PARTNER_SLOT, 0, 99, 0, 9, 7, -3, 0}, {ITEM_MODE_EXCHANGE_OWN_SLOT, -5, 1, 40, 1, 9, 0, 0},
        {ITEM_MODE_DEPOSIT, 0, 1, 0, 1, 1, 0, 0},         {ITEM_MODE_DEPOSIT, 14, 1, 0, 1, 0, 0, 9},
        {ITEM_MODE_RECEIVE, 0, 1, 0, 1, 0, 0, -4},        {ITEM_MODE_RECEIVE, 1000, 1, 0, 1, 0, 0, 5},
        {ITEM_MODE_USE, 0, 1, 0, 1, 1, 0, 0},             {ITEM_MODE_USE, -1, 1, 0, 1, 3, 0, 0},
        {ITEM_MODE_SWAP, 0, 1, 0, 1, 6, 9, 0},            {ITEM_MODE_DEPOSIT_ALL, 77, 1, 0, 1, 0, 0, 0},
        {ITEM_MODE_LIST, 0, 1, 0, 1, 0, 0, 77},           {ITEM_MODE_EXCHANGE_PARTNER, 0, 1, 0, 0, 0, 0, 0},
        {42, 0, 1, 0, 1, 0, 0, 0},                        {-3, 0, 1, 0, 1, 0, 0, 0},
        // Cursors at the int's ends.
        {ITEM_MODE_UNIT, 0, 1, INT32_MAX, 0, 0, 0, INT32_MIN},
        {ITEM_MODE_COMMAND, 0, 1, INT32_MIN, 0, 0, 0, 0},
        {ITEM_MODE_EXCHANGE_PARTNER, 0, 1, INT32_MIN, INT32_MAX, 0, 0, 0},
        {ITEM_MODE_EXCHANGE_OWN_SLOT, 0, 1, 0, 1, INT32_MAX, INT32_MIN, 0},
        {ITEM_MODE_SWAP, 0, 1, 0, 1, INT32_MIN, INT32_MAX, INT32_MAX},
        {ITEM_MODE_DEPOSIT, 0, 1, 0, 1, INT32_MAX, 0, 0},
    };
    for (const auto& s : states) {
        for (uint16_t key : std::initializer_list<uint16_t>{0, INPUT_DOWN, INPUT_UP, INPUT_RIGHT, INPUT_BUTTON1, INPUT_LEFT, INPUT_BUTTON1}) {
            // The state is planted again for every key, because the frames before may have
            // corrected it. The items are not restored, so later states also meet the slots and
            // bag that earlier ones left behind.
            g_PrepItemMode = s.mode;
            g_PrepUnit = s.unit;
            g_PrepPartner = s.partner;
            g_PrepUnitCursor = s.unitRow;
            g_PrepPartnerCursor = s.partnerRow;
            g_PrepItemSlot = s.slot;
            g_PrepItemSlot2 = s.slot2;
            g_PrepSortStep = s.mode == ITEM_MODE_SWAP ? 1 : 0;
            g_BagTab = s.tab;
            // The unit row also serves as the command cursor, so the command list gets the same
            // out-of-range values.
            g_PrepItemCommand = s.unitRow;
            g_BagTop[0] = 250;
            g_BagRow[0] = 40;
            Frame(key);
            // Drawing runs right after the frame, so it must cope with whatever the update left in
            // the cursors.
            DrawItemMenu();
            Frame(0);
            // The tab is checked in the three modes that show the bag; the others need not bring a
            // bad tab back into range.
            if (s.mode == ITEM_MODE_DEPOSIT || s.mode == ITEM_MODE_RECEIVE || s.mode == ITEM_MODE_LIST) {
                ASSERT_GE(g_BagTab, 0);
                ASSERT_LT(g_BagTab, kBagTabCount);
            }
            const int32_t selected = g_ItemPool.selectedSerial;
            // The selection must be either nothing or an item that the pool can find, since other
            // code looks it up by this number.
            ASSERT_TRUE(selected == -1 || g_ItemPool.PlayerItem(selected)) << selected;
        }
    }
    // The listing stops at 200 entries a group; a kind of no group is listed
    // nowhere.
    g_ItemPool.BuildUsableKindLists();
    // More than 200 weapons exist, counting the 230 daggers, so this count shows the cap and not
    // the number of items.
    EXPECT_EQ(g_ItemPool.kindCounts[KIND_LIST_WEAPONS], 200);
    for (int32_t t = 0; t < kBagTabCount; ++t)
        for (int32_t i = 0; i < g_ItemPool.kindCounts[t]; ++i)
            EXPECT_NE(g_ItemPool.kindLists[t][i], oddKind) << t;
    EXPECT_NE(sword, -1);
}

}  // namespace
