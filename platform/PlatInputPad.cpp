// Game controllers: SDL's raw joysticks and the virtual pads tests attach,
// both laid out as SDL reports joysticks (axes, then hats, then buttons).
#include "platform/PlatInputDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace plat {
namespace input {
namespace {

// SDL's axes run from -32768 to 32767; the devices report them moved up by
// 32768 into 0-65535, the range the engine's axis scaling expects of a pad.
constexpr InputRange kSdlAxisRange{0, 65535};
// Added to each raw SDL value in ReadPad: -32768 becomes 0, a centred 0 becomes 32768 and 32767
// becomes 65535.
constexpr int32_t kSdlAxisShift = 32768;

// Instance identities: a tag, then the pad's number (virtual) or SDL's
// instance id, little-endian.
constexpr uint8_t kVirtualTag[4] = {'M', 'V', 'V', 'P'};
// Must differ from the virtual tag: virtual pad 3 and SDL instance 3 carry the same number, and
// MakePadBackend tells them apart by the tag alone.
constexpr uint8_t kSdlTag[4] = {'M', 'V', 'S', 'J'};

// Writes the tag to bytes 0-3 and the id to bytes 4-7, lowest byte first, so id 0x0102 is stored
// as 02 01 00 00. ParseGuid reads the same layout back and must change with it.
InputGuid MakeGuid(const uint8_t (&tag)[4], uint32_t id)
{
    InputGuid g;
    std::memcpy(g.bytes, tag, 4);
    for (int i = 0; i < 4; ++i)
        g.bytes[4 + i] = static_cast<uint8_t>(id >> (8 * i));
    return g;
}

// Leaves *id alone when the tag does not match, but has already written it when the check of the
// last eight bytes fails, so callers may use *id only after a true result.
bool ParseGuid(const InputGuid& g, const uint8_t (&tag)[4], uint32_t* id)
{
    if (std::memcmp(g.bytes, tag, 4) != 0)
        return false;
    *id = 0;
    for (int i = 0; i < 4; ++i)
        *id |= uint32_t{g.bytes[4 + i]} << (8 * i);
    return std::all_of(g.bytes + 8, g.bytes + 16, [](uint8_t b) { return b == 0; });
}

// ---- Virtual pads -------------------------------------------------------------------

struct VirtualPad {
    VirtualPadDesc desc;
    PadReading values;
    bool connected = true;
};

// The pads in use are places 0 to count - 1, and a pad's place is its number. Unplugging a pad
// keeps its place; the numbering starts over only in ResetVirtualPads.
struct VirtualPads {
    VirtualPad pads[kMaxVirtualPads];
    int count = 0;
};

VirtualPads& Pads()
{
    static VirtualPads pads;
    return pads;
}

// Gives null for a number outside the attached pads, which is how the setters ignore bad numbers.
// The pointer leads into the static table, so hold Lock() while using it.
VirtualPad* FindPad(int pad) { return pad >= 0 && pad < Pads().count ? &Pads().pads[pad] : nullptr; }

// ---- The layout both kinds share -------------------------------------------------------

constexpr InputObjectGuid kAxisGuids[kMaxPadAxes] = {
    INPUT_GUID_XAXIS,  INPUT_GUID_YAXIS,  INPUT_GUID_ZAXIS,  INPUT_GUID_RXAXIS,
    INPUT_GUID_RYAXIS, INPUT_GUID_RZAXIS, INPUT_GUID_SLIDER, INPUT_GUID_SLIDER,
};
const char* const kAxisNames[kMaxPadAxes] = {"X Axis", "Y Axis", "Z Axis", "X Rotation",
                                             "Y Rotation", "Z Rotation", "Slider", "Slider"};

// An object's position in this list is its object index, while instance numbers restart at 0 for
// each kind. With 2 axes, 1 hat and 8 buttons, the axes are objects 0-1, the hat is 2 and the
// buttons are 3-10. axes must not exceed kMaxPadAxes, as it indexes kAxisGuids.
std::vector<DeviceObject> PadObjects(int axes, int hats, int buttons)
{
    std::vector<DeviceObject> objects;
    for (int i = 0; i < axes; ++i)
        objects.push_back({kAxisGuids[i], INPUT_OBJ_ABSAXIS | InputInstance(i), INPUT_ASPECT_POSITION, Source::Axis,
                           static_cast<uint16_t>(i)});
    for (int i = 0; i < hats; ++i)
        objects.push_back({INPUT_GUID_POV, INPUT_OBJ_POV | InputInstance(i), 0, Source::Hat, static_cast<uint16_t>(i)});
    for (int i = 0; i < buttons; ++i)
        objects.push_back(
            {INPUT_GUID_BUTTON, INPUT_OBJ_PSHBUTTON | InputInstance(i), 0, Source::Button, static_cast<uint16_t>(i)});
    return objects;
}

// A pad's serial for the observer: one per device made.
uint32_t NextPadSerial()
{
    static uint32_t serial = 0;
    return ++serial;
}

// The part common to both kinds of pad: object list, capabilities, names and reports to the
// observer. A subclass supplies the values through ReadPad, along with Reconnect and Describe.
class PadBackend : public Backend {
public:
    // Announces the pad during construction, so the observer knows the serial before the first
    // OnPadRead that uses it. The subclass is not built yet at this point, so no virtual method of
    // it can be called from here.
    PadBackend(const PadDescription& description, bool polled, bool forceFeedback)
        : m_description(description),
          m_objects(PadObjects(description.axes, description.hats, description.buttons)),
          m_polled(polled),
          m_forceFeedback(forceFeedback),
          m_serial(NextPadSerial())
    {
        std::lock_guard<std::recursive_mutex> lock(Lock());
        if (InputObserver* observer = Observer())
            observer->OnPadCreated(m_serial, m_description);
    }

