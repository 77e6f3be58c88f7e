// The input devices, shaped like the device-input interface the engine is
// written against: a system object that enumerates game controllers and
// creates devices, and devices that take a data format, a cooperative level
// and a buffer size, are acquired, and then hand out their state (laid out
// by the data format) and their buffered events.
//
// The keyboard reports keys by the PC scan-code numbers the engine uses as
// key codes (SDL scancodes translated, see KeyCodeFromScancode); its events
// come from SDL's event stream or from injection (PlatInputInject.h). Game
// controllers are SDL's raw joysticks (axes, buttons, hats) and the virtual
// pads a test attaches. The mouse is read with ReadMouse.
//
// Codes, flags and result values are the ones the engine stores and
// compares; the names are ours. Every call returns a Result (GfxTypes.h):
// RESULT_OK, INPUT_NOEFFECT or INPUT_BUFFEROVERFLOW (successes), or one of
// the failures below. All calls come from the thread that runs the game.
#pragma once

#include "platform/GfxTypes.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace plat {

class Window;

// ---- Results ----------------------------------------------------------------------
constexpr Result INPUT_NOEFFECT = 1;         // success; nothing needed doing (Poll of a device that is not polled)
constexpr Result INPUT_BUFFEROVERFLOW = 1;  // success; events were lost since the last read
constexpr Result INPUTERR_NOTACQUIRED = static_cast<Result>(0x8007000Cu);
constexpr Result INPUTERR_INPUTLOST = static_cast<Result>(0x8007001Eu);
constexpr Result INPUTERR_ACQUIRED = static_cast<Result>(0x800700AAu);
constexpr Result INPUTERR_NOTFOUND = static_cast<Result>(0x80070002u);
constexpr Result INPUTERR_NOTBUFFERED = static_cast<Result>(0x80040207u);
constexpr Result INPUTERR_NOTINITIALIZED = static_cast<Result>(0x80070015u);
constexpr Result INPUTERR_INVALIDPARAM = RESULT_INVALIDARG;

// ---- Identities -------------------------------------------------------------------
struct InputGuid {
    uint8_t bytes[16] = {};
    bool operator==(const InputGuid& o) const;
    bool operator!=(const InputGuid& o) const { return !(*this == o); }
};

// The system keyboard, for CreateDevice.
extern const InputGuid kSysKeyboardGuid;

// What an object of a device is.
enum InputObjectGuid : uint32_t {
    INPUT_GUID_ANY = 0,  // in a data format: any kind of object
    INPUT_GUID_XAXIS,
    INPUT_GUID_YAXIS,
    INPUT_GUID_ZAXIS,
    INPUT_GUID_RXAXIS,
    INPUT_GUID_RYAXIS,
    INPUT_GUID_RZAXIS,
    INPUT_GUID_SLIDER,
    INPUT_GUID_BUTTON,
    INPUT_GUID_KEY,
    INPUT_GUID_POV,
};

// Object types: the kind bits, the instance number in bits 8-23, optional.
constexpr uint32_t INPUT_OBJ_RELAXIS = 0x01;
constexpr uint32_t INPUT_OBJ_ABSAXIS = 0x02;
constexpr uint32_t INPUT_OBJ_AXIS = 0x03;
constexpr uint32_t INPUT_OBJ_PSHBUTTON = 0x04;
constexpr uint32_t INPUT_OBJ_TGLBUTTON = 0x08;
constexpr uint32_t INPUT_OBJ_BUTTON = 0x0C;
constexpr uint32_t INPUT_OBJ_POV = 0x10;
constexpr uint32_t INPUT_OBJ_KINDMASK = 0xFF;
constexpr uint32_t INPUT_OBJ_ANYINSTANCE = 0x00FFFF00;
constexpr uint32_t INPUT_OBJ_OPTIONAL = 0x80000000;
constexpr uint32_t InputInstance(uint32_t n) { return (n & 0xFFFF) << 8; }
constexpr uint32_t InputInstanceOf(uint32_t type) { return (type >> 8) & 0xFFFF; }

// Object flags: the aspect an axis reports.
constexpr uint32_t INPUT_ASPECT_POSITION = 0x100;
constexpr uint32_t INPUT_ASPECT_VELOCITY = 0x200;
constexpr uint32_t INPUT_ASPECT_ACCEL = 0x300;
constexpr uint32_t INPUT_ASPECT_FORCE = 0x400;
constexpr uint32_t INPUT_ASPECT_MASK = 0xF00;

// Data format flags.
constexpr uint32_t INPUT_DF_ABSAXIS = 1;
constexpr uint32_t INPUT_DF_RELAXIS = 2;

// Cooperative levels.
constexpr uint32_t INPUT_COOP_EXCLUSIVE = 1;
constexpr uint32_t INPUT_COOP_NONEXCLUSIVE = 2;
constexpr uint32_t INPUT_COOP_FOREGROUND = 4;
constexpr uint32_t INPUT_COOP_BACKGROUND = 8;

// Capability flags.
constexpr uint32_t INPUT_CAPS_ATTACHED = 0x1;
constexpr uint32_t INPUT_CAPS_POLLEDDEVICE = 0x2;
constexpr uint32_t INPUT_CAPS_POLLEDDATAFORMAT = 0x8;
constexpr uint32_t INPUT_CAPS_FORCEFEEDBACK = 0x100;

// A hat's value when it is centred; otherwise hundredths of a degree
// clockwise from up.
constexpr uint32_t kHatCentred = 0xFFFFFFFF;

