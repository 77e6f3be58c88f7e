// The version check's outside data: any bytes as the body of the published
// document (parsed as after the request), as "Version.dat" read from a file,
// and as the address in "UpdateURL.dat" taken apart (no request is made).
#include "game/save/VersionCheck.h"
#include "platform/PlatText.h"
#include "tests/fuzz/FuzzMemFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        if (ParseVersionDocument(bytes) < 0)
            std::abort();  // a negative number is no version
    } catch (const Exception&) {
    }

    g_VersionFilePath = plat::Utf8ToUtf16(WriteFuzzMemFile(data, size).path);
    g_LocalVersion = 0;
    ReadVersionFile();
    // The file layer agrees with the line taken in memory: up to the first
    // LF, a CR before it dropped, no longer than the 64 KiB the reader takes.
    const size_t lineEnd = bytes.find('\n');
    std::string line = bytes.substr(0, lineEnd);
    if (lineEnd != std::string::npos && !line.empty() && line.back() == '\r')
        line.pop_back();
    const size_t kBound = 64 * 1024;
    int64_t expected = 0;
    const bool whole = lineEnd == std::string::npos ? size <= kBound : lineEnd <= kBound;
    if (!(whole && ParseVersionNumber(line, &expected)))
        expected = 0;
    if (g_LocalVersion != expected)
        std::abort();

    const UrlParts parts = CrackUrl(OemToWide(bytes.substr(0, bytes.find('\n'))));
    if (parts.host.size() >= kUrlHostCapacity || parts.path.size() >= kUrlPathCapacity ||
        parts.scheme.size() >= kUrlSchemeCapacity || (!parts.host.empty() && parts.port == 0))
        std::abort();
    return 0;
}