    const std::vector<DeviceObject>& Objects() const override { return m_objects; }

    // Sets the counts first because the SDL ReadPad loops over them. A failed reading returns
    // before anything is copied, so *out stays as it was and the observer sees successful readings
    // only.
    bool Read(Reading* out) override
    {
        PadReading pad;
        pad.axes = m_description.axes;
        pad.hats = m_description.hats;
        pad.buttons = m_description.buttons;
        if (!ReadPad(&pad))
            return false;
        std::copy(pad.axis, pad.axis + kMaxPadAxes, out->axis);
        std::copy(pad.hat, pad.hat + kMaxPadHats, out->hat);
        // Fills the first 128 of the reading's 256 button places; the rest keep what the caller
        // put there.
        std::copy(pad.button, pad.button + kMaxPadButtons, out->button);
        if (InputObserver* observer = Observer())
            observer->OnPadRead(m_serial, pad);
        return true;
    }

    InputCaps Caps() const override
    {
        InputCaps caps;
        caps.flags = INPUT_CAPS_ATTACHED | (m_polled ? INPUT_CAPS_POLLEDDEVICE : 0) |
                     (m_forceFeedback ? INPUT_CAPS_FORCEFEEDBACK : 0);
        caps.axes = static_cast<uint32_t>(m_description.axes);
        caps.buttons = static_cast<uint32_t>(m_description.buttons);
        caps.povs = static_cast<uint32_t>(m_description.hats);
        return caps;
    }

    InputRange AxisRange(int) const override { return m_description.range; }

    std::string ObjectName(const DeviceObject& object) const override
    {
        char name[32];
        switch (object.source) {
        case Source::Axis: return kAxisNames[object.index];
        case Source::Hat: std::snprintf(name, sizeof name, "Hat %d", object.index); break;
        case Source::Button: std::snprintf(name, sizeof name, "Button %d", object.index); break;
        }
        return name;
    }

protected:
    // Fills the values of `pad` (its counts are set); false when unplugged.
    virtual bool ReadPad(PadReading* pad) = 0;

    PadDescription m_description;

private:
    std::vector<DeviceObject> m_objects;
    bool m_polled;
    bool m_forceFeedback;
    uint32_t m_serial;
};

// Keeps only the pad's number and looks its values up in the shared table at each reading, so the
// setters take effect on devices already created. The description, by contrast, is fixed at
// creation.
class VirtualPadBackend final : public PadBackend {
public:
    VirtualPadBackend(int pad, const VirtualPadDesc& desc)
        : PadBackend({desc.name, desc.axes, desc.buttons, desc.hats, desc.range}, desc.polled, desc.forceFeedback),
          m_pad(pad)
    {
    }

