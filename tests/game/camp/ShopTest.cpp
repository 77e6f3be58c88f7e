// The shop's rules without the engine: the stock of every shop id, the
// cursor over stocked slots and the leave entry, purchases as a table over
// money and the unit's slots, the messages with the shopkeeper's pose, the
// first frame and leaving, and hostile values a stage or a save can give.
#include "game/camp/Shop.h"

#include "game/shell/BgmPlayerList.h"

#include "tests/game/camp/ItemTestWorld.h"

#include <climits>

namespace {

using Sounds = std::vector<std::string>;

// Runs the shop on global state: SetUp puts unit 2 in the shop sub-state, Open stocks a shop and
// spends its first frame, and Frame sets one frame's buttons before a single update. The tests
// then read the cursor, timers, money, item pool and sounds straight from the globals. Since those
// globals outlive a test, TearDown puts the shop and the music id back.
class Shop : public ItemTestWorld {
protected:
    void SetUp() override
    {
        ItemTestWorld::SetUp();
        ResetShop();
        Unit(2).usableKinds[0] = ITEM_KNIGHT_SWORD;
        g_Field.selectedUnit = 2;
        g_BattleMap.subState = BMS_SHOP;
        // Kept because opening a shop writes the current music id, which would otherwise carry
        // over into later tests.
        m_music = g_BgmPlayers.currentId;
    }
    void TearDown() override
    {
        ResetShop();
        g_BgmPlayers.currentId = m_music;
        ItemTestWorld::TearDown();
    }

