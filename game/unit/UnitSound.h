// The sound effects the unit module plays (defeats, item use, the command
// menu and its choices).
#pragma once

// Plays a shared sound-effect handle (g_Se..., -1 while nothing is loaded)
// once the sound module is part of the engine; until then nothing plays.
void PlayUnitSound(int handle);

// Tests hear every handle the unit module plays, loaded or not; null for none.
using UnitSoundListener = void (*)(int handle);
void SetUnitSoundListener(UnitSoundListener listener);
