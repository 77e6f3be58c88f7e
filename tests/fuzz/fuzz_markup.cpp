// Talk markup from a script: parsed, laid out as a typing message with the
// talk managers' callbacks over a fixed-metric font layer, then typed to its
// end and skipped.
#include "tests/game/adv/MarkupRun.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    markuprun::Run(data, size);
    return 0;
}
