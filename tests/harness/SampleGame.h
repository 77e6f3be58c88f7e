// The real game on the generated sample data (MV_DATA_BIN, built by the
// normal tree) through the headless harness: the start-up hooks, a boot of
// its own for one test or suite, and one game shared by a whole test binary
// that boots on first use. Scene tests built with mv_scene_test compile it.
#pragma once

#include "engine/core/KestaBoot.h"
#include "game/shell/GameShell.h"
#include "tests/harness/Harness.h"

#include <gtest/gtest.h>

#include <memory>

namespace harness {

// The game's own start-up with the generated archive at its absolute place.
bool InitOnSampleData();
inline constexpr KestaGameHooks kGameOnSampleData{&InitOnSampleData, &GameMain};

// Fails, telling how to make it, when data.bin has not been generated.
::testing::AssertionResult SampleDataExists();

// A harness of its own booted on the sample data (paused in the first
// frame's pump); null, with the failure recorded, when data.bin is missing or
// the boot fails.
std::unique_ptr<Harness> BootOnSampleData(const Options& options = Options());
// Ends `game` if there is one, then puts the input and the game shell back
// to their start; the boot's result (0 when there was no game).
int FinishGame(std::unique_ptr<Harness>& game);

// The game shared by the test binary: on the first call the game shell is
// reset, the game boots with `options` and steps (at most 20 frames) until
// the title; later calls return it as it is.
Harness& SharedGame(const Options& options = Options());
// Finishes the shared game (expecting a clean end) and resets the game
// shell; for the binary's global test environment.
void EndSharedGame();

}  // namespace harness