    bool Reconnect() override { return Pads().pads[m_pad].connected; }

    void Describe(InputDeviceInstance* info) const override
    {
        info->instance = MakeGuid(kVirtualTag, static_cast<uint32_t>(m_pad));
        // All virtual pads share this product identity. The id cannot clash with an instance,
        // since pad numbers stay below kMaxVirtualPads.
        info->product = MakeGuid(kVirtualTag, 0xFFFFFFFFu);
        CopyName(m_description.name, info->instanceName);
        CopyName(m_description.name, info->productName);
    }

protected:
    bool ReadPad(PadReading* pad) override
    {
        // Indexes the table without a range check: MakePadBackend has found the pad under this
        // number before it makes the backend.
        const VirtualPad& source = Pads().pads[m_pad];
        if (!source.connected)
            return false;
        std::copy(source.values.axis, source.values.axis + kMaxPadAxes, pad->axis);
        std::copy(source.values.hat, source.values.hat + kMaxPadHats, pad->hat);
        std::copy(source.values.button, source.values.button + kMaxPadButtons, pad->button);
        return true;
    }

private:
    int m_pad;
};

// ---- SDL's joysticks ------------------------------------------------------------------

int g_joystickHolders = 0;

// SDL reports a failed count as a negative number, which the clamp turns into 0. Objects past the
// limits are dropped: a joystick with 10 axes is described with 8, which keeps ReadPad inside the
// arrays of PadReading.
PadDescription DescribeSdl(SDL_Joystick* js)
{
    PadDescription d;
    const char* name = SDL_JoystickName(js);
    d.name = name ? name : "";
    d.axes = std::clamp(SDL_JoystickNumAxes(js), 0, kMaxPadAxes);
    d.hats = std::clamp(SDL_JoystickNumHats(js), 0, kMaxPadHats);
    d.buttons = std::clamp(SDL_JoystickNumButtons(js), 0, kMaxPadButtons);
    d.range = kSdlAxisRange;
    return d;
}

// Turns SDL's direction bits into hundredths of a degree, clockwise from up, so right is 9000 and
// left-down 22500. The centred hat and combinations not listed, such as up with down, give
// kHatCentred.
uint32_t HatHundredths(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kHatCentred;
    }
}

class SdlPadBackend final : public PadBackend {
public:
    // Takes over the open joystick, which the destructor closes. The extra hold keeps SDL's
    // joystick system running for this device even after other holders have let go.
    SdlPadBackend(SDL_Joystick* js)
        : PadBackend(DescribeSdl(js), false, SDL_JoystickHasRumble(js) == SDL_TRUE),
          m_js(js),
          m_guid(SDL_JoystickGetGUID(js)),
          m_instance(static_cast<uint32_t>(SDL_JoystickInstanceID(js)))
    {
        HoldJoysticks();
    }

    ~SdlPadBackend() override
    {
        // The joystick has to be closed first, because ReleaseJoysticks may shut down the system
        // it belongs to.
        SDL_JoystickClose(m_js);
        ReleaseJoysticks();
    }

    // HoldJoysticks turns joystick events off, so SDL refreshes the values only when asked like
    // this; without it, readings would go stale.
    void Pump() override { SDL_JoystickUpdate(); }

    // An unplugged joystick answers again when a joystick of the same kind
    // that nobody has open is plugged in.
    bool Reconnect() override
    {
        if (SDL_JoystickGetAttached(m_js))
            return true;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
            // A joystick plugged in again gets a new instance id, so the match is by GUID.
            // SDL_JoystickFromInstanceID finds only open joysticks, which leaves out one that
            // another device already uses.
            if (std::memcmp(guid.data, m_guid.data, sizeof guid.data) != 0 ||
                SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(i)))
                continue;
            if (SDL_Joystick* js = SDL_JoystickOpen(i)) {
                // The old handle is closed only once the new one is open, so m_js stays valid when
                // opening fails and the search goes on. m_instance is not touched, so Describe
                // keeps reporting the same identity.
                SDL_JoystickClose(m_js);
                m_js = js;
                return true;
            }
        }
        return false;
    }

    void Describe(InputDeviceInstance* info) const override
    {
        info->instance = MakeGuid(kSdlTag, m_instance);
        std::memcpy(info->product.bytes, m_guid.data, sizeof info->product.bytes);
        CopyName(m_description.name, info->instanceName);
        CopyName(m_description.name, info->productName);
    }

