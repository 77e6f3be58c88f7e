// Crash dumps: a handler for the signals that mean the program itself went
// wrong (SIGSEGV, SIGBUS, SIGFPE, SIGILL), run on an alternate stack, and
// our own small dump format with its writer and reader.
//
// SIGABRT is not caught: it is how an uncaught C++ exception and a failed
// assertion end the program, and the program's own exceptions leave no dump.
//
// Everything the signal handler reaches (the handler, the clock, the writer)
// is async-signal-safe: no allocation, no stdio, no locale, no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <signal.h>

namespace plat {

// The signals the handler takes.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// The state of a fault as the handler received it.
struct CrashPointers {
    int signal = 0;
    const siginfo_t* info = nullptr;
    const void* context = nullptr;  // the ucontext_t of the faulting thread
};

// Called on the faulting thread, on its alternate stack, with the handler's
// signal blocked. Its result is not used: afterwards the signal always takes
// its course (the previous handler, else the default action).
using CrashHandlerFunction = int (*)(CrashPointers* pointers);

// Installs `handler` for the four signals (SA_SIGINFO | SA_ONSTACK), keeping
// the previous actions, gives the calling thread an alternate signal stack
// and takes the local time's UTC offset for CrashLocalTime. Installing again
// while installed only replaces the function. False when sigaction refused.
bool InstallCrashSignalHandler(CrashHandlerFunction handler);
// Puts the previous actions back and frees the installing thread's stack.
// Does nothing when not installed.
void RemoveCrashSignalHandler();
bool CrashSignalHandlerInstalled();

// An alternate signal stack for the thread that makes it, so that a thread
// whose own stack is used up can still run the handler. A thread that
// already has one of at least kCrashSignalStackSize keeps it. The stack is
// given back when the object goes (only on the thread that made it).
class CrashSignalStack {
public:
    static constexpr size_t kCrashSignalStackSize = 256 * 1024;

    CrashSignalStack();
    ~CrashSignalStack();
    CrashSignalStack(const CrashSignalStack&) = delete;
    CrashSignalStack& operator=(const CrashSignalStack&) = delete;

