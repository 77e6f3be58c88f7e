/*
 * Runs a shop visit on plain globals: SetupShopStock copies the row for g_ShopId into the slot
 * arrays, then UpdateShop advances the visit frame by frame. Input ends either in BuyShopItem,
 * which trades money for an item, or in Leave, which hands the map back to its command menu.
 * Messages are not queued: four countdowns run side by side and ShownMessage picks one line, which
 * both ShopMessage and ShopKeeperPoseX read, so text and pose agree. SetupShopStock must run
 * before the first UpdateShop of a visit, since it clears g_ShopStarted.
 */
#include "game/camp/Shop.h"

#include "game/battle/CBattleMap.h"
#include "game/camp/CampSound.h"
#include "game/camp/ShopTables.h"
#include "game/field/CField.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"

#include <algorithm>

int32_t g_ShopId = 0;
int32_t g_ShopGoods[kShopSlots] = {-1, -1, -1, -1, -1, -1};
int32_t g_ShopPrices[kShopSlots] = {-1, -1, -1, -1, -1, -1};
int32_t g_ShopCursor = 0;
int32_t g_ShopNamePlate = 0;
int32_t g_ShopSpeaker = 0;
int32_t g_ShopGreetingTimer = 0;
int32_t g_ShopThanksTimer = 0;
int32_t g_ShopNoMoneyTimer = 0;
int32_t g_ShopBagFullTimer = 0;
int32_t g_ShopStarted = 0;
int32_t g_ShopSavedBgm = BGM_NONE;

