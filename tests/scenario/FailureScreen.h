// A scope guard over KeepLastScreenIfFailed: when the test has failed by the
// time it goes out of scope, the frame the game had reached is printed and
// its last screen kept as a PNG (LastScreenOnFailure.h).
#pragma once

#include "tests/harness/Harness.h"
#include "tests/scenario/LastScreenOnFailure.h"

#include <memory>

namespace play {

class FailureScreen {
public:
    // `game` is read at the end; it may be replaced meanwhile (a restart).
    explicit FailureScreen(std::unique_ptr<harness::Harness>& game) : m_game(&game) {}
    ~FailureScreen() { scenario::KeepLastScreenIfFailed(m_game->get()); }
    FailureScreen(const FailureScreen&) = delete;
    FailureScreen& operator=(const FailureScreen&) = delete;

private:
    std::unique_ptr<harness::Harness>* m_game;
};

}  // namespace play
