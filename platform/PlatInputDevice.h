// Inside the input stand-in: the one device class, which applies data
// formats, cooperative levels, acquisition and the event buffer, over a
// backend that knows the device's objects and reads their values (the
// keyboard, an SDL joystick, a virtual pad).
#pragma once

#include "platform/PlatInput.h"
#include "platform/PlatInputInject.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat::input {

// Guards everything the input stand-in shares between threads: the keyboard
// source, device buffers, the virtual pads and the observer. SDL may hand
// out key events on another thread than the game's.
std::recursive_mutex& Lock();

// Where an object's value comes from in a reading.
enum class Source : uint8_t { Axis, Hat, Button };

struct DeviceObject {
    InputObjectGuid guid;
    uint32_t type;   // kind and instance
    uint32_t flags;  // aspect
    Source source;
    uint16_t index;  // into the reading's axes, hats or buttons
};

// One reading of every object of a device. A keyboard's keys are its
// buttons, by key code.
struct Reading {
    int32_t axis[kMaxPadAxes] = {};
    uint32_t hat[kMaxPadHats] = {};
    uint8_t button[256] = {};
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const std::vector<DeviceObject>& Objects() const = 0;
    // Lets the source take what happened since it last looked; called
    // before Read, outside Lock(), as SDL may call back into the keyboard.
    virtual void Pump() {}
    // False when the device is unplugged.
    virtual bool Read(Reading* out) = 0;
    // Called by Acquire: true when the device answers (again).
    virtual bool Reconnect() = 0;
    virtual InputCaps Caps() const = 0;
    virtual void Describe(InputDeviceInstance* info) const = 0;
    virtual InputRange AxisRange(int axis) const = 0;
    // The object name EnumObjects reports.
    virtual std::string ObjectName(const DeviceObject& object) const = 0;
    // Called once the device is made, with the device, and before it goes.
    virtual void Attach(class Device*) {}
    virtual void Detach(class Device*) {}
};

class Device final : public InputDevice {
public:
    Device(std::unique_ptr<Backend> backend, uint32_t failures);
    ~Device() override;

    Result SetDataFormat(const InputDataFormat& format) override;
    Result SetCooperativeLevel(const Window* window, uint32_t flags) override;
    Result SetBufferSize(uint32_t entries) override;
    Result GetAxisRange(uint32_t objectType, InputRange* range) override;
    Result GetCapabilities(InputCaps* caps) override;
    Result GetDeviceInfo(InputDeviceInstance* info) override;
    Result EnumObjects(const std::function<InputEnum(const InputObjectInstance&)>& visit,
                       uint32_t kindFilter) override;
    Result Acquire() override;
    Result Unacquire() override;
    Result Poll() override;
    Result GetDeviceState(uint32_t size, void* data) override;
    Result GetDeviceData(uint32_t entrySize, InputEvent* events, uint32_t* count, uint32_t flags) override;

    // A change of the object at `objectIndex` (the backend's list), kept in
    // the buffer while the device is acquired and has a place for it in its
    // data format. Called under Lock().
    void Deliver(size_t objectIndex, uint32_t data, uint32_t timeStamp);

private:
    // Where each object of the device goes in the state (kNoSlot: nowhere).
    static constexpr uint32_t kNoSlot = 0xFFFFFFFF;
    struct Format {
        uint32_t dataSize = 0;
        std::vector<uint32_t> slotOf;     // per device object
        std::vector<uint32_t> centredPovs;  // offsets of hat places no object fills
    };

    bool Fails(InputFailure step) const { return (m_failures & step) != 0; }
    bool MapFormat(const InputDataFormat& format, Format* out) const;
    void WriteState(const Reading& reading, uint8_t* data) const;
    void ClearBuffer();

    std::unique_ptr<Backend> m_backend;
    uint32_t m_failures;
    bool m_hasFormat = false;
    bool m_hasCooperativeLevel = false;
    bool m_acquired = false;
    Format m_format;
    // The event ring: m_buffer.size() places, m_count of them in use from m_head.
    std::vector<InputEvent> m_buffer;
    size_t m_head = 0;
    size_t m_count = 0;
    bool m_overflow = false;
};

// The next sequence number of an event.
uint32_t NextSequence();

// The keyboard: a backend reading the shared key table.
std::unique_ptr<Backend> MakeKeyboardBackend();
// Releases every key without events.
void ReleaseAllKeys();
// The failures keyboards and the system are made with.
uint32_t CurrentFailures();

// Game controllers: the instances to enumerate (SDL's joysticks when real
// devices are on, then the virtual pads) and the backend of one of them.
void EnumeratePads(const std::function<InputEnum(const InputDeviceInstance&)>& visit, bool* stopped);
bool MakePadBackend(const InputGuid& instance, std::unique_ptr<Backend>* backend, uint32_t* failures);
// Detaches every virtual pad.
void ResetVirtualPads();

// SDL's joystick system while an input system or a joystick needs it.
void HoldJoysticks();
void ReleaseJoysticks();
// SDL's key events reach the keyboard source while a system is alive.
void WatchKeyboard(bool on);

// The observer, called under Lock().
InputObserver* Observer();

// Copies UTF-8 text into a 260-byte CP932 name, cut on a character boundary.
void CopyName(const std::string& utf8, char (&out)[260]);

}  // namespace plat::input
