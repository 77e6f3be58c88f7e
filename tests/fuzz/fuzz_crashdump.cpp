// Crash dumps as mvdump reads them: any bytes through the reader, and what it
// accepts through the maps parser and the report.
#include "platform/PlatCrash.h"
#include "tools/mvdump/DumpReport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    plat::CrashDump dump;
    std::string error;
    if (!plat::ReadCrashDump(data, size, &dump, &error))
        return 0;
    // Every dump the reader accepts has at least its header to describe.
    if (mvdump::DescribeCrashDump(dump).empty())
        std::abort();
    return 0;
}
