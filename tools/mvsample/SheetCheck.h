// Refuses a sheet table the generator cannot paint faithfully: a rectangle
// outside its image or of no size, an image above 4096 pixels on a side or
// larger than its rectangles need, two rectangles with the same name and
// index, a part of a cell that no earlier cell covers.
#pragma once

#include "game/shell/SheetRects.h"

#include <string>

namespace mvsample {

constexpr int kMaxImageSide = 4096;

// True when the sheet is sound; otherwise false and a message naming the
// sheet and the rectangle.
bool CheckSheet(const SheetRects::Sheet& sheet, std::string* error);

}  // namespace mvsample
