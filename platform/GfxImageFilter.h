// Scaling a rectangle of decoded ARGB pixels to another size with the image
// filters of GfxImage.h. Internal to the image services.
#pragma once

#include "platform/GfxImage.h"

#include <cstdint>
#include <functional>

namespace plat::img {

// One finished row of the scaled block: its index and `width` ARGB pixels.
using RowSink = std::function<void(uint32_t y, const uint32_t* argb)>;

// The vectors the scaler sums with: the widest the processor has, or the
// ones named (tests compare them). Every choice gives the same bytes.
enum class ScaleVectors { kAuto, kSse2, kAvx2 };

// Scales `from` (inside the image) to width x height and hands out the rows
// top to bottom. `filter` is one of IMAGE_FILTER_NONE to
// IMAGE_FILTER_TRIANGLE. Channels are filtered apart, with weights in steps
// of 1/4096, so the result is the same on every machine.
void ScaleImage(const DecodedImage& image, const Rect& from, uint32_t width, uint32_t height, ImageFilter filter,
                const RowSink& sink, ScaleVectors vectors = ScaleVectors::kAuto);

}  // namespace plat::img
