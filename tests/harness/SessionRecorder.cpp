/*
 * Turns the input callbacks of a run into one growing session. Key changes are stored as they
 * come, while a pad reading is compared with the one before it and only the differences are
 * stored. OnPadCreated must come before a pad's readings, which are dropped otherwise. One mutex
 * guards the session and the last readings.
 */
#include "tests/harness/SessionRecorder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace harness {

SessionRecorder::SessionRecorder(std::function<uint64_t()> frameCount) : m_frameCount(std::move(frameCount)) {}

// The caller must hold m_mutex, as nothing is locked here. Counts beyond kMaxSessionFrame are
// clamped, so later events share that frame.
void SessionRecorder::Add(SessionEvent event)
{
    event.frame = std::min(m_frameCount(), kMaxSessionFrame);
    m_session.events.push_back(std::move(event));
}

void SessionRecorder::OnKey(uint8_t code, bool down)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SessionEvent e;
    e.action = SessionAction::Key;
    e.code = code;
    e.down = down;
    Add(std::move(e));
}

void SessionRecorder::OnPadCreated(uint32_t serial, const plat::PadDescription& pad)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A pad beyond the limit gets no entry in m_pads, so OnPadRead drops its readings.
    if (m_session.pads.size() == plat::kMaxVirtualPads)
        return;
    plat::VirtualPadDesc desc;
    desc.name = pad.name;
    desc.axes = pad.axes;
    desc.buttons = pad.buttons;
    desc.hats = pad.hats;
    desc.range = pad.range;
    // The state a virtual pad starts in, so that the first reading records
    // only what differs from it.
    Pad recorded{static_cast<int>(m_session.pads.size()), plat::PadReading()};
    // Summed in 64 bits because two int32 ends can overflow; a range of 0 to 65535 gives 32767.
    const int32_t middle = static_cast<int32_t>((int64_t{pad.range.min} + pad.range.max) / 2);
    std::fill(std::begin(recorded.last.axis), std::end(recorded.last.axis), middle);
    std::fill(std::begin(recorded.last.hat), std::end(recorded.last.hat), plat::kHatCentred);
    m_session.pads.push_back(desc);
    m_pads[serial] = recorded;
}

void SessionRecorder::OnPadRead(uint32_t serial, const plat::PadReading& reading)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_pads.find(serial);
    if (it == m_pads.end())
        return;
    Pad& pad = it->second;
    SessionEvent e;
    e.pad = pad.number;
    for (int i = 0; i < reading.axes && i < plat::kMaxPadAxes; ++i) {
        if (reading.axis[i] == pad.last.axis[i])
            continue;
        e.action = SessionAction::PadAxis;
        e.index = i;
        e.value = reading.axis[i];
        Add(e);
    }
    for (int i = 0; i < reading.hats && i < plat::kMaxPadHats; ++i) {
        if (reading.hat[i] == pad.last.hat[i])
            continue;
        e.action = SessionAction::PadHat;
        e.index = i;
        e.value = reading.hat[i];
        Add(e);
    }
    for (int i = 0; i < reading.buttons && i < plat::kMaxPadButtons; ++i) {
        // Only the top bit counts: going from 0x80 to 0xFF makes no event.
        if ((reading.button[i] & 0x80) == (pad.last.button[i] & 0x80))
            continue;
        e.action = SessionAction::PadButton;
        e.index = i;
        e.down = (reading.button[i] & 0x80) != 0;
        Add(e);
    }
    pad.last = reading;
}

InputSession SessionRecorder::Session() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_session;
}

bool SessionRecorder::Save(const std::string& path) const
{
    // Session() takes the lock itself; holding m_mutex here would deadlock.
    const std::string text = FormatSession(Session());
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // Flushing brings out write errors still hidden in the buffer, before the old file is
        // replaced.
        if (!(out << text) || !out.flush())
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace harness
