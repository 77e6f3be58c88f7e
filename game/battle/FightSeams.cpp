/*
 * Passes the fight's rolls, sounds and particle effects through replaceable function pointers. A
 * roll source is set at all times, while the two listeners may be null. A listener is called first
 * and does not replace the real sound or effect, which follows whenever it can be played.
 */
#include "game/battle/FightSeams.h"

#include "engine/core/KestaMath.h"
#include "engine/sound/KestaSound.h"
#include "game/field/CEffectSystem.h"

namespace {

constexpr int32_t kRollMax = 100;

int32_t DefaultRoll() { return KestaMath::Rand(0, kRollMax); }

FightRoll g_Roll = &DefaultRoll;
FightSoundListener g_FightSoundListener = nullptr;
FightEffectListener g_FightEffectListener = nullptr;

}  // namespace

void SetFightRoll(FightRoll roll) { g_Roll = roll ? roll : &DefaultRoll; }

int32_t FightRollDraw() { return g_Roll(); }

void SetFightListeners(FightSoundListener sound, FightEffectListener effect)
{
    g_FightSoundListener = sound;
    g_FightEffectListener = effect;
}

void PlayFightSound(int32_t handle)
{
    if (g_FightSoundListener)
        g_FightSoundListener(handle);
    // The cast would turn -1 into a huge handle, so negative ones stop here, after the listener
    // has heard them.
    if (handle >= 0)
        KestaSound::Play(static_cast<uint32_t>(handle), 0);
}

void PlayFightEffect(int32_t number, float x, float y)
{
    if (g_FightEffectListener)
        g_FightEffectListener(number, x, y);
    if (g_EffectSystem)
        g_EffectSystem->Play(number, x, y);
}

void StopFightEffects()
{
    if (g_EffectSystem && g_EffectSystem->manager)
        g_EffectSystem->manager->StopAllEffects();
}
