/*
 * Formats a text into a fixed buffer and shows it in a modal box, with the graphics device, if
 * there is one, switched to dialog-box mode around the call.
 */
#include "engine/core/KestaMsgBox.h"

#include "engine/core/KestaBoot.h"
#include "engine/gfx/Kesta3D.h"
#include "platform/PlatMessageBox.h"

#include <cstdarg>
#include <cstdio>

namespace Kesta {

int MsgBox(uint32_t flags, const char* caption, const char* format, ...)
{
    char text[kMsgBoxTextMax + 1];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts at the buffer size and still writes the closing zero.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    plat::GfxDevice* device = Kesta3D::GetDevice();
    // A box can be shown while no device exists, hence the test on both switches.
    if (device)
        device->SetDialogBoxMode(true);
    const int answer = plat::ShowMessageBox(GetWindowHandle(), flags, caption ? caption : "", text);
    if (device)
        device->SetDialogBoxMode(false);
    return answer;
}

}  // namespace Kesta
