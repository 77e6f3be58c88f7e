// A small program that installs the game's crash handler and then goes wrong
// in a chosen way, for the crash-dump tests:
//
//   mv_crash_child MODE FOLDER [UNIX_SECONDS MILLISECONDS]
//
// FOLDER stands in for the program folder; with a time, the dump is named
// after that instant (in the zone of TZ). It prints "installed\n" once the
// handler is in place. Built without the undefined-behaviour sanitizer, so
// that every fault reaches the handler as a signal.
#include "engine/core/Kesta.h"
#include "engine/core/KestaBoot.h"
#include "game/save/CrashDump.h"
#include "game/save/VersionCheck.h"
#include "game/shell/GameShell.h"

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

volatile int* volatile g_nowhere = nullptr;
volatile int g_zero = 0;
volatile bool g_stopRecursion = false;  // never set: the recursion has no end

void Say(const char* text) { (void)!write(STDOUT_FILENO, text, std::strlen(text)); }

void WriteThroughNull() { *g_nowhere = 1; }

// Each frame keeps a buffer the compiler cannot drop, so the recursion cannot
// become a loop.
int Recurse(int depth)
{
    volatile char frame[256];
    frame[0] = static_cast<char>(depth);
    if (g_stopRecursion)
        return frame[0];
    return Recurse(depth + 1) + frame[0];
}

void DivideByZero()
{
    volatile int result = 7 / g_zero;
    (void)result;
}

// Touches a page of a file mapping that lies past the end of the file.
void BusError()
{
    char path[] = "/tmp/mv_crash_bus_XXXXXX";
    const int fd = mkstemp(path);
    unlink(path);
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    static_cast<volatile char*>(page)[0] = 1;
}

void BadStackPointer()
{
#if defined(__x86_64__)
    // The stack pointer in the unmapped first page, then a push through it.
    asm volatile("mov $8, %%rsp\n\tpush %%rax" ::: "memory");
#else
    WriteThroughNull();
#endif
}

// malloc_stats holds the main arena's lock while it prints to stderr; a
// stderr whose writes fault makes the fault happen under that lock. A
// handler that allocated would wait for it for ever.
ssize_t FaultingWrite(void*, const char*, size_t)
{
    WriteThroughNull();
    return 0;
}

void FaultUnderAllocatorLock()
{
    free(malloc(64));  // the arena exists
    cookie_io_functions_t io{};
    io.write = &FaultingWrite;
    FILE* faulting = fopencookie(nullptr, "w", io);
    setvbuf(faulting, nullptr, _IONBF, 0);
    stderr = faulting;
    malloc_stats();
    // Under AddressSanitizer malloc_stats is the sanitizer's own and never
    // writes through stderr: the fault comes here instead.
    WriteThroughNull();
}

void TwoThreadsAtOnce()
{
    std::atomic<int> ready{0};
    auto body = [&ready] {
        plat::CrashSignalStack stack;
        ++ready;
        while (ready.load() < 2) {
        }
        WriteThroughNull();
    };
    std::thread a(body), b(body);
    a.join();
    b.join();
}

// A thread the game starts: its own alternate stack carries the handler
// when its stack is used up.
void RecurseInThread()
{
    std::thread worker([] {
        plat::CrashSignalStack stack;
        Recurse(0);
    });
    worker.join();
}

void SectionHookSegv(int kind)
{
    if (kind == plat::kCrashSectionRegisters)
        WriteThroughNull();
}

void SectionHookFpe(int kind)
{
    if (kind == plat::kCrashSectionRegisters)
        DivideByZero();
}

void EarlierHandler(int)
{
    Say("earlier handler\n");
    _exit(3);
}

void InstallEarlierHandler()
{
    struct sigaction action {};
    action.sa_handler = &EarlierHandler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, nullptr);
}

int g_framesLeft = 3;

void EndAfterThreeFrames()
{
    if (--g_framesLeft == 0)
        Kesta::Exit();
}

// The real start-up hook and main function run a few frames; afterwards the
// handler must be gone and the earlier action back.
void FaultAfterGameMain(int argc, char** argv)
{
    InstallEarlierHandler();
    Kesta::SetFrameHook(&EndAfterThreeFrames);
    char* bootArgv[] = {argv[0], nullptr};
    Kesta::Boot(1, bootArgv, {&GameInit, &GameMain});
    (void)argc;
    struct sigaction now {};
    sigaction(SIGSEGV, nullptr, &now);
    Say(now.sa_handler == &EarlierHandler ? "earlier action back\n" : "earlier action lost\n");
    WriteThroughNull();
}

void Install()
{
    g_CrashHandler = InstallCrashDumpHandler();
    Say(g_CrashHandler ? "installed\n" : "not installed\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5) {
        std::fputs("usage: mv_crash_child MODE FOLDER [UNIX_SECONDS MILLISECONDS]\n", stderr);
        return 2;
    }
    const std::string mode = argv[1];
    SetExeFolderForTests(argv[2]);
    if (argc == 5) {
        const int64_t seconds = std::strtoll(argv[3], nullptr, 10);
        plat::SetCrashClockForTests(&seconds, static_cast<int32_t>(std::atoi(argv[4]) * 1000000));
    }
    if (mode == "after-main") {
        FaultAfterGameMain(argc, argv);
        return 0;
    }
    if (mode == "chain")
        InstallEarlierHandler();
    Install();
    if (mode == "null-write" || mode == "chain")
        WriteThroughNull();
    else if (mode == "recurse")
        return Recurse(0);
    else if (mode == "divide")
        DivideByZero();
    else if (mode == "trap")
        __builtin_trap();
    else if (mode == "bus")
        BusError();
    else if (mode == "bad-stack")
        BadStackPointer();
    else if (mode == "allocator-lock")
        FaultUnderAllocatorLock();
    else if (mode == "two-threads")
        TwoThreadsAtOnce();
    else if (mode == "thread-recurse")
        RecurseInThread();
    else if (mode == "nested-segv" || mode == "nested-fpe") {
        plat::SetCrashDumpSectionHook(mode == "nested-segv" ? &SectionHookSegv : &SectionHookFpe);
        WriteThroughNull();
    } else if (mode == "throw-caught") {
        try {
            throw std::runtime_error("thrown and caught");
        } catch (const std::exception&) {
            Say("caught\n");
        }
        RemoveCrashDumpHandler(g_CrashHandler);
        return 0;
    } else if (mode == "throw-uncaught") {
        throw std::runtime_error("thrown and never caught");
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    Say("still running\n");
    return 1;
}
