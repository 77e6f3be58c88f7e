/*
 * Catches crash signals, writes crash dumps to a file descriptor and reads them back. A signal
 * claims g_writer, runs the installed handler and then goes on to the action saved in g_previous.
 * A dump is a fixed header followed by sections, each with a 16-byte head, and closed by an end
 * section; the reader walks the same layout, so both sides must change together. The writing side
 * keeps to system calls and stack buffers, because it may run inside a signal handler where the
 * heap may be locked or broken. For the same reason the time zone is looked up at installation.
 */
#include "platform/PlatCrash.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace plat {

// Names by position: entry i names the value that WriteRegisters stores at byte 8 * i, so this
// list and kOrder there must keep the same order.
const char* const kCrashRegisterNames[kCrashRegisterCount] = {
    "rax", "rbx", "rcx", "rdx", "rsi", "rdi", "rbp", "rsp", "r8",
    "r9",  "r10", "r11", "r12", "r13", "r14", "r15", "rip", "eflags",
};

namespace {

constexpr size_t kSignalCount = sizeof kCrashSignals / sizeof kCrashSignals[0];
// Kind in bytes 0 to 3, zeros in 4 to 7, body length in 8 to 15.
constexpr size_t kSectionHeadSize = 16;
// Must stay a power of two, as WriteStack uses it as a bit mask. WriteMaps also puts a buffer of
// this size on the stack it runs on, which may be a small signal stack.
constexpr size_t kCopyChunk = 4096;

// ---- Installation ----

std::atomic<CrashHandlerFunction> g_handler{nullptr};
// Slot i holds the action that kCrashSignals[i] had before installation; it serves both chaining
// and removal.
struct sigaction g_previous[kSignalCount];
bool g_installed = false;
// An alternate signal stack belongs to one thread, so this one covers only the thread that
// installed the handler.
std::unique_ptr<CrashSignalStack> g_installerStack;

// The thread writing a dump now (its kernel id), 0 when none.
std::atomic<uint32_t> g_writer{0};

// Seconds east of UTC, 0 until CaptureCrashTimeZone has run.
std::atomic<int32_t> g_utcOffset{0};
std::atomic<bool> g_testClock{false};
std::atomic<int64_t> g_testSeconds{0};
std::atomic<int32_t> g_testNanoseconds{0};

// Called after a section has been closed, with its kind.
std::atomic<void (*)(int)> g_sectionHook{nullptr};

int SignalIndex(int signal)
{
    for (size_t i = 0; i < kSignalCount; ++i)
        if (kCrashSignals[i] == signal)
            return static_cast<int>(i);
    return -1;
}

void SleepOneMillisecond()
{
    timespec t{0, 1000000L};
    nanosleep(&t, nullptr);
}

// Ends the process by `signal` as if no handler had been there: the default
// action is restored and the signal sent to this thread again. It stays
// pending while the handler runs (the signal is blocked in it) and arrives as
// the handler returns; a fault would also recur on return.
void TakeDefaultAction(int signal)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    // tgkill names this very thread; a plain kill could be delivered to another one.
    syscall(SYS_tgkill, getpid(), CrashCurrentThreadId(), signal);
}

// The signal's course after the dump. True when a previous handler ran and
// returned (the program may go on).
bool ChainToPrevious(int signal, siginfo_t* info, void* context)
{
    // The index leads to the action saved for this signal; a signal outside kCrashSignals has none
    // and takes the default course.
    const int index = SignalIndex(signal);
    if (index < 0) {
        TakeDefaultAction(signal);
        return false;
    }
    const struct sigaction& previous = g_previous[index];
    // SA_SIGINFO tells which of the two handler pointers is in use, and with it how many arguments
    // the handler takes.
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) {
            previous.sa_sigaction(signal, info, context);
            return true;
        }
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return true;
    }
    // An ignored fault would only recur: it ends the process as by default.
    TakeDefaultAction(signal);
    return false;
}

