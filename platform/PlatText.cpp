/*
 * Runs every text conversion through one iconv loop, Convert, which the five public converters
 * call with an encoding pair, a replacement mark and a rule for stepping over bad input. A bad
 * character thus costs a mark, not the whole string. The formatting half builds on that: the
 * ConsolePrint functions end in ConsolePrintToV, which formats CP932 text, converts it to UTF-8
 * and flushes it out. No state is kept between calls.
 */
#include "platform/PlatText.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace plat {
namespace {

// How many input bytes one unconvertible character takes.
using SkipFn = size_t (*)(const char* at, size_t left);

size_t OneByte(const char*, size_t) { return 1; }
size_t OneUtf16Unit(const char*, size_t) { return 2; }
size_t Utf8SequenceLength(const char* at, size_t)
{
    // Tells the length from the lead byte alone: 0xE3 gives 3, while a stray continuation byte
    // such as 0x80 gives 1.
    const unsigned char lead = static_cast<unsigned char>(*at);
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// One conversion through iconv. `replacement` (in the target encoding) is
// written for every input character that cannot be converted, which is
// then skipped as `skip` says.
std::string Convert(const char* to, const char* from, const char* in, size_t inLen,
                    std::string_view replacement, SkipFn skip)
{
    std::string out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    out.reserve(inLen * 2 + 4);
    char* src = const_cast<char*>(in);
    size_t srcLeft = inLen;
    char buffer[512];
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, sizeof buffer - dstLeft);
        if (r != static_cast<size_t>(-1))
            continue;
        // The buffer was full; src already stands after what was converted, so the next pass
        // carries on from there.
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (truncated sequence): skip one unit and mark it.
        out.append(replacement);
        // A character cut off at the end may claim more bytes than remain, such as 3 with 2 left;
        // without the clamp srcLeft would wrap around.
        size_t n = skip(src, srcLeft);
        if (n > srcLeft)
            n = srcLeft;
        src += n;
        srcLeft -= n;
    }
    // A null input asks iconv for any closing bytes a stateful target encoding needs.
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, sizeof buffer - dstLeft);
    iconv_close(cd);
    return out;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932)
{
    return Convert("UTF-8", "CP932", cp932.data(), cp932.size(), "\xEF\xBF\xBD", OneByte);
}

std::string Utf8ToCp932(std::string_view utf8)
{
    return Convert("CP932", "UTF-8", utf8.data(), utf8.size(), "?", Utf8SequenceLength);
}

std::string Utf16ToCp932(std::u16string_view utf16)
{
    return Convert("CP932", "UTF-16LE", reinterpret_cast<const char*>(utf16.data()),
                   utf16.size() * sizeof(char16_t), "?", OneUtf16Unit);
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    return Convert("UTF-8", "UTF-16LE", reinterpret_cast<const char*>(utf16.data()),
                   utf16.size() * sizeof(char16_t), "\xEF\xBF\xBD", OneUtf16Unit);
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    // The mark FD FF is U+FFFD in little-endian byte order. Units are then put together from
    // bytes, so the result does not depend on the host's byte order.
    const std::string bytes = Convert("UTF-16LE", "UTF-8", utf8.data(), utf8.size(), "\xFD\xFF", Utf8SequenceLength);
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return out;
}

std::string FormatTextV(const char* format, va_list args)
{
    // Formatting uses up a va_list, so the first try works on a copy and args stays fresh for a
    // second pass.
    va_list copy;
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    // n leaves out the closing null: 255 characters still fit in small, 256 need big.
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<size_t>(n));
}

std::string FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string s = FormatTextV(format, args);
    va_end(args);
    return s;
}

int ConsolePrintToV(std::FILE* out, const char* format, va_list args)
{
    const std::string utf8 = Cp932ToUtf8(FormatTextV(format, args));
    const size_t written = std::fwrite(utf8.data(), 1, utf8.size(), out);
    std::fflush(out);
    return static_cast<int>(written);
}

int ConsolePrintTo(std::FILE* out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = ConsolePrintToV(out, format, args);
    va_end(args);
    return n;
}

int ConsolePrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = ConsolePrintToV(stdout, format, args);
    va_end(args);
    return n;
}

}  // namespace plat
