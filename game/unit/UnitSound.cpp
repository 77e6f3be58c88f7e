#include "game/unit/UnitSound.h"

#if __has_include("engine/sound/KestaSound.h")
#include "engine/sound/KestaSound.h"
#define MV_UNIT_HAS_SOUND 1
#endif

void PlayUnitSound([[maybe_unused]] int handle)
{
#ifdef MV_UNIT_HAS_SOUND
    KestaSound::Play(handle, 0);
#endif
}
