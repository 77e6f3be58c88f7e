/*
 * Draws the item windows of the battle command steps from the acting unit's inventory, cursors and
 * HP. The item-use and item choice windows share one routine for the panel, name, cursors, list
 * and portrait; the item-use window then adds a lower panel filled from PreviewItemUse, which
 * works out the effect of the item under the cursor without using it. The trap window has a panel
 * of its own, faded by the scene's windowFade, and names the unit's commandItem instead of the
 * cursor's item. Without an acting unit the windows draw nothing.
 */
#include "game/battle/BattleItemWindows.h"

#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/battle/FightDraw.h"
#include "game/shell/HelpWindow.h"
#include "game/shell/SheetRects.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/UnitCommands.h"
#include "game/unit/UnitDraw.h"
#include "game/unit/UnitMath.h"

#include <algorithm>

using namespace unitdraw;

namespace {

constexpr int32_t kSlotHensei = 20;
constexpr int32_t kSlotBattle = 42;
constexpr int32_t kFontCaption = 4;
constexpr float kDepthWindow = 32787.0f;
constexpr float kDepthCursor = 32786.0f;
constexpr KestaColor kBlinkCursor = 0xA0FFFFFFu;

// The right panel's origin while an item is chosen or used.
constexpr float kOriginX = 560.0f;
constexpr float kPanelY = 190.0f;
constexpr float kLowerPanelY = 370.0f;
constexpr float kPortraitX = 355.0f;
constexpr float kListCursorX = 640.0f;

KestaRect Source(const SheetRects::Rect& r)
{
    return {float(r.x), float(r.y), float(r.w), float(r.h)};
}

void DrawPanel(int32_t slot, const SheetRects::Rect& r, float x, float y, KestaColor color = kWhite)
{
    DrawCell(slot, Source(r), {x, y, float(r.w), float(r.h)}, kDepthWindow, color);
}

// Rows are 25 pixels apart from y 230, so row 3 puts the cursor at y 305.
void DrawListCursor(int32_t row, KestaColor color)
{
    constexpr SheetRects::Rect r = SheetRects::At(SheetRects::kHensei, "row hi");
    DrawCell(kSlotHensei, Source(r), {kListCursorX, 230.0f + 25.0f * float(row), float(r.w), float(r.h)},
             kDepthCursor, color);
}

// The panel, name, list cursor, item list and portrait that the item-use and
// item choice windows share.
void DrawItemListWindow(CPlayerCharacter& unit)
{
    g_BattleScene.panelOrigins[0] = static_cast<int32_t>(kOriginX);
    DrawPanel(kSlotMapWindow, SheetRects::At(SheetRects::kMapWindow, "item window", 0), kOriginX, kPanelY);
    DrawText(kFontWhite, Pitch::Proportional, unit.name, 685.0f, 207.0f, kDepthPanelText);
    if (unit.itemMenuMode == 0) {
        DrawListCursor(unit.itemCursor, kWhite);
    } else {
        // In the swap mode both rows are marked: itemCursor is drawn on even frames only, which
        // makes it blink, while swapCursor stays steady.
        if (g_BattleMap.stateFrames % 2 == 0)
            DrawListCursor(unit.itemCursor, kBlinkCursor);
        DrawListCursor(unit.swapCursor, kWhite);
    }
    unit.DrawItemList(655.0f, 242.0f);
    unit.DrawPortrait(kPortraitX, kPanelY);
}

const CBaseItem* ItemUnderCursor(const CPlayerCharacter& unit)
{
    // The range test must come before items[] is read; a cursor outside the slots counts as no
    // item.
    if (unit.itemCursor < 0 || unit.itemCursor >= kInventorySlots)
        return nullptr;
    return unit.ItemAt(unit.items[unit.itemCursor]);
}

}  // namespace

ItemUsePreview PreviewItemUse(const CPlayerCharacter& unit)
{
    ItemUsePreview preview;
    const CBaseItem* item = ItemUnderCursor(unit);
    if (!item)
        return preview;
    if (!IsHealingConsumable(item->number)) {
        // The description stands in for an empty effect text. The pointer leads into the item's
        // own string, so the preview must not be kept beyond the item.
        preview.text = !item->effectText.empty() ? item->effectText.c_str() : item->description.c_str();
        return preview;
    }
    preview.heals = true;
    preview.hp = unit.hp;
    // The sum saturates before it is capped, so a huge power cannot wrap around. HP 18 of 25 with
    // power 10 gives 25, not 28.
    preview.hpAfter = std::min(SaturatingAdd(unit.hp, item->power), unit.maxHp);
    return preview;
}

void CBattleScene::DrawItemUseWindow()
{
    CPlayerCharacter* unit = Actor();
    if (!unit)
        return;
    DrawItemListWindow(*unit);
    DrawPanel(kSlotBattle, SheetRects::At(SheetRects::kBattle, "item window"), 620.0f, kLowerPanelY);
    const ItemUsePreview preview = PreviewItemUse(*unit);
    if (preview.heals) {
        DrawText(kFontCaption, Pitch::Proportional, "HP回復", 730.0f, 382.0f, kDepthPanelText);
        DrawInt(kFontWhite, preview.hp, 660.0f, 421.0f, kDepthPanelText);
        DrawText(kFontWhite, Pitch::Proportional, "→", 700.0f, 421.0f, kDepthPanelText);
        DrawInt(kFontWhite, preview.hpAfter, 740.0f, 421.0f, kDepthPanelText);
    } else {
        DrawText(kFontWhite, Pitch::Proportional, preview.text, 740.0f, 385.0f, kDepthPanelText);
    }
    DrawEquippedItemHelp();
}

void CBattleScene::DrawItemChoiceWindow()
{
    if (CPlayerCharacter* unit = Actor())
        DrawItemListWindow(*unit);
}

void CBattleScene::DrawTrapWindow()
{
    CPlayerCharacter* unit = Actor();
    if (!unit)
        return;
    if (g_BattleMap.subState != BMS_SHOP)
        DrawTrapPlacementHelp();
    // The panel fades in as the fight window does.
    DrawPanel(kSlotMapWindow, SheetRects::At(SheetRects::kMapWindow, "item window", 1), kOriginX, kPanelY,
              FightFadeColor(windowFade));
    DrawText(kFontWhite, Pitch::Proportional, unit->name, 690.0f, 206.0f, kDepthPanelText);
    // Without a command item the panel keeps the unit's name but shows no item name or count.
    if (const CBaseItem* item = unit->ItemAt(unit->commandItem)) {
        DrawText(kFontWhite, Pitch::Proportional, item->name, 610.0f, 242.0f, kDepthPanelText);
        // Uses left: 5 with 2 spent shows 3, and more spent than the maximum shows 0.
        DrawInt(kFontWhite, std::max(item->maxUses - item->usesSpent, 0), 750.0f, 241.0f, kDepthPanelText);
    }
    unit->DrawPortrait(640.0f, 0.0f);
    unit->DrawAttackRange();
}
