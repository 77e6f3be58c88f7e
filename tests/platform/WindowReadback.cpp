/*
 * Asks the X server for one pixel of a window. Without X11 support, or when SDL uses another
 * window system, it returns false and leaves the output alone.
 */
#include "tests/platform/WindowReadback.h"

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef MV_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

bool ReadWindowPixel(SDL_Window* window, int x, int y, uint32_t* rgb)
{
#ifdef MV_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    // Waits until the server has handled the drawing requests sent earlier on this connection.
    XSync(display, False);
    XImage* image = XGetImage(display, info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    *rgb = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return true;
#else
    (void)window, (void)x, (void)y, (void)rgb;
    return false;
#endif
}
