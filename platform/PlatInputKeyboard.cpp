// The keyboard: one table of keys held, fed by SDL's key events (while real
// devices are on) and by injected keys, and the keyboard devices that read
// it and buffer its changes.
#include "platform/PlatInputDevice.h"

#include "platform/PlatClock.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace plat {
namespace input {
namespace {

// State shared by the keyboard devices. keys is indexed by key code and holds kInputDown or 0.
// devices holds borrowed pointers that Attach adds and Detach must take out before a device dies,
// because ChangeKey calls through them.
struct KeyboardSource {
    std::array<uint8_t, 256> keys{};
    std::vector<Device*> devices;
    // The codes the keyboard has, ascending, and each code's object index.
    std::vector<uint8_t> codes;
    std::array<int16_t, 256> objectOf{};
};

// Builds the table on first use, in two passes: the first marks with 0 each code that some
// scancode yields, the second turns the marks into running object indexes. If only codes 1 and 3
// were marked, they would get indexes 0 and 1, and code 2 would keep -1. Scancodes that share a
// code share one object.
KeyboardSource& Keyboard()
{
    static KeyboardSource source = [] {
        KeyboardSource s;
        s.objectOf.fill(-1);
        for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode)
            if (const uint8_t code = KeyCodeFromScancode(scancode))
                s.objectOf[code] = 0;
        for (int code = 1; code < 256; ++code) {
            if (s.objectOf[code] < 0)
                continue;
            s.objectOf[code] = static_cast<int16_t>(s.codes.size());
            s.codes.push_back(static_cast<uint8_t>(code));
        }
        return s;
    }();
    return source;
}

void ChangeKey(uint8_t code, bool down, uint32_t timeStamp)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    KeyboardSource& kb = Keyboard();
    const uint8_t value = down ? kInputDown : 0;
    // Code 0 means the scancode has no key code. A value equal to the stored one stops here, so a
    // repeated press reaches neither the observer nor a device buffer.
    if (code == 0 || kb.keys[code] == value)
        return;
    kb.keys[code] = value;
    if (InputObserver* observer = Observer())
        observer->OnKey(code, down);
    // Codes without an object are still stored and observed, but there is no index to deliver them
    // under.
    if (kb.objectOf[code] < 0)
        return;
    for (Device* device : kb.devices)
        device->Deliver(static_cast<size_t>(kb.objectOf[code]), value, timeStamp);
}

int SDLCALL OnSdlEvent(void*, SDL_Event* e)
{
    if ((e->type == SDL_KEYDOWN || e->type == SDL_KEYUP) && !e->key.repeat && RealInputDevices())
        ChangeKey(KeyCodeFromScancode(e->key.keysym.scancode), e->type == SDL_KEYDOWN, e->key.timestamp);
    return 1;
}

class KeyboardBackend final : public Backend {
public:
    KeyboardBackend()
    {
        // Follows the order of codes, so an object's position here equals objectOf of its code,
        // the index ChangeKey hands to Deliver.
        for (uint8_t code : Keyboard().codes)
            m_objects.push_back({INPUT_GUID_KEY, INPUT_OBJ_PSHBUTTON | InputInstance(code), 0, Source::Button, code});
    }

    const std::vector<DeviceObject>& Objects() const override { return m_objects; }

    // Key events that reached SDL since its last look are taken first, as
    // the keyboard would have had them by now.
    void Pump() override
    {
        // Pumping runs OnSdlEvent for new key events, so the table is current before Read copies
        // it.
        if (RealInputDevices() && SDL_WasInit(SDL_INIT_VIDEO))
            SDL_PumpEvents();
    }

    bool Read(Reading* out) override
    {
        std::copy(Keyboard().keys.begin(), Keyboard().keys.end(), out->button);
        return true;
    }

    bool Reconnect() override { return true; }

    InputCaps Caps() const override
    {
        InputCaps caps;
        caps.flags = INPUT_CAPS_ATTACHED;
        caps.buttons = static_cast<uint32_t>(m_objects.size());
        return caps;
    }

    void Describe(InputDeviceInstance* info) const override
    {
        info->instance = kSysKeyboardGuid;
        info->product = kSysKeyboardGuid;
        CopyName("Keyboard", info->instanceName);
        CopyName("Keyboard", info->productName);
    }

    InputRange AxisRange(int) const override { return {}; }

    std::string ObjectName(const DeviceObject& object) const override
    {
        char name[16];
        std::snprintf(name, sizeof name, "Key 0x%02X", static_cast<unsigned>(object.index));
        return name;
    }

    void Attach(Device* device) override { Keyboard().devices.push_back(device); }

    void Detach(Device* device) override
    {
        std::vector<Device*>& devices = Keyboard().devices;
        devices.erase(std::remove(devices.begin(), devices.end(), device), devices.end());
    }

private:
    std::vector<DeviceObject> m_objects;
};

int g_watchers = 0;

}  // namespace

std::unique_ptr<Backend> MakeKeyboardBackend() { return std::make_unique<KeyboardBackend>(); }

void WatchKeyboard(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // The watch is added when the count goes from 0 to 1 and removed when it returns to 0, so two
    // live systems do not register it twice.
    g_watchers += on ? 1 : -1;
    if (on && g_watchers == 1)
        SDL_AddEventWatch(&OnSdlEvent, nullptr);
    else if (!on && g_watchers == 0)
        SDL_DelEventWatch(&OnSdlEvent, nullptr);
}

// Bypasses ChangeKey, so neither observer nor devices hear of it, and a later release of such a
// key counts as no change.
void ReleaseAllKeys()
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    Keyboard().keys.fill(0);
}

}  // namespace input

void InjectKey(uint8_t code, bool down) { input::ChangeKey(code, down, TickMs()); }

}  // namespace plat