    // Shop `id` set up and its first frame run.
    void Open(int32_t id)
    {
        // The id has to be in place before SetupShopStock, which fills the goods, prices, plate
        // and speaker for it.
        g_ShopId = id;
        SetupShopStock();
        Frame(0);
        // Drops the sounds made so far, so that a later Heard() returns only what the test itself
        // caused.
        Heard();
    }
    void Frame(uint16_t now)
    {
        SetButtons(now);
        UpdateShop();
    }
    // Two frames: the button down, then nothing down, so that pressing the same button again
    // counts as a new press. Timers therefore run down by two per call.
    void Press(uint16_t button)
    {
        Frame(button);
        Frame(0);
    }

private:
    int32_t m_music = 0;
};

TEST_F(Shop, EachShopStocksItsGoodsPlateAndSpeaker)
{
    const struct {
        int32_t id;
        std::vector<int32_t> goods, prices;
        int32_t plate, speaker;
    } cases[] = {
        {0, {0, 1, -1, -1, -1, -1}, {200, 400, -1, -1, -1, -1}, 1, 0},
        {1, {0, 1, 4, 5, 6, -1}, {200, 400, 2000, 1000, 1000, -1}, 1, 0},
        {2, {1, 2, 4, 5, 6, 7}, {400, 700, 2000, 1000, 1000, 1000}, 0, 0},
        {3, {0, 1, 8, 9, -1, -1}, {200, 400, 1000, 1000, -1, -1}, 1, 0},
        {4, {11, 15, 10, 12, 14, 13}, {1500, 1000, 1000, 1000, 1500, 1000}, 2, 1},
    };
    for (const auto& c : cases) {
        // Cursor, timers and started flag get leftover values first, so the checks below show that
        // the setup itself resets them. No frame runs in between, which is why the greeting still
        // reads its full 200.
        g_ShopCursor = 4;
        g_ShopThanksTimer = g_ShopNoMoneyTimer = g_ShopBagFullTimer = 50;
        g_ShopStarted = 1;
        g_ShopId = c.id;
        SetupShopStock();
        EXPECT_EQ(std::vector<int32_t>(std::begin(g_ShopGoods), std::end(g_ShopGoods)), c.goods) << c.id;
        EXPECT_EQ(std::vector<int32_t>(std::begin(g_ShopPrices), std::end(g_ShopPrices)), c.prices) << c.id;
        EXPECT_EQ(g_ShopNamePlate, c.plate) << c.id;
        EXPECT_EQ(g_ShopSpeaker, c.speaker) << c.id;
        EXPECT_EQ(g_ShopCursor, 0) << c.id;
        EXPECT_EQ(g_ShopGreetingTimer, 200) << c.id;
        EXPECT_EQ(g_ShopThanksTimer + g_ShopNoMoneyTimer + g_ShopBagFullTimer + g_ShopStarted, 0) << c.id;
    }
    // Every stocked goods makes a player item of its own number.
    for (int32_t goods = 0; goods < kShopGoodsCount; ++goods) {
        const int32_t number = ShopGoodsItemNumber(goods);
        EXPECT_EQ(number == -1, goods == 3) << goods;
        EXPECT_EQ(ShopGoodsDescription(goods) == nullptr, goods == 3) << goods;
        if (number >= 0) {
            const int32_t index = g_ItemPool.CreatePlayerItem(number);
            ASSERT_GE(index, 0) << goods;
        }
    }
}

TEST_F(Shop, AnUnknownShopIdOpensAnEmptyShopWithoutGreetingOnTheLeaveEntry)
{
    // Ids just past the last shop, further out, negative and at both ends of the range all have to
    // give six empty slots.
    for (int32_t id : {7, 5, -1, INT32_MIN, INT32_MAX}) {
        Open(id);
        for (int32_t slot = 0; slot < kShopSlots; ++slot)
            EXPECT_EQ(g_ShopGoods[slot], -1) << id;
        EXPECT_EQ(g_ShopCursor, kShopLeaveEntry) << id;
        EXPECT_EQ(g_ShopGreetingTimer, -1) << id;
        g_ShopCursor = kShopLeaveEntry;
        const char* leave = ShopMessage();
        ASSERT_NE(leave, nullptr) << id;
        // With no stocked slot to stop at, each direction must come back round to the leave entry
        // instead of searching on or landing on an empty slot.
        for (uint16_t key : {INPUT_DOWN, INPUT_UP, INPUT_LEFT, INPUT_RIGHT}) {
            Press(key);
            EXPECT_EQ(g_ShopCursor, kShopLeaveEntry) << id << " key " << key;
            EXPECT_EQ(ShopMessage(), leave) << id;
        }
    }
}

TEST_F(Shop, TheCursorSkipsEmptySlotsToTheLeaveEntryAndBack)
{
    // Entry 6 is the leave entry. Shop 0 stocks only slots 0 and 1, so down from 1 passes over 2
    // to 5 and lands on 6, and down again wraps to 0. Right moves like down and left like up. The
    // last two rows start outside the list and end where a start on the leave entry would: 9 goes
    // down to 0, and -3 goes up to 5.
    const struct {
        int32_t id, from;
        uint16_t key;
        int32_t to;
    } cases[] = {
        {0, 0, INPUT_DOWN, 1}, {0, 1, INPUT_DOWN, 6},  {0, 6, INPUT_UP, 1},   {0, 6, INPUT_DOWN, 0},
        {0, 0, INPUT_UP, 6},   {0, 1, INPUT_RIGHT, 6}, {0, 6, INPUT_LEFT, 1}, {1, 4, INPUT_DOWN, 6},
        {2, 5, INPUT_DOWN, 6}, {2, 6, INPUT_UP, 5},    {3, 6, INPUT_UP, 3},   {4, 2, INPUT_UP, 1},
        {2, 9, INPUT_DOWN, 0}, {2, -3, INPUT_UP, 5},
    };
    for (const auto& c : cases) {
        Open(c.id);
        g_ShopCursor = c.from;
        g_ShopBagFullTimer = 30;
        Press(c.key);
        EXPECT_EQ(g_ShopCursor, c.to) << c.id << " from " << c.from << " key " << c.key;
        EXPECT_EQ(Heard(), Sounds{"mainfocus1"}) << c.id << " from " << c.from;
        // A move ends the greeting at once, long before its 200 frames are over.
        EXPECT_EQ(g_ShopGreetingTimer, -1);
        // 30 less the two frames of Press.
        EXPECT_EQ(g_ShopBagFullTimer, 28);  // cursor moves leave it running
    }
}

TEST_F(Shop, PurchasesTakeThePriceAndGiveTheItemToTheUnitOrTheBag)
{
    const struct {
        int32_t money;
        int held;  // items the unit holds before
        int32_t moneyAfter;
        bool bought, toBag;
        int32_t thanks, noMoney, bagFull;
        int32_t pose;
    } cases[] = {
        {400, 0, 0, true, false, 180, 0, 0, 1023},     // exactly the price
        {1000, 2, 600, true, false, 180, 0, 0, 1023},
        {399, 0, 399, false, false, 0, 180, 0, 1266},  // one short: the sorry pose
        {-5, 0, -5, false, false, 0, 180, 0, 1266},
        {INT32_MIN, 0, INT32_MIN, false, false, 0, 180, 0, 1266},
        {INT32_MAX, 0, INT32_MAX - 400, true, false, 180, 0, 0, 1023},
        {500, 5, 100, true, true, 0, 0, 180, 1023},    // five held: into the bag
    };
    for (const auto& c : cases) {
        // Each row needs a fresh world, because the items and money of the row before would change
        // the slot count and the outcome.
        ResetWorld();
        MakePlayers();
        Unit(2).usableKinds[0] = ITEM_KNIGHT_SWORD;
        g_Field.selectedUnit = 2;
        std::vector<int32_t> before;
        for (int i = 0; i < c.held; ++i)
            Give(2, 22);
        before = Slots(2);
        g_BattleMap.money = c.money;
        Open(0);
        Press(INPUT_DOWN);  // slot 1, 傷薬 for 400
        const size_t items = g_ItemPool.playerItems.size();
        // Discards the sound of the cursor move, so the silence checked below concerns the
        // purchase alone.
        Heard();
        Frame(INPUT_BUTTON1);
        const std::string at = std::to_string(c.money) + " with " + std::to_string(c.held);
        EXPECT_EQ(g_BattleMap.money, c.moneyAfter) << at;
        EXPECT_EQ(g_ItemPool.playerItems.size(), items + (c.bought ? 1 : 0)) << at;
        EXPECT_EQ(std::max(g_ShopThanksTimer, 0), c.thanks) << at;  // an idle timer runs down to -1
        EXPECT_EQ(std::max(g_ShopNoMoneyTimer, 0), c.noMoney) << at;  // an idle timer runs down to -1
        EXPECT_EQ(std::max(g_ShopBagFullTimer, 0), c.bagFull) << at;  // an idle timer runs down to -1
        EXPECT_EQ(ShopKeeperPoseX(), c.pose) << at;
        EXPECT_TRUE(Heard().empty()) << at;  // purchases are silent
        if (c.bought) {
            const CBaseItem* item = g_ItemPool.playerItems.back().get();
            EXPECT_EQ(item->number, 150) << at;
            // The holder is 3 for unit index 2, one above the index, and 0 for the bag.
            EXPECT_EQ(item->holder, c.toBag ? 0 : 3) << at;
            if (c.toBag)
                EXPECT_EQ(Slots(2), before) << at;
            else
                EXPECT_EQ(Slots(2)[static_cast<size_t>(c.held)], item->playerSerial) << at;
        } else {
            EXPECT_EQ(Slots(2), before) << at;
        }
        // The message stays 180 frames.
        for (int i = 0; i < 179; ++i)
            Frame(0);
        EXPECT_EQ(ShopKeeperPoseX(), c.pose) << at;
        Frame(0);
        EXPECT_EQ(ShopKeeperPoseX(), 780) << at;
    }
}

TEST_F(Shop, AnItemThatCannotBeMadeCostsNothing)
{
    Open(1);
    g_BattleMap.money = 5000;
    // Called directly, since no stocked slot leads to these numbers. Money and free slots are
    // ample, so only the failed creation can stop the sale, and it must do so without taking the
    // price.
    for (int32_t number : {0, 179, 9999, -1}) {
        BuyShopItem(Unit(2), number, 400);
        EXPECT_EQ(g_BattleMap.money, 5000) << number;
        EXPECT_TRUE(g_ItemPool.playerItems.empty()) << number;
        EXPECT_EQ(Slots(2), (std::vector<int32_t>(5, -1))) << number;
        EXPECT_LE(g_ShopThanksTimer, 0) << number;
    }
    // The same call with a number that can be made goes through, 5000 - 400 = 4600, which shows
    // the refusals above came from the number.
    BuyShopItem(Unit(2), 150, 400);
    EXPECT_EQ(g_BattleMap.money, 4600);
    EXPECT_EQ(g_ShopThanksTimer, 180);
}

TEST_F(Shop, MessagesFollowTheirPriorityAndACursorMoveShowsTheDescriptionAtOnce)
{
    g_BattleMap.money = 5000;
    Open(2);
    const char* greeting = ShopMessage();
    ASSERT_NE(greeting, nullptr);
    Frame(INPUT_BUTTON1);  // 傷薬
    const char* thanks = ShopMessage();
    EXPECT_NE(thanks, greeting);
    Frame(INPUT_DOWN);
    EXPECT_EQ(ShopMessage(), ShopGoodsDescription(2));
    EXPECT_EQ(ShopKeeperPoseX(), 780);
    // With five items held the bag-full line stays up through cursor moves.
    for (int i = 0; i < 4; ++i)
        Give(2, 22);
    Frame(0);
    Frame(INPUT_BUTTON1);
    const char* bagFull = ShopMessage();
    EXPECT_NE(bagFull, ShopGoodsDescription(2));
    EXPECT_EQ(ShopKeeperPoseX(), 1023);  // speaker 0 smiles at it too
    Frame(INPUT_DOWN);
    EXPECT_EQ(ShopMessage(), bagFull);
    Frame(0);
    Frame(INPUT_DOWN);
    EXPECT_EQ(ShopMessage(), bagFull);
    // Outlasts what is left of the bag-full timer. The two moves since that purchase went from
    // slot 1 to slot 3, which holds goods 5 in shop 2, so its description appears.
    for (int i = 0; i < 180; ++i)
        Frame(0);
    EXPECT_EQ(ShopMessage(), ShopGoodsDescription(5));
    // Speaker 1 keeps her usual face for the bag-full line.
    Open(4);
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(g_ShopBagFullTimer, 180);
    EXPECT_EQ(ShopKeeperPoseX(), 780);
}

TEST_F(Shop, TheFirstFrameStartsTheMusicAndFixesTheMoveLeavingRestoresIt)
{
    // One round comes from other music and one with the shop's own already playing; in both, the
    // saved id must be the one restored on leaving.
    for (int32_t playing : {int32_t{BGM_HENSEI}, int32_t{BGM_SHOP}}) {
        g_BgmPlayers.currentId = playing;
        Unit(2).canUndoMove = 1;
        g_ShopId = 1;
        SetupShopStock();
        Frame(INPUT_BUTTON1 | INPUT_DOWN);  // the first frame does nothing else
        EXPECT_EQ(g_ShopStarted, 1);
        EXPECT_EQ(Unit(2).canUndoMove, 0);
        EXPECT_EQ(g_ShopSavedBgm, playing);
        EXPECT_EQ(g_BgmPlayers.currentId, BGM_SHOP);
        EXPECT_EQ(g_ShopCursor, 0);
        EXPECT_EQ(g_BattleMap.subState, BMS_SHOP);
        Frame(0);
        Press(INPUT_BUTTON2);
        EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
        // A single sound also proves that the buttons held in the first frame made none.
        EXPECT_EQ(Heard(), Sounds{"focus_cancel"});
        EXPECT_EQ(g_BgmPlayers.currentId, playing);
        // Leaving switched to the command menu, so the next round, and the part after the loop,
        // need the shop state back.
        g_BattleMap.subState = BMS_SHOP;
    }
    // Decide on the leave entry leaves too.
    Open(0);
    // Up from slot 0 wraps to the leave entry.
    Press(INPUT_UP);
    Heard();
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
    EXPECT_EQ(Heard(), Sounds{"focus_cancel"});
}

TEST_F(Shop, WithoutAPlayerUnitNothingIsBoughtAndCancelStillLeaves)
{
    for (int32_t unit : {-1, 14, 5000, INT32_MIN}) {
        g_Field.selectedUnit = unit;
        // More than the 400 of the first goods, so a lack of money cannot be what prevents the
        // sale.
        g_BattleMap.money = 10000;
        g_BattleMap.subState = BMS_SHOP;
        Open(2);
        Press(INPUT_BUTTON1);
        EXPECT_EQ(g_BattleMap.money, 10000) << unit;
        EXPECT_TRUE(g_ItemPool.playerItems.empty()) << unit;
        // Nothing is checked after drawing; the call only has to get through with no valid unit
        // selected.
        DrawShop();
        Press(INPUT_BUTTON2);
        EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU) << unit;
    }
}

TEST_F(Shop, HostileSlotsAndTimersShowNothingTheyDoNotName)
{
    Open(2);
    // Written after Open, because the stock setup would overwrite them.
    g_ShopGoods[1] = 3;  // goods without an item
    g_ShopGoods[2] = 99;
    g_ShopGoods[3] = -8;
    g_ShopSpeaker = 7;
    g_ShopNamePlate = -2;
    g_BattleMap.money = 100000;
    for (int32_t cursor : {1, 2, 3}) {
        g_ShopCursor = cursor;
        // Ends the greeting, so that the message depends on the goods under the cursor.
        g_ShopGreetingTimer = 0;
        EXPECT_EQ(ShopMessage(), nullptr) << cursor;
        Frame(INPUT_BUTTON1);
        Frame(0);
        EXPECT_EQ(g_BattleMap.money, 100000) << cursor;
        DrawShop();
    }
    // Taking one from INT32_MIN would overflow a signed integer, so the countdown must leave a
    // timer that has already run out as it is.
    g_ShopThanksTimer = INT32_MIN;
    g_ShopGreetingTimer = INT32_MIN;
    Frame(0);
    EXPECT_EQ(g_ShopThanksTimer, INT32_MIN);
}

}  // namespace