void OnCrashSignal(int signal, siginfo_t* info, void* context)
{
    // The interrupted code may resume after a previous handler returns, perhaps just before it
    // looks at errno, so the value is put back on each way out.
    const int savedErrno = errno;
    const uint32_t self = CrashCurrentThreadId();
    // This test has to come before the exchange below: a writer that faults with another signal
    // would otherwise wait for itself forever.
    if (g_writer.load() == self) {
        // A fault while this thread writes a dump: no second dump.
        TakeDefaultAction(signal);
        errno = savedErrno;
        return;
    }
    uint32_t expected = 0;
    // Only one thread can turn 0 into its own id. If threads 100 and 101 fault together and 100
    // wins, 101 finds 100 stored and waits.
    if (!g_writer.compare_exchange_strong(expected, self)) {
        // Another thread is writing its dump: wait for it, then end.
        while (g_writer.load() != 0)
            SleepOneMillisecond();
        TakeDefaultAction(signal);
        errno = savedErrno;
        return;
    }
    CrashPointers pointers;
    pointers.signal = signal;
    pointers.info = info;
    pointers.context = context;
    if (CrashHandlerFunction handler = g_handler.load())
        handler(&pointers);
    // Held until the end unless a previous handler dealt with the signal, so
    // that threads waiting behind this one never race it to the exit.
    if (ChainToPrevious(signal, info, context))
        g_writer.store(0);
    errno = savedErrno;
}

void RestoreActions(size_t count)
{
    // Only the first `count` slots are put back, so a half-done installation can undo just what it
    // changed.
    for (size_t i = 0; i < count; ++i)
        sigaction(kCrashSignals[i], &g_previous[i], nullptr);
}

// ---- Writing ----

