// The virtual buttons: once a frame PollInput folds the keyboard and one pad
// through the key map into a mask of twelve buttons and derives the masks
// that every scene reads.
#pragma once

#include <cstdint>

struct KestaPadState;

enum InputBit : uint16_t {
    INPUT_UP = 0x1,
    INPUT_DOWN = 0x2,
    INPUT_LEFT = 0x4,
    INPUT_RIGHT = 0x8,
    INPUT_BUTTON1 = 0x10,  // decide
    INPUT_BUTTON2 = 0x20,  // cancel
    INPUT_BUTTON3 = 0x40,
    INPUT_BUTTON4 = 0x80,
    INPUT_BUTTON5 = 0x100,
    INPUT_BUTTON6 = 0x200,
    INPUT_BUTTON7 = 0x400,
    INPUT_BUTTON8 = 0x800,
};

// Buttons down this frame and the frame before; all zero at program start.
extern uint16_t g_InputCurrent;
extern uint16_t g_InputPrevious;
// Derived from the two: pressed this frame (up before), held (down in both),
// released this frame, and idle (up in both; bits 12-15 are always set).
extern uint16_t g_InputTrigger;
extern uint16_t g_InputHold;
extern uint16_t g_InputRelease;
extern uint16_t g_InputIdle;
// True when one of `buttons` was pressed this frame (g_InputTrigger).
inline bool Pressed(uint16_t buttons) { return (g_InputTrigger & buttons) != 0; }

// Stick deflections beyond this (a third of the axis) count as a direction.
constexpr int32_t kStickThreshold = 21845;

// Called once a frame by the main loop, after the engine's input refresh:
// the pad (only while g_KeyboardFlag is 0 and the pad is connected) and the
// twelve keys of the key map, OR-ed, then the derived masks.
void PollInput();

// The buttons that a pad state holds under the key map: stick and hat
// directions, and buttons 1 to 8 through g_PadButtonMap (a button number
// past the pad's normalised buttons never reads as pressed).
uint16_t PadButtons(const KestaPadState& pad);
// The buttons that the keys of g_KeyboardKeyMap hold, as `keyDown` reports them.
uint16_t KeyboardButtons(bool (*keyDown)(int32_t keyCode));
// Moves the current mask to the previous one, takes `current` and derives
// the four masks.
void SetInputMasks(uint16_t current);

// Every mask back to zero; for tests.
void ResetVirtualButtons();
