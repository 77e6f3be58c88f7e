// Message boxes: a modal window of the program's own (PlatMessageWindow: the
// text in the game's Japanese face) when a display exists, otherwise the box
// as one UTF-8 line on standard error and the default button's answer.
// Captions and texts are the game's CP932 bytes. Tests and the headless
// harness record boxes instead of showing them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class Window;

// Button sets: the low four bits of the flags.
constexpr uint32_t MSGBOX_TYPEMASK = 0x0F;
constexpr uint32_t MSGBOX_OK = 0x0;
constexpr uint32_t MSGBOX_OKCANCEL = 0x1;
constexpr uint32_t MSGBOX_ABORTRETRYIGNORE = 0x2;
constexpr uint32_t MSGBOX_YESNOCANCEL = 0x3;
constexpr uint32_t MSGBOX_YESNO = 0x4;
constexpr uint32_t MSGBOX_RETRYCANCEL = 0x5;

// Icon bits of the flags.
constexpr uint32_t MSGBOX_ICONMASK = 0xF0;
constexpr uint32_t MSGBOX_ICONERROR = 0x10;
constexpr uint32_t MSGBOX_ICONQUESTION = 0x20;
constexpr uint32_t MSGBOX_ICONWARNING = 0x30;
constexpr uint32_t MSGBOX_ICONINFORMATION = 0x40;

// The button that has the focus when the box opens (the first without these).
constexpr uint32_t MSGBOX_DEFMASK = 0xF00;
constexpr uint32_t MSGBOX_DEFBUTTON2 = 0x100;
constexpr uint32_t MSGBOX_DEFBUTTON3 = 0x200;

// Answers: the button that closed the box.
constexpr int MSGBOX_IDOK = 1;
constexpr int MSGBOX_IDCANCEL = 2;
constexpr int MSGBOX_IDABORT = 3;
constexpr int MSGBOX_IDRETRY = 4;
constexpr int MSGBOX_IDIGNORE = 5;
constexpr int MSGBOX_IDYES = 6;
constexpr int MSGBOX_IDNO = 7;

// The answers of the flags' button set, left to right (an unknown set is
// OK alone), the index of its default button (the first when the flags name
// one it does not have) and that button's answer.
std::vector<int> MessageBoxAnswers(uint32_t flags);
size_t MessageBoxDefaultButton(uint32_t flags);
int MessageBoxDefaultAnswer(uint32_t flags);

// A box as it was asked for: flags, caption and text in CP932.
struct MessageBoxRecord {
    uint32_t flags = 0;
    std::string caption;
    std::string text;
};

// Shows a box with the flags' buttons, centred over `owner` (null: on the
// screen), and returns the answer once it is closed. A box that is recorded,
// or cannot be shown (no display, no face, no window), answers with its
// default button; the last two write its line to standard error.
int ShowMessageBox(Window* owner, uint32_t flags, std::string_view captionCp932, std::string_view textCp932);

// While a recorder is set, boxes are appended to it and nothing is shown;
// null shows them again.
void SetMessageBoxRecorder(std::vector<MessageBoxRecord>* recorder);

// The line a box becomes without a display: "caption: text" in UTF-8, its
// line breaks turned into spaces, ending in a line break.
std::string MessageBoxLine(std::string_view captionCp932, std::string_view textCp932);

}  // namespace plat
