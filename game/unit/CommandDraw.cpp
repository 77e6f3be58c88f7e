// The command menu beside the acting unit and the trade window between two
// player units.
#include "game/unit/UnitDraw.h"

#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/shell/HelpWindow.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/ItemTrade.h"

#include <algorithm>

using namespace unitdraw;

namespace {

// Draws the command menu next to a unit and the trade window for two units, from state that the
// input code has already set. Nothing here changes a unit's cursor, menu or items. The menu walks
// menuCommands up to menuCount, while the trade window shows both item lists and adds list cursors
// and item help once the battle map is in its trade sub-state.
constexpr float kEntryWidth = 91.0f, kEntryHeight = 30.0f;
constexpr float kDepthMenu = 32797.0f;

}  // namespace

void CPlayerCharacter::DrawCommandMenu()
{
    // The menu goes left of a unit at 200 or beyond and right of one nearer the left edge: screenX
    // 200 gives 30, screenX 199 gives 359.
    const float x = screenX >= 200.0f ? screenX - 170.0f : screenX + 160.0f;
    const float y = screenY - 10.0f;
    // The clamp bounds the index into menuCommands, and a negative count draws nothing.
    const int32_t count = std::clamp(menuCount, 0, kCommandPositions);
    for (int32_t i = 0; i < count; ++i) {
        const bool current = i == menuCursor;
        const float top = y + kEntryHeight * static_cast<float>(i);
        DrawCellAt(kSlotCommand, 0.0f, current ? kEntryHeight : 0.0f, kEntryWidth, kEntryHeight, x, top, kDepthMenu);
        // Command numbers start at 1, so command 3 takes its label from row 2, at 60 in the sheet.
        DrawCellAt(kSlotCommand, current ? 182.0f : 91.0f, kEntryHeight * static_cast<float>(menuCommands[i] - 1),
                   kEntryWidth, kEntryHeight, x, top, kDepthMenu);
    }
}

namespace {

constexpr float kDepthTradePanel = 32787.0f;
constexpr float kDepthTradeCursor = 32786.0f;
constexpr KestaColor kDimCursor = 0x96FFFFFFu;

void DrawTradeCursor(const CPlayerCharacter& unit, float x, KestaColor color)
{
    // Rows are 25 apart: itemCursor 2 puts the cursor at 240 + 50 = 290.
    DrawCellAt(kSlotCommand, 1966.0f, 0.0f, 52.0f, 34.0f, x, 240.0f + 25.0f * static_cast<float>(unit.itemCursor),
               kDepthTradeCursor, color);
}

// The player item under the unit's list cursor; -1 when the cursor is off
// the list or its slot is empty.
int32_t ItemUnderCursor(const CPlayerCharacter& unit)
{
    if (unit.itemCursor < 0 || unit.itemCursor >= kInventorySlots)
        return -1;
    return unit.items[unit.itemCursor];
}

}  // namespace

// The acting unit takes the right-hand column and the partner the left. A missing unit on either
// side draws nothing at all.
void DrawItemTrade(int32_t actingUnit, int32_t partnerUnit)
{
    CPlayerCharacter* a = PlayerUnit(actingUnit);
    CPlayerCharacter* b = PlayerUnit(partnerUnit);
    if (!a || !b)
        return;
    DrawCellAt(kSlotGameConfig, 202.0f, 582.0f, 68.0f, 68.0f, a->screenX - 4.0f, a->screenY - 4.0f, 32832.0f);
    const KestaRect panel = {536.0f, 433.0f, 226.0f, 433.0f};
    DrawCell(kSlotGameConfig, panel, {626.0f, 0.0f, 226.0f, 443.0f}, kDepthTradePanel);
    DrawCell(kSlotGameConfig, panel, {217.0f, 0.0f, 226.0f, 443.0f}, kDepthTradePanel);
    g_BattleScene.DrawKindIcons();
    DrawText(kFontWhite, Pitch::Proportional, a->name, 689.0f, 214.0f, kDepthTradePanel);
    DrawText(kFontWhite, Pitch::Proportional, b->name, 280.0f, 214.0f, kDepthTradePanel);
    a->DrawItemList(655.0f, 250.0f);
    b->DrawItemList(248.0f, 250.0f);
    // While the partner is still being chosen there is no list cursor to show, so only the panels,
    // names and lists appear.
    if (g_BattleMap.subState != BMS_TRADE)
        return;
    // On the partner's side the acting unit's cursor stays visible but dimmed, and the help
    // follows the partner's list.
    const bool partnerSide = g_ItemPool.tradeSide == 1;
    DrawTradeCursor(*a, 599.0f, partnerSide ? kDimCursor : kWhite);
    if (partnerSide)
        DrawTradeCursor(*b, 190.0f, kWhite);
    DrawItemHelp(ItemUnderCursor(partnerSide ? *b : *a));
}
