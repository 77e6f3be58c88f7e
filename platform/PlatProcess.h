// The running program: where its executable lives, the lock that keeps a
// second copy of it from running, and the process calls of a restart: its own
// id, waiting for another process, starting itself again and ending.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The folder of the running executable (from /proc/self/exe), without a
// trailing '/'; empty when it cannot be read.
std::string ExecutableFolder();

// This process's id.
int64_t CurrentProcessId();

// Waits, without a time-out, until the process `pid` has ended. Returns false
// at once when there is nothing to wait for: an id that is not positive or
// not a process id, this process itself, or no such process. Watches the
// process through a pidfd; where the system refuses pidfds (some containers)
// it asks every 50 ms whether the process still exists.
bool WaitForProcessEnd(int64_t pid);
// The polling form of the wait, without the pidfd; for tests.
bool WaitForProcessEndByPolling(int64_t pid);

// Starts the running executable (/proc/self/exe) once more with `arguments`
// after the program name, detached: in a session of its own, with this
// process's environment and standard streams. False when it cannot start.
bool SpawnSelfDetached(const std::vector<std::string>& arguments);

// The running executable's path (from /proc/self/exe); empty when it cannot
// be read.
std::string ExecutablePath();

// Starts `program` with `arguments` after its name, detached as
// SpawnSelfDetached starts this program. Returns 0, or the errno of the
// failure (ENOENT for a missing program, EACCES for one that may not run).
// The running executable's own path starts this program's image, recorded
// as SpawnSelfDetached's starts are.
int SpawnDetached(const std::string& program, const std::vector<std::string>& arguments);

// Ends the process with `code` once standard output and error are flushed.
// Returns only while a test hook is set and the hook returns.
void EndProcess(int code);

// For tests. While a recorder is set, SpawnSelfDetached appends its
// arguments to it, starts nothing and reports `starts` as its result; null
// starts processes again.
void SetSpawnRecorder(std::vector<std::vector<std::string>>* recorder, bool starts = true);
// For tests. While a recorder is set, SpawnDetached of another program
// appends the program and its arguments to it and starts nothing.
struct SpawnRecord {
    std::string program;
    std::vector<std::string> arguments;
};
void SetProgramSpawnRecorder(std::vector<SpawnRecord>* recorder);
// While a hook is set, EndProcess calls it instead of ending the process; a
// hook may throw to unwind the caller, or return. Null ends processes again.
void SetProcessEndHook(void (*hook)(int code));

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
