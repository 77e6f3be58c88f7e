// What the program asks of the desktop beyond its window: the mouse cursor
// over its windows and keeping the display awake while it runs.
#pragma once

namespace plat {

// Shows or hides the mouse cursor while it is over the program's windows.
void ShowCursor(bool show);

// Keeps the screen saver and display power-off away while on (refreshing the
// request when called again); off gives the desktop its idle handling back.
// Needs the video system: does nothing before a window exists.
void KeepDisplayAwake(bool on);

}  // namespace plat
