// Bytes as "KeyMap.ini": the settings reader, the key map's conversions for
// every count of connected pads, and the virtual buttons of a pad state that
// holds everything down, with every stored button number.
#include "engine/input/KestaInput.h"
#include "game/shell/KeyMap.h"
#include "game/shell/VirtualButtons.h"
#include "platform/PlatProfile.h"

#include <cstdlib>
#include <string_view>

namespace {

bool AllKeysDown(int32_t) { return true; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const plat::ProfileFile profile =
        plat::ProfileFile::FromText(std::string_view(reinterpret_cast<const char*>(data), size));
    KestaPadState pad{};
    for (uint8_t& b : pad.buttons)
        b = 1;
    for (int pads = 0; pads <= kKeyMapPadsCounted; ++pads) {
        ApplyKeyMapProfile(profile, pads);
        // The pad is kept only when it is one of the connected pads.
        if (g_KeyboardFlag == 0 && (g_PadNumber < 0 || g_PadNumber >= pads))
            std::abort();
        pad.axes[0] = pads % 2 ? -65535 : 65535;
        pad.axes[1] = pads / 2 ? -65535 : 65535;
        pad.pov[0] = pads * 45;
        uint16_t buttons = PadButtons(pad);
        for (int k = 0; k < kKeyMapPadButtonCount; ++k)
            if (g_PadButtonMap[k] > 46 && (buttons & (INPUT_BUTTON1 << k)))
                std::abort();
        buttons |= KeyboardButtons(&AllKeysDown);
        if (buttons & 0xF000)
            std::abort();
        SetInputMasks(buttons);
        if (g_InputIdle & g_InputCurrent)
            std::abort();
        (void)IsKeyAssigned(size ? data[0] : 0);
    }
    // What SaveKeyMap would write reads back as the same map.
    const std::string text = KeyMapText();
    const int8_t padNumber = g_PadNumber;
    ApplyKeyMapProfile(plat::ProfileFile::FromText(text), kKeyMapPadsCounted);
    if (g_PadNumber != padNumber || KeyMapText() != text)
        std::abort();
    return 0;
}
