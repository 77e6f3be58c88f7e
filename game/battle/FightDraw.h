// What the fight's drawing shares with the windows it dispatches to.
#pragma once

#include "engine/gfx/KestaRect.h"

#include <cstdint>

// White at `alpha` (clamped to 0-255): the colour of a panel fading in with
// CBattleScene::windowFade.
KestaColor FightFadeColor(int32_t alpha);
