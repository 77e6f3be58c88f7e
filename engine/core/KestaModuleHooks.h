// The calls that the engine's start, pump, window procedure and shutdown make
// into the input and sound modules. Those modules hand in their functions
// (from the boot, before the game's start-up hook) when they are built into
// the engine; an empty entry is skipped and an empty start counts as success.
#pragma once

#include <cstdint>

struct KestaInputHooks {
    bool (*initialize)() = nullptr;  // false fails the engine start
    void (*finalize)() = nullptr;
    void (*refresh)() = nullptr;  // every frame, after the frame wait
    void (*onLeftDoubleClick)() = nullptr;
    void (*onRightDoubleClick)() = nullptr;
    void (*onMiddleDoubleClick)() = nullptr;
    void (*onMouseWheel)(int16_t delta) = nullptr;
};

struct KestaSoundHooks {
    bool (*initialize)() = nullptr;  // its result is ignored
    void (*finalize)() = nullptr;
};

namespace Kesta {

void SetInputHooks(const KestaInputHooks& hooks);
void SetSoundHooks(const KestaSoundHooks& hooks);
const KestaInputHooks& GetInputHooks();
const KestaSoundHooks& GetSoundHooks();

}  // namespace Kesta
