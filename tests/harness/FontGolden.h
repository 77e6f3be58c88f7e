// Golden frames of text drawn from fonts built out of IPAGothic: the pixels
// depend on the font file and the FreeType version, so a frame is compared
// only when both are those it was made with (kept beside it as NAME.txt);
// otherwise the comparison is skipped with a note. MV_UPDATE_GOLDEN=1
// rewrites the frame and its note.
#pragma once

#include "platform/GfxDevice.h"

#include <gtest/gtest.h>

#include <string>

namespace harness {

// "face PATH", "sha256 HEX" and "freetype VERSION" lines of the face the
// fonts are built from; empty when IPAGothic is not installed.
std::string FontEnvironment();

// The surface against tests/golden/NAME.png when the font environment is the
// one in tests/golden/NAME.txt.
::testing::AssertionResult MatchesFontGolden(plat::GfxSurface* surface, const std::string& name);
// The back buffer (the last frame drawn) the same way.
::testing::AssertionResult FrameMatchesFontGolden(const std::string& name);

}  // namespace harness