void Put16(uint8_t* at, uint32_t v)
{
    // Shifts fix the order as low byte first whatever the machine's own: 0x0102 is stored as 02
    // 01. Higher bits are dropped.
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

void Put64(uint8_t* at, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// write(2) by system call: the sanitizers' wrappers would check the source
// bytes, and the stack copy reads bytes no shadow memory vouches for.
long RawWrite(int fd, const void* data, size_t size) { return syscall(SYS_write, fd, data, size); }

long RawRead(int fd, void* data, size_t size) { return syscall(SYS_read, fd, data, size); }

// A write may take fewer bytes than offered, so the loop goes on from where it stopped. A result
// of 0 counts as failure, or the loop might never end.
bool WriteAll(int fd, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const long n = RawWrite(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A section whose length is known only once its bytes are written: the head
// goes first with length 0 and is mended at the end.
class Section {
public:
    // The descriptor must be seekable. On a pipe lseek gives -1, ok_ stays false and nothing is
    // written.
    Section(int fd, uint32_t kind) : fd_(fd)
    {
        head_ = lseek(fd, 0, SEEK_CUR);
        uint8_t head[kSectionHeadSize] = {};
        Put32(head, kind);
        ok_ = head_ >= 0 && WriteAll(fd, head, sizeof head);
    }
    // The first failure sticks: later calls write nothing, and Close reports it.
    bool Put(const void* data, size_t size)
    {
        if (!ok_ || !WriteAll(fd_, data, size))
            return ok_ = false;
        length_ += size;
        return true;
    }
    // Counts bytes the caller wrote straight to the file.
    void Count(size_t size) { length_ += size; }
    bool Ok() const { return ok_; }
    int Fd() const { return fd_; }
    // Mends the length (and `extra` bytes after the head) and moves back to
    // the end of the file.
    bool Close(const uint8_t* extra = nullptr, size_t extraSize = 0)
    {
        if (head_ < 0)
            return false;
        // Room for the 8 length bytes and at most 16 extra ones, which lie right behind the head
        // in the file.
        uint8_t mend[8 + 16];
        Put64(mend, length_);
        if (extraSize > 16)
            extraSize = 16;
        if (extra)
            std::memcpy(mend + 8, extra, extraSize);
        // Offset 8 skips the kind and the zeros. The extra bytes overwrite ones already written
        // and counted, so length_ does not grow here.
        const bool mended = lseek(fd_, head_ + 8, SEEK_SET) >= 0 && WriteAll(fd_, mend, 8 + extraSize);
        const bool atEnd = lseek(fd_, 0, SEEK_END) >= 0;
        // The length is mended even after a failed Put, but the failure is still returned.
        return ok_ && mended && atEnd;
    }

private:
    int fd_;
    // File offset of this section's head, or -1 where the descriptor cannot seek.
    off_t head_ = -1;
    uint64_t length_ = 0;
    bool ok_ = false;
};

void CallSectionHook(int kind)
{
    if (auto hook = g_sectionHook.load())
        hook(kind);
}

struct FaultState {
    int signal = 0;
    int code = 0;
    uint64_t address = 0;
    uint64_t stackPointer = 0;
    // Keeps a stack pointer that could not be read apart from one that is really 0.
    bool hasStackPointer = false;
};

// Fields without a source stay zero: null pointers, or a null info or context, are allowed.
FaultState ReadFault(const CrashPointers* pointers)
{
    FaultState state;
    if (!pointers)
        return state;
    state.signal = pointers->signal;
    if (pointers->info) {
        state.code = pointers->info->si_code;
        state.address = reinterpret_cast<uintptr_t>(pointers->info->si_addr);
    }
    if (pointers->context) {
        const ucontext_t* uc = static_cast<const ucontext_t*>(pointers->context);
#if defined(__x86_64__)
        state.stackPointer = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RSP]);
        state.hasStackPointer = true;
#elif defined(__aarch64__)
        state.stackPointer = uc->uc_mcontext.sp;
        state.hasStackPointer = true;
#else
        (void)uc;
#endif
    }
    return state;
}

uint32_t Architecture()
{
#if defined(__x86_64__)
    return kCrashArchX86_64;
#else
    return kCrashArchOther;
#endif
}

// The offsets are the file format and are matched one by one in ReadHeader. Bytes not set here,
// such as 31, 34 and 35, stay zero.
bool WriteHeader(int fd, const CrashDumpRecord& record, const FaultState& fault)
{
    uint8_t h[kCrashDumpHeaderSize] = {};
    std::memcpy(h, kCrashDumpMagic, sizeof kCrashDumpMagic);
    Put32(h + 8, kCrashDumpVersion);
    Put32(h + 12, kCrashDumpHeaderSize);
    Put32(h + 16, static_cast<uint32_t>(record.selector));
    Put32(h + 20, record.typeFlags);
    const CrashTime& t = record.time;
    Put16(h + 24, static_cast<uint32_t>(t.year));
    h[26] = static_cast<uint8_t>(t.month);
    h[27] = static_cast<uint8_t>(t.day);
    h[28] = static_cast<uint8_t>(t.hour);
    h[29] = static_cast<uint8_t>(t.minute);
    h[30] = static_cast<uint8_t>(t.second);
    Put16(h + 32, static_cast<uint32_t>(t.millisecond));
    // Negative values survive the unsigned cast: -18000 is stored as 0xFFFFB9B0, and ReadHeader
    // casts it back.
    Put32(h + 36, static_cast<uint32_t>(t.utcOffsetSeconds));
    Put32(h + 40, record.processId);
    Put32(h + 44, record.threadId);
    Put32(h + 48, static_cast<uint32_t>(fault.signal));
    Put32(h + 52, static_cast<uint32_t>(fault.code));
    Put64(h + 56, fault.address);
    Put32(h + 64, record.pointers ? 1 : 0);
    Put32(h + 68, Architecture());
    Put64(h + 72, static_cast<uint64_t>(t.unixSeconds));
    Put32(h + 80, static_cast<uint32_t>(t.nanoseconds));
    return WriteAll(fd, h, sizeof h);
}

bool WriteRegisters(int fd, const CrashPointers* pointers)
{
    // Without a context there is no section at all, and that is no failure; the reader then leaves
    // hasRegisters unset.
    if (!pointers || !pointers->context)
        return true;
    const ucontext_t* uc = static_cast<const ucontext_t*>(pointers->context);
    Section section(fd, kCrashSectionRegisters);
#if defined(__x86_64__)
    // The kernel's gregs are in another order, so each is picked by its index to match
    // kCrashRegisterNames.
    static constexpr int kOrder[kCrashRegisterCount] = {
        REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RSI, REG_RDI, REG_RBP, REG_RSP, REG_R8,
        REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15, REG_RIP, REG_EFL,
    };
    uint8_t bytes[kCrashRegisterCount * 8];
    for (size_t i = 0; i < kCrashRegisterCount; ++i)
        Put64(bytes + 8 * i, static_cast<uint64_t>(uc->uc_mcontext.gregs[kOrder[i]]));
    section.Put(bytes, sizeof bytes);
#else
    // Elsewhere the machine context goes out as it is; the reader sees the architecture field and
    // keeps the bytes raw.
    section.Put(&uc->uc_mcontext, sizeof uc->uc_mcontext);
#endif
    const bool ok = section.Close();
    CallSectionHook(kCrashSectionRegisters);
    return ok;
}

// Up to kCrashDumpStackBytes from `from` upwards, a page at a time.
bool WriteStack(int fd, uint64_t from)
{
    // The stack is passed straight to write, so the kernel checks each page: an unreadable one
    // gives EFAULT instead of a second fault in this thread.
    Section section(fd, kCrashSectionStack);
    // Holds the place of the start address, which is known only after the loop; Close writes it
    // over these bytes.
    const uint8_t placeholder[8] = {};
    section.Put(placeholder, sizeof placeholder);
    // An address near the top would wrap round when the limit is added, so the end is held at
    // UINT64_MAX.
    const uint64_t end = from + kCrashDumpStackBytes < from ? UINT64_MAX : from + kCrashDumpStackBytes;
    uint64_t start = from;
    uint64_t copied = 0;
    for (uint64_t at = from; section.Ok() && at < end;) {
        // The next page boundary above `at`: from 0x1238, the mask gives 0x1FFF and adding one
        // gives 0x2000, so the first piece has 0xDC8 bytes and later ones are whole pages. In the
        // topmost page the sum wraps to 0.
        uint64_t next = (at | (kCopyChunk - 1)) + 1;
        if (next > end || next == 0)
            next = end;
        const long n = RawWrite(fd, reinterpret_cast<const void*>(static_cast<uintptr_t>(at)),
                                static_cast<size_t>(next - at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EFAULT && copied == 0) {
            // After a stack overflow the stack pointer may lie in an unmapped guard page; whole
            // pages are skipped until one can be read.
            start = at = next;  // not readable yet: the copy begins further up
            continue;
        }
        // Once bytes have been copied, an unreadable page marks the end of the stack. The section
        // keeps what it has and is not failed for it.
        if (n <= 0)
            break;
        section.Count(static_cast<size_t>(n));
        copied += static_cast<uint64_t>(n);
        // Going on after a short write would leave a gap, and the reader takes the bytes as one
        // unbroken run from the start address.
        if (static_cast<uint64_t>(n) < next - at)
            break;
        at = next;
    }
    // Nothing was readable and the loop has moved start upwards, so the address asked for is
    // recorded with no bytes behind it.
    if (copied == 0)
        start = from;
    uint8_t startBytes[8];
    Put64(startBytes, start);
    const bool ok = section.Close(startBytes, sizeof startBytes);
    CallSectionHook(kCrashSectionStack);
    return ok;
}

bool WriteMaps(int fd)
{
    Section section(fd, kCrashSectionMaps);
    // If the list cannot be opened, an empty section is still written, so the reader sees that it
    // was tried.
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        uint8_t buffer[kCopyChunk];
        for (;;) {
            const long n = RawRead(maps, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || !section.Put(buffer, static_cast<size_t>(n)))
                break;
        }
        close(maps);
    }
    const bool ok = section.Close();
    CallSectionHook(kCrashSectionMaps);
    return ok;
}

bool WriteEnd(int fd)
{
    // The length stays 0. The reader stops at this head, and a file that ends without it is
    // reported as cut short.
    uint8_t head[kSectionHeadSize] = {};
    Put32(head, kCrashSectionEnd);
    return WriteAll(fd, head, sizeof head);
}

// ---- Reading ----

uint32_t Get16(const uint8_t* at) { return at[0] | (static_cast<uint32_t>(at[1]) << 8); }

uint32_t Get32(const uint8_t* at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | at[i];
    return v;
}

uint64_t Get64(const uint8_t* at)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | at[i];
    return v;
}

bool Fail(std::string* error, const std::string& text)
{
    // Returns false on each path so that callers can write `return Fail(...)`; a null error just
    // drops the text.
    if (error)
        *error = text;
    return false;
}

std::string CutShort(size_t at) { return "cut short at byte " + std::to_string(at); }

// The caller must have checked that kCrashDumpHeaderSize bytes are there.
void ReadHeader(const uint8_t* h, CrashDump* d)
{
    d->version = Get32(h + 8);
    d->selector = static_cast<int32_t>(Get32(h + 16));
    d->typeFlags = Get32(h + 20);
    d->time.year = static_cast<int32_t>(Get16(h + 24));
    d->time.month = h[26];
    d->time.day = h[27];
    d->time.hour = h[28];
    d->time.minute = h[29];
    d->time.second = h[30];
    d->time.millisecond = static_cast<int32_t>(Get16(h + 32));
    d->time.utcOffsetSeconds = static_cast<int32_t>(Get32(h + 36));
    d->processId = Get32(h + 40);
    d->threadId = Get32(h + 44);
    d->signal = static_cast<int32_t>(Get32(h + 48));
    d->signalCode = static_cast<int32_t>(Get32(h + 52));
    d->faultAddress = Get64(h + 56);
    d->hasExceptionRecord = Get32(h + 64) != 0;
    d->architecture = Get32(h + 68);
    d->time.unixSeconds = static_cast<int64_t>(Get64(h + 72));
    d->time.nanoseconds = static_cast<int32_t>(Get32(h + 80));
}

// One section's bytes into the dump; false with the reason on a bad one.
bool ReadSection(uint32_t kind, const uint8_t* p, size_t length, size_t at, CrashDump* d, std::string* error)
{
    // `p` is the start of the body, while `at` is the offset of the section's head and serves only
    // the messages.
    const std::string where = " at byte " + std::to_string(at);
    switch (kind) {
    case kCrashSectionRegisters:
        if (d->hasRegisters)
            return Fail(error, "a second registers section" + where);
        // Relies on the header having been read first, since the architecture decides how the
        // bytes are understood.
        if (d->architecture == kCrashArchX86_64) {
            if (length != kCrashRegisterCount * 8)
                return Fail(error, "registers section of " + std::to_string(length) + " bytes" + where);
            for (size_t i = 0; i < kCrashRegisterCount; ++i)
                d->registers[i] = Get64(p + 8 * i);
        } else {
            d->rawContext.assign(p, p + length);
        }
        d->hasRegisters = true;
        return true;
    case kCrashSectionStack:
        if (d->hasStack)
            return Fail(error, "a second stack section" + where);
        if (length < 8)
            return Fail(error, "stack section without its address" + where);
        // The first 8 bytes are the address and the rest is stack: a length of 8 gives an empty
        // stack, which is valid.
        d->stackStart = Get64(p);
        d->stack.assign(p + 8, p + length);
        d->hasStack = true;
        return true;
    case kCrashSectionMaps:
        if (d->hasMaps)
            return Fail(error, "a second maps section" + where);
        d->maps.assign(reinterpret_cast<const char*>(p), length);
        d->hasMaps = true;
        return true;
    default:
        return true;  // a kind this reader does not know: passed over
    }
}

bool ParseHex(std::string_view text, uint64_t* out)
{
    // Sixteen digits fill 64 bits exactly, so the shift below never pushes a digit out.
    if (text.empty() || text.size() > 16)
        return false;
    uint64_t v = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // For "7f": 7, then 7 * 16 + 15 = 127.
        v = (v << 4) | static_cast<uint64_t>(digit);
    }
    *out = v;
    return true;
}

