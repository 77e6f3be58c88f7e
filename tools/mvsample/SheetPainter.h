// Placeholder pictures of the image sheets: every cell of a sheet's table
// painted as the table's look asks (a flat fill with a one-pixel border in
// a colour of its own and a label naming the cell and its numbers, or one
// of the special looks), transparent wherever no cell lies.
#pragma once

#include "game/shell/SheetRects.h"
#include "tools/mvsample/Canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mvsample {

// What was painted for one rectangle, in painting order, for the tests.
struct PaintedCell {
    const SheetRects::Cell* cell;
    int index;
    Box rect;
    bool bordered;  // a one-pixel border of `border` runs round the rectangle
    Rgba border;
    Box label;      // where the label's pixels lie; empty when it has none
};

// The label's words for one rectangle: its title's words, then "x,y" and "wxh".
std::vector<std::string> LabelWords(const SheetRects::Sheet& sheet, const SheetRects::Cell& cell, int index);

// Draws `words` centred in `room`, as large as fits (up to `maxScale`),
// wrapping between words; when they do not fit even at scale 1 the trailing
// words are dropped one by one. Returns where the pixels went (empty when
// nothing fitted).
Box DrawLabel(Canvas* canvas, const Box& room, const std::vector<std::string>& words, Rgba colour, int maxScale);

Canvas PaintSheet(const SheetRects::Sheet& sheet, uint64_t seed, std::vector<PaintedCell>* painted = nullptr);

}  // namespace mvsample
