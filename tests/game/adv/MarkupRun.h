// Talk markup from arbitrary bytes, as a script may pass it: parsed, laid
// out as a typing message over the fixed-metric font layer with the talk
// managers' callbacks, then ticked to its end. Shared by the fuzz target
// fuzz_markup and the test that writes and replays its seeds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace markuprun {

// False when the markup was refused (a markup error); never crashes.
bool Run(const uint8_t* data, size_t size);

}  // namespace markuprun
