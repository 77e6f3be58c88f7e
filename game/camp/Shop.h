// The item shop that a unit visits from a shop cell on the battle map
// (battle-map sub-state 33): up to six goods with prices, the party's money,
// a shopkeeper with her messages and a leave entry. A purchase takes the
// price and puts the new item into the unit's first free slot, or into the
// bag when the unit already holds five.
#pragma once

#include <cstdint>

constexpr int32_t kShopCount = 5;
constexpr int32_t kShopSlots = 6;
constexpr int32_t kShopLeaveEntry = 6;  // g_ShopCursor on the leave entry
constexpr int32_t kShopGoodsCount = 16;
constexpr int32_t kShopGreetingFrames = 200;
constexpr int32_t kShopMessageFrames = 180;

// The shop (0-4) the visiting unit stands on; set by the shop command from
// the shop event's value, so it may hold anything.
extern int32_t g_ShopId;
extern int32_t g_ShopGoods[kShopSlots];   // goods index per slot, -1 empty
extern int32_t g_ShopPrices[kShopSlots];  // price per slot, -1 empty
extern int32_t g_ShopCursor;              // 0-5 a slot, 6 the leave entry
extern int32_t g_ShopNamePlate;           // 0-2
extern int32_t g_ShopSpeaker;             // 0 the polite shopkeeper, 1 the casual one
extern int32_t g_ShopGreetingTimer;       // frames each message still shows
extern int32_t g_ShopThanksTimer;
extern int32_t g_ShopNoMoneyTimer;
extern int32_t g_ShopBagFullTimer;
extern int32_t g_ShopStarted;             // 0 until the shop's first frame has run
extern int32_t g_ShopSavedBgm;            // the music to restore on leaving (a BgmId)

// Fills the six slots, name plate and speaker for g_ShopId and starts the
// visit: cursor on the first slot (the leave entry when nothing is stocked),
// the message timers cleared and the greeting up.
void SetupShopStock();
// One frame of the shop's input: timers, the first frame's music, the
// cursor, purchases and leaving.
void UpdateShop();
// The shop window over the map, then the acting unit's status page.
void DrawShop();

class CPlayerCharacter;

// One purchase by `unit` at `price`: with too little money the
// not-enough-money line; otherwise the item of catalogue `number` is made
// first, and only a made item costs the price and goes to the unit (to the
// bag when five are held) with the thanks or bag-full line.
void BuyShopItem(CPlayerCharacter& unit, int32_t number, int32_t price);

// The goods' shown name and the catalogue number of the item it makes;
// null and -1 for an index that names no goods.
const char* ShopGoodsName(int32_t goods);
int32_t ShopGoodsItemNumber(int32_t goods);
// The goods' description; null for an index without goods.
const char* ShopGoodsDescription(int32_t goods);
// The message the box shows now, by priority: thanks, not enough money, bag
// full, the greeting, then the description under the cursor or the leave
// line. Null when none applies.
const char* ShopMessage();
// Source x of the shopkeeper's picture: her pose for the message showing.
int32_t ShopKeeperPoseX();

// Every global of the shop as at program start; for tests.
void ResetShop();