// The next field of a maps line separated by spaces; empty at the end.
std::string_view NextField(std::string_view* line)
{
    size_t begin = line->find_first_not_of(' ');
    if (begin == std::string_view::npos) {
        *line = std::string_view();
        return std::string_view();
    }
    size_t end = line->find(' ', begin);
    if (end == std::string_view::npos)
        end = line->size();
    const std::string_view field = line->substr(begin, end - begin);
    // The separating space stays in the line; the next call skips it along with any others.
    line->remove_prefix(end);
    return field;
}

// For "7f00-8f00 r-xp 1000 08:01 42  /lib/a b.so" this gives start 0x7f00, end 0x8f00, offset
// 0x1000 and the path "/lib/a b.so". On failure `out` may be partly filled.
bool ParseMapsLine(std::string_view line, CrashMapping* out)
{
    const std::string_view range = NextField(&line);
    const std::string_view perms = NextField(&line);
    const std::string_view offset = NextField(&line);
    const std::string_view device = NextField(&line);
    const std::string_view inode = NextField(&line);
    const size_t dash = range.find('-');
    if (dash == std::string_view::npos || perms.size() != 4 || device.empty() || inode.empty())
        return false;
    if (!ParseHex(range.substr(0, dash), &out->start) || !ParseHex(range.substr(dash + 1), &out->end) ||
        !ParseHex(offset, &out->offset) || out->end < out->start)
        return false;
    out->permissions = std::string(perms);
    // The path is the rest of the line and not a field, since it may contain spaces. Anonymous
    // mappings have none.
    const size_t pathStart = line.find_first_not_of(' ');
    out->path = pathStart == std::string_view::npos ? std::string() : std::string(line.substr(pathStart));
    return true;
}

}  // namespace

