// The trade window frame by frame: the cursors over the items and the first
// empty slot, swaps with the moved items' holders and the inventories closed
// up, closing into the acting unit's command menu, and unit positions that
// name no unit.
#include "tests/game/unit/CommandTestWorld.h"

#include "game/unit/ItemTrade.h"

using namespace textfield;

namespace {

class Trade : public CommandTestWorld {
protected:
    void SetUp() override
    {
        // Runs first so that the base set-up cannot overwrite the trade state set below.
        CommandTestWorld::SetUp();
        LoadTextField({"ab"});
        g_BattleMap.subState = BMS_TRADE;
    }

    // Plays one frame. The counts are taken again beforehand because the tests and earlier swaps
    // change the slots, and the trigger is cleared afterwards so that a press does not carry over
    // into later code.
    static void Press(uint16_t buttons, int32_t acting = 0, int32_t partner = 1)
    {
        CountPlayerInventories();
        g_InputTrigger = buttons;
        UpdateItemTrade(acting, partner);
        g_InputTrigger = 0;
    }

    // Copies all slots, so one comparison covers the order of the items and the empty slots behind
    // them.
    static std::vector<int32_t> Slots(const CPlayerCharacter& unit)
    {
        return std::vector<int32_t>(unit.items, unit.items + kInventorySlots);
    }
};

}  // namespace

// The cursor can stand on each item and on one empty slot, within the five slots: 0 items give one
// position, 2 give three, 4 and 5 both give five. It wraps at either end.
TEST_F(Trade, CursorRangesOverTheItemsAndOneEmptySlot)
{
    struct Case {
        int items;
        std::vector<int32_t> downs;  // the cursor after each press of down
        int32_t afterUp;             // after one press of up from 0
    };
    for (const Case& c : {Case{0, {0, 0}, 0}, Case{2, {1, 2, 0}, 2}, Case{4, {1, 2, 3, 4, 0}, 4},
                          Case{5, {1, 2, 3, 4, 0}, 4}}) {
        SCOPED_TRACE(c.items);
        CPlayerCharacter& acting = Player(0);
        // The cases share one unit, so items and cursor left by the case before must go first.
        acting.ClearInventory();
        acting.itemCursor = 0;
        for (int i = 0; i < c.items; ++i)
            Give(acting, 1);
        for (int32_t expected : c.downs) {
            Press(INPUT_DOWN);
            EXPECT_EQ(acting.itemCursor, expected);
        }
        // Each list of downs ends with the cursor wrapped to 0, so this press starts there and
        // lands on the last position.
        Press(INPUT_UP);
        EXPECT_EQ(acting.itemCursor, c.afterUp);
    }
}

TEST_F(Trade, TheDecideMovesToThePartnersList)
{
    CPlayerCharacter& acting = Player(0);
    CPlayerCharacter& partner = Player(1);
    Give(acting, 1);
    Give(partner, 5);
    // Starts away from 0 so that the reset made by the decide can be seen.
    partner.itemCursor = 1;
    Press(INPUT_DOWN);
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_ItemPool.tradeSide, 1);
    EXPECT_EQ(partner.itemCursor, 0);
    Press(INPUT_DOWN);  // now the partner's cursor moves
    EXPECT_EQ(partner.itemCursor, 1);
    // The acting cursor stays on slot 1, the empty slot behind its single item, so the decide
    // accepts an empty slot too.
    EXPECT_EQ(acting.itemCursor, 1);
}

