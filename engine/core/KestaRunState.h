// The run-time record shared by the boot, the window procedure and the pump.
#pragma once

#include "engine/core/KestaBoot.h"
#include "platform/PlatProcess.h"
#include "platform/PlatWindow.h"

#include <memory>

namespace Kesta::detail {

struct RunState {
    int argc = 0;
    char** argv = nullptr;
    // The window lives until the end of the boot; the handle is none from
    // its close on.
    std::unique_ptr<plat::Window> window;
    plat::Window* windowHandle = nullptr;
    bool active = false;
    bool cursorClipped = false;
    bool started = false;
    bool quitRequested = false;
    uint32_t keepAliveMs = 0;
    std::unique_ptr<plat::InstanceLock> instanceLock;
    void (*frameHook)() = nullptr;
};

RunState& Run();

}  // namespace Kesta::detail
