/*
 * Gathers the program's own messages and translated SDL events in one global queue. The Translate
 * functions only append to it, and TakeMessage is the one place that polls SDL, which it does once
 * neither a posted message nor a quit is waiting. One event may add several messages; the surplus
 * stays queued and goes out before SDL is polled again. The queue has no lock, so its callers must
 * not run at the same time.
 */
#include "platform/PlatMessage.h"

#include "platform/PlatText.h"

#include <SDL.h>

#include <algorithm>
#include <deque>
#include <iterator>

namespace plat {
namespace {

// The quit request is a flag rather than a queue entry, so messages posted after it still come out
// before it.
struct Queue {
    std::deque<Message> posted;
    bool quitPending = false;
    int quitCode = 0;
};

Queue g_queue;

struct KeyMapping {
    SDL_Keycode key;
    uint32_t code;
};

// Keys whose Alt combinations reach the window procedure.
const KeyMapping kSystemKeys[] = {
    {SDLK_BACKSPACE, KEY_BACK}, {SDLK_TAB, KEY_TAB}, {SDLK_RETURN, KEY_RETURN},
    {SDLK_KP_ENTER, KEY_RETURN}, {SDLK_ESCAPE, KEY_ESCAPE}, {SDLK_F4, KEY_F4},
};

// Keys that type a control character.
const KeyMapping kControlCharacters[] = {
    {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9}, {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13}, {SDLK_ESCAPE, 27},
};

// A miss leaves the code untouched. N is deduced from the table, so a table can grow without other
// changes.
template <size_t N>
bool FindKey(const KeyMapping (&table)[N], SDL_Keycode key, uint32_t* code)
{
    const auto it = std::find_if(std::begin(table), std::end(table), [key](const KeyMapping& m) { return m.key == key; });
    if (it == std::end(table))
        return false;
    *code = it->code;
    return true;
}

void Post(const Message& m) { g_queue.posted.push_back(m); }

void TranslateWindowEvent(const SDL_WindowEvent& e)
{
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: Post({MSG_CLOSE, 0, 0}); break;
    // x goes in the low 16 bits and y in the next 16, negatives in two's complement: (-1, 2) packs
    // to 0x2FFFF. A reader must sign-extend each half.
    case SDL_WINDOWEVENT_MOVED:
        Post({MSG_MOVE, 0, static_cast<int64_t>((static_cast<uint32_t>(e.data1) & 0xFFFF) |
                                                 ((static_cast<uint32_t>(e.data2) & 0xFFFF) << 16))});
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: Post({MSG_ACTIVATEAPP, 1, 0}); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: Post({MSG_ACTIVATEAPP, 0, 0}); break;
    default: break;
    }
}

void TranslateKeyDown(const SDL_KeyboardEvent& e)
{
    const int64_t repeat = e.repeat ? kKeyRepeatBit : 0;
    uint32_t code = 0;
    // With Alt held, a key missing from the system table posts nothing and does not fall back to
    // its control character. Alt+Enter gives MSG_SYSKEYDOWN, Enter alone MSG_CHAR 13. Printable
    // keys are left out because they arrive as text events and would otherwise be typed twice.
    if (e.keysym.mod & KMOD_ALT) {
        if (FindKey(kSystemKeys, e.keysym.sym, &code))
            Post({MSG_SYSKEYDOWN, code, repeat});
    } else if (FindKey(kControlCharacters, e.keysym.sym, &code)) {
        Post({MSG_CHAR, code, repeat});
    }
}

void TranslateText(const char* utf8)
{
    // A double-byte character becomes two messages in a row, lead byte first. The unsigned type
    // keeps a byte such as 0x82 from being sign-extended in wParam.
    for (unsigned char byte : Utf8ToCp932(utf8))
        Post({MSG_CHAR, byte, 0});
}

void TranslateButton(const SDL_MouseButtonEvent& e)
{
    // As with the window system's double clicks, every second click of a
    // series is the double click.
    if (e.clicks < 2 || e.clicks % 2 != 0)
        return;
    switch (e.button) {
    case SDL_BUTTON_LEFT: Post({MSG_LBUTTONDBLCLK, 0, 0}); break;
    case SDL_BUTTON_RIGHT: Post({MSG_RBUTTONDBLCLK, 0, 0}); break;
    case SDL_BUTTON_MIDDLE: Post({MSG_MBUTTONDBLCLK, 0, 0}); break;
    default: break;
    }
}

void TranslateWheel(const SDL_MouseWheelEvent& e)
{
    int delta = e.y * kWheelDelta;
    // A flipped direction means SDL reports the values reversed, so the sign is turned back.
    if (e.direction == SDL_MOUSEWHEEL_FLIPPED)
        delta = -delta;
    // Purely horizontal scrolling ends here.
    if (delta == 0)
        return;
    // The delta must fit a signed 16-bit field: 300 notches make 36000, which would wrap to a
    // negative scroll.
    delta = std::clamp(delta, -32768, 32767);
    // The delta sits in bits 16 to 31. Going through uint16_t keeps a negative one out of the bits
    // above: -120 becomes 0xFF880000.
    Post({MSG_MOUSEWHEEL, (static_cast<uint64_t>(static_cast<uint16_t>(delta)) << 16), 0});
}

// Turns one SDL event into the messages it means (often none).
void Translate(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_QUIT: Post({MSG_CLOSE, 0, 0}); break;  // a termination signal
    case SDL_WINDOWEVENT: TranslateWindowEvent(e.window); break;
    case SDL_KEYDOWN: TranslateKeyDown(e.key); break;
    case SDL_TEXTINPUT: TranslateText(e.text.text); break;
    case SDL_MOUSEBUTTONDOWN: TranslateButton(e.button); break;
    case SDL_MOUSEWHEEL: TranslateWheel(e.wheel); break;
    default: break;
    }
}

bool TakePosted(Message* out)
{
    if (g_queue.posted.empty())
        return false;
    *out = g_queue.posted.front();
    g_queue.posted.pop_front();
    return true;
}

}  // namespace

void PostMessage(uint32_t id, uint64_t wParam, int64_t lParam) { Post({id, wParam, lParam}); }

void PostQuitMessage(int exitCode)
{
    g_queue.quitPending = true;
    g_queue.quitCode = exitCode;
}

bool TakeMessage(Message* out)
{
    if (TakePosted(out))
        return true;
    if (g_queue.quitPending) {
        // Cleared on delivery, so one request yields a single MSG_QUIT.
        g_queue.quitPending = false;
        *out = {MSG_QUIT, static_cast<uint64_t>(g_queue.quitCode), 0};
        return true;
    }
    // Posted messages and the quit work without SDL; only polling needs its event subsystem.
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return false;
    SDL_Event e;
    // Events that translate to nothing are passed over until one yields a message or SDL has no
    // more.
    while (SDL_PollEvent(&e)) {
        Translate(e);
        if (TakePosted(out))
            return true;
    }
    return false;
}

// Drops a pending quit too, but leaves events still waiting inside SDL.
void ClearMessages() { g_queue = Queue(); }

void StartTextInput()
{
    // Does nothing until video is running, so a call made earlier has to be repeated afterwards.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_StartTextInput();
}

void StopTextInput()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_StopTextInput();
}

}  // namespace plat
