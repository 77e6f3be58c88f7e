// The options screen, a panel of the title (title state 3; also scene 1 on
// its own). Only its entry points and the way back to the title menu are
// here yet; the options and key configuration work completes the screen.
#pragma once

#include <cstdint>

// The chosen row: 0 music, 1 sound effects, 2 narration, 3 key
// configuration, 4 back. The title menu sets it to 0 when it opens the screen.
extern int32_t g_OptionsRow;

// One frame of input while the title state is 3: for now only the cancel
// button, which applies the sound volumes, goes back to the title menu and
// plays the cancel sound.
void UpdateOptionsScreen();
// The panel's drawing requests on the title group (nothing yet).
void DrawOptionsScreen();

// The screen's state as at program start; for tests.
void ResetOptionsScreen();