namespace {

// Null for an id outside 0 to 4, so the table is not read past its ends; callers then treat the
// shop as one without stock.
const ShopStock* CurrentStock()
{
    if (g_ShopId < 0 || g_ShopId >= kShopCount)
        return nullptr;
    return &kShopStocks[g_ShopId];
}

// One null result covers three cases: -1 from an empty slot, an index past the table, and a row
// whose name is null.
const ShopGoods* Goods(int32_t goods)
{
    if (goods < 0 || goods >= kShopGoodsCount || !kShopGoods[goods].name)
        return nullptr;
    return &kShopGoods[goods];
}

const ShopSpeakerLines& SpeakerLines()
{
    // Any other speaker value falls back to speaker 0, so callers get a valid reference without a
    // check.
    const int32_t s = g_ShopSpeaker >= 0 && g_ShopSpeaker < kShopSpeakerCount ? g_ShopSpeaker : 0;
    return kShopSpeakerLines[s];
}

// The goods in slot `slot`, null for an empty slot or the leave entry.
const ShopGoods* GoodsInSlot(int32_t slot)
{
    if (slot < 0 || slot >= kShopSlots)
        return nullptr;
    return Goods(g_ShopGoods[slot]);
}

bool Stocked(int32_t slot) { return GoodsInSlot(slot) != nullptr; }

// The last stocked slot, or the leave entry when nothing is stocked.
int32_t LastStockedSlot()
{
    for (int32_t slot = kShopSlots - 1; slot >= 0; --slot)
        if (Stocked(slot))
            return slot;
    return kShopLeaveEntry;
}

CPlayerCharacter* ActingUnit() { return PlayerUnit(g_Field.selectedUnit); }

void TickTimers()
{
    // A timer at 0 drops once more to -1 and rests there. Messages test for 1 or more, so both
    // values mean off, and a timer set to 180 counts as on from 180 down to 1.
    for (int32_t* timer : {&g_ShopGreetingTimer, &g_ShopThanksTimer, &g_ShopNoMoneyTimer, &g_ShopBagFullTimer})
        if (*timer >= 0)
            --*timer;
}

// The first frame: the move can no longer be taken back and the shop's
// music starts (unless it already plays).
void StartVisit()
{
    if (CPlayerCharacter* unit = ActingUnit())
        unit->canUndoMove = 0;
    g_ShopStarted = 1;
    // Read before Play, so that it holds the music from before the visit, which Leave starts
    // again.
    g_ShopSavedBgm = g_BgmPlayers.currentId;
    if (g_ShopSavedBgm != BGM_SHOP)
        g_BgmPlayers.Play(BGM_SHOP);
}

// A cursor move clears every message but the bag-full line.
void MoveCursor(int32_t cursor)
{
    g_ShopCursor = cursor;
    g_ShopThanksTimer = 0;
    g_ShopNoMoneyTimer = 0;
    g_ShopGreetingTimer = 0;
    PlayCampSound(g_SeMainfocus1);
}

void UpdateCursor()
{
    if (g_ShopCursor < 0 || g_ShopCursor > kShopLeaveEntry)
        g_ShopCursor = kShopLeaveEntry;
    if (Pressed(INPUT_DOWN | INPUT_RIGHT)) {
        // Down from slot 5 gives 6, which is not a slot and so becomes the leave entry. An empty
        // slot also leads there: with slots 0 to 2 stocked, down from 2 skips 3 to 5.
        int32_t next = g_ShopCursor == kShopLeaveEntry ? 0 : g_ShopCursor + 1;
        if (!Stocked(next))
            next = kShopLeaveEntry;
        MoveCursor(next);
    } else if (Pressed(INPUT_UP | INPUT_LEFT)) {
        // Up from slot 0 wraps to the leave entry. Up from the leave entry tries slot 5 first;
        // with only slots 0 to 2 stocked it lands on 2, and with nothing stocked it stays put.
        int32_t next = g_ShopCursor - 1;
        if (next < 0)
            next = kShopLeaveEntry;
        else if (!Stocked(next))
            next = LastStockedSlot();
        MoveCursor(next);
    }
}

void Buy(int32_t slot)
{
    const ShopGoods* goods = GoodsInSlot(slot);
    CPlayerCharacter* unit = ActingUnit();
    if (goods && unit)
        BuyShopItem(*unit, goods->itemNumber, g_ShopPrices[slot]);
}

// The line the message box shows, by priority.
enum class ShopLine { Thanks, NoMoney, BagFull, Greeting, Description, Leave, None };

// The first match wins, so a running timer can be hidden by one tested earlier. Greeting also
// requires a stock, which lets ShopMessage read CurrentStock()->greeting without a check;
// Description likewise implies goods under the cursor.
ShopLine ShownMessage()
{
    if (g_ShopThanksTimer >= 1)
        return ShopLine::Thanks;
    if (g_ShopNoMoneyTimer >= 1)
        return ShopLine::NoMoney;
    if (g_ShopBagFullTimer >= 1)
        return ShopLine::BagFull;
    if (g_ShopGreetingTimer >= 1 && CurrentStock())
        return ShopLine::Greeting;
    if (g_ShopCursor == kShopLeaveEntry)
        return ShopLine::Leave;
    return GoodsInSlot(g_ShopCursor) ? ShopLine::Description : ShopLine::None;
}

void Leave()
{
    g_BattleMap.subState = BMS_COMMAND_MENU;
    PlayCampSound(g_SeFocusCancel);
    g_BgmPlayers.Play(static_cast<BgmId>(g_ShopSavedBgm));
}

}  // namespace

void BuyShopItem(CPlayerCharacter& unit, int32_t number, int32_t price)
{
    // Money equal to the price is enough. A negative price, such as the -1 of an empty slot, is
    // refused because subtracting it would add money.
    if (price < 0 || g_BattleMap.money < price) {
        // Thanks outranks the no-money line, so a thanks still running from the last purchase
        // would hide it.
        g_ShopThanksTimer = 0;
        g_ShopNoMoneyTimer = kShopMessageFrames;
        return;
    }
    // Created before any money moves: if no item can be made, the purchase ends with the money and
    // messages unchanged.
    const int32_t item = g_ItemPool.CreatePlayerItem(number);
    if (item < 0)
        return;
    // A slot is free when its index yields no item in the pool. This is tested before TakeItem,
    // because a unit holding four items fills its last slot now and should still get the thanks
    // line.
    const bool full = std::none_of(std::begin(unit.items), std::end(unit.items),
                                   [](int32_t index) { return g_ItemPool.PlayerItem(index) == nullptr; });
    if (full) {
        g_ShopBagFullTimer = kShopMessageFrames;
        g_ShopThanksTimer = 0;
    } else {
        g_ShopThanksTimer = kShopMessageFrames;
    }
    g_BattleMap.money -= price;
    unit.TakeItem(item);
    unit.CompactInventory();
}

