// The key configuration screen, a panel of the title (title state 6), as
// the single object g_KeyConfigManager. Only what the title calls is here
// yet; the options and key configuration work completes the screen (its
// settings records, pad states, binding steps and drawing).
#pragma once

#include <cstdint>

class CKeyConfigManager {
public:
    // One frame of input and state while the title state is 6 (nothing yet).
    virtual void Update() {}
    // Menu row := 0.
    virtual void ResetCursor() { menuRow = 0; }
    // Ready for the next entry: frame counter 0, loaded and finished flags cleared.
    virtual void Restart();
    // The panel's drawing requests on the title group (nothing yet).
    virtual void Draw() {}
    // True once the player has chosen the last menu item (the title state is
    // then back at 3).
    virtual bool IsFinished() { return finished != 0; }

    int32_t menuRow = 0;  // 0-2
    int32_t frameCounter = 0;
    uint8_t loaded = 0;
    uint8_t finished = 0;
};

extern CKeyConfigManager g_KeyConfigManager;

// The screen as at program start; for tests.
void ResetKeyConfigManager();
