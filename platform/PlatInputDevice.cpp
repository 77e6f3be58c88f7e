/*
 * Turns the objects of a backend (axes, hats, buttons) into the state layout and the event queue
 * that a caller asked for. SetDataFormat matches the requested objects to the backend's and stores
 * one offset per object; reading the state, delivering events and listing objects all go through
 * that table. A device needs a format and a cooperative level before Acquire, and format and
 * buffer size can change only while it is not acquired. Events enter a ring buffer through Deliver
 * and leave through GetDeviceData, while GetDeviceState takes a fresh reading from the backend.
 * One process-wide recursive mutex guards the acquired state and the buffer in the calls that
 * change them.
 */
#include "platform/PlatInputDevice.h"

#include "platform/PlatClock.h"
#include "platform/PlatText.h"

#include <algorithm>
#include <cstring>

namespace plat::input {

// Recursive, so code that already holds it can call functions that lock it again on the same
// thread.
std::recursive_mutex& Lock()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// Shared by all devices, so events from different devices can be put in order. The first number is
// 1. The counter is not atomic: two threads must not be in here at once.
uint32_t NextSequence()
{
    static uint32_t sequence = 0;
    return ++sequence;
}

// Keeps at most 259 bytes and the terminator. After 258 single-byte characters a two-byte one
// would need 260, so the copy ends at 258 instead of splitting it. A lead byte at the very end
// with no trail byte is dropped as well.
void CopyName(const std::string& utf8, char (&out)[260])
{
    const std::string cp932 = Utf8ToCp932(utf8);
    size_t length = 0;
    // Whole characters only: a lead byte takes its trail byte with it.
    while (length < cp932.size()) {
        const auto byte = static_cast<uint8_t>(cp932[length]);
        const size_t width = ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) ? 2 : 1;
        if (length + width > sizeof(out) - 1 || length + width > cp932.size())
            break;
        length += width;
    }
    std::memcpy(out, cp932.data(), length);
    out[length] = '\0';
}

namespace {

uint32_t SlotSize(Source source) { return source == Source::Button ? 1 : 4; }

// The kinds only need to share a bit: a request for INPUT_OBJ_BUTTON (0x0C) accepts a push button
// (0x04). A request with no kind bits matches nothing.
bool Matches(const InputObjectFormat& want, const DeviceObject& object)
{
    if (want.guid != INPUT_GUID_ANY && want.guid != object.guid)
        return false;
    if ((want.type & object.type & INPUT_OBJ_KINDMASK) == 0)
        return false;
    // Only a fully set instance field means any instance; a field left at 0 asks for instance 0.
    if ((want.type & INPUT_OBJ_ANYINSTANCE) != INPUT_OBJ_ANYINSTANCE &&
        InputInstanceOf(want.type) != InputInstanceOf(object.type))
        return false;
    const uint32_t aspect = want.flags & INPUT_ASPECT_MASK;
    return aspect == 0 || aspect == (object.flags & INPUT_ASPECT_MASK);
}

// Subtracts instead of adding, because offset + size could wrap: 0xFFFFFFFC + 4 is 0 and would
// seem to fit. With 80 bytes of data, a 4-byte value fits at 76 but not at 78. Single bytes need
// no alignment.
bool FitsAt(uint32_t offset, uint32_t size, uint32_t dataSize)
{
    return offset <= dataSize && size <= dataSize - offset && (size == 1 || offset % 4 == 0);
}

}  // namespace

// The backend is handed this object's address until the destructor detaches it, so a device must
// stay where it was built.
Device::Device(std::unique_ptr<Backend> backend, uint32_t failures)
    : m_backend(std::move(backend)), m_failures(failures)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    m_backend->Attach(this);
}

Device::~Device()
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    m_backend->Detach(this);
}

// Fills slotOf in parallel with the backend's Objects(): entry j is the offset of object j, or
// kNoSlot. On failure `out` may be half filled and must not be used.
bool Device::MapFormat(const InputDataFormat& format, Format* out) const
{
    if (format.objectSize != sizeof(InputObjectFormat) || format.dataSize % 4 != 0 ||
        (format.objectCount > 0 && !format.objects))
        return false;
    const std::vector<DeviceObject>& objects = m_backend->Objects();
    out->dataSize = format.dataSize;
    out->slotOf.assign(objects.size(), kNoSlot);
    out->centredPovs.clear();
    for (uint32_t i = 0; i < format.objectCount; ++i) {
        const InputObjectFormat& want = format.objects[i];
        size_t found = objects.size();
        // Takes the first matching object that has no slot yet, so two identical "any button"
        // entries receive the first and second button. The order of the format matters: a general
        // entry placed early can claim the object a later, specific entry needs.
        for (size_t j = 0; j < objects.size() && found == objects.size(); ++j)
            if (out->slotOf[j] == kNoSlot && Matches(want, objects[j]))
                found = j;
        // An optional entry that matches nothing and is not a hat passes without an offset check;
        // nothing is written for it, and its place reads zero.
        if (found < objects.size()) {
            if (!FitsAt(want.offset, SlotSize(objects[found].source), format.dataSize))
                return false;
            out->slotOf[found] = want.offset;
        } else if ((want.type & INPUT_OBJ_OPTIONAL) == 0) {
            return false;
        } else if ((want.type & INPUT_OBJ_KINDMASK) == INPUT_OBJ_POV) {
            // A hat place the device cannot fill reads centred.
            if (!FitsAt(want.offset, 4, format.dataSize))
                return false;
            out->centredPovs.push_back(want.offset);
        }
    }
    return true;
}