// A button or key reads this when down, 0 when up.
constexpr uint8_t kInputDown = 0x80;

// ---- Records ----------------------------------------------------------------------
// One object of a data format: where the value of the first matching object
// of the device goes in the state.
struct InputObjectFormat {
    InputObjectGuid guid;
    uint32_t offset;
    uint32_t type;
    uint32_t flags;
};

struct InputDataFormat {
    uint32_t objectSize = sizeof(InputObjectFormat);
    uint32_t flags = 0;
    uint32_t dataSize = 0;  // a multiple of 4
    uint32_t objectCount = 0;
    const InputObjectFormat* objects = nullptr;
};

struct InputCaps {
    uint32_t flags = 0;
    uint32_t axes = 0;  // sliders included
    uint32_t buttons = 0;
    uint32_t povs = 0;
};

// 8-bit names are CP932.
struct InputDeviceInstance {
    InputGuid instance;
    InputGuid product;
    char instanceName[260] = {};
    char productName[260] = {};
};

struct InputObjectInstance {
    InputObjectGuid guid = INPUT_GUID_ANY;
    uint32_t offset = 0;  // in the data format; 0xFFFFFFFF when the format has no place for it
    uint32_t type = 0;
    uint32_t flags = 0;
    char name[260] = {};
};

struct InputRange {
    int32_t min = 0;
    int32_t max = 0;
};

// One buffered event: the object's offset in the data format, its new value
// (kInputDown or 0 for keys), when (ms) and in what order it happened.
struct InputEvent {
    uint32_t offset;
    uint32_t data;
    uint32_t timeStamp;
    uint32_t sequence;
    uint32_t appData;
};
static_assert(sizeof(InputEvent) == 20, "an event entry is 20 bytes");

enum class InputEnum { Stop, Continue };

// ---- Devices ----------------------------------------------------------------------
class InputDevice {
public:
    virtual ~InputDevice() = default;

    // Fails while acquired, and when an object of the format is malformed or
    // (unless optional) matches nothing on the device.
    virtual Result SetDataFormat(const InputDataFormat& format) = 0;
    // One of EXCLUSIVE and NONEXCLUSIVE and one of FOREGROUND and BACKGROUND,
    // for a window.
    virtual Result SetCooperativeLevel(const Window* window, uint32_t flags) = 0;
    // How many events the device keeps between reads (0: none).
    virtual Result SetBufferSize(uint32_t entries) = 0;
    // The range of an axis, named by its type (kind and instance).
    virtual Result GetAxisRange(uint32_t objectType, InputRange* range) = 0;
    virtual Result GetCapabilities(InputCaps* caps) = 0;
    virtual Result GetDeviceInfo(InputDeviceInstance* info) = 0;
    // Calls `visit` for each object whose kind has a bit of `kindFilter`
    // (0: all objects).
    virtual Result EnumObjects(const std::function<InputEnum(const InputObjectInstance&)>& visit,
                               uint32_t kindFilter) = 0;
    // Needs a data format and a cooperative level; INPUTERR_INPUTLOST while
    // the device is unplugged.
    virtual Result Acquire() = 0;
    virtual Result Unacquire() = 0;
    virtual Result Poll() = 0;
    // The state laid out by the data format; `size` must be its data size.
    // A device found unplugged is no longer acquired.
    virtual Result GetDeviceState(uint32_t size, void* data) = 0;
    // Takes up to *count buffered events (or drops them when `events` is
    // null) and sets *count to the number taken.
    virtual Result GetDeviceData(uint32_t entrySize, InputEvent* events, uint32_t* count, uint32_t flags) = 0;
};

enum InputDeviceClass : uint32_t {
    INPUT_CLASS_ALL = 0,
    INPUT_CLASS_KEYBOARD = 3,
    INPUT_CLASS_GAMECTRL = 4,
};
constexpr uint32_t INPUT_ENUM_ATTACHEDONLY = 1;

class InputSystem {
public:
    // Null when the system cannot be made.
    static std::unique_ptr<InputSystem> Create();
    virtual ~InputSystem() = default;

    virtual Result Initialize(uint32_t version) = 0;
    // Game controllers first report SDL's joysticks (unless real devices are
    // switched off, PlatInputInject.h), then the attached virtual pads.
    virtual Result EnumDevices(uint32_t deviceClass,
                               const std::function<InputEnum(const InputDeviceInstance&)>& visit,
                               uint32_t flags) = 0;
    // kSysKeyboardGuid, or the instance of an enumerated controller.
    virtual Result CreateDevice(const InputGuid& guid, std::unique_ptr<InputDevice>* device) = 0;
};

// How many joystick ids the system offers.
uint32_t JoystickIdCount();

// ---- Keyboard codes ---------------------------------------------------------------
// The key code of an SDL scancode; 0 when the key has none.
uint8_t KeyCodeFromScancode(int sdlScancode);

// ---- Mouse ------------------------------------------------------------------------
constexpr uint32_t MOUSE_LEFT = 1;
constexpr uint32_t MOUSE_RIGHT = 2;
constexpr uint32_t MOUSE_MIDDLE = 4;

struct MouseReading {
    int32_t x = 0;  // client coordinates of `window`; screen coordinates without one
    int32_t y = 0;
    uint32_t buttons = 0;  // MOUSE_* bits of the buttons held down
};

MouseReading ReadMouse(const Window* window);

}  // namespace plat
