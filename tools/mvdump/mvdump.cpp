// mvdump: prints a crash dump the game wrote beside its program.
//
//   mvdump FILE
//
// Exit status: 0 the dump was read, 1 it could not be (the reason on
// stderr), 2 wrong usage.
#include "platform/PlatCrash.h"
#include "tools/mvdump/DumpReport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Dumps are some 100 KiB; anything far larger is not one of ours.
constexpr long kMaxDumpBytes = 64L * 1024 * 1024;

int Fail(const std::string& message)
{
    std::fprintf(stderr, "mvdump: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: mvdump FILE\n", stderr);
        return 2;
    }
    const std::string path = argv[1];
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return Fail(path + ": " + std::strerror(errno));
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (bytes.size() + n > static_cast<size_t>(kMaxDumpBytes)) {
            std::fclose(file);
            return Fail(path + ": larger than 64 MiB, not a dump");
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError)
        return Fail(path + ": cannot be read");
    plat::CrashDump dump;
    std::string error;
    if (!plat::ReadCrashDump(bytes.data(), bytes.size(), &dump, &error))
        return Fail(path + ": " + error);
    const std::string report = mvdump::DescribeCrashDump(dump);
    std::fwrite(report.data(), 1, report.size(), stdout);
    return 0;
}
