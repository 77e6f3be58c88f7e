// The base of the third-faction roster classes.
#pragma once

#include "game/unit/CBaseCharacter.h"

class COtherCharacter : public CBaseCharacter {
public:
    // The map sprite with its icons, map mark and HP bar (UnitDraw.cpp).
    void Draw() override;
    // The items in white, drops included (StatusPanels.cpp).
    void DrawItemList(float x, float y) override;

    // 0: the unit's behaviour seeks its targets among the enemy units, 1 among
    // the player units (every roster sets 0). The field writes 3 + this value
    // into its unit-kind layer.
    int32_t targetsPlayers = 0;
};
