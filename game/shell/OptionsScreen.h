// The options screen, a panel of the title (title state 3; also scene 1 on
// its own): the music, sound-effect and narration volumes in steps of 5,
// the way into the key configuration, and the way back to the title menu.
#pragma once

#include <cstdint>

// The chosen row: 0 music, 1 sound effects, 2 narration, 3 key
// configuration, 4 back. The title menu sets it to 0 when it opens the screen.
extern int32_t g_OptionsRow;
// The drawn cursor's y in pixels, easing towards its row.
extern float g_OptionsCursorY;
// The panel's alpha, 0-255.
extern int32_t g_OptionsAlpha;

enum OptionsRow : int32_t {
    OPTIONS_MUSIC = 0,
    OPTIONS_EFFECTS = 1,
    OPTIONS_NARRATION = 2,
    OPTIONS_KEYS = 3,
    OPTIONS_BACK = 4,
};
constexpr int32_t kOptionsRowCount = 5;
constexpr int kVolumeStep = 5;
constexpr int kVolumeMax = 100;

// One frame of input while the title state is 3.
void UpdateOptionsScreen();
// The panel's drawing requests on the title group; in title state 3 the
// dimmed key configuration beneath it.
void DrawOptionsScreen();

// A volume one step lower or higher (`direction` -1 or +1), starting from
// the stored value kept within 0-100; the result stays within 0-100.
int VolumeStepped(int volume, int direction);
// A stored volume as the screen shows and applies it: within 0-100.
int VolumeShown(int volume);
// The row after `rows` moves (+1 down, -1 up), wrapping within 0-4.
int32_t OptionsRowWrapped(int32_t row);
// The cursor's target y for a row.
float OptionsCursorTarget(int32_t row);

// The screen's state as at program start; for tests.
void ResetOptionsScreen();
