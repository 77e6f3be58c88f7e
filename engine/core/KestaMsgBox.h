// The engine's message box: a printf-style Shift-JIS text with a caption,
// over the main window while it exists.
#pragma once

#include <cstdint>

namespace Kesta {

// Texts longer than this many bytes are cut.
constexpr int kMsgBoxTextMax = 1023;

// `flags` carries the icon, the button set and the default button
// (plat::MSGBOX_*). Returns the answer (plat::MSGBOX_ID*) once the box is
// closed; the device stays in dialog-box mode while it is up.
int MsgBox(uint32_t flags, const char* caption, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace Kesta
