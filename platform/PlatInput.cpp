// The input system object, the mouse, and the switches of injected input.
#include "platform/PlatInputDevice.h"
#include "platform/PlatWindow.h"

#include <SDL.h>

#include <atomic>
#include <cstring>

namespace plat {

// Twelve of the sixteen bytes are not named here and are therefore zero; they count too, because
// InputGuid compares all sixteen.
const InputGuid kSysKeyboardGuid = {{'M', 'V', 'K', 'B'}};

bool InputGuid::operator==(const InputGuid& o) const { return std::memcmp(bytes, o.bytes, sizeof bytes) == 0; }

uint32_t JoystickIdCount() { return 16; }

namespace input {
namespace {

// One set of switches for the whole process. SetRealInputDevices and RealInputDevices touch
// realDevices without a lock, which is why it is atomic; the setters of the other fields write
// them under Lock().
struct Injection {
    std::atomic<bool> realDevices{true};
    uint32_t failures = 0;
    InputObserver* observer = nullptr;
    MouseReading mouse;
};

// Built on the first call, so it is ready even if another file's static initialiser asks for it.
Injection& State()
{
    static Injection state;
    return state;
}

constexpr uint32_t kInputVersion = 0x0800;

class System final : public InputSystem {
public:
    // The failure bits are a copy taken at creation: a later SetInputFailures does not reach a
    // system that already exists.
    explicit System(uint32_t failures) : m_failures(failures)
    {
        WatchKeyboard(true);
        if (RealInputDevices())
            HoldJoysticks();
        // Remembered because the switch may be flipped during this object's life; the destructor
        // must release the joysticks only if they were held.
        m_holdsJoysticks = RealInputDevices();
    }

    ~System() override
    {
        if (m_holdsJoysticks)
            ReleaseJoysticks();
        WatchKeyboard(false);
    }

    // Until one call succeeds, EnumDevices and CreateDevice answer INPUTERR_NOTINITIALIZED. A
    // later failing call does not undo an earlier success.
    Result Initialize(uint32_t version) override
    {
        if (m_failures & INPUT_FAIL_INITIALIZE)
            return RESULT_FAIL;
        if (version != kInputVersion)
            return INPUTERR_INVALIDPARAM;
        m_initialized = true;
        return RESULT_OK;
    }

    Result EnumDevices(uint32_t deviceClass, const std::function<InputEnum(const InputDeviceInstance&)>& visit,
                       uint32_t /*flags*/) override
    {
        if (!m_initialized)
            return INPUTERR_NOTINITIALIZED;
        if (!visit)
            return INPUTERR_INVALIDPARAM;
        if (m_failures & INPUT_FAIL_ENUM_DEVICES)
            return RESULT_FAIL;
        // The keyboard is offered before the pads, and a Stop on it skips them. Stopping is still
        // RESULT_OK, and so is a class that is neither keyboard nor controller, which visits
        // nothing.
        bool stopped = false;
        if (deviceClass == INPUT_CLASS_ALL || deviceClass == INPUT_CLASS_KEYBOARD) {
            InputDeviceInstance keyboard;
            MakeKeyboardBackend()->Describe(&keyboard);
            stopped = visit(keyboard) == InputEnum::Stop;
        }
        if (!stopped && (deviceClass == INPUT_CLASS_ALL || deviceClass == INPUT_CLASS_GAMECTRL))
            EnumeratePads(visit, &stopped);
        return RESULT_OK;
    }