Result Device::SetDataFormat(const InputDataFormat& format)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (m_acquired)
        return INPUTERR_ACQUIRED;
    if (Fails(INPUT_FAIL_DATA_FORMAT))
        return RESULT_FAIL;
    // Mapped into a local first, so a refused format leaves the previous one in force.
    Format mapped;
    if (!MapFormat(format, &mapped))
        return INPUTERR_INVALIDPARAM;
    m_format = std::move(mapped);
    m_hasFormat = true;
    return RESULT_OK;
}

Result Device::SetCooperativeLevel(const Window* window, uint32_t flags)
{
    if (Fails(INPUT_FAIL_COOPERATIVE))
        return RESULT_FAIL;
    const bool exclusive = (flags & INPUT_COOP_EXCLUSIVE) != 0, shared = (flags & INPUT_COOP_NONEXCLUSIVE) != 0;
    const bool foreground = (flags & INPUT_COOP_FOREGROUND) != 0, background = (flags & INPUT_COOP_BACKGROUND) != 0;
    // Equal values mean both or neither of a pair was given. EXCLUSIVE with FOREGROUND (5) passes;
    // 3 names both sharing modes and no focus mode, and fails.
    if (!window || exclusive == shared || foreground == background)
        return INPUTERR_INVALIDPARAM;
    // Focus does not gate the devices: SDL releases every key when the
    // window loses focus, and pads are read in the background anyway.
    m_hasCooperativeLevel = true;
    return RESULT_OK;
}

Result Device::SetBufferSize(uint32_t entries)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (Fails(INPUT_FAIL_BUFFER_SIZE))
        return RESULT_FAIL;
    if (m_acquired)
        return INPUTERR_ACQUIRED;
    // More than a few thousand events between two reads is no keyboard.
    constexpr uint32_t kMaxEntries = 4096;
    // Unread events are discarded. Zero entries leave the vector empty, which Deliver and
    // GetDeviceData take as unbuffered; 10000 is cut to 4096 and still succeeds.
    m_buffer.assign(std::min(entries, kMaxEntries), InputEvent{});
    ClearBuffer();
    return RESULT_OK;
}

Result Device::GetAxisRange(uint32_t objectType, InputRange* range)
{
    if (!range)
        return INPUTERR_INVALIDPARAM;
    if (Fails(INPUT_FAIL_AXIS_RANGE))
        return RESULT_FAIL;
    for (const DeviceObject& object : m_backend->Objects()) {
        // The type is compared whole, without the wildcards of Matches: absolute axis 1 is 0x102,
        // kind and instance together.
        if (object.type == objectType && object.source == Source::Axis) {
            *range = m_backend->AxisRange(object.index);
            return RESULT_OK;
        }
    }
    return INPUTERR_NOTFOUND;
}

Result Device::GetCapabilities(InputCaps* caps)
{
    if (!caps)
        return INPUTERR_INVALIDPARAM;
    *caps = m_backend->Caps();
    return RESULT_OK;
}

Result Device::GetDeviceInfo(InputDeviceInstance* info)
{
    if (!info)
        return INPUTERR_INVALIDPARAM;
    if (Fails(INPUT_FAIL_DEVICE_INFO))
        return RESULT_FAIL;
    *info = InputDeviceInstance();
    m_backend->Describe(info);
    return RESULT_OK;
}

Result Device::EnumObjects(const std::function<InputEnum(const InputObjectInstance&)>& visit, uint32_t kindFilter)
{
    if (!visit)
        return INPUTERR_INVALIDPARAM;
    if (Fails(INPUT_FAIL_ENUM_OBJECTS))
        return RESULT_FAIL;
    const std::vector<DeviceObject>& objects = m_backend->Objects();
    for (size_t i = 0; i < objects.size(); ++i) {
        const DeviceObject& object = objects[i];
        if (kindFilter != 0 && (object.type & kindFilter & INPUT_OBJ_KINDMASK) == 0)
            continue;
        InputObjectInstance instance;
        instance.guid = object.guid;
        // Valid because slotOf and Objects() share their indices. Before a format is set, every
        // object reports kNoSlot.
        instance.offset = m_hasFormat ? m_format.slotOf[i] : kNoSlot;
        instance.type = object.type;
        instance.flags = object.flags;
        CopyName(m_backend->ObjectName(object), instance.name);
        if (visit(instance) == InputEnum::Stop)
            break;
    }
    return RESULT_OK;
}

void Device::ClearBuffer()
{
    m_head = m_count = 0;
    m_overflow = false;
}

