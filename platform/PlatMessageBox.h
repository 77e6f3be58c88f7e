// Message boxes: an SDL box when a display exists, otherwise the box as one
// UTF-8 line on standard error. Captions and texts are the game's CP932
// bytes. Tests and the headless harness record boxes instead of showing them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class Window;

// Icon bits of the flags.
constexpr uint32_t MSGBOX_ICONMASK = 0xF0;
constexpr uint32_t MSGBOX_ICONERROR = 0x10;
constexpr uint32_t MSGBOX_ICONWARNING = 0x30;
constexpr uint32_t MSGBOX_ICONINFORMATION = 0x40;

// A box as it was asked for: flags, caption and text in CP932.
struct MessageBoxRecord {
    uint32_t flags = 0;
    std::string caption;
    std::string text;
};

// Shows a box with an OK button over `owner` (null: no owner) and returns
// once it is closed.
void ShowMessageBox(Window* owner, uint32_t flags, std::string_view captionCp932, std::string_view textCp932);

// While a recorder is set, boxes are appended to it and nothing is shown;
// null shows them again.
void SetMessageBoxRecorder(std::vector<MessageBoxRecord>* recorder);

// The line a box becomes without a display: "caption: text" in UTF-8, its
// line breaks turned into spaces, ending in a line break.
std::string MessageBoxLine(std::string_view captionCp932, std::string_view textCp932);

}  // namespace plat