// ---- Installation ----

bool InstallCrashSignalHandler(CrashHandlerFunction handler)
{
    // Set before the signals are hooked, so that a crash in between already finds it.
    g_handler = handler;
    // A second call only swaps the handler. Saving the actions again would record OnCrashSignal as
    // its own predecessor, and chaining would then call itself without end.
    if (g_installed)
        return true;
    CaptureCrashTimeZone();
    g_installerStack = std::make_unique<CrashSignalStack>();
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = &OnCrashSignal;
    // SA_ONSTACK lets the handler run after a stack overflow, when the thread's normal stack has
    // no room left.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignalCount; ++i) {
        if (sigaction(kCrashSignals[i], &action, &g_previous[i]) != 0) {
            // Slots 0 to i - 1 were changed; the failed one was not.
            RestoreActions(i);
            g_installerStack.reset();
            g_handler = nullptr;
            return false;
        }
    }
    g_installed = true;
    return true;
}

void RemoveCrashSignalHandler()
{
    if (!g_installed)
        return;
    // The actions go back before the signal stack is freed, so that OnCrashSignal is no longer
    // hooked when its stack goes. Call this on the installing thread, as the stack's destructor
    // does nothing on another.
    RestoreActions(kSignalCount);
    g_installed = false;
    g_handler = nullptr;
    g_installerStack.reset();
}

