// The battle map's frame (UpdateBattleMap, declared with CBattleMap).
#pragma once

#include <cstdint>

// Called with the sub-state at the start of each frame's state step, after
// the windows and the automatic end of the player phase have run; null in
// the game. Tests record the turn's course with it.
extern void (*g_BattleStepObserver)(int32_t subState);
