#include "game/camp/Shop.h"

int32_t g_ShopId = 0;

// The goods come with the shop work.
void SetupShopStock() {}
