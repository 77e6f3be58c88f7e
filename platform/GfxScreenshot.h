// Screenshots of the graphics device: any colour surface (the back buffer, a
// render target, a texture level) written as a PNG file.
#pragma once

#include "platform/GfxDevice.h"

#include <string_view>

namespace plat {

// Writes the surface to `pathUtf8`: RGBA when its format has alpha, else
// RGB, 8 bits a channel. Any colour surface can be saved, locked or not and
// lockable or not. GFXERR_INVALIDCALL for a depth surface or a null one,
// RESULT_FAIL when the file cannot be written.
Result SaveSurfacePng(GfxSurface* surface, std::string_view pathUtf8);

}  // namespace plat
