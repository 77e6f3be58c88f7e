// The pads: opened once at the start, their axis ranges read, and their
// states read and normalised every frame.
#include "engine/core/KestaBoot.h"
#include "engine/core/KestaLog.h"
#include "engine/input/KestaInput.h"
#include "engine/input/KestaInputState.h"

#include <algorithm>
#include <cstring>

namespace KestaInput {
namespace {

using detail::Module;
using detail::State;

// Opens the attached pads into the table's records, learns the range of their axes and turns each
// raw read into the normalised KestaPadState. StartPads enumerates and sets up, RefreshPads reads
// and normalises, ReleasePads lets the devices go; all three work on the shared State and need its
// pad table. A pad that fails its setup keeps its slot with a null device, so the numbers of the
// others do not shift. The axis ranges found at the start are what ScaleAxis uses on every
// refresh.
constexpr int32_t kAxisScale = 65535;
// With centre 0 this equals the scale, so an axis that reports no range keeps its raw value apart
// from the limits and the dead zone.
constexpr int32_t kInitialHalfRange = 0xFFFF;
static_assert(static_cast<int32_t>(65535 * 0.05f) == kDeadZone, "the dead zone is 5% of the scale, truncated");

void Line(const char* text) { detail::LogLine(&KestaLog::Print, text); }

// The centre and half-range fields of position axis 0-5 (X, Y, Z, Rx, Ry, Rz).
int32_t& CentreOf(KestaPadRecord& r, int axis) { return axis < 3 ? r.centreXYZ[axis] : r.centreRotation[axis - 3]; }
int32_t& HalfRangeOf(KestaPadRecord& r, int axis)
{
    return axis < 3 ? r.halfRangeXYZ[axis] : r.halfRangeRotation[axis - 3];
}

// Hats are set to -1 because 0 would read as pointing up.
void ClearPadState(KestaPadState* state)
{
    std::memset(state, 0, sizeof *state);
    std::fill(std::begin(state->pov), std::end(state->pov), -1);
}

void ReleasePad(KestaPadRecord& pad) { pad.device.reset(); }

// Links an axis type to its index for CentreOf and HalfRangeOf and to its log text.
struct AxisLabel {
    plat::InputObjectGuid guid;
    int axis;  // -1: stores nothing
    const char* label;
};

const AxisLabel kAxisLabels[] = {
    {plat::INPUT_GUID_XAXIS, 0, "　　　Ｘ軸　　　       "},
    {plat::INPUT_GUID_YAXIS, 1, "　　　Ｙ軸　　　       "},
    {plat::INPUT_GUID_ZAXIS, 2, "　　　Ｚ軸　　　     　"},
    {plat::INPUT_GUID_RXAXIS, 3, "　　　Ｘ軸を中心とする回転 "},
    {plat::INPUT_GUID_RYAXIS, 4, "　　　Ｙ軸を中心とする回転 "},
    {plat::INPUT_GUID_RZAXIS, 5, "　　　Ｚ軸を中心とする回転 "},
    {plat::INPUT_GUID_SLIDER, -1, "　　　スライダ軸　　　 "},
    {plat::INPUT_GUID_POV, -1, "　　　視点インジケータ     "},
};

// One axis object of a pad: its range gives the axis's centre and
// half-range. A range that cannot be read makes the pad unusable; the
// device is released once the enumeration is over, not under its feet.
plat::InputEnum OnAxisObject(KestaPadRecord& pad, bool* failed, const plat::InputObjectInstance& object)
{
    // After one failure the remaining objects are passed over; SetUpPad reads the flag once the
    // enumeration ends.
    if (*failed)
        return plat::InputEnum::Continue;
    plat::InputRange range;
    if (plat::Failed(pad.device->GetAxisRange(object.type, &range))) {
        *failed = true;
        detail::LogLine(&KestaLog::PrintRed, "　　　軸データ取得に失敗");
        return plat::InputEnum::Continue;
    }
    const AxisLabel* label = std::find_if(std::begin(kAxisLabels), std::end(kAxisLabels),
                                          [&](const AxisLabel& l) { return l.guid == object.guid; });
    if (label == std::end(kAxisLabels)) {
        Line("　　　確定できない");
        return plat::InputEnum::Continue;
    }
    KestaLog::Print("%s", label->label);
    if (label->axis >= 0) {
        // In 64 bits: the sum of two wide bounds does not fit in 32.
        const int64_t centre = (int64_t{range.min} + range.max) / 2;
        // A range of 0 to 65535 gives centre 32767 and half-range 32768; equal bounds give 0,
        // which ScaleAxis turns into a constant 0.
        const int64_t half = std::clamp<int64_t>(range.max - centre, INT32_MIN, INT32_MAX);
        CentreOf(pad, label->axis) = static_cast<int32_t>(centre);
        HalfRangeOf(pad, label->axis) = static_cast<int32_t>(half);
        KestaLog::Print("　　　( %d ～ %d )", range.min, range.max);
    }
    KestaLog::NewLine();
    return plat::InputEnum::Continue;
}

// Besides logging, it stores the polled flag that RefreshPads depends on.
void Describe(KestaPadRecord& pad)
{
    plat::InputDeviceInstance info;
    const bool known = plat::Succeeded(pad.device->GetDeviceInfo(&info));
    plat::InputCaps caps;
    pad.device->GetCapabilities(&caps);
    pad.polled = (caps.flags & (plat::INPUT_CAPS_POLLEDDEVICE | plat::INPUT_CAPS_POLLEDDATAFORMAT)) ? 1 : 0;
    pad.forceFeedback = (caps.flags & plat::INPUT_CAPS_FORCEFEEDBACK) ? 1 : 0;
    pad.instanceGuid = known ? info.instance : plat::InputGuid();
    pad.productGuid = known ? info.product : plat::InputGuid();
    if (known)
        std::memcpy(pad.productName, info.productName, sizeof pad.productName);
    // Ends the copied name at its last byte, or makes it an empty string when the device
    // information could not be read.
    pad.productName[known ? sizeof pad.productName - 1 : 0] = '\0';
    KestaLog::Print("　　　%s", pad.productName);
    KestaLog::NewLine();
    KestaLog::Print("　　　%d軸 %dボタン %dPov", static_cast<int>(caps.axes), static_cast<int>(caps.buttons),
                    static_cast<int>(caps.povs));
    KestaLog::NewLine();
    KestaLog::Print("　　　ForceFeedback　[ %s ]", pad.forceFeedback ? "YES" : "NO");
    KestaLog::NewLine();
    KestaLog::Print("　　　Polling　[ %s ]", pad.polled ? "YES" : "NO");
    KestaLog::NewLine();
}

// Sets up one opened pad; false when it cannot be used.
bool SetUpPad(KestaPadRecord& pad)
{
    plat::InputDevice& device = *pad.device;
    if (plat::Failed(device.SetDataFormat(PadFormat()))) {
        Line("　　　エラー : データフォーマットの設定に失敗");
        return false;
    }
    // Background access keeps the pads readable while the window is not in front, unlike the
    // keyboard.
    if (plat::Failed(device.SetCooperativeLevel(Kesta::GetWindowHandle(),
                                                plat::INPUT_COOP_EXCLUSIVE | plat::INPUT_COOP_BACKGROUND))) {
        Line("　　　エラー : 協調レベルの設定に失敗");
        return false;
    }
    Describe(pad);
    // Defaults go in before the enumeration, which overwrites only the axes this pad really has.
    for (int axis = 0; axis < 6; ++axis) {
        CentreOf(pad, axis) = 0;
        HalfRangeOf(pad, axis) = kInitialHalfRange;
    }
    bool rangeFailed = false;
    const plat::Result listed = device.EnumObjects(
        [&](const plat::InputObjectInstance& object) { return OnAxisObject(pad, &rangeFailed, object); },
        plat::INPUT_OBJ_AXIS);
    if (plat::Failed(listed)) {
        Line("　　　エラー : 軸の列挙に失敗");
        return false;
    }
    return !rangeFailed;
}

// The count rises only after a device is created, so opened pads fill the slots from 0 without
// gaps. The first device that cannot be created ends the search, and those opened before it stay.
bool OpenPads(State& s)
{
    s.padCount = 0;
    const plat::Result listed = s.system->EnumDevices(
        plat::INPUT_CLASS_GAMECTRL,
        [&s](const plat::InputDeviceInstance& instance) {
            // Keeps the index inside the table, also when the system offers no pads at all.
            if (s.padCount >= s.padMaximum)
                return plat::InputEnum::Stop;
            if (plat::Failed(s.system->CreateDevice(instance.instance, &s.pads[static_cast<int>(s.padCount)].device)))
                return plat::InputEnum::Stop;
            ++s.padCount;
            return s.padCount < s.padMaximum ? plat::InputEnum::Continue : plat::InputEnum::Stop;
        },
        plat::INPUT_ENUM_ATTACHEDONLY);
    return plat::Succeeded(listed);
}

// Must run exactly once per raw read. On a second pass a pressed button, now 1, has no 0x80 bit
// and would become 0, and a hat at 90 would become 0.
void NormalisePad(KestaPadRecord& pad)
{
    KestaPadState& state = pad.state;
    // Only the six position axes are scaled; velocity, acceleration and force stay raw.
    for (int axis = 0; axis < 6; ++axis)
        state.axes[axis] = ScaleAxis(state.axes[axis], CentreOf(pad, axis), HalfRangeOf(pad, axis));
    // Hats arrive in hundredths of a degree, so 27000 becomes 270. A low word of 0xFFFF means
    // centred, which covers both -1 and 65535.
    for (int32_t& pov : state.pov)
        pov = (static_cast<uint32_t>(pov) & 0xFFFF) == 0xFFFF ? -1 : pov / 100;
    for (int b = 0; b < 47; ++b)
        state.buttons[b] = (state.buttons[b] & 0x80) ? 1 : 0;
}

}  // namespace

namespace detail {

void StartPads()
{
    State& s = Module();
    LogLine(&KestaLog::PrintBold, "　ジョイスティックデバイスの初期化");
    // Capped at the table size, since this bounds the slots OpenPads may fill.
    s.padMaximum = std::min<uint32_t>(plat::JoystickIdCount(), kPadCount);
    KestaLog::Print("　　使用可能な最大ジョイスティック数 [ %d ]", static_cast<int>(s.padMaximum));
    KestaLog::NewLine();
    if (!OpenPads(s)) {
        // An enumeration can fail after some pads were opened, so every slot is emptied.
        for (int i = 0; i < kPadCount; ++i)
            ReleasePad(s.pads[i]);
        Line("　　エラー : ジョイスティックデバイスの列挙に失敗");
        return;
    }
    KestaLog::Print("　　ジョイスティックデバイスの列挙 [ %d ]", static_cast<int>(s.padCount));
    KestaLog::NewLine();
    for (int i = 0; i < static_cast<int>(s.padCount); ++i) {
        KestaPadRecord& pad = s.pads[i];
        KestaLog::Print("　　　デバイス番号　[ %d ]", i);
        KestaLog::NewLine();
        if (!pad.device) {
            Line("　　　エラー : デバイスの生成に失敗");
            continue;
        }
        // Acquired only once fully set up. A pad that fails loses its device but still counts, and
        // RefreshPads then gives it a cleared state.
        if (SetUpPad(pad))
            pad.device->Acquire();
        else
            ReleasePad(pad);
    }
}

// Does nothing before the table exists. Pads without a device are cleared every frame, so they
// read as centred with nothing pressed.
void RefreshPads()
{
    State& s = Module();
    if (!s.pads.Exists())
        return;
    for (int i = 0; i < static_cast<int>(s.padCount); ++i) {
        KestaPadRecord& pad = s.pads[i];
        if (!pad.device) {
            ClearPadState(&pad.state);
            continue;
        }
        // A polled device updates its data only when asked, so this must come before the read.
        if (pad.polled)
            pad.device->Poll();
        if (plat::Failed(pad.device->GetDeviceState(sizeof pad.state, &pad.state))) {
            // Tries to get the device back for the next refresh; this frame reads as neutral
            // instead of repeating old input.
            pad.device->Acquire();
            ClearPadState(&pad.state);
            continue;
        }
        NormalisePad(pad);
    }
}

void ReleasePads(bool log)
{
    State& s = Module();
    if (!s.pads.Exists())
        return;
    // OpenPads fills no slot at or past padMaximum, so this reaches every device.
    for (int i = 0; i < static_cast<int>(s.padMaximum) && i < kPadCount; ++i) {
        KestaPadRecord& pad = s.pads[i];
        if (!pad.device)
            continue;
        pad.device->Unacquire();
        ReleasePad(pad);
        if (log) {
            KestaLog::Print("ジョイスティック用デバイスの解放 [ %d ]", i);
            KestaLog::NewLine();
        }
    }
}

}  // namespace detail

// For a range of -1000 to 1000, the value 500 gives 32767. The value 49 gives 3211, inside the
// dead zone, so 0, while 50 gives 3276 and is kept. Values past the dead zone are not rescaled, so
// the output steps from 0 straight to 3276.
int32_t ScaleAxis(int32_t value, int32_t centre, int32_t halfRange)
{
    // A device that reports one value for its minimum and maximum has no
    // travel to scale; 64 bits keep wide ranges from overflowing.
    if (halfRange <= 0)
        return 0;
    const int64_t scaled =
        std::clamp<int64_t>((int64_t{value} - centre) * kAxisScale / halfRange, -kAxisScale, kAxisScale);
    return (scaled > -kDeadZone && scaled < kDeadZone) ? 0 : static_cast<int32_t>(scaled);
}

bool GetJoystickData(int pad, KestaPadState* state)
{
    State& s = Module();
    const bool inTable = pad >= 0 && pad < kPadCount && s.pads.Exists();
    // With no state to fill, the call only asks whether the pad has a device.
    if (!state)
        return inTable && s.pads[pad].device != nullptr;
    if (!inTable) {
        std::memset(state, 0, sizeof *state);
        return false;
    }
    *state = s.pads[pad].state;
    return s.pads[pad].device != nullptr;
}

uint32_t GetPadCount() { return Module().padCount; }
uint32_t GetPadMaximum() { return Module().padMaximum; }

// The pointer leads into the pad table, so it is invalid once Initialize, Finalize or Reset frees
// that table.
const KestaPadRecord* GetPadRecord(int pad)
{
    State& s = Module();
    return pad >= 0 && pad < kPadCount && s.pads.Exists() ? &s.pads[pad] : nullptr;
}

}  // namespace KestaInput
