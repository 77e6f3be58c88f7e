// The talk managers' text-tag and icon callbacks.
#pragma once

#include "game/adv/MessageSettings.h"

// "tume": packed letter spacing (flags 0x8000); "size:N": size N (decimal);
// "red", "white": opaque red, opaque white; "color:C": the colour C read as
// a 32-bit pattern (IDrawObject::ParseColorText). Other tags set nothing;
// names match exactly. The current values are not read.
void ApplyMessageTagOption(const ADV_string& tag, const ADV_string& argument, uint16_t flags, uint32_t colour,
                           uint32_t size, boost::optional<uint16_t>& flagsOverride,
                           boost::optional<uint32_t>& colourOverride, boost::optional<uint32_t>& sizeOverride);

// No image; a 26 x 26 rectangle at (0, 0), white.
CTexture* DefaultIconLookup(const ADV_string& name, CADVRect& source, uint32_t& colour);
