// The input module's start and end, the keyboard with its event buffer, and
// the mouse.
#include "engine/input/KestaInput.h"

#include "engine/core/KestaBoot.h"
#include "engine/core/KestaLog.h"
#include "engine/input/KestaInputState.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace KestaInput {
namespace detail {

// Creates the input devices, reads them into the single State that Module() returns, and releases
// them again. Initialize comes first: it drops earlier devices, allocates the pad table, creates
// the input system, then starts the keyboard and the pads. Refresh takes a snapshot of every
// device, and the getters hand out that snapshot; only the mouse wheel changes between refreshes,
// because its callback adds to it directly. Pad work is passed to the detail functions, which
// share the same State.
bool PadTable::Allocate()
{
    // Destroys the records of an earlier call before their block is replaced; it also leaves
    // m_records null if the allocation below fails.
    Free();
    m_block.reset(Kesta::MemAlloc(sizeof(KestaPadRecord) * kPadCount));
    if (!m_block)
        return false;
    m_records = static_cast<KestaPadRecord*>(m_block.get());
    // The block is raw memory, so each record is constructed in place; the empty parentheses also
    // zero its plain fields.
    for (int i = 0; i < kPadCount; ++i)
        new (&m_records[i]) KestaPadRecord();
    return true;
}

// The records own their devices, so their destructors must run by hand before the block goes. With
// no table it does nothing, so repeated calls and the destructor are fine.
void PadTable::Free()
{
    if (!m_records)
        return;
    for (int i = 0; i < kPadCount; ++i)
        m_records[i].~KestaPadRecord();
    m_records = nullptr;
    m_block.reset();
}

State& Module()
{
    // Built on the first call. Members die in reverse order, so the pads and the keyboard go
    // before the input system that made them.
    static State state;
    return state;
}

}  // namespace detail

