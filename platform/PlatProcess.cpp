#include "platform/PlatProcess.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

// Leaves room under the usual 255-byte file-name limit for the prefix, the
// hash and the extension.
constexpr size_t kMaxEncodedName = 180;

bool IsSafeFileNameByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

std::string EncodeName(std::string_view name)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (IsSafeFileNameByte(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// FNV-1a, 64 bits: tells apart long names that share their first part.
uint64_t HashName(std::string_view name)
{
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// The user's runtime folder, or null when the environment names none.
const char* RuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    return runtime && runtime[0] == '/' && std::filesystem::is_directory(runtime, ec) ? runtime : nullptr;
}

}  // namespace

std::string ExecutableFolder()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::string();
    return exe.parent_path().string();
}

std::string InstanceLock::PathFor(std::string_view nameUtf8)
{
    std::string encoded = EncodeName(nameUtf8);
    if (encoded.size() > kMaxEncodedName) {
        size_t cut = kMaxEncodedName;
        // Never split a %XX escape.
        while (cut > 0 && (encoded[cut - 1] == '%' || (cut > 1 && encoded[cut - 2] == '%')))
            --cut;
        char hash[24];
        std::snprintf(hash, sizeof hash, "-%016llx", static_cast<unsigned long long>(HashName(nameUtf8)));
        encoded = encoded.substr(0, cut) + hash;
    }
    const std::string file = "kesta-" + encoded + ".lock";
    if (const char* runtime = RuntimeFolder())
        return (std::filesystem::path(runtime) / file).string();
    // The temporary folder is shared: the user id keeps users apart.
    std::error_code ec;
    return (std::filesystem::temp_directory_path(ec) / ("kesta-" + std::to_string(getuid()) + "-" + encoded + ".lock"))
        .string();
}

InstanceLock::Outcome InstanceLock::Acquire(std::string_view nameUtf8, std::unique_ptr<InstanceLock>* out)
{
    const std::string path = PathFor(nameUtf8);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Outcome::Unavailable;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Unavailable;
    }
    *out = std::make_unique<InstanceLock>(Token{}, fd);
    return Outcome::Acquired;
}

InstanceLock::InstanceLock(Token, int fd) : fd_(fd) {}

InstanceLock::~InstanceLock() { close(fd_); }

}  // namespace plat
