// Character entry: collects the characters typed into the main window as
// Shift-JIS bytes in a fixed buffer. Nothing in the game reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plat {
class Window;
}

namespace KestaFEP {

// The buffer holds at most this many bytes of text.
constexpr size_t kBufferSize = 2048;

// Keeps the window, clears the buffer, enables entry and turns text input on
// (the input-method context). Always true.
bool Initialize(plat::Window* window);
// Turns text input off and lets the context go.
void Finalize();

// One byte typed into the window. A byte after a pending one completes a
// two-byte character; Enter is held as pending; Backspace removes the last
// whole character; other control bytes are ignored; a printable byte is
// added, a lead byte becoming the pending one. A character is only added
// when all of its bytes fit.
void OnChar(uint8_t byte);

std::string_view GetText();
bool IsEnabled();

// Back to the state of a fresh process; used by tests.
void Reset();

}  // namespace KestaFEP
