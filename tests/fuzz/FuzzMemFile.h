// The fuzz input as a file: one memory file per process, rewritten for each
// input and reachable by path through /proc/self/fd.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

struct FuzzMemFile {
    int fd;
    char path[64];
};

inline const FuzzMemFile& WriteFuzzMemFile(const uint8_t* data, size_t size)
{
    static FuzzMemFile file = [] {
        FuzzMemFile f{memfd_create("fuzz_input", MFD_CLOEXEC), {}};
        std::snprintf(f.path, sizeof f.path, "/proc/self/fd/%d", f.fd);
        return f;
    }();
    if (file.fd < 0 || ftruncate(file.fd, 0) != 0)
        std::abort();
    size_t done = 0;
    while (done < size) {
        const ssize_t w = pwrite(file.fd, data + done, size - done, static_cast<off_t>(done));
        if (w <= 0)
            std::abort();
        done += static_cast<size_t>(w);
    }
    return file;
}
