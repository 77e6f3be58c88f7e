// The camp between chapters as a player meets it: a save made by the
// project's save writer loaded through the title's load menu, the chapter's
// title and opening talk read through, and on the preparation screen a bond
// talk from the bond menu and an item deposited into the bag and taken back;
// then a purchase in a battle map's shop. All by keys.
#include "tests/scenario/CampPlay.h"

#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/camp/BondMenu.h"
#include "game/camp/Bonds.h"
#include "game/camp/ItemScreen.h"
#include "game/camp/Preparation.h"
#include "game/camp/Shop.h"
#include "game/field/CField.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/PlayerBonds.h"
#include "game/unit/UnitCommands.h"
#include "tests/harness/DrawRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

using campplay::Player;
using campplay::SaveHome;


CPlayerCharacter& Unit(int i) { return *g_Field.players[static_cast<size_t>(i)]; }

bool Holds(int unit, int32_t item)
{
    const int32_t* items = Unit(unit).items;
    return std::find(items, items + kInventorySlots, item) != items + kInventorySlots;
}

bool TextDrawn(Player& player, const std::string& text)
{
    for (const harness::DrawRecord& r : harness::DrawRecorder::FontStrings(player.Game().Draws().LastFrame()))
        if (r.text == text)
            return true;
    return false;
}

class CampScenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_home.PutSlot(campplay::BondTalkReadySave(), campplay::kScenarioSlot);
        ASSERT_TRUE(m_player.Boot());
        ASSERT_TRUE(m_player.LoadToPreparation(campplay::kScenarioSlot));
        EXPECT_EQ(g_Chapter, 9);
    }

    // From the top menu into the sub-screen of `entry`.
    void OpenTopEntry(int entry)
    {
        ASSERT_EQ(g_PrepScreen, PREP_TOP_MENU);
        ASSERT_TRUE(m_player.TapTimes(play::Key(KEYMAP_DOWN), entry - g_PrepTopCursor));
        ASSERT_EQ(g_PrepTopCursor, entry);
        ASSERT_TRUE(m_player.Tap(play::DecideKey()));
        ASSERT_EQ(g_PrepScreen, entry);
    }
    // Cancel until the top menu is back.
    void BackToTopMenu()
    {
        for (int i = 0; i < 4 && g_PrepScreen != PREP_TOP_MENU; ++i)
            ASSERT_TRUE(m_player.Tap(play::CancelKey()));
        ASSERT_TRUE(m_player.StepUntil([] { return g_PrepScreen == PREP_TOP_MENU; }, 60));
    }
    // The item screen's command list of the first unit on it, onto `command`.
    void ItemCommand(int32_t command)
    {
        ASSERT_EQ(g_PrepItemMode, ITEM_MODE_COMMAND);
        const int steps = command - g_PrepItemCommand;
        ASSERT_TRUE(m_player.TapTimes(steps >= 0 ? play::Key(KEYMAP_DOWN) : play::Key(KEYMAP_UP), steps >= 0 ? steps : -steps));
        ASSERT_EQ(g_PrepItemCommand, command);
        ASSERT_TRUE(m_player.Tap(play::DecideKey()));
    }

    SaveHome m_home;
    Player m_player{m_home};
};