    Result CreateDevice(const InputGuid& guid, std::unique_ptr<InputDevice>* device) override
    {
        if (!device)
            return INPUTERR_INVALIDPARAM;
        // Emptied before the remaining checks, so the caller holds no stale device after a
        // failure.
        device->reset();
        if (!m_initialized)
            return INPUTERR_NOTINITIALIZED;
        if (guid == kSysKeyboardGuid) {
            if (m_failures & INPUT_FAIL_CREATE_DEVICE)
                return RESULT_FAIL;
            *device = std::make_unique<Device>(MakeKeyboardBackend(), m_failures);
            return RESULT_OK;
        }
        std::unique_ptr<Backend> backend;
        // A pad brings its own failure bits from MakePadBackend, whereas the keyboard uses the
        // system's. They also decide whether a refusal is reported as RESULT_FAIL or as not found.
        uint32_t failures = 0;
        if (!MakePadBackend(guid, &backend, &failures))
            return (failures & INPUT_FAIL_CREATE_DEVICE) ? RESULT_FAIL : INPUTERR_NOTFOUND;
        *device = std::make_unique<Device>(std::move(backend), failures);
        return RESULT_OK;
    }

private:
    uint32_t m_failures;
    bool m_initialized = false;
    bool m_holdsJoysticks = false;
};

// The bits must be translated, not copied, since SDL orders them left, middle, right: left and
// right held are 1 | 4 = 5 in SDL and 1 | 2 = 3 here. Extra buttons are dropped.
uint32_t MouseButtons(Uint32 sdlButtons)
{
    return ((sdlButtons & SDL_BUTTON_LMASK) ? MOUSE_LEFT : 0) | ((sdlButtons & SDL_BUTTON_RMASK) ? MOUSE_RIGHT : 0) |
           ((sdlButtons & SDL_BUTTON_MMASK) ? MOUSE_MIDDLE : 0);
}

}  // namespace

uint32_t CurrentFailures()
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return State().failures;
}

InputObserver* Observer() { return State().observer; }

}  // namespace input

std::unique_ptr<InputSystem> InputSystem::Create()
{
    const uint32_t failures = input::CurrentFailures();
    if (failures & INPUT_FAIL_CREATE_SYSTEM)
        return nullptr;
    return std::make_unique<input::System>(failures);
}

// The cursor as the window system reports it: the buttons SDL saw go down
// over the window, the position from the desktop's pointer made relative to
// the window's client area.
MouseReading ReadMouse(const Window* window)
{
    // Injected readings are returned as they were set; `window` plays no part.
    if (!RealInputDevices()) {
        std::lock_guard<std::recursive_mutex> lock(input::Lock());
        return input::State().mouse;
    }
    MouseReading reading;
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return reading;
    reading.buttons = input::MouseButtons(SDL_GetMouseState(nullptr, nullptr));
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    // With the pointer at (500, 300) and the client area at (100, 50) the result is (400, 250). It
    // goes negative left of or above the window.
    if (window && window->Native()) {
        int left = 0, top = 0;
        SDL_GetWindowPosition(window->Native(), &left, &top);
        x -= left;
        y -= top;
    }
    reading.x = x;
    reading.y = y;
    return reading;
}

void SetRealInputDevices(bool on) { input::State().realDevices = on; }
bool RealInputDevices() { return input::State().realDevices; }

void SetInputFailures(uint32_t failures)
{
    std::lock_guard<std::recursive_mutex> lock(input::Lock());
    input::State().failures = failures;
}

// Replaces the whole reading, and ReadMouse returns it only while real devices are off. Unknown
// button bits are masked away: 0xF is kept as 7.
void InjectMouse(int32_t x, int32_t y, uint32_t buttons)
{
    std::lock_guard<std::recursive_mutex> lock(input::Lock());
    input::State().mouse = {x, y, buttons & (MOUSE_LEFT | MOUSE_RIGHT | MOUSE_MIDDLE)};
}

void SetInputObserver(InputObserver* observer)
{
    std::lock_guard<std::recursive_mutex> lock(input::Lock());
    input::State().observer = observer;
}

// The lock is held throughout, so no other holder of it sees a half-finished reset. Systems
// already created keep the failure bits they copied.
void ResetInputInjection()
{
    std::lock_guard<std::recursive_mutex> lock(input::Lock());
    input::ResetVirtualPads();
    input::ReleaseAllKeys();
    input::Injection& state = input::State();
    state.failures = 0;
    state.observer = nullptr;
    state.mouse = MouseReading();
    state.realDevices = true;
}

}  // namespace plat
