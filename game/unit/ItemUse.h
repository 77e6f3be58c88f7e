// Using a consumable of the player catalogue: the effect on the acting
// player unit, one use spent and a message line on the map; and the one rule,
// shared by the map's item command and the preparation screen's item page,
// that refuses a use that would change nothing.
#pragma once

#include <cstdint>

class CBaseItem;
class CPlayerCharacter;

// What a consumable does (game/unit/data/items_use.tsv).
enum ConsumableEffect {
    USE_HP,         // AddHp
    USE_MAX_HP,     // AddMaxHp
    USE_STR,        // AddStr .. AddSpeed
    USE_MAG,
    USE_LUCK,
    USE_DEF,
    USE_RES,
    USE_SKILL,
    USE_SPEED,
    USE_MOVE,       // AddMove, no cap
    USE_RES_RAISE,  // itemBoost[res] set (not added) to the amount
};

struct ConsumableUse {
    int32_t effect;  // ConsumableEffect
    int32_t amount;  // fixed in each use, not the item's power
    int32_t note;    // FX_REWARD_NOTE value: 2000 healed, 2001 raised a while, 2002 raised
};

// The Use of the consumable classes: the effect on the player unit at
// CBattleScene::playerUnit of CField::players, usesSpent + 1, and the reward
// note at (20, 650). Without a player unit at that index nothing happens and
// nothing is spent.
void UseConsumable(CBaseItem& item, const ConsumableUse& use);

// True when using `item` on `unit` would change nothing: an HP item at full
// HP, a stat item with the stat at (or above) its cap, the max-HP item at
// the HP cap. Move and the resistance raise are never refused, nor is an
// item that cannot be used at all (its Use does nothing).
bool ItemUseRefused(const CPlayerCharacter& unit, const CBaseItem& item);

// The item use of both screens: player unit `playerIndex` uses the item in
// its inventory slot `slot`. A refused use plays the refusal sound and keeps
// the item; otherwise the unit becomes the acting unit, the item's Use runs
// and the use sound plays. False, and nothing done, when the unit or the
// slot holds nothing. True when the item was used.
bool UseHeldItem(int32_t playerIndex, int32_t slot);
