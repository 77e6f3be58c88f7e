// Records the input of a harness run as a session (InputSession.h): every
// key change and every change of a pad's raw state, each under the frame
// count at which the game had it. Replaying the session gives the game the
// same input in the same frames. Unplugging a pad and the mouse are not
// recorded; a key changed before the first frame is replayed as frame 0.
#pragma once

#include "platform/PlatInputInject.h"
#include "tests/harness/InputSession.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace harness {

class SessionRecorder final : public plat::InputObserver {
public:
    // `frameCount` tells the frame count of the moment (Harness::FrameCount).
    explicit SessionRecorder(std::function<uint64_t()> frameCount);

    void OnKey(uint8_t code, bool down) override;
    void OnPadCreated(uint32_t serial, const plat::PadDescription& pad) override;
    void OnPadRead(uint32_t serial, const plat::PadReading& reading) override;

    InputSession Session() const;
    // Writes the session's text to a new file beside `path` and renames it
    // over `path`; false when that fails.
    bool Save(const std::string& path) const;

private:
    void Add(SessionEvent event);

    std::function<uint64_t()> m_frameCount;
    mutable std::mutex m_mutex;
    InputSession m_session;
    // Per pad device: its pad number and its last reading.
    struct Pad {
        int number;
        plat::PadReading last;
    };
    std::map<uint32_t, Pad> m_pads;
};

}  // namespace harness
