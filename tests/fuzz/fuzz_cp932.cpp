// Arbitrary bytes through the text conversions: no crash, no overrun.
#include "platform/PlatText.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string utf8 = plat::Cp932ToUtf8(bytes);
    (void)plat::Utf8ToCp932(utf8);
    (void)plat::Utf8ToCp932(bytes);
    return 0;
}