protected:
    bool ReadPad(PadReading* pad) override
    {
        // SDL answers 0 for an axis it cannot read, which the shift would turn into a believable
        // 32768, so a detached joystick must be caught before the values are taken.
        if (!SDL_JoystickGetAttached(m_js))
            return false;
        for (int i = 0; i < pad->axes; ++i)
            pad->axis[i] = SDL_JoystickGetAxis(m_js, i) + kSdlAxisShift;
        for (int i = 0; i < pad->hats; ++i)
            pad->hat[i] = HatHundredths(SDL_JoystickGetHat(m_js, i));
        for (int i = 0; i < pad->buttons; ++i)
            pad->button[i] = SDL_JoystickGetButton(m_js, i) ? kInputDown : 0;
        return true;
    }

private:
    SDL_Joystick* m_js;
    SDL_JoystickGUID m_guid;
    uint32_t m_instance;
};

void EnumerateSdlPads(const std::function<InputEnum(const InputDeviceInstance&)>& visit, bool* stopped)
{
    if (!SDL_WasInit(SDL_INIT_JOYSTICK))
        return;
    // Lets SDL notice joysticks plugged in or removed before they are counted.
    SDL_JoystickUpdate();
    for (int i = 0; i < SDL_NumJoysticks() && !*stopped; ++i) {
        InputDeviceInstance info;
        info.instance = MakeGuid(kSdlTag, static_cast<uint32_t>(SDL_JoystickGetDeviceInstanceID(i)));
        const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
        std::memcpy(info.product.bytes, guid.data, sizeof info.product.bytes);
        const char* name = SDL_JoystickNameForIndex(i);
        CopyName(name ? name : "", info.instanceName);
        CopyName(name ? name : "", info.productName);
        *stopped = visit(info) == InputEnum::Stop;
    }
}

// Searches by instance id because SDL's device indexes can shift when joysticks come and go
// between enumeration and opening. Returns false, with *backend untouched, when the joystick is
// gone or does not open.
bool OpenSdlPad(uint32_t instance, std::unique_ptr<Backend>* backend)
{
    if (!SDL_WasInit(SDL_INIT_JOYSTICK))
        return false;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (static_cast<uint32_t>(SDL_JoystickGetDeviceInstanceID(i)) != instance)
            continue;
        SDL_Joystick* js = SDL_JoystickOpen(i);
        if (!js)
            return false;
        *backend = std::make_unique<SdlPadBackend>(js);
        return true;
    }
    return false;
}

}  // namespace

void HoldJoysticks()
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // Only the step from 0 to 1 starts the system; later holders just raise the count. The count
    // stays raised even if SDL fails to start, so each hold still needs its release, and
    // ReleaseJoysticks asks SDL_WasInit before quitting.
    if (g_joystickHolders++ > 0)
        return;
    // Pads are read whether or not the window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0)
        SDL_JoystickEventState(SDL_IGNORE);  // read directly; no events to pile up
}

void ReleaseJoysticks()
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (--g_joystickHolders == 0 && SDL_WasInit(SDL_INIT_JOYSTICK))
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

// The caller must set *stopped to false beforehand, as both loops test it before their first
// visit. A stop during SDL's joysticks therefore skips the virtual pads as well.
void EnumeratePads(const std::function<InputEnum(const InputDeviceInstance&)>& visit, bool* stopped)
{
    if (RealInputDevices())
        EnumerateSdlPads(visit, stopped);
    for (int i = 0; i < Pads().count && !*stopped; ++i) {
        if (!Pads().pads[i].connected)
            continue;
        InputDeviceInstance info;
        info.instance = MakeGuid(kVirtualTag, static_cast<uint32_t>(i));
        info.product = MakeGuid(kVirtualTag, 0xFFFFFFFFu);
        CopyName(Pads().pads[i].desc.name, info.instanceName);
        CopyName(Pads().pads[i].desc.name, info.productName);
        *stopped = visit(info) == InputEnum::Stop;
    }
}