TEST_F(CampScenario, ABondTalkChosenInTheBondMenuRunsToItsEndAndRaisesTheBond)
{
    ASSERT_EQ(GetBondRank(0, 1), 0);
    ASSERT_TRUE(WouldStartBondTalk(0, 1)) << "the save's pair is not ready";
    const size_t itemsBefore = g_ItemPool.playerItems.size();
    OpenTopEntry(PREP_BONDS);
    EXPECT_EQ(g_BondMenuState, 0);
    ASSERT_TRUE(m_player.Tap(play::DecideKey()));  // the first unit
    ASSERT_EQ(g_BondMenuState, 1);
    ASSERT_EQ(g_PrepUnit, 0);
    ASSERT_TRUE(m_player.Tap(play::Key(KEYMAP_DOWN)));
    ASSERT_EQ(g_PrepPartner, 1);
    ASSERT_TRUE(m_player.Tap(play::DecideKey()));
    ASSERT_TRUE(m_player.StepUntil([] { return g_Scene == SCENE_PREPARATION_TALK; }, 10)) << "the talk did not start";

    // The player reads the talk to its end; the screen comes back.
    ASSERT_TRUE(m_player.DecideUntil([] { return g_Scene == SCENE_PREPARATION; }, 6000)) << "the talk never ended";
    EXPECT_EQ(g_PrepScreen, PREP_BONDS);
    EXPECT_EQ(g_BondMenuState, 1);
    EXPECT_EQ(GetBondRank(0, 1), 1);
    EXPECT_EQ(CountBondTalks(0), 1);
    EXPECT_EQ(CountBondTalks(1), 1);
    EXPECT_FALSE(WouldStartBondTalk(0, 1)) << "four shared battles are not enough for the next talk";
    // The talk's grant: a new item held by the first unit.
    ASSERT_EQ(g_ItemPool.playerItems.size(), itemsBefore + 1);
    EXPECT_TRUE(Holds(0, static_cast<int32_t>(itemsBefore)));
    ASSERT_TRUE(m_player.Step(30));
    EXPECT_TRUE(TextDrawn(m_player, "強い絆が結ばれた！ 罠も作った！"));
    // The note goes with decide; the menus lead back to the top.
    ASSERT_TRUE(m_player.Tap(play::DecideKey()));
    EXPECT_EQ(g_Scene, SCENE_PREPARATION);
    EXPECT_EQ(GetBondRank(0, 1), 1) << "a second decide must start nothing";
    BackToTopMenu();
}

TEST_F(CampScenario, AnItemDepositedIntoTheBagIsTakenBack)
{
    OpenTopEntry(PREP_ITEMS);
    ASSERT_EQ(g_PrepItemMode, ITEM_MODE_UNIT);
    ASSERT_TRUE(m_player.Tap(play::DecideKey()));  // the first unit
    const int32_t item = Unit(0).items[0];
    ASSERT_GE(item, 0);
    ASSERT_EQ(g_ItemPool.PlayerItem(item)->holder, 1);

    ItemCommand(ITEM_CMD_DEPOSIT);
    ASSERT_EQ(g_PrepItemMode, ITEM_MODE_DEPOSIT);
    ASSERT_TRUE(m_player.Tap(play::DecideKey()));  // slot 0
    EXPECT_EQ(g_ItemPool.PlayerItem(item)->holder, 0) << "not in the bag";
    EXPECT_FALSE(Holds(0, item));
    ASSERT_TRUE(m_player.Tap(play::CancelKey()));

    ItemCommand(ITEM_CMD_RECEIVE);
    ASSERT_EQ(g_PrepItemMode, ITEM_MODE_RECEIVE);
    // The bag's tab and row that list the item.
    int tab = -1, row = -1;
    for (int t = 0; t < kBagTabCount && tab < 0; ++t)
        for (int r = 0; r < g_ItemPool.kindCounts[t]; ++r)
            if (g_ItemPool.kindLists[t][r] == item) {
                tab = t;
                row = r;
            }
    ASSERT_GE(tab, 0) << "the bag does not list the item";
    ASSERT_TRUE(m_player.TapTimes(play::Key(KEYMAP_RIGHT), (tab - g_BagTab + kBagTabCount) % kBagTabCount));
    ASSERT_TRUE(m_player.TapTimes(play::Key(KEYMAP_DOWN), row));
    ASSERT_EQ(g_ItemPool.selectedSerial, item);
    ASSERT_TRUE(m_player.Tap(play::DecideKey()));
    EXPECT_TRUE(Holds(0, item));
    EXPECT_EQ(g_ItemPool.PlayerItem(item)->holder, 1);
    EXPECT_NE(g_ItemPool.selectedSerial, item) << "the taken entry is still offered";
    // With a slot free the bag stays open for more.
    EXPECT_EQ(g_PrepItemMode, ITEM_MODE_RECEIVE);
    BackToTopMenu();
}

// ---- The shop ----

