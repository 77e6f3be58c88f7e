// Reads what a window shows on the X server, for the display tests.
#pragma once

#include <cstdint>

struct SDL_Window;

// The 0xRRGGBB colour the X server shows at (x, y) of the window; false
// without X11.
bool ReadWindowPixel(SDL_Window* window, int x, int y, uint32_t* rgb);
