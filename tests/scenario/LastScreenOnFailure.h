// When a scenario fails, what the player last saw: the frame number is
// printed and the back buffer is kept as a PNG beside the test binary, so a
// failure in CI can be looked at without running it again.
#pragma once

#include "tests/harness/Harness.h"

#include <cstdint>
#include <string>

namespace scenario {

// The file the last screen of the test `name` is kept in.
std::string LastScreenPath(const std::string& name);

// Writes the back buffer to LastScreenPath(name) and prints the frame and
// the path on standard error; false when there is no picture to keep.
bool KeepLastScreen(uint64_t frame, const std::string& name);

// For a fixture's TearDown: keeps the last screen when the running test has
// failed (the harness may already have finished: its frame count is kept).
void KeepLastScreenIfFailed(const harness::Harness* game);

}  // namespace scenario
