// The message queue: posted messages before the quit message before window
// events, one quit however often it is asked for, and the translation of SDL
// events into the messages of the window procedure (events that mean
// nothing are dropped on the way).
#include "platform/PlatMessage.h"
#include "platform/PlatWindow.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

// Found by argument-dependent lookup from the vector comparisons.
namespace plat {

bool operator==(const Message& a, const Message& b)
{
    return a.id == b.id && a.wParam == b.wParam && a.lParam == b.lParam;
}

// GoogleTest calls this to print messages in a failed comparison. The hex setting stays on, so the
// parameters are in hex too, though without a prefix: 120 appears as 78.
void PrintTo(const Message& m, std::ostream* os)
{
    *os << "{0x" << std::hex << m.id << ", " << m.wParam << ", " << m.lParam << "}";
}

}  // namespace plat

namespace {

// Gives each test a window of its own and an empty queue to start from.
class MessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be set before the window is created to have an effect on its creation.
        setenv("MIRAVETH_HEADLESS", "1", 1);
        window = plat::Window::Create("messages", 320, 240);
        ASSERT_TRUE(window);
        // Creating a window can raise events of its own, which would otherwise show up in the
        // first comparison of a test.
        Drain();
    }
    void TearDown() override
    {
        // The queue is reached through free functions, not through the window, so messages left by
        // a test that stopped early are cleared separately.
        plat::ClearMessages();
        window.reset();
    }

    // Takes messages until two calls have come back empty, counted over the whole drain and not
    // necessarily in a row. Stopping at the first empty call could miss events that only the next
    // poll delivers.
    static std::vector<plat::Message> Drain()
    {
        std::vector<plat::Message> taken;
        plat::Message m;
        // SDL hands out events pushed after a poll from the next poll on.
        for (int empty = 0; empty < 2;) {
            if (plat::TakeMessage(&m))
                taken.push_back(m);
            else
                ++empty;
        }
        return taken;
    }

    std::unique_ptr<plat::Window> window;
};

// The order of arrival differs from the order of posting on purpose. The close event is pushed
// first but comes out last, and the second quit request replaces the exit code 3 with 4 without
// adding another message.
TEST_F(MessageTest, PostedMessagesComeFirstThenOneQuit)
{
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
    plat::PostQuitMessage(3);
    plat::PostMessage(plat::MSG_USER + 1, 7, 9);
    plat::PostQuitMessage(4);
    plat::PostMessage(plat::MSG_CHAR, 'x');
    const std::vector<plat::Message> want = {
        {plat::MSG_USER + 1, 7, 9}, {plat::MSG_CHAR, 'x', 0}, {plat::MSG_QUIT, 4, 0}, {plat::MSG_CLOSE, 0, 0}};
    EXPECT_EQ(Drain(), want);
}

SDL_Event KeyDown(SDL_Keycode key, uint16_t mod, bool repeat = false)
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// Fields not set here stay zero, including the window id, and the cases below expect their
// messages all the same.
SDL_Event WindowEvent(uint8_t event, int data1 = 0, int data2 = 0)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

// The click count is SDL's running count of quick clicks. The cases expect a double click at 2 and
// 4 but nothing at 1 and 3, so four quick clicks make two double clicks.
SDL_Event Click(uint8_t button, uint8_t clicks)
{
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = button;
    e.button.clicks = clicks;
    return e;
}

// A flipped direction means the sign of y is reversed, so 2 flipped is expected as -2 * 120 =
// -240.
SDL_Event Wheel(int y, bool flipped)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return e;
}

// Text longer than SDL's fixed buffer is cut off, but stays terminated.
SDL_Event Text(const char* utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
    return e;
}

SDL_Event Simple(uint32_t type)
{
    SDL_Event e{};
    e.type = type;
    return e;
}

// An empty message list means that the event must be dropped. The name becomes part of the test
// name, so it must be unique and free of spaces.
struct TranslationCase {
    const char* name;
    SDL_Event event;
    std::vector<plat::Message> messages;
};

// Puts the delta in bits 16 to 31. Narrowing to unsigned first stops a negative sign from
// spreading into the higher bits: -240 becomes 0xFF10, then 0xFF100000.
uint64_t WheelWord(int16_t delta) { return uint64_t{static_cast<uint16_t>(delta)} << 16; }