const char* ShopGoodsName(int32_t goods)
{
    const ShopGoods* g = Goods(goods);
    return g ? g->name : nullptr;
}

int32_t ShopGoodsItemNumber(int32_t goods)
{
    const ShopGoods* g = Goods(goods);
    return g ? g->itemNumber : -1;
}

const char* ShopGoodsDescription(int32_t goods)
{
    const ShopGoods* g = Goods(goods);
    return g ? g->description : nullptr;
}

// With an unknown g_ShopId, goods and prices become -1, only the leave entry can be chosen and no
// greeting shows; name plate and speaker keep their former values.
void SetupShopStock()
{
    const ShopStock* stock = CurrentStock();
    for (int32_t slot = 0; slot < kShopSlots; ++slot) {
        g_ShopGoods[slot] = stock ? stock->slots[slot].goods : -1;
        g_ShopPrices[slot] = stock ? stock->slots[slot].price : -1;
    }
    if (stock) {
        g_ShopNamePlate = stock->namePlate;
        g_ShopSpeaker = stock->speaker;
    }
    g_ShopCursor = Stocked(0) ? 0 : kShopLeaveEntry;
    g_ShopThanksTimer = 0;
    g_ShopNoMoneyTimer = 0;
    g_ShopBagFullTimer = 0;
    g_ShopStarted = 0;
    g_ShopGreetingTimer = stock ? kShopGreetingFrames : 0;
}

void UpdateShop()
{
    TickTimers();
    // The first frame returns before any input is read, so a button pressed in that frame neither
    // buys nor leaves.
    if (g_ShopStarted == 0) {
        StartVisit();
        return;
    }
    // The cursor moves before the buttons are tested, so a move and a decide in the same frame act
    // on the new entry.
    UpdateCursor();
    if (Pressed(INPUT_BUTTON1) && g_ShopCursor != kShopLeaveEntry)
        Buy(g_ShopCursor);
    if (Pressed(INPUT_BUTTON2) || (Pressed(INPUT_BUTTON1) && g_ShopCursor == kShopLeaveEntry))
        Leave();
}

const char* ShopMessage()
{
    const ShopSpeakerLines& lines = SpeakerLines();
    switch (ShownMessage()) {
    case ShopLine::Thanks: return lines.thanks;
    case ShopLine::NoMoney: return lines.noMoney;
    case ShopLine::BagFull: return lines.bagFull;
    case ShopLine::Greeting: return CurrentStock()->greeting;
    case ShopLine::Leave: return lines.leave;
    case ShopLine::Description: return GoodsInSlot(g_ShopCursor)->description;
    case ShopLine::None: break;
    }
    return nullptr;
}

// The poses lie 243 pixels apart in the sheet. The bag-full line has no pose of its own: speaker 0
// uses the thanks pose for it, other speakers the normal one.
int32_t ShopKeeperPoseX()
{
    constexpr int32_t kNormal = 780, kThanks = 1023, kSorry = 1266;
    switch (ShownMessage()) {
    case ShopLine::NoMoney: return kSorry;
    case ShopLine::Thanks: return kThanks;
    case ShopLine::BagFull: return g_ShopSpeaker == 0 ? kThanks : kNormal;
    default: return kNormal;
    }
}

void ResetShop()
{
    g_ShopId = 0;
    std::fill(std::begin(g_ShopGoods), std::end(g_ShopGoods), -1);
    std::fill(std::begin(g_ShopPrices), std::end(g_ShopPrices), -1);
    g_ShopCursor = 0;
    g_ShopNamePlate = 0;
    g_ShopSpeaker = 0;
    g_ShopGreetingTimer = 0;
    g_ShopThanksTimer = 0;
    g_ShopNoMoneyTimer = 0;
    g_ShopBagFullTimer = 0;
    g_ShopStarted = 0;
    g_ShopSavedBgm = BGM_NONE;
}