TEST(CampShopScenario, ALeaderWalkedOntoTheShopBuysIntoHisSlotsThenIntoTheBag)
{
    SaveHome home;
    home.PutSlot(campplay::ShopChapterSave(), campplay::kScenarioSlot);
    Player player(home);
    ASSERT_TRUE(player.Boot());
    ASSERT_TRUE(player.LoadToPreparation(campplay::kScenarioSlot));
    ASSERT_EQ(g_Chapter, 1);
    ASSERT_TRUE(player.SortieToPlayerPhase());
    const CPlayerCharacter& leader = Unit(0);
    ASSERT_EQ(g_MapCursor.cellX, leader.cellX);
    ASSERT_EQ(g_MapCursor.cellY, leader.cellY);

    // The leader chosen, the cursor onto the shop's cell, the walk.
    constexpr int kShopX = 14, kShopY = 6;
    ASSERT_TRUE(player.Tap(play::DecideKey()));
    ASSERT_EQ(g_BattleMap.subState, BMS_MOVE_SELECT);
    // Down to the row above the shop, whose cells are open all the way
    // across, then along it and down onto the shop.
    ASSERT_TRUE(player.TapTimes(play::Key(KEYMAP_DOWN), kShopY - 1 - g_MapCursor.cellY));
    ASSERT_TRUE(player.TapTimes(play::Key(KEYMAP_RIGHT), kShopX - g_MapCursor.cellX));
    ASSERT_TRUE(player.Tap(play::Key(KEYMAP_DOWN)));
    ASSERT_EQ(g_MapCursor.cellX, kShopX);
    ASSERT_EQ(g_MapCursor.cellY, kShopY);
    ASSERT_TRUE(player.Tap(play::DecideKey()));
    ASSERT_TRUE(player.StepUntil([] { return g_BattleMap.subState == BMS_COMMAND_MENU; }, 300)) << "no command menu";
    ASSERT_TRUE(player.Step(8));
    EXPECT_EQ(leader.cellX, kShopX);
    EXPECT_EQ(leader.cellY, kShopY);

    // The shop command, and the first goods bought.
    const int32_t* commands = leader.menuCommands;
    const int32_t* shop = std::find(commands, commands + leader.menuCount, int32_t{CMD_SHOP});
    ASSERT_NE(shop, commands + leader.menuCount) << "no shop command";
    ASSERT_TRUE(player.TapTimes(play::Key(KEYMAP_DOWN), static_cast<int>(shop - commands) - leader.menuCursor));
    ASSERT_EQ(commands[leader.menuCursor], CMD_SHOP);
    ASSERT_TRUE(player.Tap(play::DecideKey()));
    ASSERT_TRUE(player.StepUntil([] { return g_BattleMap.subState == BMS_SHOP; }, 30)) << "no shop";
    ASSERT_TRUE(player.Step(60));
    ASSERT_EQ(g_ShopCursor, 0);
    const int32_t price = g_ShopPrices[0];
    const int32_t number = ShopGoodsItemNumber(g_ShopGoods[0]);
    ASSERT_GT(price, 0);
    // The first goods bought again and again: each costs its price and goes
    // to the leader's free slots, until a purchase with five held goes into
    // the bag.
    for (int purchase = 0;; ++purchase) {
        ASSERT_LE(purchase, kInventorySlots) << "nothing went into the bag";
        const int32_t money = g_BattleMap.money;
        ASSERT_GE(money, price) << "the save's money does not cover purchase " << purchase;
        const bool full = std::count_if(leader.items, leader.items + kInventorySlots,
                                        [](int32_t i) { return i >= 0; }) == kInventorySlots;
        const size_t items = g_ItemPool.playerItems.size();
        ASSERT_TRUE(player.Tap(play::DecideKey()));
        EXPECT_EQ(g_BattleMap.money, money - price) << "purchase " << purchase;
        ASSERT_EQ(g_ItemPool.playerItems.size(), items + 1) << "purchase " << purchase;
        const int32_t bought = static_cast<int32_t>(items);
        EXPECT_EQ(g_ItemPool.PlayerItem(bought)->number, number);
        EXPECT_EQ(Holds(0, bought), !full) << "purchase " << purchase;
        EXPECT_EQ(g_ItemPool.PlayerItem(bought)->holder, full ? 0 : 1) << "purchase " << purchase;
        if (full)
            break;
    }
    // Leaving: back to the command menu.
    ASSERT_TRUE(player.Tap(play::CancelKey()));
    EXPECT_TRUE(player.StepUntil([] { return g_BattleMap.subState == BMS_COMMAND_MENU; }, 30));
}

}  // namespace
