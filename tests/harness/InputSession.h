// A play session's input as a small text file: the pads it uses, then one
// line per event, each starting with the frame it belongs to.
//
//   # comments and blank lines are skipped
//   pad axes 2 buttons 8 hats 1 range 0 65535 name USB pad   (pad 0; each part optional)
//   12 key down Z               key by name (GetKeyName, any case) or code (44, 0x2C);
//                               "0" to "9" are the digit keys' names, not codes
//   15 key up Z
//   20 pad 0 axis 0 65535       raw value in the pad's range
//   20 pad 0 button 3 down
//   20 pad 0 hat 0 9000         hundredths of a degree, or "centre"
//   30 pad 0 unplug             and "plug"
//   40 mouse 100 200 left       position and the buttons held (left, right, middle)
//   40 dblclick left            a double click (left, right, middle)
//   40 wheel -120
//   90 check key Z up           a state check (see SessionReplay.h)
//   90 screenshot end.png       the picture drawn before frame 90
//
// Frame N is the harness's frame count while the game is paused in the
// pump of frame N, after that frame's input refresh: input of frame N is
// read by frame N + 1, and checks and screenshots see the state the game
// has in frame N (the picture of frame N - 1). Input of frame 0 is given
// before the game starts. Lines may come in any order of frames; within a
// frame they keep their order.
#pragma once

#include "platform/PlatInputInject.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

enum class SessionAction {
    Key,          // code, down
    PadAxis,      // pad, index, value
    PadButton,    // pad, index, down
    PadHat,       // pad, index, value (hundredths or kHatCentred)
    PadConnect,   // pad, down (plugged in)
    Mouse,        // value (x), value2 (y), bits (buttons)
    DoubleClick,  // bits (one button)
    Wheel,        // value
    Screenshot,   // words[0]: the file name
    Check,        // words: what to check and how
};

struct SessionEvent {
    uint64_t frame = 0;
    SessionAction action = SessionAction::Key;
    int code = 0;   // key code
    int pad = 0;
    int index = 0;  // axis, button or hat
    int64_t value = 0;
    int64_t value2 = 0;
    uint32_t bits = 0;
    bool down = false;
    std::vector<std::string> words;
    int line = 0;  // in the file it was read from (0: made in code)
};

struct InputSession {
    std::vector<plat::VirtualPadDesc> pads;
    std::vector<SessionEvent> events;  // ordered by frame
    // The frame of the last event (0 without events).
    uint64_t LastFrame() const;
};

// The largest frame number a session may name.
constexpr uint64_t kMaxSessionFrame = 100000000;

// Reads a session; false with "line N: why" in *error when a line is not
// understood or names a pad, key, axis, button or hat that does not exist.
bool ParseSession(std::string_view text, InputSession* session, std::string* error);
// The text of a session, which ParseSession reads back as the same session.
std::string FormatSession(const InputSession& session);
std::string FormatEvent(const SessionEvent& event);

// A key code from a key name or a number (decimal or 0x hexadecimal);
// 0 when it is neither.
int KeyCodeFromText(std::string_view text);

}  // namespace harness
