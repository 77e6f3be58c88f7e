// The talk module's draw effects, draw objects, draw-object container and
// input function layer under arbitrary script-like operations and values.
#include "tests/game/adv/DrawOps.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    drawops::Run(data, size);
    return 0;
}
