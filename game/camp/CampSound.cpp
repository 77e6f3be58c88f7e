#include "game/camp/CampSound.h"

#include "engine/sound/KestaSound.h"

namespace {

CampSoundListener g_Listener = nullptr;

}  // namespace

void SetCampSoundListener(CampSoundListener listener) { g_Listener = listener; }

void PlayCampSound(int handle)
{
    if (g_Listener)
        g_Listener(handle);
    KestaSound::Play(static_cast<uint32_t>(handle), 0);
}
