// The sound effects of the item screen and the shop, played through one
// function so that tests can hear which handles were played.
#pragma once

// Plays a shared sound-effect handle once (-1 plays nothing).
void PlayCampSound(int handle);

// Tests hear every handle played here, loaded or not; null for none.
using CampSoundListener = void (*)(int handle);
void SetCampSoundListener(CampSoundListener listener);
