// When a chapter scenario has failed: the frame it stopped at printed and the
// last screen kept as a PNG file, for a reader to look at.
#pragma once

#include "tests/harness/Harness.h"

#include <string>

namespace scenario {

// Only when the running test has failed: prints `name`, the frame number and
// the path of the screenshot written into the working folder.
void KeepLastScreenOnFailure(const harness::Harness& game, const std::string& name);

}  // namespace scenario
