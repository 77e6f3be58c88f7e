// The item sub-screen of the preparation screen (g_PrepScreen 2): pick a
// unit, then exchange items with another unit, deposit into the bag, take
// from it, use a stat-raising item, swap two slots, deposit everything or
// browse every item of the party. Items live in g_ItemPool; the bag is the
// set of player items with holder 0.
#pragma once

#include <cstdint>

enum PrepItemMode {
    ITEM_MODE_UNIT = 0,              // choosing the unit
    ITEM_MODE_COMMAND = 1,           // choosing the command
    ITEM_MODE_EXCHANGE_PARTNER = 2,
    ITEM_MODE_EXCHANGE_OWN_SLOT = 3,
    ITEM_MODE_EXCHANGE_PARTNER_SLOT = 4,
    ITEM_MODE_DEPOSIT = 5,
    ITEM_MODE_RECEIVE = 6,
    ITEM_MODE_USE = 7,
    ITEM_MODE_SWAP = 8,
    ITEM_MODE_DEPOSIT_ALL = 9,
    ITEM_MODE_LIST = 10,
};

// The seven commands of mode 1, in list order.
enum PrepItemCommandId {
    ITEM_CMD_EXCHANGE = 0,     // 交換
    ITEM_CMD_DEPOSIT = 1,      // 預ける
    ITEM_CMD_RECEIVE = 2,      // 受け取る
    ITEM_CMD_USE = 3,          // 使う
    ITEM_CMD_SWAP = 4,         // 並べ替え
    ITEM_CMD_DEPOSIT_ALL = 5,  // 全預け
    ITEM_CMD_LIST = 6,         // リスト
};
constexpr int32_t kItemCommandCount = 7;

constexpr int32_t kBagTabCount = 6;
constexpr int32_t kBagTrapTab = 3;
// Rows of the bag panel: the cursor rests on 1 to 6, on 0 only at the first
// entry and on 7 only at the last.
constexpr int32_t kBagRows = 8;
constexpr float kBagPanelStartY = 720.0f;
constexpr float kBagPanelRestY = 380.0f;

extern int32_t g_PrepItemMode;     // a PrepItemMode
extern int32_t g_PrepItemCommand;  // command cursor, 0 to 6
extern int32_t g_PrepItemSlot;     // slot cursor on the unit's items
extern int32_t g_PrepItemSlot2;    // the partner's slot (exchange) or the second slot (swap)
extern int32_t g_PrepItemCount;    // items of the unit or partner being chosen, recounted every frame
extern uint8_t g_PrepSortStep;     // 0 choosing the first slot of a swap, 1 the second
extern int32_t g_ItemKeyRepeat;    // frames up or down has been held in the unit, command and partner lists
extern float g_BagPanelY;          // top of the bag panel
extern int32_t g_BagPanelAlpha;    // 0 to 255
extern int32_t g_BagTab;           // 0 to 5
extern int32_t g_BagTop[kBagTabCount];    // per tab, first visible entry + 1
extern int32_t g_BagRow[kBagTabCount];    // per tab, cursor row 0 to 7
extern int32_t g_BagIndex[kBagTabCount];  // per tab, entry under the cursor
extern int32_t g_BagKeyRepeat;     // frames up or down has been held in the bag list
extern int32_t g_BagRepeatDelay;   // 10
extern int32_t g_BagRepeatPeriod;  // 4
extern float g_BagThumbY;          // scroll-bar thumb, 0 to 165

// One frame of the sub-screen's input and its picture.
void UpdateItemMenu();
void DrawItemMenu();

// The parts of a frame, by mode and step.
void UpdateItemCommand();
// Tab and row movement of the bag or list panel on the pool's kind lists,
// then CItemPool::selectedSerial := the entry under the cursor.
void UpdateBagList();
// After a take: the scroll of every long tab steps back so the view stays
// full; `counts` are the tab sizes built before the take.
void ClampBagListScroll(const int32_t (&counts)[kBagTabCount]);
// g_PrepItemCount := the items of the unit, or of the partner.
void CountPrepUnitItems();
void CountPrepPartnerItems();
// The bag panel below the screen and transparent, tab 0, every tab at its
// first entry; the list view also clears the bag key repeat.
void ResetBagList();
void ResetItemListView();

void DrawBagPanel();
void DrawItemListView();

// Every global of the sub-screen as the preparation screen's opening sets
// it.
void ResetItemScreen();
