/*
 * Turns Shift-JIS path names into two forms: an upper-case, backslash-separated key, and the real
 * path of an entry on a case-sensitive disk. The disk search walks the path one component at a
 * time, trying the exact name first and scanning the folder only when that fails. The file, folder
 * and any-entry finders share this walk and differ only in the mode test applied to its result.
 * Nothing is cached, so each call looks at the disk as it is then.
 */
#include "engine/file/KestaFilePath.h"

#include "engine/file/KestaSjis.h"
#include "platform/PlatText.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace KestaFile {

// Each step writes as many bytes as it reads, so the output never overtakes the input and the
// conversion can run in place.
void NormalizeName(char* out, const char* in)
{
    while (*in != '\0') {
        const uint8_t c = static_cast<uint8_t>(*in);
        // A trail byte can lie in the range of "a" to "z", so the pair must skip the folding
        // below: 83 61 stays 83 61, where folding would give 83 41, another character.
        if (Kesta::IsSjisLeadByte(c)) {
            *out++ = *in++;
            if (*in == '\0')
                break;  // a lead byte without its trail: stop at the terminator
            *out++ = *in++;
            continue;
        }
        if (c >= 'a' && c <= 'z')
            *out++ = static_cast<char>(c - 'a' + 'A');
        else if (c == '/')
            *out++ = '\\';
        else
            *out++ = static_cast<char>(c);
        ++in;
    }
    *out = '\0';
}

std::string NormalizeName(const std::string& in)
{
    // The length never grows, so the terminator lands at most on the string's own closing null.
    std::string out(in.size(), '\0');
    NormalizeName(out.data(), in.c_str());
    out.resize(std::strlen(out.c_str()));
    return out;
}

namespace {

bool EqualsIgnoringAsciiCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
        if (x == '\0')
            return true;
    }
}

bool HasHighBytes(const char* s)
{
    for (; *s; ++s)
        if (static_cast<unsigned char>(*s) >= 0x80)
            return true;
    return false;
}

// The name inside `dir` that matches `component` without regard to ASCII case.
bool FindInFolder(const std::string& dir, const std::string& component, std::string* found)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return false;
    bool any = false;
    while (const dirent* e = readdir(d)) {
        if (!EqualsIgnoringAsciiCase(e->d_name, component.c_str()))
            continue;
        // readdir gives no fixed order, so the lowest name is kept to make the result repeatable:
        // for "DATA", "Data" wins over "data" because "D" (0x44) sorts before "d" (0x64).
        if (!any || std::strcmp(e->d_name, found->c_str()) < 0)
            *found = e->d_name;
        any = true;
    }
    closedir(d);
    return any;
}

// The entry named by the path, found as FindLooseFile finds files, with its mode.
bool ResolveLoosePath(const char* sjisPath, std::string* diskPath, mode_t* mode)
{
    if (!sjisPath || *sjisPath == '\0')
        return false;
    // Conversion has to come before splitting: in UTF-8 every byte of a non-ASCII character is
    // 0x80 or above, so a "\" byte found below is a real separator.
    const std::string path = HasHighBytes(sjisPath) ? plat::Cp932ToUtf8(sjisPath) : std::string(sjisPath);

    std::string resolved;  // "" = the current directory
    size_t i = 0;
    if (path[0] == '/' || path[0] == '\\') {
        resolved = "/";
        while (i < path.size() && (path[i] == '/' || path[i] == '\\'))
            ++i;
    }
    bool sawComponent = false;
    while (i < path.size()) {
        size_t end = i;
        while (end < path.size() && path[end] != '/' && path[end] != '\\')
            ++end;
        const std::string component = path.substr(i, end - i);
        i = end;
        while (i < path.size() && (path[i] == '/' || path[i] == '\\'))
            ++i;
        if (component.empty())
            continue;
        sawComponent = true;

        const std::string dir = resolved.empty() ? std::string(".") : resolved;
        std::string candidate = resolved;
        if (!candidate.empty() && candidate.back() != '/')
            candidate += '/';
        struct stat st;
        // With "Data/pl.efk" on disk, "data\PL.efk" fails here twice; the scans of "." and then
        // "Data" supply the stored names.
        if (component == "." || component == ".." || stat((candidate + component).c_str(), &st) == 0) {
            candidate += component;
        } else {
            std::string found;
            if (!FindInFolder(dir, component, &found))
                return false;
            candidate += found;
        }
        resolved = candidate;
    }
    // A path of separators alone, such as "/", names no entry and fails.
    if (!sawComponent)
        return false;
    // "." and ".." were appended unchecked, so the full path is tested here, which also yields the
    // mode.
    struct stat st;
    if (stat(resolved.c_str(), &st) != 0)
        return false;
    *diskPath = std::move(resolved);
    *mode = st.st_mode;
    return true;
}

// The loose path when it names an entry of the kind `isKind` accepts.
bool FindLooseOfKind(const char* sjisPath, bool (*isKind)(mode_t), std::string* diskPath)
{
    std::string resolved;
    mode_t mode = 0;
    if (!ResolveLoosePath(sjisPath, &resolved, &mode) || !isKind(mode))
        return false;
    // A null `diskPath` asks only whether the entry exists.
    if (diskPath)
        *diskPath = std::move(resolved);
    return true;
}

bool IsAny(mode_t) { return true; }
bool IsFile(mode_t mode) { return S_ISREG(mode); }
bool IsFolder(mode_t mode) { return S_ISDIR(mode); }

}  // namespace

bool FindLooseFile(const char* sjisPath, std::string* diskPath)
{
    if (!sjisPath || *sjisPath == '\0')
        return false;
    // A trailing separator names a folder, never a file (looked for in the
    // name on disk: a CP932 trail byte may equal "\").
    const std::string path = HasHighBytes(sjisPath) ? plat::Cp932ToUtf8(sjisPath) : std::string(sjisPath);
    // The walk skips trailing separators, so without this test "a.txt/" would find the file
    // "a.txt".
    if (path.back() == '/' || path.back() == '\\')
        return false;
    return FindLooseOfKind(sjisPath, &IsFile, diskPath);
}

bool FindLoosePath(const char* sjisPath, std::string* diskPath)
{
    return FindLooseOfKind(sjisPath, &IsAny, diskPath);
}

bool FindLooseFolder(const char* sjisPath, std::string* diskPath)
{
    return FindLooseOfKind(sjisPath, &IsFolder, diskPath);
}

int OpenLooseFile(const char* sjisPath, int flags)
{
    std::string disk;
    if (!FindLooseFile(sjisPath, &disk))
        return -1;
    const int fd = open(disk.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    // The entry may have been replaced since the search, so the kind is checked again on the open
    // descriptor itself.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace KestaFile
