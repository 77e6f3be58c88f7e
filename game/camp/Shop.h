// The item shop that a unit visits from a shop cell on the battle map.
#pragma once

#include <cstdint>

// The shop (0-4) the visiting unit stands on; set by the shop command.
extern int32_t g_ShopId;

// Fills the shop's six goods for g_ShopId.
void SetupShopStock();
