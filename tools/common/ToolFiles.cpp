/*
 * Wraps POSIX file calls so that a caller gets a plain bool, and from the two whole-file functions
 * also an error text that starts with a path. ErrnoText reads the current errno, so it must run
 * before another call can change it. WriteWholeFile sends its bytes through WriteAll; ToSjis
 * stands apart and touches no file.
 */
#include "tools/common/ToolFiles.h"

#include "engine/file/KestaPack.h"
#include "platform/PlatText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace toolfiles {

std::string ErrnoText() { return std::strerror(errno); }

bool ReadWholeFile(const std::string& path, Bytes* out, std::string* error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = path + ": " + ErrnoText();
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = path + ": not a regular file";
        close(fd);
        return false;
    }
    // Checked before the resize, so an oversized file costs no allocation; 4294967295 bytes is the
    // largest size let through.
    if (static_cast<uint64_t>(st.st_size) > 0xFFFFFFFFu) {
        *error = path + ": 4 GiB or larger";
        close(fd);
        return false;
    }
    out->resize(static_cast<size_t>(st.st_size));
    const size_t got = KestaFile::ReadFully(fd, out->data(), out->size(), 0);
    close(fd);
    if (got != out->size()) {
        *error = path + ": could not be read in full";
        return false;
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, p + done, size - done);
        // An interrupted write moved nothing, so it is retried from the same offset; a short write
        // only advances done.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string* error)
{
    const std::string tmp = path + ".tool-tmp";
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = tmp + ": " + ErrnoText();
        return false;
    }
    const bool ok = WriteAll(fd, data, size) && fsync(fd) == 0;
    // The text is taken here because the close below may overwrite errno.
    if (!ok)
        *error = tmp + ": " + ErrnoText();
    // close comes first so the descriptor is released on every path, and rename runs only if
    // everything before it succeeded.
    if (close(fd) != 0 || !ok || rename(tmp.c_str(), path.c_str()) != 0) {
        if (ok)
            *error = path + ": " + ErrnoText();
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool ToSjis(const std::string& utf8, std::string* sjis)
{
    *sjis = plat::Utf8ToCp932(utf8);
    // The converted text stays in *sjis even when the result is false.
    return plat::Cp932ToUtf8(*sjis) == utf8;
}

}  // namespace toolfiles