TEST_F(Trade, AnItemChangesHandsIntoTheEmptySlot)
{
    CPlayerCharacter& acting = Player(0);
    CPlayerCharacter& partner = Player(1);
    const int32_t dagger = Give(acting, 1);
    const int32_t herb = Give(acting, 152);
    const int32_t bow = Give(partner, 5);
    // The acting unit's dagger goes to the partner's first empty slot.
    Press(INPUT_BUTTON1);
    // The first decide put the partner's cursor on 0, the bow; one step down reaches slot 1, the
    // empty one.
    Press(INPUT_DOWN);
    Press(INPUT_BUTTON1);
    // Giving the dagger away left a gap in slot 0, and the herb has moved up to close it.
    EXPECT_EQ(Slots(acting), (std::vector<int32_t>{herb, -1, -1, -1, -1}));
    EXPECT_EQ(Slots(partner), (std::vector<int32_t>{bow, dagger, -1, -1, -1}));
    EXPECT_EQ(g_ItemPool.PlayerItem(dagger)->holder, 2);
    EXPECT_EQ(g_ItemPool.PlayerItem(herb)->holder, 1);
    EXPECT_EQ(g_ItemPool.tradeSide, 0);
    EXPECT_EQ(g_BattleMap.subState, BMS_TRADE);  // the window stays open

    // Two items swap places and holders.
    acting.itemCursor = 0;
    // The first decide picks the herb and sets the partner's cursor to 0, so the second one swaps
    // it with the bow there.
    Press(INPUT_BUTTON1);
    Press(INPUT_BUTTON1);
    EXPECT_EQ(Slots(acting), (std::vector<int32_t>{bow, -1, -1, -1, -1}));
    EXPECT_EQ(Slots(partner), (std::vector<int32_t>{herb, dagger, -1, -1, -1}));
    EXPECT_EQ(g_ItemPool.PlayerItem(bow)->holder, 1);
    EXPECT_EQ(g_ItemPool.PlayerItem(herb)->holder, 2);
}

TEST_F(Trade, CancelClosesIntoTheCommandMenu)
{
    for (bool partnerSide : {false, true}) {
        SCOPED_TRACE(partnerSide);
        CPlayerCharacter& acting = Player(0);
        Kinds(acting, {ITEM_DAGGER});
        acting.menuCursor = 2;
        acting.actionState = ACTION_READY;
        acting.equippedItem = -1;
        const int32_t dagger = Give(acting, 1);
        // Taking a weapon of a usable kind can equip it, so the slot is emptied again; the closing
        // itself then has to equip the dagger.
        acting.equippedItem = -1;
        g_ItemPool.tradeSide = partnerSide ? 1 : 0;
        g_BattleMap.subState = BMS_TRADE;
        g_MapCursor.cellX = 5;
        Press(INPUT_BUTTON2);
        EXPECT_EQ(acting.actionState, ACTION_TRADED);
        EXPECT_EQ(acting.menuCursor, 0);
        EXPECT_EQ(g_ItemPool.tradeSide, 0);
        EXPECT_EQ(acting.equippedItem, dagger);
        EXPECT_EQ(acting.weaponName, g_ItemPool.PlayerItem(dagger)->name);
        EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
        EXPECT_EQ(g_MapCursor.cellX, 0);
        EXPECT_EQ(g_MapCursor.cellY, 0);
        EXPECT_EQ(g_MapCursor.pixelX, 0.0f);
        // The second round gives another dagger and expects that one to be equipped, so the first
        // must not remain.
        acting.ClearInventory();
    }
}

TEST_F(Trade, PositionsThatNameNoUnitDoNothing)
{
    Give(Player(0), 1);
    // A bad position on either side has to stop the whole frame. Decide, cancel and down are
    // pressed together, so the side, the state and the cursor would each betray a step that still
    // ran.
    for (const auto& pair : {std::pair<int32_t, int32_t>{0, -1}, {14, 0}, {-1, 1}, {0, 99}}) {
        Press(INPUT_BUTTON1 | INPUT_BUTTON2 | INPUT_DOWN, pair.first, pair.second);
        EXPECT_EQ(g_ItemPool.tradeSide, 0);
        EXPECT_EQ(g_BattleMap.subState, BMS_TRADE);
        EXPECT_EQ(Player(0).itemCursor, 0);
        EXPECT_EQ(Player(0).actionState, ACTION_READY);
    }
}