// The tag in the identity picks the kind of pad. *failures is 0 for SDL joysticks and the pad's
// own bits for virtual ones; it is filled in even when INPUT_FAIL_CREATE_DEVICE then makes the
// call fail.
bool MakePadBackend(const InputGuid& instance, std::unique_ptr<Backend>* backend, uint32_t* failures)
{
    uint32_t id = 0;
    *failures = 0;
    if (ParseGuid(instance, kSdlTag, &id))
        return RealInputDevices() && OpenSdlPad(id, backend);
    if (!ParseGuid(instance, kVirtualTag, &id))
        return false;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // An id too large for int, such as the 0xFFFFFFFF of the product identity, turns negative here
    // and FindPad rejects it.
    const VirtualPad* pad = FindPad(static_cast<int>(id));
    if (!pad || !pad->connected)
        return false;
    *failures = pad->desc.failures;
    if (pad->desc.failures & INPUT_FAIL_CREATE_DEVICE)
        return false;
    *backend = std::make_unique<VirtualPadBackend>(static_cast<int>(id), pad->desc);
    return true;
}

void ResetVirtualPads()
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    Pads() = VirtualPads();
}

}  // namespace input

int AttachVirtualPad(const VirtualPadDesc& desc)
{
    std::lock_guard<std::recursive_mutex> lock(input::Lock());
    input::VirtualPads& pads = input::Pads();
    if (pads.count == kMaxVirtualPads)
        return -1;
    input::VirtualPad& pad = pads.pads[pads.count];
    // Starts from a fresh pad, so the new one is connected and has no buttons held.
    pad = input::VirtualPad();
    pad.desc = desc;
    pad.desc.axes = std::clamp(desc.axes, 0, kMaxPadAxes);
    pad.desc.buttons = std::clamp(desc.buttons, 0, kMaxPadButtons);
    pad.desc.hats = std::clamp(desc.hats, 0, kMaxPadHats);
    // The middle of the range, computed without overflow.
    const int32_t middle = static_cast<int32_t>((int64_t{desc.range.min} + desc.range.max) / 2);
    // For the default range 0 to 65535 the middle is 32767, the half being cut off. All eight
    // places are filled, whatever the pad's own axis count.
    std::fill(pad.values.axis, pad.values.axis + kMaxPadAxes, middle);
    std::fill(pad.values.hat, pad.values.hat + kMaxPadHats, kHatCentred);
    // The old count is the new pad's number, and raising it is what makes the pad visible to
    // FindPad and EnumeratePads.
    return pads.count++;
}

void SetVirtualPadAxis(int pad, int axis, int32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(input::Lock());
    // Checked against the array size, not the pad's own axis count, and the value is not clamped
    // to the pad's range. Axis 5 of a two-axis pad is stored, though no object reports it.
    if (input::VirtualPad* p = input::FindPad(pad); p && axis >= 0 && axis < kMaxPadAxes)
        p->values.axis[axis] = value;
}

void SetVirtualPadButton(int pad, int button, bool down)
{
    std::lock_guard<std::recursive_mutex> lock(input::Lock());
    // Stored as kInputDown or 0, the same values the SDL pads deliver.
    if (input::VirtualPad* p = input::FindPad(pad); p && button >= 0 && button < kMaxPadButtons)
        p->values.button[button] = down ? kInputDown : 0;
}

void SetVirtualPadHat(int pad, int hat, uint32_t hundredths)
{
    std::lock_guard<std::recursive_mutex> lock(input::Lock());
    if (input::VirtualPad* p = input::FindPad(pad); p && hat >= 0 && hat < kMaxPadHats)
        p->values.hat[hat] = hundredths;
}

// The values survive unplugging and can still be set meanwhile, so the pad comes back with
// whatever was set last. While unplugged it is left out of enumerations and cannot be opened.
void SetVirtualPadConnected(int pad, bool connected)
{
    std::lock_guard<std::recursive_mutex> lock(input::Lock());
    if (input::VirtualPad* p = input::FindPad(pad))
        p->connected = connected;
}

}  // namespace plat
