// The item windows of the battle command steps: the trap-setting window, the
// item-use window (sub-state 38 and an item use) and the item choice window
// of the trap, staff and ribbon lists (39-41) are the CBattleScene members
// DrawTrapWindow, DrawItemUseWindow and DrawItemChoiceWindow, defined in
// BattleItemWindows.cpp; they draw for the acting unit CBattleScene::playerUnit.
#pragma once

#include <cstdint>

class CPlayerCharacter;

// What the item-use window shows under the list: for the healing items
// (catalogue numbers 150-154) the HP before and after the use, else the
// item's own text.
struct ItemUsePreview {
    bool heals = false;
    int32_t hp = 0;
    int32_t hpAfter = 0;
    const char* text = "";  // the item's text when it does not heal; "" without an item
};
ItemUsePreview PreviewItemUse(const CPlayerCharacter& unit);
