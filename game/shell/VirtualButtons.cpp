/*
 * Turns keyboard and pad state into 16-bit button masks and works out what changed since the last
 * poll. PollInput ORs the pad's bits from PadButtons with the keys' bits from KeyboardButtons and
 * hands the sum to SetInputMasks, which ages the old mask and derives the others. The masks are
 * shared globals, so a second poll within one frame would turn a fresh press into a held one.
 */
#include "game/shell/VirtualButtons.h"

#include "engine/input/KestaInput.h"
#include "game/shell/KeyMap.h"

uint16_t g_InputCurrent = 0;
uint16_t g_InputPrevious = 0;
uint16_t g_InputTrigger = 0;
uint16_t g_InputHold = 0;
uint16_t g_InputRelease = 0;
uint16_t g_InputIdle = 0;

namespace {

// The pad's buttons 0 to 46 are normalised to 0 or 1; byte 47 keeps what the
// device delivered and is no button.
constexpr uint8_t kPadButtonLimit = 47;

// Only these exact hat angles give directions.
struct HatDirections {
    int32_t degrees;
    uint16_t bits;
};

constexpr HatDirections kHatDirections[] = {
    {0, INPUT_UP},
    {45, INPUT_UP | INPUT_RIGHT},
    {90, INPUT_RIGHT},
    {135, INPUT_DOWN | INPUT_RIGHT},
    {180, INPUT_DOWN},
    {225, INPUT_DOWN | INPUT_LEFT},
    {270, INPUT_LEFT},
    {315, INPUT_UP | INPUT_LEFT},
};

uint16_t HatButtons(int32_t hat)
{
    for (const HatDirections& h : kHatDirections)
        if (h.degrees == hat)
            return h.bits;
    return 0;
}

// Negative y is up. The comparisons are strict, so a deflection of exactly 21845 gives no
// direction.
uint16_t StickButtons(int32_t x, int32_t y)
{
    uint16_t bits = 0;
    if (y < -kStickThreshold)
        bits |= INPUT_UP;
    if (y > kStickThreshold)
        bits |= INPUT_DOWN;
    if (x < -kStickThreshold)
        bits |= INPUT_LEFT;
    if (x > kStickThreshold)
        bits |= INPUT_RIGHT;
    return bits;
}

bool EngineKeyDown(int32_t keyCode) { return KestaInput::GetKeyData(keyCode); }

}  // namespace

uint16_t PadButtons(const KestaPadState& pad)
{
    uint16_t bits = StickButtons(pad.axes[0], pad.axes[1]) | HatButtons(pad.pov[0]);
    for (int k = 0; k < kKeyMapPadButtonCount; ++k) {
        const uint8_t button = g_PadButtonMap[k];
        // The limit is tested before the array is indexed. For k = 3 the bit is 0x10 << 3 = 0x80,
        // INPUT_BUTTON4.
        if (button < kPadButtonLimit && pad.buttons[button] == 1)
            bits |= static_cast<uint16_t>(INPUT_BUTTON1 << k);
    }
    return bits;
}

uint16_t KeyboardButtons(bool (*keyDown)(int32_t keyCode))
{
    uint16_t bits = 0;
    // Key i sets bit i, so the key map has to follow the order of InputBit: entry 0 is up, entry 4
    // button 1.
    for (int i = 0; i < kKeyMapKeyCount; ++i)
        if (keyDown(g_KeyboardKeyMap[i]))
            bits |= static_cast<uint16_t>(1u << i);
    return bits;
}

void SetInputMasks(uint16_t current)
{
    // The old mask must be saved before it is overwritten. Previous 0x11 and current 0x12 give
    // trigger 0x02, hold 0x10, release 0x01 and idle 0xFFEC.
    g_InputPrevious = g_InputCurrent;
    g_InputCurrent = current;
    g_InputIdle = static_cast<uint16_t>(~g_InputPrevious & ~g_InputCurrent);
    g_InputTrigger = static_cast<uint16_t>(~g_InputPrevious & g_InputCurrent);
    g_InputHold = static_cast<uint16_t>(g_InputPrevious & g_InputCurrent);
    g_InputRelease = static_cast<uint16_t>(g_InputPrevious & ~g_InputCurrent);
}

void PollInput()
{
    uint16_t current = 0;
    // A pad number outside the engine's table names no pad.
    if (g_KeyboardFlag == 0 && g_PadNumber >= 0 && g_PadNumber < kEnginePadCount) {
        KestaPadState pad{};
        if (KestaInput::GetJoystickData(g_PadNumber, &pad))
            current |= PadButtons(pad);
    }
    current |= KeyboardButtons(&EngineKeyDown);
    // Runs even when nothing is down, since that is how a release is noticed.
    SetInputMasks(current);
}

void ResetVirtualButtons()
{
    g_InputCurrent = g_InputPrevious = g_InputTrigger = g_InputHold = g_InputRelease = g_InputIdle = 0;
}
