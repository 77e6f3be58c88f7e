// The program's window, over SDL2: opened centred with a UTF-8 title and a
// client size, closed with the object. Without a display (or with
// MIRAVETH_HEADLESS=1) windows are headless: they live on SDL's dummy video
// driver, show nothing, and the graphics device only keeps its frames.
#pragma once

#include "platform/GfxTypes.h"

#include <memory>
#include <string_view>

struct SDL_Window;

namespace plat {

// Whether boxes and windows can be shown: SDL's video runs on a real driver,
// or, before it starts, a display is named and MIRAVETH_HEADLESS=1 is not set.
bool HasDisplay();

class Window {
public:
    // Null when the video system cannot start or the window cannot be made.
    static std::unique_ptr<Window> Create(std::string_view titleUtf8, int width, int height);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool IsHeadless() const { return headless_; }
    // Client size in pixels.
    int Width() const;
    int Height() const;
    SDL_Window* Native() const { return window_; }

    // Desktop full screen (the frame is scaled to the whole display) or back
    // to a window of the size it had, centred. False when SDL refuses.
    bool SetFullScreen(bool fullScreen);
    bool IsFullScreen() const;

    // Takes the window off the screen; the object stays valid.
    void Hide();
    // Keeps the mouse inside the window, or lets it go.
    void ConfineCursor(bool confine);

    // Shows a frame of pixels in one of the device's colour formats, scaled to
    // the client area, through a streaming texture. Headless it does nothing.
    // False when the frame could not be shown.
    bool ShowFrame(const void* pixels, int pitch, int width, int height, Format format, bool vsync);

private:
    struct Presenter;
    struct Token {};  // only Create makes windows

public:
    Window(Token, SDL_Window* window, bool headless);

private:

    SDL_Window* window_;
    bool headless_;
    std::unique_ptr<Presenter> presenter_;
};

}  // namespace plat