bool CrashSignalHandlerInstalled() { return g_installed; }

CrashSignalStack::CrashSignalStack() : thread_(CrashCurrentThreadId())
{
    // A stack already set up and large enough is kept. mapping_ is then not set, and the
    // destructor leaves that stack alone.
    if (sigaltstack(nullptr, &previous_) == 0 && !(previous_.ss_flags & SS_DISABLE) &&
        previous_.ss_size >= kCrashSignalStackSize) {
        active_ = true;  // the thread's own stack serves
        return;
    }
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // One page more than the stack needs, for the guard.
    mappingSize_ = kCrashSignalStackSize + page;
    void* mapping = mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return;
    // A guard page below: a handler that overruns faults instead of writing
    // over whatever lies beneath.
    mprotect(mapping, page, PROT_NONE);
    stack_t stack{};
    // Stacks grow downwards, so the usable part begins above the guard page and an overrun runs
    // into it.
    stack.ss_sp = static_cast<char*>(mapping) + page;
    stack.ss_size = kCrashSignalStackSize;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(mapping, mappingSize_);
        return;
    }
    // Set only once the stack is in use: the destructor takes it as the sign that there is
    // something to undo.
    mapping_ = mapping;
    active_ = true;
}

CrashSignalStack::~CrashSignalStack()
{
    if (!mapping_)
        return;
    // Another thread cannot take this thread's stack away: the memory stays.
    if (static_cast<long>(CrashCurrentThreadId()) != thread_)
        return;
    stack_t current{};
    // SS_ONSTACK means that this very code is running on the signal stack; unmapping it would take
    // away the memory under the current call.
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_ONSTACK))
        return;
    // The difference is the guard page, so this is the address given to sigaltstack. If another
    // stack has been set since, it is left in place.
    if (current.ss_sp == static_cast<char*>(mapping_) + (mappingSize_ - kCrashSignalStackSize)) {
        stack_t restore = previous_;
        if (restore.ss_flags & SS_DISABLE) {
            restore = stack_t{};
            restore.ss_flags = SS_DISABLE;
        }
        sigaltstack(&restore, nullptr);
    }
    // Last, so that the kernel no longer points at this memory when it goes.
    munmap(mapping_, mappingSize_);
}

