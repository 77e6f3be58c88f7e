// The game booted once for the whole test binary on the generated data.bin,
// and the scene tests' shared steps. Each test puts the modules it drives
// back to their start (story so far, ending, wipe, injected input) instead
// of booting again.
#pragma once

#include "tests/harness/Harness.h"

#include <gtest/gtest.h>

#include <string>

namespace camptest {

// The booted game, paused at the title (booted on first use).
harness::Harness& Game();

class CampScene : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the ending as the chapter flow does after the last talk.
    static void StartEndingFromFlow();
    // `n` frames; stops the test on a failed step.
    static void Steps(int n);
    // Sound-effect operations on `file` recorded so far.
    static int SoundOps(int op, const std::string& file);
    // Engine sound slots in use.
    static int SoundSlotsInUse();
};

}  // namespace camptest
