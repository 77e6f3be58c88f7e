// Input for harness runs, and the harness's part in it: real devices off
// unless asked for, the session recorder, and a clean platform at the end.
#include "tests/harness/HarnessInput.h"

#include "platform/PlatMessage.h"
#include "tests/harness/Harness.h"
#include "tests/harness/SessionRecorder.h"

#include <cstdio>

namespace harness {

void PressKey(int code)
{
    // Codes outside 1 to 255 are dropped before the cast to a byte. Without the check 300 would
    // wrap to 44, which is 0x2C, and press Z.
    if (code > 0 && code < 256)
        plat::InjectKey(static_cast<uint8_t>(code), true);
}

void ReleaseKey(int code)
{
    if (code > 0 && code < 256)
        plat::InjectKey(static_cast<uint8_t>(code), false);
}

int AttachPad(const plat::VirtualPadDesc& desc) { return plat::AttachVirtualPad(desc); }
void SetPadAxis(int pad, int axis, int32_t value) { plat::SetVirtualPadAxis(pad, axis, value); }
void SetPadButton(int pad, int button, bool down) { plat::SetVirtualPadButton(pad, button, down); }
void SetPadHat(int pad, int hat, uint32_t hundredths) { plat::SetVirtualPadHat(pad, hat, hundredths); }
void PlugPad(int pad, bool plugged) { plat::SetVirtualPadConnected(pad, plugged); }
void MoveMouse(int32_t x, int32_t y, uint32_t buttons) { plat::InjectMouse(x, y, buttons); }

void DoubleClick(uint32_t button)
{
    // The value must be exactly one button. Zero or several buttons combined match no case and
    // post nothing.
    switch (button) {
    case plat::MOUSE_LEFT: plat::PostMessage(plat::MSG_LBUTTONDBLCLK); break;
    case plat::MOUSE_RIGHT: plat::PostMessage(plat::MSG_RBUTTONDBLCLK); break;
    case plat::MOUSE_MIDDLE: plat::PostMessage(plat::MSG_MBUTTONDBLCLK); break;
    default: break;
    }
}

void TurnWheel(int16_t delta)
{
    // The turn travels in the upper half of the low 32 bits. Going through uint16_t keeps a
    // negative turn from spreading its sign into the higher bits: -120 becomes 0xFF88 and is
    // posted as 0xFF880000.
    plat::PostMessage(plat::MSG_MOUSEWHEEL, uint64_t{static_cast<uint16_t>(delta)} << 16);
}

void ApplySessionInput(const SessionEvent& e)
{
    switch (e.action) {
    // ParseSession yields only key codes 1 to 255, so the cast keeps them whole.
    case SessionAction::Key: plat::InjectKey(static_cast<uint8_t>(e.code), e.down); break;
    case SessionAction::PadAxis: SetPadAxis(e.pad, e.index, static_cast<int32_t>(e.value)); break;
    case SessionAction::PadButton: SetPadButton(e.pad, e.index, e.down); break;
    case SessionAction::PadHat: SetPadHat(e.pad, e.index, static_cast<uint32_t>(e.value)); break;
    case SessionAction::PadConnect: PlugPad(e.pad, e.down); break;
    case SessionAction::Mouse:
        MoveMouse(static_cast<int32_t>(e.value), static_cast<int32_t>(e.value2), e.bits);
        break;
    case SessionAction::DoubleClick: DoubleClick(e.bits); break;
    case SessionAction::Wheel: TurnWheel(static_cast<int16_t>(e.value)); break;
    // These two are not input, so they are passed over here.
    case SessionAction::Screenshot:
    case SessionAction::Check: break;
    }
}

void Harness::StartInput()
{
    plat::SetRealInputDevices(m_options.realDevices);
    if (m_options.recordPath.empty())
        return;
    // The recorder is given a way to ask for the frame count rather than a number, so each event
    // can be stamped with the frame current at that moment. The lambda holds this harness, so the
    // recorder must not outlive it.
    m_recorder = std::make_unique<SessionRecorder>([this] { return FrameCount(); });
    plat::SetInputObserver(m_recorder.get());
}

void Harness::EndInput()
{
    // Injected input is reset on every run, recorded or not, and before the recorder is saved and
    // destroyed.
    plat::ResetInputInjection();
    if (!m_recorder)
        return;
    // A failed save is reported on stderr only and does not reach the caller. The recorder is
    // released either way.
    if (!m_recorder->Save(m_options.recordPath))
        std::fprintf(stderr, "harness: cannot write the session to %s\n", m_options.recordPath.c_str());
    m_recorder.reset();
}

}  // namespace harness
