// Input that does not come from a person at the machine: keys, virtual pads
// and the mouse driven by tests and by the harness's session replay, and an
// observer that sees every key change and every pad reading (the harness
// records play sessions with it). Injected input enters the devices of
// PlatInput.h where real input does, so the engine reads it the same way.
//
// Nothing here is reset by the engine; ResetInputInjection returns all of it
// to the state of a fresh process.
#pragma once

#include "platform/PlatInput.h"

#include <cstdint>
#include <string>

namespace plat {

// With real devices off (tests, replays) SDL's keyboard events, SDL's
// joysticks and the real mouse are ignored, so that only injected input
// counts. On by default.
void SetRealInputDevices(bool on);
bool RealInputDevices();

// A key goes down or up, as if pressed on the keyboard. A press of a key
// that is down (or a release of one that is up) changes nothing.
void InjectKey(uint8_t code, bool down);

// Steps of the devices' set-up that fail on purpose, to test the engine's
// handling of them.
enum InputFailure : uint32_t {
    INPUT_FAIL_CREATE_SYSTEM = 1u << 0,
    INPUT_FAIL_INITIALIZE = 1u << 1,
    INPUT_FAIL_ENUM_DEVICES = 1u << 2,
    INPUT_FAIL_CREATE_DEVICE = 1u << 3,
    INPUT_FAIL_DATA_FORMAT = 1u << 4,
    INPUT_FAIL_COOPERATIVE = 1u << 5,
    INPUT_FAIL_BUFFER_SIZE = 1u << 6,
    INPUT_FAIL_DEVICE_INFO = 1u << 7,
    INPUT_FAIL_AXIS_RANGE = 1u << 8,
    INPUT_FAIL_ENUM_OBJECTS = 1u << 9,
    INPUT_FAIL_ACQUIRE = 1u << 10,
};
// Failures of the input system and of the keyboards created from now on.
void SetInputFailures(uint32_t failures);

// A virtual pad: SDL's joystick layout (axes 0-5 are X, Y, Z, Rx, Ry, Rz,
// axes 6 and 7 sliders), every axis reporting `range`.
struct VirtualPadDesc {
    std::string name = "Virtual pad";  // UTF-8
    int axes = 2;                      // 0-8
    int buttons = 8;                   // 0-128
    int hats = 1;                      // 0-4
    InputRange range{0, 65535};
    bool polled = false;
    bool forceFeedback = false;
    uint32_t failures = 0;  // InputFailure bits of this pad's devices
};
constexpr int kMaxVirtualPads = 16;
constexpr int kMaxPadAxes = 8;
constexpr int kMaxPadButtons = 128;
constexpr int kMaxPadHats = 4;

// Attaches a pad, reported by enumerations after every pad attached before
// it; its axes rest at the middle of their range, its hats centred. Returns
// its number, or -1 when 16 are attached (the counts are clamped to the
// limits above).
int AttachVirtualPad(const VirtualPadDesc& desc);
// Values of a virtual pad; numbers out of range are ignored.
void SetVirtualPadAxis(int pad, int axis, int32_t value);
void SetVirtualPadButton(int pad, int button, bool down);
void SetVirtualPadHat(int pad, int hat, uint32_t hundredths);  // kHatCentred
// An unplugged pad's reads fail until it is plugged in again.
void SetVirtualPadConnected(int pad, bool connected);

// The mouse while real devices are off: position in client coordinates and
// the MOUSE_* buttons held.
void InjectMouse(int32_t x, int32_t y, uint32_t buttons);

// Raw readings of a pad device, as its GetDeviceState took them.
struct PadReading {
    int axes = 0, buttons = 0, hats = 0;
    int32_t axis[kMaxPadAxes] = {};
    uint32_t hat[kMaxPadHats] = {};
    uint8_t button[kMaxPadButtons] = {};
};

struct PadDescription {
    std::string name;  // UTF-8
    int axes = 0, buttons = 0, hats = 0;
    InputRange range;
};

// Sees the input that reaches the devices. Calls may come from any thread
// that hands SDL an event, but never two at once.
class InputObserver {
public:
    virtual ~InputObserver() = default;
    // A key changed, before any keyboard device buffers it.
    virtual void OnKey(uint8_t code, bool down) = 0;
    // A pad device was created; `serial` names it in OnPadRead.
    virtual void OnPadCreated(uint32_t serial, const PadDescription& pad) = 0;
    // A pad device read its state successfully.
    virtual void OnPadRead(uint32_t serial, const PadReading& reading) = 0;
};
void SetInputObserver(InputObserver* observer);

// Detaches every virtual pad, releases the injected keys and mouse, clears
// the failures and the observer, and switches real devices on.
void ResetInputInjection();

}  // namespace plat