namespace {

using detail::Module;
using detail::State;

constexpr uint32_t kInputVersion = 0x0800;

using detail::LogLine;

// Each step of the keyboard's start logs its success or its failure; the
// first failure ends the start, and a device once made stays.
bool KeyboardStep(plat::Result result, const char* success, const char* failure)
{
    if (plat::Failed(result)) {
        LogLine(&KestaLog::PrintRed, failure);
        return false;
    }
    LogLine(&KestaLog::Print, success);
    return true;
}

// A failure here is only logged and Initialize still succeeds; with no keyboard device the
// refreshes report no keys and no events.
void StartKeyboard()
{
    State& s = Module();
    LogLine(&KestaLog::PrintBold, "　キーボードデバイスの初期化");
    if (!KeyboardStep(s.system->CreateDevice(plat::kSysKeyboardGuid, &s.keyboard), "　　キーボードデバイスの生成",
                      "　　エラー : キーボードデバイスの生成に失敗"))
        return;
    plat::InputDevice& kb = *s.keyboard;
    // The || chain stops at the first step that fails, so a later step never runs on a
    // half-configured device.
    if (!KeyboardStep(kb.SetDataFormat(KeyboardFormat()), "　　データフォーマットを設定",
                      "　　エラー : データフォーマットの設定に失敗") ||
        !KeyboardStep(kb.SetCooperativeLevel(Kesta::GetWindowHandle(),
                                             plat::INPUT_COOP_NONEXCLUSIVE | plat::INPUT_COOP_FOREGROUND),
                      "　　協調レベルを設定", "　　エラー : 協調レベルの設定に失敗") ||
        !KeyboardStep(kb.SetBufferSize(kKeyBufferSize), "　　プロパティを設定", "　　エラー : プロパティの設定に失敗"))
        return;
    plat::InputCaps caps;
    kb.GetCapabilities(&caps);
    KestaLog::Print("　　%dキー キーボード", static_cast<int>(caps.buttons));
    KestaLog::NewLine();
    // DirectInput refuses a new format, cooperative level or buffer size on an acquired device, so
    // this comes last.
    kb.Acquire();
}

void RefreshKeyboard()
{
    State& s = Module();
    uint8_t raw[256];
    // The high bit of each byte means down; it is reduced to 1 or 0 for GetKeyData.
    if (s.keyboard && plat::Succeeded(s.keyboard->GetDeviceState(sizeof raw, raw))) {
        for (int i = 0; i < 256; ++i)
            s.keys[i] = (raw[i] & 0x80) ? 1 : 0;
        return;
    }
    // A foreground device is lost when the window loses focus. Asking for it again lets a later
    // refresh succeed, and clearing the keys keeps none stuck down meanwhile.
    if (s.keyboard)
        s.keyboard->Acquire();
    std::memset(s.keys, 0, sizeof s.keys);
}

void RefreshKeyBuffer()
{
    State& s = Module();
    // Events not taken since the last refresh are dropped here, even if the read below fails.
    s.readIndex = 0;
    s.eventCount = 0;
    if (!s.keyboard)
        return;
    // Goes in as the capacity of the event array and comes back as the number of events stored.
    uint32_t count = kKeyBufferSize;
    if (plat::Succeeded(s.keyboard->GetDeviceData(sizeof(plat::InputEvent), s.events, &count, 0)))
        s.eventCount = std::min<uint32_t>(count, kKeyBufferSize);
    else
        s.keyboard->Acquire();
}

// Cursor positions and wheel sums wrap instead of overflowing.
int32_t WrappingSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// Compares this refresh with the previous one: a button that is up, down, down, up gives UP,
// PRESSED, HELD, RELEASED.
int32_t ButtonState(bool down, bool wasDown)
{
    if (down)
        return wasDown ? BUTTON_HELD : BUTTON_PRESSED;
    return wasDown ? BUTTON_RELEASED : BUTTON_UP;
}

void RefreshMouse()
{
    State& s = Module();
    KestaMouseState& m = s.mouse;
    const plat::MouseReading reading = plat::ReadMouse(Kesta::GetWindowHandle());
    const uint8_t down[3] = {static_cast<uint8_t>((reading.buttons & plat::MOUSE_LEFT) ? 1 : 0),
                             static_cast<uint8_t>((reading.buttons & plat::MOUSE_RIGHT) ? 1 : 0),
                             static_cast<uint8_t>((reading.buttons & plat::MOUSE_MIDDLE) ? 1 : 0)};
    m.leftDown = down[0];
    m.rightDown = down[1];
    m.middleDown = down[2];
    // Must run before wasDown is overwritten below, or PRESSED and RELEASED would never appear.
    m.leftState = ButtonState(down[0], s.wasDown[0]);
    m.rightState = ButtonState(down[1], s.wasDown[1]);
    m.middleState = ButtonState(down[2], s.wasDown[2]);
    // The callbacks' flags move into the snapshot and are cleared, so a double click shows for one
    // refresh only.
    m.leftDouble = s.pendingDouble[0];
    m.rightDouble = s.pendingDouble[1];
    m.middleDouble = s.pendingDouble[2];
    std::fill(std::begin(s.pendingDouble), std::end(s.pendingDouble), false);
    std::copy(std::begin(down), std::end(down), s.wasDown);
    // Needs the old position, so it precedes the update of x and y: from x 100 to 110 gives dx 10.
    m.dx = WrappingSub(reading.x, m.x);
    m.dy = WrappingSub(reading.y, m.y);
    m.x = reading.x;
    m.y = reading.y;
}

// Devices are released before the system that created them, and the table is freed only after
// ReleasePads has walked it.
void ReleaseDevices(bool log)
{
    State& s = Module();
    detail::ReleasePads(log);
    if (s.keyboard) {
        s.keyboard->Unacquire();
        s.keyboard.reset();
        if (log)
            LogLine(&KestaLog::Print, "キーボード用デバイスの解放");
    }
    if (s.system) {
        s.system.reset();
        if (log)
            LogLine(&KestaLog::Print, "DirectInputオブジェクトの解放");
    }
    s.pads.Free();
    s.padCount = 0;
}

}  // namespace

