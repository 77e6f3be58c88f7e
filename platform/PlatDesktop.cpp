/*
 * Passes cursor and screen saver requests on to SDL, and drops them while SDL's video subsystem is
 * not initialised.
 */
#include "platform/PlatDesktop.h"

#include <SDL.h>

namespace plat {

void ShowCursor(bool show)
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void KeepDisplayAwake(bool on)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    if (on)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

}  // namespace plat
