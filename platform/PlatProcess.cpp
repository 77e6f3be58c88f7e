#include "platform/PlatProcess.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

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

constexpr long kProcessPollMs = 50;

std::atomic<std::vector<std::vector<std::string>>*> g_spawnRecorder{nullptr};
std::atomic<bool> g_recordedSpawnsStart{true};
std::atomic<void (*)(int)> g_endHook{nullptr};

// Whether `pid` names another process that may be waited for.
bool IsWaitableId(int64_t pid) { return pid > 0 && pid <= INT_MAX && pid != CurrentProcessId(); }

// Whether the process exists; a process that may not be signalled exists too.
bool ProcessExists(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

void SleepPollPeriod()
{
    timespec t{0, kProcessPollMs * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

int OpenPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

}  // namespace

int64_t CurrentProcessId() { return getpid(); }

bool WaitForProcessEndByPolling(int64_t pid)
{
    if (!IsWaitableId(pid) || !ProcessExists(static_cast<pid_t>(pid)))
        return false;
    while (ProcessExists(static_cast<pid_t>(pid)))
        SleepPollPeriod();
    return true;
}

bool WaitForProcessEnd(int64_t pid)
{
    if (!IsWaitableId(pid))
        return false;
    const int fd = OpenPidfd(static_cast<pid_t>(pid));
    if (fd < 0) {
        // No such process (or an id beyond the system's range): nothing to
        // wait for. Any other refusal leaves the polling form.
        if (errno == ESRCH || errno == EINVAL)
            return false;
        return WaitForProcessEndByPolling(pid);
    }
    // The pidfd becomes readable when the process ends.
    pollfd watch{fd, POLLIN, 0};
    while (poll(&watch, 1, -1) < 0 && errno == EINTR) {
    }
    close(fd);
    return true;
}

namespace {

std::atomic<std::vector<SpawnRecord>*> g_programSpawnRecorder{nullptr};

// posix_spawn of `image` in a session of its own, `argv0` and `arguments` as
// its command line; 0 or the errno.
int SpawnImage(const char* image, const std::string& argv0, const std::vector<std::string>& arguments)
{
    std::vector<std::string> strings;
    strings.reserve(arguments.size() + 1);
    strings.push_back(argv0);
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : strings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    if (const int error = posix_spawnattr_init(&attr))
        return error;
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int result = posix_spawn(&child, image, nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    return result;
}

int SpawnSelf(const std::vector<std::string>& arguments)
{
    if (auto* recorder = g_spawnRecorder.load()) {
        recorder->push_back(arguments);
        return g_recordedSpawnsStart ? 0 : EAGAIN;
    }
    std::string program = ExecutablePath();
    if (program.empty())
        program = "/proc/self/exe";
    // /proc/self/exe still names this program's image in the new process
    // until it runs, even when the file has been replaced on disk.
    return SpawnImage("/proc/self/exe", program, arguments);
}

}  // namespace

bool SpawnSelfDetached(const std::vector<std::string>& arguments) { return SpawnSelf(arguments) == 0; }

std::string ExecutablePath()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

int SpawnDetached(const std::string& program, const std::vector<std::string>& arguments)
{
    if (!program.empty() && program == ExecutablePath())
        return SpawnSelf(arguments);
    if (auto* recorder = g_programSpawnRecorder.load()) {
        recorder->push_back(SpawnRecord{program, arguments});
        return 0;
    }
    if (program.empty())
        return ENOENT;
    return SpawnImage(program.c_str(), program, arguments);
}

void SetProgramSpawnRecorder(std::vector<SpawnRecord>* recorder) { g_programSpawnRecorder = recorder; }

void EndProcess(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    if (auto hook = g_endHook.load()) {
        hook(code);
        return;
    }
    std::exit(code);
}

void SetSpawnRecorder(std::vector<std::vector<std::string>>* recorder, bool starts)
{
    g_recordedSpawnsStart = starts;
    g_spawnRecorder = recorder;
}

void SetProcessEndHook(void (*hook)(int code)) { g_endHook = hook; }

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
