#include "platform/PlatMessageBox.h"

#include "platform/PlatMessageWindow.h"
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

// SDL's video, held for the life of one box.
class VideoUse {
public:
    VideoUse() : m_ok(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {}
    ~VideoUse()
    {
        if (m_ok)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    VideoUse(const VideoUse&) = delete;
    VideoUse& operator=(const VideoUse&) = delete;
    bool Ok() const { return m_ok; }

private:
    bool m_ok;
};

// While a box is up, closing it (the last window, when the game's window
// does not exist yet) must not ask the program to quit.
class NoQuitOnLastWindow {
public:
    NoQuitOnLastWindow()
    {
        const char* old = SDL_GetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE);
        m_had = old != nullptr;
        m_old = old ? old : "";
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    }
    ~NoQuitOnLastWindow()
    {
        if (m_had)
            SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, m_old.c_str());
        else
            SDL_ResetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE);
    }
    NoQuitOnLastWindow(const NoQuitOnLastWindow&) = delete;
    NoQuitOnLastWindow& operator=(const NoQuitOnLastWindow&) = delete;

private:
    bool m_had;
    std::string m_old;
};

// The box's window, its renderer and the texture its pixels go through.
struct BoxWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;

    BoxWindow() = default;
    BoxWindow(const BoxWindow&) = delete;
    BoxWindow& operator=(const BoxWindow&) = delete;
    ~BoxWindow()
    {
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
    }

    // Opened hidden, centred over the owner or on the owner's (else the
    // first) screen.
    bool Open(SDL_Window* owner, const std::string& titleUtf8, int width, int height)
    {
        int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
        if (owner) {
            int ox = 0, oy = 0, ow = 0, oh = 0;
            SDL_GetWindowPosition(owner, &ox, &oy);
            SDL_GetWindowSize(owner, &ow, &oh);
            x = ox + (ow - width) / 2;
            y = oy + (oh - height) / 2;
        }
        window = SDL_CreateWindow(titleUtf8.c_str(), x, y, width, height, SDL_WINDOW_HIDDEN);
        if (!window)
            return false;
        // The box is a few hundred pixels drawn once per change: the
        // software renderer needs no graphics driver.
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer)
            renderer = SDL_CreateRenderer(window, -1, 0);
        if (!renderer)
            return false;
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!texture)
            return false;
        if (owner)
            SDL_SetWindowModalFor(window, owner);
        SDL_ShowWindow(window);
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
        return true;
    }

    void Show(const std::vector<uint32_t>& pixels, int width)
    {
        SDL_UpdateTexture(texture, nullptr, pixels.data(), width * 4);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }
};

std::optional<MessageKey> KeyOf(const SDL_Keysym& key)
{
    switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return MessageKey::Enter;
    case SDLK_SPACE: return MessageKey::Space;
    case SDLK_ESCAPE: return MessageKey::Escape;
    case SDLK_LEFT: return MessageKey::Left;
    case SDLK_RIGHT: return MessageKey::Right;
    case SDLK_UP: return MessageKey::Up;
    case SDLK_DOWN: return MessageKey::Down;
    case SDLK_TAB: return (key.mod & KMOD_SHIFT) ? MessageKey::BackTab : MessageKey::Tab;
    default: return std::nullopt;
    }
}

// Input meant for the game while the box is up: a modal box takes it away
// (device arrivals and removals are news, not input, and are kept).
bool IsInput(Uint32 type)
{
    switch (type) {
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEREMAPPED: return false;
    default: return type >= SDL_KEYDOWN && type < SDL_CLIPBOARDUPDATE;
    }
}

// What one event does to the box: its answer, or nothing while it stays.
std::optional<int> Handle(const SDL_Event& e, Uint32 boxId, MessageWindow& box)
{
    switch (e.type) {
    case SDL_KEYDOWN:
        // Every key goes to the box while it is up, whichever window has the
        // focus; a key held since before the box does not answer it.
        if (e.key.repeat)
            return std::nullopt;
        if (const std::optional<MessageKey> key = KeyOf(e.key.keysym))
            return box.OnKey(*key);
        return std::nullopt;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.windowID == boxId && e.button.button == SDL_BUTTON_LEFT)
            return box.OnMouseDown(e.button.x, e.button.y);
        return std::nullopt;
    case SDL_MOUSEBUTTONUP:
        if (e.button.windowID == boxId && e.button.button == SDL_BUTTON_LEFT)
            return box.OnMouseUp(e.button.x, e.button.y);
        return std::nullopt;
    case SDL_WINDOWEVENT:
        if (e.window.windowID == boxId && e.window.event == SDL_WINDOWEVENT_CLOSE)
            return box.OnClose();
        return std::nullopt;
    default: return std::nullopt;
    }
}

bool IsForBox(const SDL_Event& e, Uint32 boxId)
{
    return e.type == SDL_WINDOWEVENT && e.window.windowID == boxId;
}

