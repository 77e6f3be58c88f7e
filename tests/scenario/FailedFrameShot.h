// Evidence of a failed camp scenario: once the running test has failed, the
// frame the game had reached is printed and its last screen saved as a PNG in
// the working folder, named after the test.
#pragma once

#include "tests/harness/Harness.h"

#include <string>

namespace campplay {

// The PNG's file name for the running test.
std::string FailedFrameFile();
// Prints the frame and saves the screen when the running test has failed;
// nothing otherwise or without a game.
void ShootFailedFrame(const harness::Harness* game);

}  // namespace campplay
