/*
 * Hands each handle to the listener, if one is set, and then to KestaSound when the build finds
 * its header.
 */
#include "game/unit/UnitSound.h"

#if __has_include("engine/sound/KestaSound.h")
#include "engine/sound/KestaSound.h"
#define MV_UNIT_HAS_SOUND 1
#endif

namespace {

UnitSoundListener g_UnitSoundListener = nullptr;

}  // namespace

void SetUnitSoundListener(UnitSoundListener listener)
{
    g_UnitSoundListener = listener;
}

void PlayUnitSound([[maybe_unused]] int handle)
{
    if (g_UnitSoundListener)
        g_UnitSoundListener(handle);
#ifdef MV_UNIT_HAS_SOUND
    KestaSound::Play(handle, 0);
#endif
}
