// Arbitrary bytes as one save line through every member of the line
// scanner: no crash or write past the conversion buffer, every failure is
// one of the three messages, and every token lies inside the line.
#include "game/save/SaveLineScanner.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <class Call>
void Attempt(Call call)
{
    try {
        call();
    } catch (const char* message) {
        if (message != kSaveLineCountMismatch && message != kSaveLineConvertFailed)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const char* line = bytes.c_str();
    const size_t length = std::strlen(line);
    for (const SaveToken& token : SplitSaveLine(line))
        if (token.data() < line || token.data() + token.size() > line + length)
            std::abort();

    int v[14];
    bool b[3];
    uint32_t u;
    Attempt([&] { ScanSaveLine(line, &v[0]); });
    Attempt([&] { ScanSaveLine(line, &b[0]); });
    Attempt([&] { ScanSaveLine(line, &u); });
    Attempt([&] { ScanSaveLine(line, &v[0], &v[1]); });
    Attempt([&] { ScanSaveLine(line, &b[0], &v[0]); });
    Attempt([&] { ScanSaveLine(line, &v[0], &v[1], &v[2]); });
    Attempt([&] { ScanSaveLine(line, &b[0], &v[0], &b[1]); });
    Attempt([&] { ScanSaveLine(line, &v[0], &v[1], &v[2], &v[3]); });
    Attempt([&] { ScanSaveLine(line, &v[0], &v[1], &v[2], &v[3], &v[4]); });
    Attempt([&] { ScanSaveLine(line, &v[0], &v[1], &v[2], &v[3], &b[2]); });
    Attempt([&] { ScanSaveLine(line, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]); });
    Attempt([&] {
        ScanSaveLine(line, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]);
    });
    Attempt([&] {
        ScanSaveLine(line, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12],
                     &v[13]);
    });
    return 0;
}
