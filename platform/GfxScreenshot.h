// Screenshots of the graphics device: any colour surface (the back buffer, a
// render target, a texture level) written as a PNG file.
#pragma once

#include "platform/GfxDevice.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace plat {

// Writes the surface to `pathUtf8`: RGBA when its format has alpha, else
// RGB, 8 bits a channel. Any colour surface can be saved, locked or not and
// lockable or not. GFXERR_INVALIDCALL for a depth surface or a null one,
// RESULT_FAIL when the file cannot be written.
Result SaveSurfacePng(GfxSurface* surface, std::string_view pathUtf8);

// RGBA pixels (8 bits a channel, rows top down) as PNG bytes; empty when
// they cannot be encoded.
std::vector<uint8_t> EncodePngRgba(const uint8_t* rgba, uint32_t width, uint32_t height);

}  // namespace plat
