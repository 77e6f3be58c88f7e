// Session text of any bytes: read without a crash, and whatever is read is
// written back as text that reads as the same session.
#include "tests/harness/InputSession.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    harness::InputSession session;
    std::string error;
    if (!harness::ParseSession(text, &session, &error))
        return 0;
    const std::string written = harness::FormatSession(session);
    harness::InputSession again;
    if (!harness::ParseSession(written, &again, &error) || harness::FormatSession(again) != written)
        std::abort();
    return 0;
}
