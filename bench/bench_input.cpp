// The input refresh the engine runs every frame (the keyboard, its event
// buffer, sixteen pads and the mouse), and a session replayed through the
// whole game, frames per second.
#include "engine/core/Kesta.h"
#include "engine/core/KestaBoot.h"
#include "engine/input/KestaInput.h"
#include "game/shell/GameShell.h"
#include "tests/harness/Harness.h"
#include "tests/harness/HarnessInput.h"
#include "tests/harness/SessionReplay.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

bool InputOnlyInit()
{
    Kesta::SetWindowTitle(u"Input bench");
    Kesta::SetScreenInfo(64, 48, true);
    Kesta::SetSleepWhenInactive(false);
    Kesta::SetUseOption(Kesta::USE_INPUT);
    return true;
}

void InputOnlyMain()
{
    if (!Kesta::Start())
        return;
    while (Kesta::MainLoop(false)) {
    }
}

// The refresh alone, called while the game waits between frames: sixteen
// pads that move every call and a key that changes every call.
void BM_InputRefresh16Pads(benchmark::State& state)
{
    setenv("MIRAVETH_HEADLESS", "1", 1);
    plat::VirtualPadDesc pad;
    pad.axes = 6;
    pad.buttons = 32;
    pad.hats = 1;
    for (int i = 0; i < 16; ++i)
        harness::AttachPad(pad);
    harness::Harness h({&InputOnlyInit, &InputOnlyMain});
    if (!h.Boot()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    int32_t value = 0;
    bool down = false;
    for (auto _ : state) {
        value = (value + 4099) & 0xFFFF;
        down = !down;
        for (int i = 0; i < 16; ++i)
            harness::SetPadAxis(i, 0, value);
        if (down)
            harness::PressKey(0x2C);
        else
            harness::ReleaseKey(0x2C);
        KestaInput::Refresh();
        benchmark::DoNotOptimize(KestaInput::GetKeyData(0x2C));
    }
    h.Finish();
}
BENCHMARK(BM_InputRefresh16Pads)->UseRealTime();

// A session of 600 frames with a key change every frame, replayed headless
// through the game on the virtual clock: frames per second of the whole
// run, boot and shutdown included.
void BM_ReplayGame600Frames(benchmark::State& state)
{
    harness::InputSession session;
    for (uint64_t frame = 1; frame <= 600; ++frame) {
        harness::SessionEvent e;
        e.frame = frame;
        e.code = 0x2C;
        e.down = frame % 2 == 1;
        session.events.push_back(e);
    }
    for (auto _ : state) {
        const harness::ReplayResult result = harness::Replay({&GameInit, &GameMain}, session);
        if (!result.Passed())
            state.SkipWithError("the replay failed");
    }
    state.counters["frames/s"] = benchmark::Counter(600.0 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
// The game runs on the harness's thread: real time, not this thread's CPU time.
BENCHMARK(BM_ReplayGame600Frames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
