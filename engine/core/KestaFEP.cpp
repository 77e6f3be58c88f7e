#include "engine/core/KestaFEP.h"

#include "engine/file/KestaSjis.h"
#include "platform/PlatMessage.h"

namespace KestaFEP {
namespace {

constexpr uint8_t kEnter = 13;
constexpr uint8_t kBackspace = 8;

struct State {
    plat::Window* window = nullptr;
    bool context = false;
    bool enabled = false;
    uint8_t pending = 0;
    size_t length = 0;
    char text[kBufferSize + 1] = {};  // always ends in a terminator
};

State g_state;

// Adds a whole character or nothing.
void Append(const uint8_t* bytes, size_t count)
{
    if (g_state.length + count > kBufferSize)
        return;
    for (size_t i = 0; i < count; ++i)
        g_state.text[g_state.length++] = static_cast<char>(bytes[i]);
    g_state.text[g_state.length] = '\0';
}

// The length without the last character, walking from the start so that a
// trail byte is never taken for a character of its own.
size_t LengthWithoutLastCharacter()
{
    size_t start = 0;
    for (size_t i = 0; i < g_state.length;) {
        start = i;
        i += Kesta::IsSjisLeadByte(static_cast<uint8_t>(g_state.text[i])) ? 2 : 1;
    }
    return start;
}

void RemoveLastCharacter()
{
    if (!g_state.context || g_state.length == 0)
        return;
    g_state.length = LengthWithoutLastCharacter();
    g_state.text[g_state.length] = '\0';
}

}  // namespace

bool Initialize(plat::Window* window)
{
    g_state = State();
    g_state.window = window;
    g_state.enabled = true;
    plat::StartTextInput();
    g_state.context = true;
    return true;
}

void Finalize()
{
    if (g_state.context)
        plat::StopTextInput();
    g_state.context = false;
}

void OnChar(uint8_t byte)
{
    if (!g_state.enabled)
        return;
    if (g_state.pending) {
        const uint8_t character[2] = {g_state.pending, byte};
        g_state.pending = 0;
        Append(character, 2);
    } else if (byte == kEnter) {
        g_state.pending = byte;
    } else if (byte == kBackspace) {
        RemoveLastCharacter();
    } else if (byte < 32) {
        // other control characters mean nothing here
    } else if (g_state.length < kBufferSize) {
        if (Kesta::IsSjisLeadByte(byte))
            g_state.pending = byte;
        else
            Append(&byte, 1);
    }
}

std::string_view GetText() { return std::string_view(g_state.text, g_state.length); }

bool IsEnabled() { return g_state.enabled; }

void Reset() { g_state = State(); }

}  // namespace KestaFEP
