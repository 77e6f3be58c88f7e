// The text mvdump prints for a crash dump: header, registers, the mappings
// that hold the fault address and the instruction pointer, and the stack
// words that point into executable mappings.
#pragma once

#include "platform/PlatCrash.h"

#include <string>

namespace mvdump {

std::string DescribeCrashDump(const plat::CrashDump& dump);

}  // namespace mvdump
