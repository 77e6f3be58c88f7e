// The base of every enemy and boss roster class.
#pragma once

#include "game/unit/CBaseCharacter.h"

class CEnemyCharacter : public CBaseCharacter {
public:
    // The map sprite (the acted sheet once it has acted, sleeps or lies in a
    // pit), shadow, own panels, icons and HP gauge (game/battle/EnemyDraw.cpp).
    void Draw() override;
};
