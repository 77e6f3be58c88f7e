#include "platform/PlatMessageBox.h"

#include "platform/PlatWindow.h"
// After the window: its header's format type would be hidden by the text
// module's Format function.
#include "platform/PlatText.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

namespace plat {
namespace {

std::vector<MessageBoxRecord>* g_recorder = nullptr;

Uint32 SdlBoxFlags(uint32_t flags)
{
    switch (flags & MSGBOX_ICONMASK) {
    case MSGBOX_ICONERROR: return SDL_MESSAGEBOX_ERROR;
    case MSGBOX_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
    default: return SDL_MESSAGEBOX_INFORMATION;
    }
}

bool ShowSdlBox(Window* owner, uint32_t flags, const std::string& caption, const std::string& text)
{
    if (!HasDisplay())
        return false;
    return SDL_ShowSimpleMessageBox(SdlBoxFlags(flags), caption.c_str(), text.c_str(),
                                    owner ? owner->Native() : nullptr) == 0;
}

}  // namespace

std::string MessageBoxLine(std::string_view captionCp932, std::string_view textCp932)
{
    std::string text = Cp932ToUtf8(textCp932);
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return Cp932ToUtf8(captionCp932) + ": " + text + "\n";
}

void ShowMessageBox(Window* owner, uint32_t flags, std::string_view captionCp932, std::string_view textCp932)
{
    if (g_recorder) {
        g_recorder->push_back({flags, std::string(captionCp932), std::string(textCp932)});
        return;
    }
    if (ShowSdlBox(owner, flags, Cp932ToUtf8(captionCp932), Cp932ToUtf8(textCp932)))
        return;
    const std::string line = MessageBoxLine(captionCp932, textCp932);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void SetMessageBoxRecorder(std::vector<MessageBoxRecord>* recorder) { g_recorder = recorder; }

}  // namespace plat
