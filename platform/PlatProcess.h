// The running program: where its executable lives, and the lock that keeps a
// second copy of it from running.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace plat {

// The folder of the running executable (from /proc/self/exe), without a
// trailing '/'; empty when it cannot be read.
std::string ExecutableFolder();

// A lock named by the program (its window title) that one process at a time
// can hold. It is an flock on a file in $XDG_RUNTIME_DIR (when that names a
// folder), else in the temporary folder with the user id in the file name;
// the kernel drops it when the holder ends in any way, SIGKILL included. The
// file stays behind: removing it would race with the next holder.
class InstanceLock {
public:
    enum class Outcome {
        Acquired,       // this process holds the lock now
        HeldElsewhere,  // another holder has it
        Unavailable,    // the lock file cannot be opened or locked
    };

    // On Acquired, `*out` holds the lock until it is destroyed.
    static Outcome Acquire(std::string_view nameUtf8, std::unique_ptr<InstanceLock>* out);
    // The lock file for a name: "kesta-" and the name with every byte other
    // than ASCII letters, digits, '.', '-' and '_' written as %XX, cut and
    // ended by a hash of the whole name when it would be too long for a file
    // name, then ".lock".
    static std::string PathFor(std::string_view nameUtf8);

private:
    struct Token {};  // only Acquire makes locks

public:
    InstanceLock(Token, int fd);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

private:
    int fd_;
};

}  // namespace plat
