// The calls that the engine's start, pump, window procedure and shutdown make
// into the input and sound modules. The engine's own modules are the
// default (KestaInput's and KestaSound's hooks; `Kesta::ResetEngine` puts them back); tests
// may hand in functions of their own. An empty entry is skipped and an
// empty start counts as success.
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
