/*
 * Runs the trade as a small state machine on g_ItemPool.tradeSide: 0 while the acting unit's slot
 * is chosen, 1 while the partner's is. Each frame moves the active cursor before it looks at the
 * buttons, so a press acts on the slot just reached. A swap returns to side 0 and leaves the
 * window open for another.
 */
#include "game/unit/ItemTrade.h"

#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/field/CField.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"

#include <algorithm>
#include <utility>

namespace {

// The cursor rests on the items and on the first empty slot after them.
void StepTradeCursor(CPlayerCharacter& unit)
{
    // With two items the cursor visits slots 0, 1 and 2; a full inventory has no empty slot, so it
    // stops at the last one.
    const int32_t last = std::clamp(unit.inventoryCount, 0, kInventorySlots - 1);
    // A cursor beyond the end wraps to 0, and a negative one is also brought to 0.
    if (g_InputTrigger & INPUT_DOWN)
        unit.itemCursor = unit.itemCursor >= last ? 0 : std::max(unit.itemCursor + 1, 0);
    if (g_InputTrigger & INPUT_UP)
        unit.itemCursor = unit.itemCursor <= 0 || unit.itemCursor > last ? last : unit.itemCursor - 1;
}

void MarkHolder(int32_t index, const CPlayerCharacter& owner)
{
    if (CBaseItem* item = g_ItemPool.PlayerItem(index))
        item->holder = owner.unitId + 1;
}

// Either slot may be empty, so one item can simply change hands.
void SwapSlots(CPlayerCharacter& a, CPlayerCharacter& b)
{
    const int32_t slotA = a.itemCursor;
    const int32_t slotB = b.itemCursor;
    // Both slots are checked before anything is written, so a bad cursor leaves both inventories
    // whole.
    if (slotA < 0 || slotA >= kInventorySlots || slotB < 0 || slotB >= kInventorySlots)
        return;
    std::swap(a.items[slotA], b.items[slotB]);
    // Holders are marked before compacting, while slotA and slotB still name the swapped entries.
    MarkHolder(a.items[slotA], a);
    MarkHolder(b.items[slotB], b);
    a.CompactInventory();
    b.CompactInventory();
}

void CloseTrade(CPlayerCharacter& a)
{
    a.actionState = ACTION_TRADED;
    a.menuCursor = 0;
    g_ItemPool.tradeSide = 0;
    // The swap may have given away the equipped item, so the weapon is chosen again before the
    // stats are derived.
    a.PickEquippedWeapon();
    a.UpdateDerivedStats();
    g_BattleMap.subState = BMS_COMMAND_MENU;
    g_MapCursor.cellX = a.cellX;
    g_MapCursor.cellY = a.cellY;
    g_MapCursor.pixelX = static_cast<float>(a.cellX) * kFieldCellPixels;
    g_MapCursor.pixelY = static_cast<float>(a.cellY) * kFieldCellPixels;
}

}  // namespace

void UpdateItemTrade(int32_t actingUnit, int32_t partnerUnit)
{
    CPlayerCharacter* a = PlayerUnit(actingUnit);
    CPlayerCharacter* b = PlayerUnit(partnerUnit);
    if (!a || !b)
        return;
    const bool partnerSide = g_ItemPool.tradeSide != 0;
    StepTradeCursor(partnerSide ? *b : *a);
    if (g_InputTrigger & INPUT_BUTTON1) {
        if (!partnerSide) {
            g_ItemPool.tradeSide = 1;
            b->itemCursor = 0;
        } else {
            SwapSlots(*a, *b);
            g_ItemPool.tradeSide = 0;
        }
    }
    // Works from either side. If both buttons arrive in one frame, the swap is done before the
    // window closes.
    if (g_InputTrigger & INPUT_BUTTON2)
        CloseTrade(*a);
}