uint32_t CrashCurrentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

// ---- Time ----

void CaptureCrashTimeZone()
{
    // localtime_r may take locks and read zone files, which a signal handler must not do. A later
    // change to or from summer time is not followed until this is called again.
    const time_t now = time(nullptr);
    tm local{};
    g_utcOffset = localtime_r(&now, &local) ? static_cast<int32_t>(local.tm_gmtoff) : 0;
}

void SetCrashClockForTests(const int64_t* unixSeconds, int32_t nanoseconds)
{
    if (unixSeconds) {
        // The values are stored before the flag, so whoever sees the flag set for the first time
        // also sees them.
        g_testSeconds = *unixSeconds;
        g_testNanoseconds = nanoseconds;
    }
    g_testClock = unixSeconds != nullptr;
}

// Plain integer arithmetic without library calls, so it can be used in a signal handler.
CrashTime CrashTimeAt(int64_t unixSeconds, int32_t nanoseconds, int32_t utcOffsetSeconds)
{
    CrashTime t;
    t.unixSeconds = unixSeconds;
    t.nanoseconds = nanoseconds;
    t.utcOffsetSeconds = utcOffsetSeconds;
    t.millisecond = nanoseconds / 1000000;
    const int64_t local = unixSeconds + utcOffsetSeconds;
    int64_t days = local / 86400;
    int64_t secondOfDay = local % 86400;
    // Division rounds towards zero, so times before 1970 need a step back: -1 gives day 0 and
    // second -1, mended to day -1 and second 86399, which is 23:59:59.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    t.hour = static_cast<int32_t>(secondOfDay / 3600);
    t.minute = static_cast<int32_t>(secondOfDay / 60 % 60);
    t.second = static_cast<int32_t>(secondOfDay % 60);
    // Days since 1970-01-01 to a proleptic Gregorian date, in eras of 400 years.
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    // Takes out the leap days before dividing: (135080 - 92 + 3 - 0) / 365 = 369.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    // Counted from 1 March: 135080 - (134685 + 92 - 3) = 306.
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // From March on, each five months have 153 days. Day 306 gives 1532 / 153 = 10, which is
    // January, and the next line gives day 306 - 306 + 1 = 1.
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;  // March is 0
    t.day = static_cast<int32_t>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    t.month = static_cast<int32_t>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February close the year that began the March before, so they add one: 369 + 1600
    // + 1 = 1970.
    t.year = static_cast<int32_t>(yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0));
    return t;
}

CrashTime CrashLocalTime()
{
    int64_t seconds;
    int32_t nanoseconds;
    if (g_testClock.load()) {
        seconds = g_testSeconds.load();
        nanoseconds = g_testNanoseconds.load();
    } else {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        seconds = now.tv_sec;
        nanoseconds = static_cast<int32_t>(now.tv_nsec);
    }
    return CrashTimeAt(seconds, nanoseconds, g_utcOffset.load());
}

// ---- Writing ----

bool WriteCrashDumpFile(int fd, const CrashDumpRecord& record)
{
    const FaultState fault = ReadFault(record.pointers);
    // Each later step stands to the left of `&& ok`, so it runs even after a failure and the dump
    // holds as much as could be written.
    bool ok = WriteHeader(fd, record, fault);
    ok = WriteRegisters(fd, record.pointers) && ok;
    uint64_t from = fault.stackPointer;
    if (!record.pointers) {
        // No faulting context: the writer's own stack stands in for it.
        volatile uint8_t here = 0;
        // The address of a local lies in the current frame, so the copy upwards from it covers the
        // callers.
        from = reinterpret_cast<uintptr_t>(&here);
    }
    // With a context whose stack pointer cannot be read on this architecture, the stack section is
    // left out.
    if (!record.pointers || fault.hasStackPointer)
        ok = WriteStack(fd, from) && ok;
    ok = WriteMaps(fd) && ok;
    return WriteEnd(fd) && ok;
}

