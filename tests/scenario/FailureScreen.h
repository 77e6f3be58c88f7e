// Evidence of a failed scenario: when the test has failed by the time the
// guard goes out of scope, the frame the game had reached is printed and its
// last screen saved as a PNG beside the test's working folder, named after
// the test.
#pragma once

#include "tests/harness/Harness.h"

#include <memory>
#include <string>

namespace play {

class FailureScreen {
public:
    // `game` is read at the end; it may be replaced meanwhile (a restart).
    explicit FailureScreen(std::unique_ptr<harness::Harness>& game) : m_game(&game) {}
    ~FailureScreen();
    FailureScreen(const FailureScreen&) = delete;
    FailureScreen& operator=(const FailureScreen&) = delete;

    // The PNG's path for the current test.
    static std::string PathForCurrentTest();

private:
    std::unique_ptr<harness::Harness>* m_game;
};

}  // namespace play
