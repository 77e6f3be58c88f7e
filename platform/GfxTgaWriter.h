// Writing TGA image files: the font builder stores its glyph sheets with it,
// and the image reader (GfxImage.h) reads them back.
#pragma once

#include <cstdint>
#include <vector>

namespace plat {

// A run-length encoded TGA file of 16-bit grey + alpha pixels, top row first,
// from `width` x `height` ARGB pixels (rows without padding). Grey is the
// pixel's luma (0.30 R + 0.59 G + 0.11 B, so a grey pixel keeps its level).
// Runs never cross a row. False when a side is 0 or above 65535.
bool EncodeTgaGreyAlpha(uint32_t width, uint32_t height, const uint32_t* argb, std::vector<uint8_t>* file);

}  // namespace plat
