// Canvases as PNG files: 8-bit RGBA, not interlaced, a fixed compression
// level and filter, and no time or text chunks, so the bytes depend on the
// pixels and the libpng/zlib versions alone.
#pragma once

#include "tools/mvsample/Canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mvsample {

bool EncodePng(const Canvas& canvas, std::vector<uint8_t>* out, std::string* error);

}  // namespace mvsample