bool Initialize()
{
    State& s = Module();
    // Makes a second call start over instead of adding to the devices of the first.
    ReleaseDevices(false);
    LogLine(&KestaLog::PrintTitle, "KestaInputクラスの初期化");
    LogLine(&KestaLog::PrintBold, "　ジョイスティック用メモリを確保");
    if (!s.pads.Allocate()) {
        LogLine(&KestaLog::PrintRed, "　エラー : ジョイスティック用メモリ確保に失敗");
        return false;
    }
    s.system = plat::InputSystem::Create();
    if (!s.system) {
        LogLine(&KestaLog::PrintRed, "　エラー : DirectInputオブジェクトの生成に失敗");
        LogLine(&KestaLog::Print, "　　[ DirectX8.1以降をインストールしてください ]");
        return false;
    }
    LogLine(&KestaLog::PrintBold, "　DirectInputオブジェクトを生成");
    if (plat::Failed(s.system->Initialize(kInputVersion))) {
        LogLine(&KestaLog::Print, "　エラー : DirectInputオブジェクトの初期化に失敗");
        return false;
    }
    LogLine(&KestaLog::PrintBold, "　DirectInputオブジェクトの初期化に成功");
    StartKeyboard();
    detail::StartPads();
    return true;
}

void Finalize()
{
    LogLine(&KestaLog::PrintTitle, "KestaInputクラスの解放");
    ReleaseDevices(true);
}

void Refresh()
{
    detail::RefreshPads();
    RefreshKeyboard();
    RefreshKeyBuffer();
    RefreshMouse();
}

bool GetKeyData(int key)
{
    return key >= 0 && key < 256 && Module().keys[key] != 0;
}

// A release uses up an event and returns false too, so false alone does not mean that the buffer
// is empty. A null key still consumes the event.
bool GetKeyBuffer(int* key)
{
    State& s = Module();
    if (s.readIndex >= s.eventCount)
        return false;
    const plat::InputEvent& e = s.events[s.readIndex++];
    const int code = (e.data & 0x80) ? static_cast<int>(e.offset) : 0;
    if (key)
        *key = code;
    return code != 0;
}

void GetMouseData(KestaMouseState* state)
{
    if (state)
        *state = Module().mouse;
}

// Only marks the click; RefreshMouse publishes it at the next refresh.
void OnLeftDoubleClick() { Module().pendingDouble[0] = true; }
void OnRightDoubleClick() { Module().pendingDouble[1] = true; }
void OnMiddleDoubleClick() { Module().pendingDouble[2] = true; }
void OnMouseWheel(int16_t delta)
{
    int32_t& wheel = Module().mouse.wheel;
    // The delta is sign-extended before the unsigned sum, so -120 added to 120 gives 0.
    wheel = static_cast<int32_t>(static_cast<uint32_t>(wheel) + static_cast<uint32_t>(int32_t{delta}));
}

KestaInputHooks ModuleHooks()
{
    KestaInputHooks hooks;
    hooks.initialize = &Initialize;
    hooks.finalize = &Finalize;
    hooks.refresh = &Refresh;
    hooks.onLeftDoubleClick = &OnLeftDoubleClick;
    hooks.onRightDoubleClick = &OnRightDoubleClick;
    hooks.onMiddleDoubleClick = &OnMiddleDoubleClick;
    hooks.onMouseWheel = &OnMouseWheel;
    return hooks;
}

void Reset()
{
    State& s = Module();
    // Runs before padMaximum is zeroed, because ReleasePads uses it as its loop bound.
    ReleaseDevices(false);
    std::memset(s.keys, 0, sizeof s.keys);
    s.eventCount = s.readIndex = 0;
    s.padMaximum = 0;
    s.mouse = KestaMouseState();
    std::fill(std::begin(s.pendingDouble), std::end(s.pendingDouble), false);
    std::fill(std::begin(s.wasDown), std::end(s.wasDown), uint8_t{0});
}

}  // namespace KestaInput
