// The item sub-screen of the preparation screen. Only what other subsystems
// read is here yet; the preparation-screen work completes it.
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

extern int32_t g_PrepItemMode;     // a PrepItemMode
extern int32_t g_PrepItemCommand;  // command cursor, 0 to 6

// One frame of the sub-screen and its picture. Until the sub-screen's own
// work: cancel returns to the top menu and nothing is drawn.
void UpdateItemMenu();
void DrawItemMenu();
