// A player's input for harness runs. Keys and pads go into the platform's
// devices and double clicks and wheel turns into the window's message queue,
// where real devices put them, so the engine reads them as it would a
// player's. While the game is paused between steps, input given now is read
// by the next frame's input refresh.
//
// Pads are attached before Harness::Boot (the engine opens pads once, at its
// start) and numbered in that order; the harness detaches them at Finish.
#pragma once

#include "platform/PlatInputInject.h"
#include "tests/harness/InputSession.h"

#include <cstdint>

namespace harness {

void PressKey(int code);
void ReleaseKey(int code);

int AttachPad(const plat::VirtualPadDesc& desc = plat::VirtualPadDesc());
void SetPadAxis(int pad, int axis, int32_t value);
void SetPadButton(int pad, int button, bool down);
void SetPadHat(int pad, int hat, uint32_t hundredths);  // plat::kHatCentred
void PlugPad(int pad, bool plugged);

// The cursor in client coordinates and the plat::MOUSE_* buttons held.
void MoveMouse(int32_t x, int32_t y, uint32_t buttons = 0);
// One message each, taken one a frame by the pump.
void DoubleClick(uint32_t button);
void TurnWheel(int16_t delta);

// Gives one input event of a session (not a check or a screenshot).
void ApplySessionInput(const SessionEvent& event);

}  // namespace harness
