// The per-frame pump and the end of the program.
#include "engine/core/Kesta.h"
#include "engine/core/KestaBoot.h"
#include "engine/core/KestaFrame.h"
#include "engine/core/KestaLog.h"
#include "engine/core/KestaMicroThread.h"
#include "engine/core/KestaModuleHooks.h"
#include "engine/core/KestaRunState.h"
#include "platform/PlatDesktop.h"

namespace Kesta {
namespace {

using detail::Run;
using detail::RunState;

// While inactive (and asked to sleep then), messages are taken this often.
constexpr uint32_t kInactiveSleepMs = 50;
// How often the end waits for micro-threads that are still running.
constexpr uint32_t kMicroThreadWaitMs = 100;
// How often the display is told again that it is in use.
constexpr uint32_t kKeepAliveMs = 30000;

void KeepDisplayAlive()
{
    RunState& run = Run();
    const uint32_t now = GetTickMs();
    if (now - run.keepAliveMs < kKeepAliveMs)
        return;
    plat::KeepDisplayAwake(true);
    run.keepAliveMs = now;
}

// Takes at most one message; false when it was the quit message.
bool PumpOneMessage()
{
    plat::Message message;
    if (!plat::TakeMessage(&message))
        return true;
    if (message.id != plat::MSG_QUIT) {
        WindowProc(message);
        return true;
    }
    Run().active = true;
    while (KestaMicroThread::IsAnyRunning())
        GetClock().Sleep(kMicroThreadWaitMs);
    return false;
}

}  // namespace

bool MainLoop(bool skipInactiveSleep)
{
    RunState& run = Run();
    for (;;) {
        if (!PumpOneMessage())
            return false;
        if (!GetSleepWhenInactive() || skipInactiveSleep || run.active)
            break;
        GetClock().Sleep(kInactiveSleepMs);
    }
    if (!run.windowHandle)
        return false;
    SyncFrame();
    if (GetInputHooks().refresh)
        GetInputHooks().refresh();
    KeepDisplayAlive();
    if (run.frameHook)
        run.frameHook();
    return true;
}

void Exit()
{
    RunState& run = Run();
    run.quitRequested = true;
    if (run.windowHandle)
        plat::PostMessage(plat::MSG_CLOSE);
    KestaLog::PrintTitle("アプリケーション終了");
    KestaLog::NewLine();
}

}  // namespace Kesta
