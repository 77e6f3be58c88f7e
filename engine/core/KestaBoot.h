// The engine's spine: the boot that prepares the process and calls the
// game's two hooks, the main window and its message procedure, the start
// that the game's main function calls first, the per-frame pump, and the
// orderly end. Everything runs on the thread that calls Kesta::Boot.
#pragma once

#include "platform/PlatMessage.h"

#include <cstdint>

namespace plat {
class Window;
}

// The game's two entry points.
struct KestaGameHooks {
    // Fixes the configuration before the window exists; false aborts the start.
    bool (*gameInit)() = nullptr;
    // The whole game, once the window exists; starts with Kesta::Start.
    void (*gameMain)() = nullptr;
};

namespace Kesta {

// Runs the program: prepares the process, calls the game's hooks and cleans
// up. Every failure shows its message box (caption "ERROR"). Returns 0.
int Boot(int argc, char** argv, const KestaGameHooks& game);
// The command line given to Boot.
int GetArgc();
char** GetArgv();

// Opens the window and starts the auxiliary modules; false when either fails.
bool Startup();
// The application start: the device, the managers and the optional modules.
// False means the game has to end at once.
bool Start();
// One pass of the pump, once per frame: takes at most one pending message,
// waits out the frame, refreshes the input. False when the program is ending.
bool MainLoop(bool skipInactiveSleep);
// Asks for the end of the program; the pump that handles the close returns false.
void Exit();
// Ends the engine's parts (only when Start ran).
void Shutdown();
// Between the window and desktop full screen.
void ChangeScreenMode();
// Keeps the mouse inside the window, or lets it go.
void SetClipCursor(bool clip);

// The message procedure of the main window: the engine's table, then the
// dialog module, then the default handling.
intptr_t WindowProc(const plat::Message& message);

// The main window; null before it exists and from its close on.
plat::Window* GetWindowHandle();
bool IsActive();
bool IsStarted();
bool IsQuitRequested();

// Called by the pump once per frame after the input refresh (the test
// harness steps frames through it); null for none.
void SetFrameHook(void (*hook)());

// Every engine module back to the state of a fresh process; used by tests
// between boots.
void ResetEngine();

}  // namespace Kesta
