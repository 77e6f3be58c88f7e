// What the fight draws from the random generator and plays, through one seam
// each, so that tests script the rolls and hear the sounds and effects.
#pragma once

#include <cstdint>

// One rule roll of the fight, 0 to 100 with both ends; by default
// KestaMath::Rand (0, 100). Null restores the default.
using FightRoll = int32_t (*)();
void SetFightRoll(FightRoll roll);
int32_t FightRollDraw();

// Shared sound handles (g_Se..., -1 while nothing is loaded) and particle
// effects (number 0-17 at a map pixel) the fight plays; listeners hear them
// whether or not anything is loaded. Null for none.
using FightSoundListener = void (*)(int32_t handle);
using FightEffectListener = void (*)(int32_t number, float x, float y);
void SetFightListeners(FightSoundListener sound, FightEffectListener effect);
void PlayFightSound(int32_t handle);
void PlayFightEffect(int32_t number, float x, float y);
// Ends every particle effect that is playing.
void StopFightEffects();