// Runs the box in a window of its own until it is answered; nothing when the
// window cannot be made. Events for other windows that are not input (the
// game window's close, a quit request) wait in the queue for the game.
std::optional<int> RunBox(SDL_Window* owner, const std::string& titleUtf8, MessageWindow& box, int defaultAnswer)
{
    NoQuitOnLastWindow noQuit;
    // Input the game had not taken yet was meant for the game, not the box;
    // whatever comes once the box is on the screen is the box's.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_CLIPBOARDUPDATE - 1);
    BoxWindow w;
    if (!w.Open(owner, titleUtf8, box.Width(), box.Height()))
        return std::nullopt;
    const Uint32 boxId = SDL_GetWindowID(w.window);
    w.Show(box.Paint(), box.Width());

    std::vector<SDL_Event> kept;
    std::optional<int> answer;
    while (!answer) {
        // Polled, not waited for: SDL wakes a waiting thread by sending an
        // event to the window it waits on over a second X connection, and a
        // wake-up still on its way when the box closes and its window goes
        // names a window that no longer exists, which ends the program.
        SDL_Event e;
        if (!SDL_PollEvent(&e)) {
            SDL_Delay(10);
            continue;
        }
        // A request to end the program (a signal, the session ending) does
        // not wait for the player: the box closes as its close button would,
        // else with its default answer, and the request goes on to the game.
        if (e.type == SDL_QUIT) {
            kept.push_back(e);
            answer = box.OnClose().value_or(defaultAnswer);
            break;
        }
        answer = Handle(e, boxId, box);
        if (!answer && !IsForBox(e, boxId) && !IsInput(e.type))
            kept.push_back(e);
        if (!answer)
            w.Show(box.Paint(), box.Width());
    }
    for (SDL_Event& e : kept)
        SDL_PushEvent(&e);
    return answer;
}

std::optional<int> ShowBoxWindow(Window* owner, uint32_t flags, std::string_view captionCp932,
                                 std::string_view textCp932)
{
    if (!HasDisplay())
        return std::nullopt;
    std::unique_ptr<MessageWindow> box = MessageWindow::Create(flags, textCp932, nullptr);
    if (!box)
        return std::nullopt;
    VideoUse video;
    // SDL may still have settled on a driver that shows nothing.
    if (!video.Ok() || !HasDisplay())
        return std::nullopt;
    return RunBox(owner ? owner->Native() : nullptr, Cp932ToUtf8(captionCp932), *box,
                  MessageBoxDefaultAnswer(flags));
}

}  // namespace

std::vector<int> MessageBoxAnswers(uint32_t flags)
{
    switch (flags & MSGBOX_TYPEMASK) {
    case MSGBOX_OKCANCEL: return {MSGBOX_IDOK, MSGBOX_IDCANCEL};
    case MSGBOX_ABORTRETRYIGNORE: return {MSGBOX_IDABORT, MSGBOX_IDRETRY, MSGBOX_IDIGNORE};
    case MSGBOX_YESNOCANCEL: return {MSGBOX_IDYES, MSGBOX_IDNO, MSGBOX_IDCANCEL};
    case MSGBOX_YESNO: return {MSGBOX_IDYES, MSGBOX_IDNO};
    case MSGBOX_RETRYCANCEL: return {MSGBOX_IDRETRY, MSGBOX_IDCANCEL};
    default: return {MSGBOX_IDOK};
    }
}

size_t MessageBoxDefaultButton(uint32_t flags)
{
    const size_t wanted = (flags & MSGBOX_DEFMASK) == MSGBOX_DEFBUTTON3   ? 2
                          : (flags & MSGBOX_DEFMASK) == MSGBOX_DEFBUTTON2 ? 1
                                                                          : 0;
    return wanted < MessageBoxAnswers(flags).size() ? wanted : 0;
}

int MessageBoxDefaultAnswer(uint32_t flags) { return MessageBoxAnswers(flags)[MessageBoxDefaultButton(flags)]; }

std::string MessageBoxLine(std::string_view captionCp932, std::string_view textCp932)
{
    std::string text = Cp932ToUtf8(textCp932);
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return Cp932ToUtf8(captionCp932) + ": " + text + "\n";
}

int ShowMessageBox(Window* owner, uint32_t flags, std::string_view captionCp932, std::string_view textCp932)
{
    if (g_recorder) {
        g_recorder->push_back({flags, std::string(captionCp932), std::string(textCp932)});
        return MessageBoxDefaultAnswer(flags);
    }
    if (const std::optional<int> answer = ShowBoxWindow(owner, flags, captionCp932, textCp932))
        return *answer;
    const std::string line = MessageBoxLine(captionCp932, textCp932);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return MessageBoxDefaultAnswer(flags);
}

void SetMessageBoxRecorder(std::vector<MessageBoxRecord>* recorder) { g_recorder = recorder; }

}  // namespace plat
