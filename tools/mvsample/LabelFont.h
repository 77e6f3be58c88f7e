// A 5 x 7 ASCII font of the project's own for the placeholder images' labels.
#pragma once

#include <cstdint>

namespace mvsample {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// Pen advance and line height at scale 1: one pixel of space after each.
constexpr int kGlyphAdvance = kGlyphWidth + 1;
constexpr int kLineHeight = kGlyphHeight + 1;

// The seven rows of a character's glyph (bit 4 is the leftmost pixel); any
// character outside 0x20 to 0x7E is drawn as '?'.
const uint8_t* LabelGlyph(char c);

}  // namespace mvsample
