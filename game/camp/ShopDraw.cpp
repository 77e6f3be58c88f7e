// The shop window over the battle map: panel, money, the shopkeeper in the
// pose of her message, name plate, message box, cursor, goods and prices,
// then the acting unit's status page.
#include "game/camp/Shop.h"

#include "game/battle/CBattleMap.h"
#include "game/camp/CampDraw.h"
#include "game/field/CField.h"
#include "game/unit/CPlayerCharacter.h"

#include <cstdio>

namespace {

namespace SR = SheetRects;

constexpr int32_t kShopSlot = 88;
constexpr int32_t kFontMessage = 2;
constexpr float kShopDepth = 32797.0f;

constexpr SR::Rect kPanel = SR::At(SR::kShop, "panel");
constexpr SR::Rect kMessageBox = SR::At(SR::kShop, "message");
constexpr SR::Rect kCursor = SR::At(SR::kShop, "cursor");
constexpr SR::Rect kKeeper = SR::At(SR::kShop, "normal");
constexpr int32_t kNamePlates = 3;

void ShopSprite(const SR::Rect& cell, float x, float y) { DrawCampCell(kShopSlot, cell, x, y, kShopDepth); }

void Number(int32_t value, int32_t x, int32_t y)
{
    // The longest 32-bit value, -2147483648, takes 11 characters and the terminator, so 16 bytes
    // hold any number.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    DrawFontStringEx(kCampFont, text, x, y, kCampTextDepth, kCampWhite);
}

void DrawKeeper()
{
    // Speaker 1's poses lie one picture below speaker 0's.
    const int32_t row = g_ShopSpeaker == 1 ? 1 : 0;
    // Only the size comes from the "normal" cell. The column follows the message showing and the
    // row is one picture height down for speaker 1; any other speaker value uses the top row,
    // matching the fallback for the lines.
    const SR::Rect source{ShopKeeperPoseX(), kKeeper.h * row, kKeeper.w, kKeeper.h};
    ShopSprite(source, 205, 94);
}

void DrawGoods()
{
    for (int32_t k = 0; k < kShopSlots; ++k) {
        const char* name = ShopGoodsName(g_ShopGoods[k]);
        if (!name)
            continue;
        // Rows are 37 pixels apart, from 187 for slot 0 to 372 for slot 5. An empty slot leaves
        // its row blank instead of moving later goods up, which keeps the text level with the
        // cursor.
        const int32_t y = 187 + 37 * k;
        DrawFontString(kCampFont, name, 460, y, kCampTextDepth, kCampWhite);
        Number(g_ShopPrices[k], 620, y);
    }
}

// Uses the same pitch of 37 as the goods, starting 10 pixels higher: slot 2 puts the cursor at 251
// and its text at 261. Change both together.
void DrawCursor()
{
    if (g_ShopCursor == kShopLeaveEntry)
        ShopSprite(kCursor, 568, 437);
    else if (g_ShopCursor >= 0 && g_ShopCursor < kShopSlots)
        ShopSprite(kCursor, 410, 177.0f + 37.0f * static_cast<float>(g_ShopCursor));
}

}  // namespace

void DrawShop()
{
    ShopSprite(kPanel, 374, 0);
    Number(g_BattleMap.money, 640, 90);
    DrawKeeper();
    // The plate number picks a cell of the sheet, so a value outside 0 to 2 draws no plate.
    if (g_ShopNamePlate >= 0 && g_ShopNamePlate < kNamePlates)
        ShopSprite(SR::At(SR::kShop, "name", g_ShopNamePlate), 213, 16);
    ShopSprite(kMessageBox, 227, 504);
    if (const char* message = ShopMessage())
        DrawFontString(kFontMessage, message, 268, 533, kCampTextDepth, kCampWhite);
    DrawCursor();
    DrawGoods();
    if (CPlayerCharacter* unit = PlayerUnit(g_Field.selectedUnit))
        unit->DrawStatusScreen();
}