// Plain letters are expected from text input alone, since reporting the key press as well would
// double them; text becomes one message per Shift-JIS byte, so one kana makes two. A move packs x
// into the low word and y into the high word. A wheel step of 1000 would be 120000, too big for a
// signed word, so it is held at 32767; plain truncation would give -11072 and reverse the
// direction.
const TranslationCase kTranslations[] = {
    {"CloseButton", WindowEvent(SDL_WINDOWEVENT_CLOSE), {{plat::MSG_CLOSE, 0, 0}}},
    {"TerminationSignal", Simple(SDL_QUIT), {{plat::MSG_CLOSE, 0, 0}}},
    {"FocusGained", WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), {{plat::MSG_ACTIVATEAPP, 1, 0}}},
    {"FocusLost", WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), {{plat::MSG_ACTIVATEAPP, 0, 0}}},
    {"Moved", WindowEvent(SDL_WINDOWEVENT_MOVED, 320, 180), {{plat::MSG_MOVE, 0, 320 | (180 << 16)}}},
    {"Resized", WindowEvent(SDL_WINDOWEVENT_RESIZED, 10, 10), {}},
    {"AltEnter", KeyDown(SDLK_RETURN, KMOD_LALT), {{plat::MSG_SYSKEYDOWN, plat::KEY_RETURN, 0}}},
    {"AltEnterHeld", KeyDown(SDLK_RETURN, KMOD_RALT, true),
     {{plat::MSG_SYSKEYDOWN, plat::KEY_RETURN, plat::kKeyRepeatBit}}},
    {"AltF4", KeyDown(SDLK_F4, KMOD_LALT), {{plat::MSG_SYSKEYDOWN, plat::KEY_F4, 0}}},
    {"AltX", KeyDown(SDLK_x, KMOD_LALT), {}},
    {"F4", KeyDown(SDLK_F4, KMOD_NONE), {}},
    {"Enter", KeyDown(SDLK_RETURN, KMOD_NONE), {{plat::MSG_CHAR, 13, 0}}},
    {"Backspace", KeyDown(SDLK_BACKSPACE, KMOD_LSHIFT), {{plat::MSG_CHAR, 8, 0}}},
    {"LetterKey", KeyDown(SDLK_a, KMOD_NONE), {}},
    {"TextAsShiftJis", Text(u8"aあ"), {{plat::MSG_CHAR, 'a', 0}, {plat::MSG_CHAR, 0x82, 0}, {plat::MSG_CHAR, 0xA0, 0}}},
    {"LeftDoubleClick", Click(SDL_BUTTON_LEFT, 2), {{plat::MSG_LBUTTONDBLCLK, 0, 0}}},
    {"RightDoubleClick", Click(SDL_BUTTON_RIGHT, 2), {{plat::MSG_RBUTTONDBLCLK, 0, 0}}},
    {"MiddleFourthClick", Click(SDL_BUTTON_MIDDLE, 4), {{plat::MSG_MBUTTONDBLCLK, 0, 0}}},
    {"SingleClick", Click(SDL_BUTTON_LEFT, 1), {}},
    {"ThirdClick", Click(SDL_BUTTON_LEFT, 3), {}},
    {"WheelAway", Wheel(1, false), {{plat::MSG_MOUSEWHEEL, WheelWord(120), 0}}},
    {"WheelTowardsFlipped", Wheel(2, true), {{plat::MSG_MOUSEWHEEL, WheelWord(-240), 0}}},
    {"WheelBeyondAWord", Wheel(1000, false), {{plat::MSG_MOUSEWHEEL, WheelWord(32767), 0}}},
    {"MouseMotion", Simple(SDL_MOUSEMOTION), {}},
};

class MessageTranslation : public MessageTest, public ::testing::WithParamInterface<TranslationCase> {};

TEST_P(MessageTranslation, Translates)
{
    // Copied because the parameter is const and SDL_PushEvent takes a non-const pointer.
    SDL_Event e = GetParam().event;
    SDL_PushEvent(&e);
    EXPECT_EQ(Drain(), GetParam().messages);
}

// Names each test after its case, so a failure shows as AltF4 and not as a number.
INSTANTIATE_TEST_SUITE_P(Events, MessageTranslation, ::testing::ValuesIn(kTranslations),
                         [](const auto& info) { return std::string(info.param.name); });

// If each dropped event used up a call, the close message would need over 500 calls. Two are
// allowed, because freshly pushed events may only appear at the second poll.
TEST_F(MessageTest, EventsThatMeanNothingDoNotHoldUpTheNext)
{
    for (int i = 0; i < 500; ++i) {
        SDL_Event motion = Simple(SDL_MOUSEMOTION);
        SDL_PushEvent(&motion);
    }
    SDL_Event close = WindowEvent(SDL_WINDOWEVENT_CLOSE);
    SDL_PushEvent(&close);
    plat::Message m;
    bool taken = false;
    for (int i = 0; i < 2 && !taken; ++i)
        taken = plat::TakeMessage(&m);
    // Ends the test here on failure, as m would hold no message to compare.
    ASSERT_TRUE(taken);
    EXPECT_EQ(m.id, plat::MSG_CLOSE);
}

}  // namespace
