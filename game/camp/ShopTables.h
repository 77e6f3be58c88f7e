// The shop's data: goods, the stock of each shop, the shopkeepers' lines and
// the goods' descriptions. Texts are the game's Shift-JIS strings.
#pragma once

#include "game/camp/Shop.h"

#include <cstdint>

struct ShopGoods {
    const char* name;         // null: no goods of this index
    int32_t itemNumber;       // catalogue number of the player item it makes
    const char* description;  // shown while the cursor is on it
};

struct ShopStockSlot {
    int32_t goods;  // -1 empty
    int32_t price;
};

struct ShopStock {
    int32_t namePlate;
    int32_t speaker;
    ShopStockSlot slots[kShopSlots];
    const char* greeting;
};

struct ShopSpeakerLines {
    const char* thanks;
    const char* noMoney;
    const char* bagFull;
    const char* leave;
};

constexpr int32_t kShopSpeakerCount = 2;

extern const ShopGoods kShopGoods[kShopGoodsCount];
extern const ShopStock kShopStocks[kShopCount];
extern const ShopSpeakerLines kShopSpeakerLines[kShopSpeakerCount];
