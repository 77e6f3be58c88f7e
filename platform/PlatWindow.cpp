/*
 * Runs SDL's video system, a window and the drawing of frames into it. Window::Create starts the
 * video system through StartVideo, which falls back to SDL's dummy driver, and the driver in use
 * then decides whether the window is headless. ShowFrame takes pixels to the screen by way of the
 * Presenter, which makes its renderer and texture on the first frame and keeps them for later
 * ones. Each Window holds one use of the video system, given back when it is destroyed.
 */
#include "platform/PlatWindow.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace plat {

namespace {

bool EnvIs(const char* name, const char* value)
{
    const char* v = std::getenv(name);
    return v && std::strcmp(v, value) == 0;
}

bool EnvSet(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v;
}

bool IsHeadlessDriver(const char* driver)
{
    return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

bool DisplayNamed()
{
    return !EnvIs("MIRAVETH_HEADLESS", "1") && (EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY"));
}

// Starts (or counts one more user of) SDL's video system. The first start
// decides between the display and the dummy driver.
bool StartVideo()
{
    // A running driver is kept; the call only raises SDL's use count, and each success needs its
    // own SDL_QuitSubSystem.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (DisplayNamed() && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        return true;
    // Override priority makes the hint win over an SDL_VIDEODRIVER environment variable. This is
    // also the way on when a named display failed to start.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

Uint32 SdlFormat(Format format)
{
    switch (format) {
    case FMT_A8R8G8B8: return SDL_PIXELFORMAT_ARGB8888;
    // SDL's RGB888 is a 32-bit format with an unused top byte, not a packed 24-bit one.
    case FMT_X8R8G8B8: return SDL_PIXELFORMAT_RGB888;
    case FMT_R5G6B5: return SDL_PIXELFORMAT_RGB565;
    case FMT_X1R5G5B5: return SDL_PIXELFORMAT_RGB555;
    case FMT_A1R5G5B5: return SDL_PIXELFORMAT_ARGB1555;
    case FMT_A4R4G4B4: return SDL_PIXELFORMAT_ARGB4444;
    case FMT_X4R4G4B4: return SDL_PIXELFORMAT_RGB444;
    default: return SDL_PIXELFORMAT_UNKNOWN;
    }
}

}  // namespace

bool HasDisplay()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return !IsHeadlessDriver(SDL_GetCurrentVideoDriver());
    return DisplayNamed();
}

// The renderer and the streaming texture frames go through.
struct Window::Presenter {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
    bool vsync = false;

    ~Presenter()
    {
        // The texture goes first, since destroying a renderer frees its textures too.
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
    }

    bool Prepare(SDL_Window* window, int w, int h, Uint32 f, bool sync)
    {
        if (!renderer) {
            renderer = SDL_CreateRenderer(window, -1, sync ? SDL_RENDERER_PRESENTVSYNC : 0);
            vsync = sync;
            if (!renderer)
                return false;
        }
        // vsync changes only when SDL accepts, so a refused setting is tried again at the next
        // frame.
        if (sync != vsync && SDL_RenderSetVSync(renderer, sync ? 1 : 0) == 0)
            vsync = sync;
        // A texture has a fixed size and format, so a change in either means a new one.
        if (texture && (w != width || h != height || f != format)) {
            SDL_DestroyTexture(texture);
            texture = nullptr;
        }
        if (!texture) {
            texture = SDL_CreateTexture(renderer, f, SDL_TEXTUREACCESS_STREAMING, w, h);
            if (!texture)
                return false;
            // Copies pixels as they are; a format with alpha would otherwise blend the frame with
            // the cleared background.
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
            width = w;
            height = h;
            format = f;
        }
        return true;
    }
};

Window::Window(Token, SDL_Window* window, bool headless)
    : window_(window), headless_(headless), presenter_(std::make_unique<Presenter>())
{
}

std::unique_ptr<Window> Window::Create(std::string_view titleUtf8, int width, int height)
{
    // The size is tested first, so a refusal here holds no use of the video system to give back.
    if (width <= 0 || height <= 0 || !StartVideo())
        return nullptr;
    const bool headless = IsHeadlessDriver(SDL_GetCurrentVideoDriver());
    const std::string title(titleUtf8);
    SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                     headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (!w) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return std::make_unique<Window>(Token{}, w, headless);
}

Window::~Window()
{
    // The reverse order of creation: the renderer belongs to the window, and the window to the
    // video system.
    presenter_.reset();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int Window::Width() const
{
    int w = 0;
    SDL_GetWindowSize(window_, &w, nullptr);
    return w;
}

int Window::Height() const
{
    int h = 0;
    SDL_GetWindowSize(window_, nullptr, &h);
    return h;
}

bool Window::SetFullScreen(bool fullScreen)
{
    if (SDL_SetWindowFullscreen(window_, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return false;
    if (!fullScreen)
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    return true;
}

bool Window::IsFullScreen() const
{
    // The desktop flag contains the plain full-screen bit as well, so the whole mask is compared.
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void Window::Hide() { SDL_HideWindow(window_); }

void Window::ConfineCursor(bool confine) { SDL_SetWindowGrab(window_, confine ? SDL_TRUE : SDL_FALSE); }

bool Window::ShowFrame(const void* pixels, int pitch, int width, int height, Format format, bool vsync)
{
    if (headless_)
        return true;
    const Uint32 sdlFormat = SdlFormat(format);
    if (!pixels || sdlFormat == SDL_PIXELFORMAT_UNKNOWN ||
        !presenter_->Prepare(window_, width, height, sdlFormat, vsync))
        return false;
    if (SDL_UpdateTexture(presenter_->texture, nullptr, pixels, pitch) != 0)
        return false;
    SDL_RenderClear(presenter_->renderer);
    // Null rectangles mean the whole texture over the whole window, which does the scaling.
    SDL_RenderCopy(presenter_->renderer, presenter_->texture, nullptr, nullptr);
    SDL_RenderPresent(presenter_->renderer);
    return true;
}

}  // namespace plat
