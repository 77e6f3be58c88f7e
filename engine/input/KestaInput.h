// The engine's input module: the keyboard and up to sixteen pads read once a
// frame through the platform's input devices, the mouse, and the names of
// key codes. Main thread only.
#pragma once

#include "engine/core/KestaModuleHooks.h"
#include "platform/PlatInput.h"

#include <cstdint>
#include <memory>

// A pad's state, laid out as the pad's data format writes it; the refresh
// normalises the position axes (-65535..65535 with a dead zone), the hats
// (whole degrees clockwise from up, -1 centred) and buttons 0-46 (1 or 0).
struct KestaPadState {
    int32_t axes[24];    // X, Y, Z, Rx, Ry, Rz of position, velocity, acceleration and force
    int32_t sliders[2];  // raw
    int32_t pov[4];
    uint8_t buttons[48];  // byte 47 keeps what the device delivered
};
static_assert(sizeof(KestaPadState) == 168, "the pad state is the 168 bytes of the pad's data format");

struct KestaPadRecord {
    KestaPadState state;
    // Centre and half-range of the position axes, as their ranges give them.
    int32_t centreXYZ[3];
    int32_t halfRangeXYZ[3];
    int32_t centreRotation[3];
    int32_t halfRangeRotation[3];
    std::unique_ptr<plat::InputDevice> device;  // null when absent or unusable
    uint8_t polled;
    uint8_t forceFeedback;
    plat::InputGuid instanceGuid;
    plat::InputGuid productGuid;
    char productName[260];
};

struct KestaMouseState {
    int32_t x, y;    // client coordinates of the main window
    int32_t wheel;   // every wheel delta since the start (a notch is 120)
    int32_t dx, dy;  // movement since the previous refresh
    uint8_t leftDown, rightDown, middleDown;
    uint8_t leftDouble, rightDouble, middleDouble;  // a double click arrived since the previous refresh
    int32_t leftState, rightState, middleState;     // KestaButtonState
};

// A mouse button over two refreshes.
enum KestaButtonState : int32_t {
    BUTTON_UP = 0,
    BUTTON_RELEASED = 1,
    BUTTON_PRESSED = 2,
    BUTTON_HELD = 3,
};

namespace KestaInput {

constexpr int kPadCount = 16;
constexpr int kKeyBufferSize = 32;
// Scaled position axes strictly inside +-kDeadZone read 0.
constexpr int32_t kDeadZone = 3276;

// Creates the input system, the keyboard and the pads; false only when the
// pad table or the input system cannot be made.
bool Initialize();
// Releases every device and the input system and frees the pad table.
void Finalize();
// The per-frame update: pads, keyboard, key buffer, mouse.
void Refresh();

// True while the key (0-255) is down.
bool GetKeyData(int key);
// Takes the next buffered key event of this frame: a press stores its code
// and returns true (false for code 0), a release stores 0 and returns
// false; with none left it returns false and leaves *key alone.
bool GetKeyBuffer(int* key);
// Copies the pad's state; true when the pad has a device. A number outside
// 0-15, or no pad table, copies an all-zero state.
bool GetJoystickData(int pad, KestaPadState* state);
void GetMouseData(KestaMouseState* state);

// Called by the window procedure.
void OnLeftDoubleClick();
void OnRightDoubleClick();
void OnMiddleDoubleClick();
void OnMouseWheel(int16_t delta);

// (value - centre) x 65535 / halfRange, truncated and kept within
// -65535..65535, with the dead zone; 0 for a half-range that is not
// positive.
int32_t ScaleAxis(int32_t value, int32_t centre, int32_t halfRange);

// The data formats the keyboard and the pads are read with.
const plat::InputDataFormat& KeyboardFormat();
const plat::InputDataFormat& PadFormat();

// The pads opened at the start and the most the system offers; a pad's
// record (null outside 0-15 or without a pad table).
uint32_t GetPadCount();
uint32_t GetPadMaximum();
const KestaPadRecord* GetPadRecord(int pad);

// The calls the engine makes into this module.
KestaInputHooks ModuleHooks();
// Ends the module as Finalize does and forgets all state; used by tests.
void Reset();

}  // namespace KestaInput

// The name of a key code: "ESCAPE", "UP", ... for codes 1 to 237 that have
// one, "unknown" for every other code.
const char* GetKeyName(int code);