void SetCrashDumpSectionHook(void (*hook)(int sectionKind)) { g_sectionHook = hook; }

// ---- Reading ----

bool ReadCrashDump(const void* data, size_t size, CrashDump* out, std::string* error)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (size < sizeof kCrashDumpMagic || std::memcmp(bytes, kCrashDumpMagic, sizeof kCrashDumpMagic) != 0)
        return Fail(error, "not a dump");
    // The version and header size end at byte 16, so this much is needed before either is read.
    if (size < 16)
        return Fail(error, CutShort(size));
    // Filled here and moved out only at the end, so the caller's object is untouched when reading
    // fails.
    CrashDump dump;
    dump.version = Get32(bytes + 8);
    if (dump.version != kCrashDumpVersion)
        return Fail(error, "not a dump of format version " + std::to_string(kCrashDumpVersion) + " (version " +
                               std::to_string(dump.version) + ")");
    const uint32_t headerSize = Get32(bytes + 12);
    // A longer header is accepted: sections start at headerSize, so the extra bytes are passed
    // over.
    if (headerSize < kCrashDumpHeaderSize)
        return Fail(error, "header of " + std::to_string(headerSize) + " bytes, less than " +
                               std::to_string(kCrashDumpHeaderSize));
    if (size < headerSize)
        return Fail(error, CutShort(size));
    ReadHeader(bytes, &dump);
    size_t at = headerSize;
    for (;;) {
        // `at` never exceeds size, so the subtraction cannot wrap.
        if (size - at < kSectionHeadSize)
            return Fail(error, CutShort(size));
        const uint32_t kind = Get32(bytes + at);
        const uint64_t length = Get64(bytes + at + 8);
        const size_t body = at + kSectionHeadSize;
        if (kind == kCrashSectionEnd)
            break;
        // Compared with the bytes left instead of adding to body, since a huge length from the
        // file could overflow the sum. This also keeps `at` within size for the next round.
        if (length > size - body)
            return Fail(error, "section " + std::to_string(kind) + " at byte " + std::to_string(at) + " runs past the end: " +
                                   CutShort(size));
        if (!ReadSection(kind, bytes + body, static_cast<size_t>(length), at, &dump, error))
            return false;
        at = body + static_cast<size_t>(length);
    }
    *out = std::move(dump);
    return true;
}

std::vector<CrashMapping> ParseCrashMaps(std::string_view maps)
{
    std::vector<CrashMapping> mappings;
    while (!maps.empty()) {
        const size_t newline = maps.find('\n');
        // Without a newline, find gives npos and substr takes all that is left, so a last line
        // without one still counts.
        const std::string_view line = maps.substr(0, newline);
        maps.remove_prefix(newline == std::string_view::npos ? maps.size() : newline + 1);
        CrashMapping mapping;
        // Lines that do not parse, such as one cut off in the middle, are skipped and the rest are
        // kept.
        if (ParseMapsLine(line, &mapping))
            mappings.push_back(std::move(mapping));
    }
    return mappings;
}

const CrashMapping* FindCrashMapping(const std::vector<CrashMapping>& mappings, uint64_t address)
{
    // The first match wins. The pointer leads into the caller's vector and holds only while that
    // is unchanged.
    for (const CrashMapping& m : mappings)
        if (m.Contains(address))
            return &m;
    return nullptr;
}

std::string CrashSignalName(int signal)
{
    static const struct {
        int number;
        const char* name;
    } kNames[] = {{SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"},
                  {SIGABRT, "SIGABRT"}, {SIGTRAP, "SIGTRAP"}, {SIGSYS, "SIGSYS"}};
    for (const auto& row : kNames)
        if (row.number == signal)
            return row.name;
    // Signals outside the table keep their number: 15 gives "signal 15".
    return "signal " + std::to_string(signal);
}

}  // namespace plat
