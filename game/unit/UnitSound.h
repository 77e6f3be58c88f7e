// The sound effects the unit module plays (defeats, item use).
#pragma once

// Plays a shared sound-effect handle (g_Se..., -1 while nothing is loaded)
// once the sound module is part of the engine; until then nothing plays.
void PlayUnitSound(int handle);