    // Whether the thread has a usable alternate stack (its own or ours).
    bool Active() const { return active_; }

private:
    bool active_ = false;
    void* mapping_ = nullptr;  // ours, guard page included; null when kept
    size_t mappingSize_ = 0;
    stack_t previous_{};
    long thread_ = 0;
};

// The local time of a dump, from the realtime clock and the UTC offset that
// was in force when the handler was installed (the time zone cannot be read
// safely inside a handler).
struct CrashTime {
    int32_t year = 0;
    int32_t month = 0;  // 1-12
    int32_t day = 0;    // 1-31
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t millisecond = 0;
    int32_t utcOffsetSeconds = 0;
    int64_t unixSeconds = 0;
    int32_t nanoseconds = 0;
};

// Takes the current UTC offset of the local time zone (InstallCrashSignalHandler
// does this too).
void CaptureCrashTimeZone();
CrashTime CrashLocalTime();
// Tests: a fixed realtime clock (seconds since the epoch and nanoseconds),
// or the real one again with null.
void SetCrashClockForTests(const int64_t* unixSeconds, int32_t nanoseconds);
// The civil time of `unixSeconds` shifted by `utcOffsetSeconds`.
CrashTime CrashTimeAt(int64_t unixSeconds, int32_t nanoseconds, int32_t utcOffsetSeconds);

// The calling thread's kernel id.
uint32_t CrashCurrentThreadId();

// ---- The dump format (version 1), little-endian ----
//
// Header, 96 bytes:
//   0  "MVDUMP\0\0"           8  format version (1)     12 header size (96)
//   16 dump kind selector     20 dump type flags
//   24 year (16 bits), 26 month, 27 day, 28 hour, 29 minute, 30 second (8 bits each)
//   32 millisecond (16 bits)  36 UTC offset in seconds (signed)
//   40 process id             44 thread id
//   48 signal number          52 signal code (si_code)
//   56 fault address (64 bits)
//   64 exception record present (0 or 1)
//   68 architecture (1 x86-64; 0 other: the registers section is the raw context)
//   72 realtime seconds (64 bits)  80 nanoseconds  84..95 zero
// Sections follow, each a 16-byte head (kind, 32 bits; zero; length, 64
// bits) and `length` bytes:
//   1 registers: x86-64 rax rbx rcx rdx rsi rdi rbp rsp r8-r15 rip eflags
//     (18 x 64 bits); other architectures the raw machine context
//   2 stack: the address of its first byte (64 bits), then the bytes
//   3 maps: a verbatim copy of /proc/self/maps
//   0 end: length 0, always last; a dump without it was cut short.
constexpr char kCrashDumpMagic[8] = {'M', 'V', 'D', 'U', 'M', 'P', 0, 0};
constexpr uint32_t kCrashDumpVersion = 1;
constexpr uint32_t kCrashDumpHeaderSize = 96;
constexpr size_t kCrashDumpStackBytes = 64 * 1024;
constexpr uint32_t kCrashArchX86_64 = 1;
constexpr uint32_t kCrashArchOther = 0;
constexpr size_t kCrashRegisterCount = 18;
enum CrashSectionKind : uint32_t {
    kCrashSectionEnd = 0,
    kCrashSectionRegisters = 1,
    kCrashSectionStack = 2,
    kCrashSectionMaps = 3,
};
// The x86-64 register names in the section's order.
extern const char* const kCrashRegisterNames[kCrashRegisterCount];

struct CrashDumpRecord {
    int32_t selector = 0;
    uint32_t typeFlags = 0;
    CrashTime time;
    uint32_t processId = 0;
    uint32_t threadId = 0;
    // Null: a dump without exception record (no signal, no registers; the
    // stack is the writer's own).
    const CrashPointers* pointers = nullptr;
};

// Writes a whole dump to `fd` with async-signal-safe calls only. The stack
// is copied through write(2), which reports unreadable memory as EFAULT
// instead of faulting: unreadable pages before the first readable one are
// skipped, the copy ends at the first unreadable page after it. False when a
// write failed (the file then holds what could be written).
bool WriteCrashDumpFile(int fd, const CrashDumpRecord& record);

// Tests: called by the writer after each section it finished (1, 2, 3), on
// the writing thread; null for none.
void SetCrashDumpSectionHook(void (*hook)(int sectionKind));

// ---- Reading ----

struct CrashDump {
    uint32_t version = 0;
    int32_t selector = 0;
    uint32_t typeFlags = 0;
    CrashTime time;
    uint32_t processId = 0;
    uint32_t threadId = 0;
    int32_t signal = 0;
    int32_t signalCode = 0;
    uint64_t faultAddress = 0;
    bool hasExceptionRecord = false;
    uint32_t architecture = 0;

    bool hasRegisters = false;
    uint64_t registers[kCrashRegisterCount] = {};  // x86-64 only
    std::vector<uint8_t> rawContext;               // other architectures

    bool hasStack = false;
    uint64_t stackStart = 0;
    std::vector<uint8_t> stack;

    bool hasMaps = false;
    std::string maps;
};

// Reads a dump from memory. On failure `*error` says why: "not a dump", "not
// a dump of format version 1 (version N)", "cut short at byte N", ...
bool ReadCrashDump(const void* data, size_t size, CrashDump* out, std::string* error);

// One line of /proc/self/maps.
struct CrashMapping {
    uint64_t start = 0;
    uint64_t end = 0;
    std::string permissions;
    uint64_t offset = 0;
    std::string path;
    bool Executable() const { return permissions.size() >= 3 && permissions[2] == 'x'; }
    bool Contains(uint64_t address) const { return address >= start && address < end; }
};
// The well-formed lines of a maps copy; others are passed over.
std::vector<CrashMapping> ParseCrashMaps(std::string_view maps);
// The mapping holding `address`, or null.
const CrashMapping* FindCrashMapping(const std::vector<CrashMapping>& mappings, uint64_t address);

// The name of a signal ("SIGSEGV"), or "signal N".
std::string CrashSignalName(int signal);

}  // namespace plat
