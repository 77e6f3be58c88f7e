// Plays a recorded or written session (InputSession.h) back through the
// harness: the session's pads are attached, its input is given frame by
// frame, its checks are made and its screenshots saved, headless on the
// virtual clock unless the options say otherwise. The run ends at the
// session's last frame.
//
// Checks the harness knows (the engine's input state in that frame):
//   check key KEY down|up
//   check pad P connected|absent
//   check pad P button B down|up        button byte of the pad's state
//   check pad P axis A VALUE            normalised axis word A (0-23)
//   check pad P hat H VALUE             normalised hat: degrees, or -1
//   check mouse X Y                     the cursor of the mouse record
// Any other check goes to ReplayOptions::check.
#pragma once

#include "tests/harness/Harness.h"
#include "tests/harness/InputSession.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace harness {

struct ReplayOptions {
    Options harness;
    // The folder screenshots are written to (it must exist).
    std::string screenshotDir = ".";
    // Checks of the game's own state: true when it holds; otherwise false
    // with the reason in *failure. Unset: such checks fail as unknown.
    std::function<bool(const SessionEvent& check, std::string* failure)> check;
};

struct ReplayResult {
    bool completed = false;  // the game ran up to the last frame
    uint64_t frames = 0;     // the frame count reached
    std::vector<std::string> failures;
    std::vector<std::string> screenshots;  // paths written, in order
    bool Passed() const { return completed && failures.empty(); }
};

ReplayResult Replay(const KestaGameHooks& game, const InputSession& session,
                    const ReplayOptions& options = ReplayOptions());

}  // namespace harness
