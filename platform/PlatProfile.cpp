/*
 * Reads unsigned numbers out of INI-style text held in memory. Load or FromText fills a
 * ProfileFile with at most kMaxProfileBytes bytes, and GetInt scans that text from the top on each
 * call, with no index kept. Each line is cut off, trimmed, and then tried as a section header or a
 * key=value pair. A file that cannot be read gives empty text, so lookups return their defaults.
 */
#include "platform/PlatProfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// ASCII only and independent of the locale; bytes of multi-byte UTF-8 characters must match
// exactly.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// Takes the next line off `rest`, without its line end.
std::string_view NextLine(std::string_view& rest)
{
    size_t end = 0;
    while (end < rest.size() && rest[end] != '\r' && rest[end] != '\n')
        ++end;
    const std::string_view line = rest.substr(0, end);
    // "\r\n" counts as one line end, and a lone '\r' or '\n' also ends a line. At least one byte
    // goes from a non-empty `rest`, which lets GetInt's loop finish.
    if (end < rest.size() && rest[end] == '\r')
        ++end;
    if (end < rest.size() && rest[end] == '\n')
        ++end;
    rest.remove_prefix(end);
    return line;
}

// The name of a "[name]" line (trimmed); false when the line is no header.
bool SectionName(std::string_view line, std::string_view* name)
{
    if (line.empty() || line.front() != '[')
        return false;
    line.remove_prefix(1);
    // Without a ']' the name runs to the end of the line, so "[abc" names "abc".
    const size_t close = line.find(']');
    *name = Trim(line.substr(0, close));
    return true;
}

// An optional sign and decimal digits, modulo 2^32; 0 without digits.
uint32_t ParseNumber(std::string_view value)
{
    bool negative = false;
    if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    uint32_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            break;
        n = n * 10u + static_cast<uint32_t>(c - '0');
    }
    // Unsigned wrap-around: "-1" gives 4294967295, and "12abc" gives 12.
    return negative ? 0u - n : n;
}

}  // namespace

ProfileFile ProfileFile::Load(const std::string& pathUtf8)
{
    ProfileFile profile;
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; the S_ISREG check then
    // turns such files away.
    const int fd = open(pathUtf8.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return profile;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        std::string bytes(kMaxProfileBytes, '\0');
        size_t got = 0;
        // A read may return fewer bytes than asked, so it repeats until end of file, an error or a
        // full buffer.
        while (got < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
        profile.text_ = std::move(bytes);
    }
    close(fd);
    return profile;
}

ProfileFile ProfileFile::FromText(std::string_view text)
{
    ProfileFile profile;
    profile.text_.assign(text.substr(0, kMaxProfileBytes));
    return profile;
}

uint32_t ProfileFile::GetInt(std::string_view section, std::string_view key, uint32_t defaultValue) const
{
    std::string_view rest = text_;
    static constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (rest.substr(0, kBom.size()) == kBom)
        rest.remove_prefix(kBom.size());
    enum class Where { Before, Inside, After } where = Where::Before;
    while (!rest.empty() && where != Where::After) {
        const std::string_view line = Trim(NextLine(rest));
        std::string_view name;
        if (SectionName(line, &name)) {
            // The first section of that name decides: the next header ends the search, even if it
            // repeats the name.
            if (where == Where::Inside)
                where = Where::After;
            else if (SameName(name, section))
                where = Where::Inside;
            continue;
        }
        if (where != Where::Inside || line.empty() || line.front() == ';')
            continue;
        const size_t equals = line.find('=');
        // The first matching key wins. With no digits after '=' the result is 0, not
        // `defaultValue`.
        if (equals != std::string_view::npos && SameName(Trim(line.substr(0, equals)), key))
            return ParseNumber(Trim(line.substr(equals + 1)));
    }
    return defaultValue;
}

}  // namespace plat
