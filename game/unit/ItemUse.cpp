/*
 * Carries an item use from an inventory slot to the unit's stats. UseHeldItem checks the slot and
 * asks ItemUseRefused, then calls the item's own Use, through which consumables reach
 * UseConsumable. That call passes no unit: the acting unit travels in g_BattleScene.playerUnit,
 * which has to be set beforehand.
 */
#include "game/unit/ItemUse.h"

#include "game/battle/CBattleScene.h"
#include "game/field/CField.h"
#include "game/shell/SharedResources.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/ItemClasses.h"
#include "game/unit/UnitMath.h"
#include "game/unit/UnitSound.h"

namespace {

constexpr float kNoteX = 20.0f;
constexpr float kNoteY = 650.0f;

// The stat a stat effect raises; -1 for the other effects.
int StatOf(int32_t effect)
{
    // USE_RES_RAISE also yields -1, which keeps the temporary raise away from both AddRes and the
    // cap test on the permanent stat.
    switch (effect) {
    case USE_STR: return STAT_STR;
    case USE_MAG: return STAT_MAG;
    case USE_LUCK: return STAT_LUCK;
    case USE_DEF: return STAT_DEF;
    case USE_RES: return STAT_RES;
    case USE_SKILL: return STAT_SKILL;
    case USE_SPEED: return STAT_SPEED;
    default: return -1;
    }
}

using AddOperation = void (CBaseCharacter::*)(int32_t);

// The unit's Add operation behind each effect that has one (by StatId for
// the stats).
AddOperation AddOperationOf(int32_t effect)
{
    // Indexed by the value StatOf returns, so the order here must follow the STAT_ constants;
    // reordering either one alone would raise the wrong stat.
    static const AddOperation kStatAdds[] = {&CBaseCharacter::AddStr,  &CBaseCharacter::AddMag,
                                             &CBaseCharacter::AddLuck, &CBaseCharacter::AddDef,
                                             &CBaseCharacter::AddRes,  &CBaseCharacter::AddSkill,
                                             &CBaseCharacter::AddSpeed};
    if (const int stat = StatOf(effect); stat >= 0)
        return kStatAdds[stat];
    switch (effect) {
    case USE_HP: return &CBaseCharacter::AddHp;
    case USE_MAX_HP: return &CBaseCharacter::AddMaxHp;
    case USE_MOVE: return &CBaseCharacter::AddMove;
    default: return nullptr;
    }
}

}  // namespace

void UseConsumable(CBaseItem& item, const ConsumableUse& use)
{
    CPlayerCharacter* unit = PlayerUnit(g_BattleScene.playerUnit);
    if (!unit)
        return;
    // Handled first because AddOperationOf has no entry for it. Assigning means uses do not stack:
    // an amount of 7 used twice leaves 7.
    if (use.effect == USE_RES_RAISE)
        unit->itemBoost[STAT_RES] = use.amount;
    else if (const AddOperation add = AddOperationOf(use.effect))
        (unit->*add)(use.amount);
    // The use is counted even if the effect changed nothing, as no cap is tested here; UseHeldItem
    // does that before Use.
    item.usesSpent = SaturatingAdd(item.usesSpent, 1);
    g_Field.AddEffect(FX_REWARD_NOTE, static_cast<float>(use.note), 0.0f, kNoteX, kNoteY);
}

bool ItemUseRefused(const CPlayerCharacter& unit, const CBaseItem& item)
{
    const ConsumableUse* use = ItemCatalogue::PlayerItemUse(item.number);
    if (!use)
        return false;
    // Only a full unit is refused: at 18 of 20 HP the item may be used even if most of its amount
    // is lost.
    if (use->effect == USE_HP)
        return unit.hp >= unit.maxHp;
    if (use->effect == USE_MAX_HP)
        return unit.maxHp >= unit.hpCap;
    if (const int stat = StatOf(use->effect); stat >= 0)
        return unit.stats[stat] >= unit.statCaps[stat];
    return false;
}

bool UseHeldItem(int32_t playerIndex, int32_t slot)
{
    CPlayerCharacter* unit = PlayerUnit(playerIndex);
    if (!unit || slot < 0 || slot >= kInventorySlots)
        return false;
    CBaseItem* item = g_ItemPool.PlayerItem(unit->items[slot]);
    if (!item)
        return false;
    // Tested before any state changes, so a refusal leaves the acting unit and the item's uses
    // untouched.
    if (ItemUseRefused(*unit, *item)) {
        PlayUnitSound(g_SeFocusCancel);
        return false;
    }
    // Must precede Use, since UseConsumable looks up its unit through this index and would
    // otherwise affect whichever unit was set before.
    g_BattleScene.playerUnit = playerIndex;
    item->Use();
    PlayUnitSound(g_SeShaki);
    return true;
}
