// Dialogs with text input. The game creates no dialog, and text input
// reaches the engine through its message queue, so the module has nothing to
// set up: it starts, offers no message handling and ends.
#pragma once

#include "platform/PlatMessage.h"

#include <cstdint>

namespace plat {
class Window;
}

namespace KestaDialog {

// Always true.
bool Initialize(plat::Window* window);
void Finalize();
// Whether the message was handled here (then `*result` is the answer); no
// dialog exists to take one.
bool MessageHook(const plat::Message& message, intptr_t* result);

}  // namespace KestaDialog
