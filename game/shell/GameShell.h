// The game's two entry points into the engine's boot, the device hooks the
// engine calls around a device reset, and the state they keep for the run.
#pragma once

#include "game/save/CrashDump.h"

#include <cstdint>

class CSurface;

// The start-up hook: waits for a predecessor ("-pid"), restarts the program
// when the updater must be replaced or "-update" asks for it (the process
// then ends with exit code 0), and fixes the engine configuration before the
// window exists. True: the start goes on.
bool GameInit();
// The main function: starts the engine, prepares the game, runs the frame
// loop and releases everything once the loop ends.
void GameMain();
// The main function's render set-up: alpha test on, point sampling, alpha
// blending, the Z test and Z write, counter-clockwise culling, the depth
// surface g_DepthSurface and the camera g_Camera.
void SetRenderDefaults();
// The end's release without the global save, while the engine still runs:
// for a run whose process ended inside a frame (a failed load) where the
// process does not really end, as in the test harness.
void ReleaseAfterProcessEnd();
// Registered with the engine: called before and after a device reset.
void OnDeviceLost();
void OnDeviceReset();

// The crash-dump registration, from the first act of GameInit to the last
// of GameMain.
extern CrashHandlerRegistration g_CrashHandler;
// The camera every scene uses; -1 before GameMain makes it.
extern int32_t g_Camera;
// The 1280 x 720 16-bit depth surface, kept for the run.
extern CSurface* g_DepthSurface;
// Frames since the last whole second of play time (0-59).
extern int32_t g_PlayFrameCounter;

// One frame of play time: every 60 frames a second is added to the total
// play time and, outside the title, to the game in progress, each stopping
// at 999:59:59.
void AdvancePlayTime();

// Every module of the shell (and the neighbours' state it owns the start
// of) back to a fresh process's state; for tests between boots.
void ResetGameShell();