Result Device::Acquire()
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (Fails(INPUT_FAIL_ACQUIRE))
        return RESULT_FAIL;
    if (!m_hasFormat || !m_hasCooperativeLevel)
        return INPUTERR_INVALIDPARAM;
    // Comes before the buffer is cleared, so acquiring twice does not lose waiting events.
    if (m_acquired)
        return INPUT_NOEFFECT;
    if (!m_backend->Reconnect())
        return INPUTERR_INPUTLOST;
    m_acquired = true;
    ClearBuffer();
    return RESULT_OK;
}

Result Device::Unacquire()
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!m_acquired)
        return INPUT_NOEFFECT;
    // Events not yet read are lost with the release.
    m_acquired = false;
    ClearBuffer();
    return RESULT_OK;
}

Result Device::Poll()
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!m_acquired)
        return INPUTERR_NOTACQUIRED;
    // Every device here is read when its state is asked for.
    return (m_backend->Caps().flags & (INPUT_CAPS_POLLEDDEVICE | INPUT_CAPS_POLLEDDATAFORMAT)) ? RESULT_OK
                                                                                              : INPUT_NOEFFECT;
}

// `data` must hold m_format.dataSize bytes; the offsets were checked against that size by
// MapFormat. Hats without an object need an explicit value after the memset, since zero would mean
// up, not centred.
void Device::WriteState(const Reading& reading, uint8_t* data) const
{
    std::memset(data, 0, m_format.dataSize);
    for (uint32_t offset : m_format.centredPovs)
        std::memcpy(data + offset, &kHatCentred, 4);
    const std::vector<DeviceObject>& objects = m_backend->Objects();
    for (size_t i = 0; i < objects.size(); ++i) {
        const uint32_t slot = m_format.slotOf[i];
        if (slot == kNoSlot)
            continue;
        const DeviceObject& object = objects[i];
        switch (object.source) {
        case Source::Axis: std::memcpy(data + slot, &reading.axis[object.index], 4); break;
        case Source::Hat: std::memcpy(data + slot, &reading.hat[object.index], 4); break;
        case Source::Button: data[slot] = reading.button[object.index]; break;
        }
    }
}

Result Device::GetDeviceState(uint32_t size, void* data)
{
    // Runs before the lock is taken and before the checks, so even a call that is then refused
    // pumps the backend.
    m_backend->Pump();
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!m_acquired)
        return INPUTERR_NOTACQUIRED;
    if (!data || size != m_format.dataSize)
        return INPUTERR_INVALIDPARAM;
    Reading reading;
    if (!m_backend->Read(&reading)) {
        // The caller has to Acquire again, which is where the backend gets its chance to
        // reconnect.
        m_acquired = false;
        ClearBuffer();
        return INPUTERR_INPUTLOST;
    }
    WriteState(reading, static_cast<uint8_t*>(data));
    return RESULT_OK;
}

// Hands out only what Deliver has already queued; it does not pump the backend. If *count is
// smaller than the number waiting, the rest stays for the next call.
Result Device::GetDeviceData(uint32_t entrySize, InputEvent* events, uint32_t* count, uint32_t /*flags*/)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (entrySize != sizeof(InputEvent) || !count)
        return INPUTERR_INVALIDPARAM;
    if (!m_acquired)
        return INPUTERR_NOTACQUIRED;
    if (m_buffer.empty())
        return INPUTERR_NOTBUFFERED;
    const size_t taken = std::min<size_t>(*count, m_count);
    for (size_t i = 0; i < taken; ++i) {
        if (events)
            events[i] = m_buffer[m_head];
        // Wraps at the end of the ring: with 8 entries, head 6 and 4 taken, it reads 6, 7, 0, 1
        // and leaves the head at 2.
        m_head = (m_head + 1) % m_buffer.size();
    }
    m_count -= taken;
    *count = static_cast<uint32_t>(taken);
    // A loss is reported once, then forgotten, even by a call whose *count was 0.
    const bool lost = m_overflow;
    m_overflow = false;
    return lost ? INPUT_BUFFEROVERFLOW : RESULT_OK;
}

// `objectIndex` counts in the backend's Objects(). Events for a device that is not acquired or has
// no buffer, and for objects the format leaves out, vanish without setting the overflow mark. No
// lock is taken here.
void Device::Deliver(size_t objectIndex, uint32_t data, uint32_t timeStamp)
{
    if (!m_acquired || m_buffer.empty() || !m_hasFormat || objectIndex >= m_format.slotOf.size())
        return;
    const uint32_t slot = m_format.slotOf[objectIndex];
    if (slot == kNoSlot)
        return;
    // A full buffer keeps what it holds; the newer events are lost.
    if (m_count == m_buffer.size()) {
        m_overflow = true;
        return;
    }
    // The free place follows the newest event: head 6 and count 3 in a ring of 8 give 9 % 8 = 1. A
    // number is drawn only for stored events, so lost ones leave no gap in the sequence.
    m_buffer[(m_head + m_count) % m_buffer.size()] = InputEvent{slot, data, timeStamp, NextSequence(), 0};
    ++m_count;
}

}  // namespace plat::input
