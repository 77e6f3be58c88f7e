/*
 * Passes a sound handle to an optional listener, null until one is set, and then plays it through
 * KestaSound.
 */
#include "game/camp/CampSound.h"

#include "engine/sound/KestaSound.h"

namespace {

CampSoundListener g_CampSoundListener = nullptr;

}  // namespace

void SetCampSoundListener(CampSoundListener listener) { g_CampSoundListener = listener; }

void PlayCampSound(int handle)
{
    if (g_CampSoundListener)
        g_CampSoundListener(handle);
    KestaSound::Play(static_cast<uint32_t>(handle), 0);
}
