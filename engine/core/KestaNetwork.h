// The network module. The game starts and ends it and opens no socket, and
// this platform needs no socket library start, so what remains is the
// module's last error text: the Japanese text of a socket error code, set
// from the error carried by a socket notification.
#pragma once

#include <cstdint>

namespace plat {
class Window;
}

namespace KestaNetwork {

// Clears the error text; always true.
bool Initialize();
// Nothing is open to close.
void Finalize();

// A socket notification (the socket in wParam; the event in the low word and
// the error in the high word of lParam): sets the error text from the error.
// No socket of this engine exists to act on.
void OnSocketMessage(plat::Window* window, uint64_t wParam, int64_t lParam);

// Sets the error text for a socket error code; a code without a text leaves
// the previous text in place.
void SetErrorText(int32_t code);
// The last error text (Shift-JIS), empty after the start.
const char* GetErrorText();

// Back to the state of a fresh process; used by tests.
void Reset();

}  // namespace KestaNetwork
