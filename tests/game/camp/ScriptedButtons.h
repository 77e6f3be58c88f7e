// Scripted buttons for the camp scene tests: the virtual-button masks of one
// frame as the game derives them from the buttons down now and in the frame
// before, and the preparation scene run on a script of such frames.
#pragma once

#include "game/camp/Preparation.h"
#include "game/shell/VirtualButtons.h"

#include <cstdint>
#include <deque>

namespace camptest {

// Sets the masks for `now` after `down` and makes `now` the buttons down.
inline void ApplyButtons(uint16_t& down, uint16_t now)
{
    g_InputPrevious = down;
    g_InputCurrent = now;
    g_InputTrigger = static_cast<uint16_t>(~down & now);
    g_InputHold = static_cast<uint16_t>(down & now);
    g_InputRelease = static_cast<uint16_t>(down & ~now);
    g_InputIdle = static_cast<uint16_t>(~down & ~now);
    down = now;
}

// The buttons down in each coming frame (nothing once the script is out).
struct ButtonScript {
    std::deque<uint16_t> frames;
    uint16_t down = 0;

    void Clear()
    {
        frames.clear();
        down = 0;
    }
    void Next()
    {
        const uint16_t now = frames.empty() ? 0 : frames.front();
        if (!frames.empty())
            frames.pop_front();
        ApplyButtons(down, now);
    }
};

inline ButtonScript g_PrepScript;

// The preparation scene's entry in the scene table for scripted tests.
inline void ScriptedPreparation()
{
    g_PrepScript.Next();
    UpdatePreparation();
}

}  // namespace camptest
