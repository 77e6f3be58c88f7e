// The program's message queue, standing in for the window system's: messages
// posted by the program itself, the quit message, and the window events of
// SDL translated into the messages the window procedure handles. Each call of
// TakeMessage removes one message, in this order: posted messages (oldest
// first), then the quit message, then the next window event that means
// something to the window procedure (events that mean nothing, such as mouse
// motion, are dropped on the way so they never pile up).
#pragma once

#include <cstdint>

namespace plat {

// Message numbers; the values are the ones the engine's message table uses.
enum MessageId : uint32_t {
    MSG_CREATE = 0x0001,
    MSG_DESTROY = 0x0002,
    MSG_MOVE = 0x0003,
    MSG_CLOSE = 0x0010,
    MSG_QUIT = 0x0012,
    MSG_ACTIVATEAPP = 0x001C,
    MSG_CHAR = 0x0102,
    MSG_SYSKEYDOWN = 0x0104,
    MSG_SYSCOMMAND = 0x0112,
    MSG_LBUTTONDBLCLK = 0x0203,
    MSG_RBUTTONDBLCLK = 0x0206,
    MSG_MBUTTONDBLCLK = 0x0209,
    MSG_MOUSEWHEEL = 0x020A,
    MSG_MCINOTIFY = 0x03B9,
    MSG_USER = 0x0400,
};

// Key codes carried by MSG_SYSKEYDOWN.
enum KeyCode : uint32_t {
    KEY_BACK = 0x08,
    KEY_TAB = 0x09,
    KEY_RETURN = 0x0D,
    KEY_ESCAPE = 0x1B,
    KEY_F4 = 0x73,
};

// System commands of MSG_SYSCOMMAND (the low four bits are the system's own).
constexpr uint32_t SYSCOMMAND_SCREENSAVE = 0xF140;
constexpr uint32_t SYSCOMMAND_MONITORPOWER = 0xF170;

// One wheel notch in a MSG_MOUSEWHEEL delta.
constexpr int kWheelDelta = 120;

// Bit 30 of a key message's lParam: the key was already down (auto-repeat).
constexpr int64_t kKeyRepeatBit = int64_t{1} << 30;

struct Message {
    uint32_t id = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

// Appends a message to the queue.
void PostMessage(uint32_t id, uint64_t wParam = 0, int64_t lParam = 0);
// Asks for one quit message with the exit code in wParam; asking again before
// it is taken changes nothing.
void PostQuitMessage(int exitCode);
// Removes the next message into `out`; false when none is pending.
bool TakeMessage(Message* out);
// Forgets every pending message; used by tests.
void ClearMessages();

// Typed text arrives as MSG_CHAR messages, one per CP932 byte, while text
// input is on; Enter, Backspace, Tab and Escape arrive as their control
// characters.
void StartTextInput();
void StopTextInput();

}  // namespace plat
