// Crash dumps as a crashing program leaves them: a child installs the game's
// handler, points the program folder at a private folder and goes wrong in a
// chosen way; its end, its output and its dumps are read back.
#include "platform/PlatCrash.h"
#include "tests/app/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using apptest::ChildProcess;

// Seconds, passed to each wait on a child here. The bound is generous because a child that ends as
// expected never reaches it.
constexpr double kTimeLimit = 60;

// The sanitizers must leave the four signals to the handler.
std::map<std::string, std::string> ChildEnvironment()
{
    // The variable is tested before it is copied, since a std::string must not be built from a
    // null pointer.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    // The options go after the inherited ones, with a colon only when there is something to
    // separate: "detect_leaks=0" becomes "detect_leaks=0:handle_segv=0:...", while an unset
    // variable starts directly with "handle_segv=0".
    asan += std::string(asan.empty() ? "" : ":") + "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
    return {{"ASAN_OPTIONS", asan}, {"MIRAVETH_HEADLESS", "1"}};
}

// Picks files by extension alone, so a dump that was cut short counts too. The order of the names
// is whatever the directory gives, which is why callers use the first name only where a single
// dump is expected.
std::vector<std::string> DumpNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a folder that cannot be opened yields an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".dmp")
            names.push_back(entry.path().filename().string());
    return names;
}

// The parser's verdict kept together with its message, so that a test can print the message, or
// check it when the dump is meant to be incomplete.
struct ReadBack {
    bool ok = false;
    std::string error;
    plat::CrashDump dump;
};

ReadBack ReadDump(const std::string& path)
{
    const std::string bytes = testfiles::ReadWholeFile(path);
    ReadBack r;
    r.ok = plat::ReadCrashDump(bytes.data(), bytes.size(), &r.dump, &r.error);
    return r;
}

// A fuzz seed written from a dump when MV_UPDATE_SEEDS=1; otherwise the
// committed seed must still read.
void CheckDumpSeed(const std::string& name, const std::string& dumpPath)
{
    // MV_SEED_DIR comes from the build, as do MV_CRASH_CHILD and MV_MVDUMP.
    const fs::path seed = fs::path(MV_SEED_DIR) / "fuzz_crashdump" / name;
    const char* update = std::getenv("MV_UPDATE_SEEDS");
    if (update && std::string(update) == "1") {
        fs::create_directories(seed.parent_path());
        fs::copy_file(dumpPath, seed, fs::copy_options::overwrite_existing);
    }
    // Read after the optional copy, so an update run also proves the seed it has just written.
    EXPECT_TRUE(ReadDump(seed.string()).ok) << seed;
}

// "2024_12_31 23_59_59_999.dmp": digits where the pattern has '#'.
bool IsDumpName(const std::string& name)
{
    // Only the shape is checked: "9999_99_99 99_99_99_999.dmp" would pass too. The exact time is
    // compared separately, against the dump's header.
    const std::string pattern = "####_##_## ##_##_##_###.dmp";
    // Equal lengths are settled first, which keeps pattern[i] in range in the loop below.
    if (name.size() != pattern.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (pattern[i] == '#' ? !std::isdigit(static_cast<unsigned char>(name[i])) : name[i] != pattern[i])
            return false;
    return true;
}

// A final newline adds no empty line at the end, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The length test must come first: with a text shorter than the ending, the unsigned
    // subtraction would wrap to a huge position and compare would throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Runs the tool through the shell and returns its output and error streams as one text. The status
// is what std::system gives, where 0 means the tool ran and exited with 0. The process id in the
// output file's name keeps test processes running side by side apart.
std::string RunMvdump(const std::string& dumpPath, int* status)
{
    const std::string out = (fs::temp_directory_path() / ("mv_mvdump_" + std::to_string(getpid()) + ".txt")).string();
    // The quotes are needed because dump names contain a space between date and time.
    const std::string command = std::string("'") + MV_MVDUMP + "' '" + dumpPath + "' > '" + out + "' 2>&1";
    *status = std::system(command.c_str());
    std::string text = testfiles::ReadWholeFile(out);
    fs::remove(out);
    return text;
}

// GoogleTest builds a new fixture for each test and each parameter value, so every one starts with
// a folder of its own and the dump counts begin at zero.
class CrashTest : public ::testing::Test {
protected:
    testfiles::TempFolder folder{"mv_crash"};
};

TEST_F(CrashTest, NullWriteLeavesOneDumpThatMvdumpReads)
{
    // Taken before the child starts, and again after it has ended, so the dump's time must lie
    // between the two. Both ends are allowed because the values are whole seconds.
    const time_t before = time(nullptr);
    ChildProcess child(MV_CRASH_CHILD, ChildEnvironment(), {"null-write", folder.Path()});
    ASSERT_EQ(child.WaitSignal(kTimeLimit), SIGSEGV) << child.StandardError();
    const time_t after = time(nullptr);
    // An exact match, so it also rules out the handler's "CreateFile failed" line.
    EXPECT_EQ(child.StandardOutput(), "installed\n");

    const std::vector<std::string> names = DumpNames(folder.Path());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(IsDumpName(names[0])) << names[0];
    const ReadBack r = ReadDump(folder / names[0]);
    ASSERT_TRUE(r.ok) << r.error;
    const plat::CrashDump& d = r.dump;
    EXPECT_EQ(d.signal, SIGSEGV);
    EXPECT_EQ(d.faultAddress, 0u);
    EXPECT_TRUE(d.hasExceptionRecord);
    EXPECT_EQ(d.selector, 2);
    EXPECT_EQ(d.typeFlags, 0x1875u);
    EXPECT_EQ(d.processId, static_cast<uint32_t>(child.Pid()));
    EXPECT_EQ(d.threadId, static_cast<uint32_t>(child.Pid()));  // the main thread
    EXPECT_GE(d.time.unixSeconds, before);
    EXPECT_LE(d.time.unixSeconds, after);
    // The name is the header's local time.
    char name[64];
    // Rebuilding the name from the header's fields shows that both come from one reading of the
    // clock, down to the millisecond.
    std::snprintf(name, sizeof name, "%04d_%02d_%02d %02d_%02d_%02d_%03d.dmp", d.time.year, d.time.month, d.time.day,
                  d.time.hour, d.time.minute, d.time.second, d.time.millisecond);
    EXPECT_EQ(names[0], name);

    ASSERT_TRUE(d.hasRegisters);
    ASSERT_TRUE(d.hasMaps);
    // Mapping paths are compared as plain strings, so links in the build path have to be resolved
    // first.
    const std::string exe = fs::canonical(MV_CRASH_CHILD).string();
    const std::vector<plat::CrashMapping> maps = plat::ParseCrashMaps(d.maps);
#if defined(__x86_64__)
    // In the dump's x86-64 order, register 16 is the instruction pointer and register 7 the stack
    // pointer. The indexes mean nothing on another processor, hence the condition.
    const plat::CrashMapping* code = plat::FindCrashMapping(maps, d.registers[16]);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->path, exe);
    EXPECT_TRUE(code->Executable());
    ASSERT_TRUE(d.hasStack);
    EXPECT_EQ(d.stackStart, d.registers[7]);  // from the stack pointer
    EXPECT_GT(d.stack.size(), 0u);
    EXPECT_LE(d.stack.size(), plat::kCrashDumpStackBytes);
#endif

    int status = 0;
    const std::string report = RunMvdump(folder / names[0], &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("signal 11 (SIGSEGV)"), std::string::npos) << report;
    EXPECT_NE(report.find("fault address 0x0000000000000000: in no mapping"), std::string::npos) << report;
    EXPECT_NE(report.find("type flags 0x00001875"), std::string::npos) << report;
#if defined(__x86_64__)
    // The instruction pointer's mapping is the child's code, and return
    // addresses into that code lie on its stack.
    int ipLines = 0, stackLines = 0;
    // rfind with position 0 can match only at the start of the line, so it serves as a prefix
    // test.
    for (const std::string& line : Lines(report)) {
        if (line.rfind("instruction pointer 0x", 0) == 0 && line.find(" r-xp ") != std::string::npos &&
            EndsWith(line, " " + exe))
            ++ipLines;
        if (line.rfind("  0x", 0) == 0 && line.find(": 0x") != std::string::npos && EndsWith(line, " " + exe))
            ++stackLines;
    }
    EXPECT_EQ(ipLines, 1) << report;
    EXPECT_GT(stackLines, 0) << report;
#endif
    CheckDumpSeed("null_write.dmp", folder / names[0]);
}

// The mode is the child's first argument and also supplies the name of the test instance.
struct FaultCase {
    const char* mode;
    int signal;
    int code;  // the expected si_code, or 0 for any
};

class FaultKinds : public CrashTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultKinds, EndByTheirSignalWithACompleteDump)
{
    const FaultCase& c = GetParam();
    ChildProcess child(MV_CRASH_CHILD, ChildEnvironment(), {c.mode, folder.Path()});
    ASSERT_EQ(child.WaitSignal(kTimeLimit), c.signal) << c.mode << "\n" << child.StandardOutput() << child.StandardError();
    EXPECT_EQ(child.StandardOutput(), "installed\n");
    const std::vector<std::string> names = DumpNames(folder.Path());
    ASSERT_EQ(names.size(), 1u) << c.mode;
    const ReadBack r = ReadDump(folder / names[0]);
    ASSERT_TRUE(r.ok) << c.mode << ": " << r.error;
    EXPECT_EQ(r.dump.signal, c.signal);
    // Zero can stand for "any" because on Linux it is the code of a signal sent by a process, not
    // of one raised by a processor fault.
    if (c.code != 0) {
        EXPECT_EQ(r.dump.signalCode, c.code) << c.mode;
    }
    EXPECT_TRUE(r.dump.hasRegisters);
    // True for "bad-stack" as well: the flag says that the dump has a stack section, not that the
    // section holds any bytes.
    EXPECT_TRUE(r.dump.hasStack);
    EXPECT_TRUE(r.dump.hasMaps);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultKinds,
                         ::testing::Values(FaultCase{"recurse", SIGSEGV, 0}, FaultCase{"divide", SIGFPE, FPE_INTDIV},
                                           FaultCase{"trap", SIGILL, ILL_ILLOPN}, FaultCase{"bus", SIGBUS, 0},
                                           FaultCase{"thread-recurse", SIGSEGV, 0},
                                           FaultCase{"bad-stack", SIGSEGV, 0},
                                           FaultCase{"allocator-lock", SIGSEGV, 0},
                                           FaultCase{"two-threads", SIGSEGV, 0}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "thread-recurse" becomes "thread_recurse".
                             std::string name = info.param.mode;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

TEST_F(CrashTest, RecursionAndThreadsNameTheirFaultingThread)
{
    ChildProcess main(MV_CRASH_CHILD, ChildEnvironment(), {"recurse", folder.Path()});
    ASSERT_EQ(main.WaitSignal(kTimeLimit), SIGSEGV);
    // The second child gets its own folder, so that the first name found in each folder belongs to
    // the right process.
    testfiles::TempFolder other("mv_crash");
    ChildProcess worker(MV_CRASH_CHILD, ChildEnvironment(), {"thread-recurse", other.Path()});
    ASSERT_EQ(worker.WaitSignal(kTimeLimit), SIGSEGV);

    // at(0) throws when there is no dump, which fails the test instead of reading past an empty
    // list.
    const ReadBack m = ReadDump(folder / DumpNames(folder.Path()).at(0));
    const ReadBack w = ReadDump(other / DumpNames(other.Path()).at(0));
    ASSERT_TRUE(m.ok && w.ok);
    // On Linux the main thread's id equals the process id, so a fault in any other thread must
    // show a different number.
    EXPECT_EQ(m.dump.threadId, static_cast<uint32_t>(main.Pid()));
    EXPECT_NE(w.dump.threadId, static_cast<uint32_t>(worker.Pid()));
#if defined(__x86_64__)
    // The fault lies just below the exhausted stack, within a page of its
    // stack pointer. The stack pointer itself may already be in the guard
    // page: the copy then begins at the first readable page and runs to 64
    // KiB above the stack pointer.
    for (const ReadBack* r : {&m, &w}) {
        const uint64_t sp = r->dump.registers[7];
        // Unsigned arithmetic turns a range into one comparison: the stack pointer minus the fault
        // address may run from -4096 to 8191. A fault 8 bytes below the pointer gives 4104 and
        // passes; one 4097 bytes above it wraps to a huge number and fails.
        EXPECT_LT(sp - r->dump.faultAddress + 4096, 3 * 4096u);
        EXPECT_GE(r->dump.stackStart, sp);
        EXPECT_LT(r->dump.stackStart - sp, 4096u);
        // Bytes skipped at the start are not made up for at the end. With the stack pointer 0x100
        // below the first readable page, the copy starts 0x100 higher and holds 0x10000 - 0x100 =
        // 0xFF00 bytes.
        EXPECT_EQ(r->dump.stackStart + r->dump.stack.size(), sp + plat::kCrashDumpStackBytes);
    }
#endif
}

TEST_F(CrashTest, AStackPointerInUnmappedMemoryGivesAnEmptyStackCopy)
{
#if !defined(__x86_64__)
    // The skip returns from the test, so on other processors the code below is compiled but not
    // run.
    GTEST_SKIP() << "moves the stack pointer with x86-64 code";
#endif
    ChildProcess child(MV_CRASH_CHILD, ChildEnvironment(), {"bad-stack", folder.Path()});
    ASSERT_EQ(child.WaitSignal(kTimeLimit), SIGSEGV);
    const ReadBack r = ReadDump(folder / DumpNames(folder.Path()).at(0));
    ASSERT_TRUE(r.ok) << r.error;
    // The kernel cannot place a signal frame at address 8, so a dump can exist here only if the
    // handler runs on an alternate stack.
    EXPECT_EQ(r.dump.registers[7], 8u);
    EXPECT_TRUE(r.dump.hasStack);
    EXPECT_TRUE(r.dump.stack.empty());
}

// The exit code counts only when the signal is 0; otherwise the child has to end by that signal.
struct QuietCase {
    const char* mode;
    int signal;    // 0: exits with `exitCode`
    int exitCode;
    const char* output;
};

class NoDump : public CrashTest, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(NoDump, TheProgramsOwnExceptionsLeaveNoDump)
{
    const QuietCase& c = GetParam();
    ChildProcess child(MV_CRASH_CHILD, ChildEnvironment(), {c.mode, folder.Path()});
    if (c.signal != 0)
        EXPECT_EQ(child.WaitSignal(kTimeLimit), c.signal) << c.mode;
    else
        EXPECT_EQ(child.WaitExit(kTimeLimit), c.exitCode) << c.mode;
    EXPECT_EQ(child.StandardOutput(), c.output);
    EXPECT_TRUE(DumpNames(folder.Path()).empty()) << c.mode;
}

// An uncaught exception ends in std::terminate and abort, hence SIGABRT, which is not among the
// four signals left to the handler. The "caught" line shows that the other child ran on after its
// throw.
INSTANTIATE_TEST_SUITE_P(Exceptions, NoDump,
                         ::testing::Values(QuietCase{"throw-caught", 0, 0, "installed\ncaught\n"},
                                           QuietCase{"throw-uncaught", SIGABRT, 0, "installed\n"}),
                         [](const auto& info) { return info.param.signal ? "uncaught" : "caught"; });

TEST_F(CrashTest, AMissingFolderIsReportedAndTheSignalStillEndsTheProgram)
{
    ChildProcess child(MV_CRASH_CHILD, ChildEnvironment(), {"null-write", folder / "missing"});
    EXPECT_EQ(child.WaitSignal(kTimeLimit), SIGSEGV);
    // Error 2 is ENOENT. The space before the newline is part of the expected text.
    EXPECT_EQ(child.StandardOutput(), "installed\nCreateFile failed. Error: 2 \n");
    // The handler must not create the folder itself.
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(CrashTest, AReadOnlyFolderRefusesTheDumpUnlessTheUserIsRoot)
{
    ::chmod(folder.Path().c_str(), 0555);
    ChildProcess child(MV_CRASH_CHILD, ChildEnvironment(), {"null-write", folder.Path()});
    EXPECT_EQ(child.WaitSignal(kTimeLimit), SIGSEGV);
    // Root passes over the permission bits, so the dump is written after all. For other users the
    // open fails with 13, EACCES.
    if (geteuid() == 0) {
        EXPECT_EQ(child.StandardOutput(), "installed\n");
        EXPECT_EQ(DumpNames(folder.Path()).size(), 1u);
    } else {
        EXPECT_EQ(child.StandardOutput(), "installed\nCreateFile failed. Error: 13 \n");
        EXPECT_TRUE(DumpNames(folder.Path()).empty());
    }
}

// 23:59:59.999 on 31 December 2024 in Japan's zone (UTC+9, no summer time).
constexpr const char* kLastSecondOf2024 = "1735657199";

TEST_F(CrashTest, TheDumpIsNamedByTheLocalTimeOfTheTestClock)
{
    auto env = ChildEnvironment();
    // POSIX zone strings count westward, so "JST-9" is nine hours ahead of UTC. The test time is
    // 14:59:59 in UTC, so a name made from UTC would show hour 14.
    env["TZ"] = "JST-9";
    ChildProcess child(MV_CRASH_CHILD, env, {"null-write", folder.Path(), kLastSecondOf2024, "999"});
    ASSERT_EQ(child.WaitSignal(kTimeLimit), SIGSEGV);
    EXPECT_EQ(DumpNames(folder.Path()), std::vector<std::string>{"2024_12_31 23_59_59_999.dmp"});
}

TEST_F(CrashTest, AFullDiskLeavesWhatCouldBeWrittenAndTheSignalEndsTheProgram)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // The fixed clock and zone make the dump's name known beforehand, so a link can wait under it.
    // Opening /dev/full succeeds and each write fails with "no space left", which is why no
    // "CreateFile failed" line is expected. The dump is not read back, since that device supplies
    // zeros without end.
    fs::create_symlink("/dev/full", folder / "2024_12_31 23_59_59_999.dmp");
    auto env = ChildEnvironment();
    env["TZ"] = "JST-9";
    ChildProcess child(MV_CRASH_CHILD, env, {"null-write", folder.Path(), kLastSecondOf2024, "999"});
    EXPECT_EQ(child.WaitSignal(kTimeLimit), SIGSEGV);
    EXPECT_EQ(child.StandardOutput(), "installed\n");
}

TEST_F(CrashTest, ASecondFaultWhileTheDumpIsWrittenEndsTheProgramAtOnce)
{
    for (const auto& [mode, signal] : {std::pair<const char*, int>{"nested-segv", SIGSEGV}, {"nested-fpe", SIGFPE}}) {
        // A folder for each mode, so that the count of one holds on the second round too.
        testfiles::TempFolder own("mv_crash");
        ChildProcess child(MV_CRASH_CHILD, ChildEnvironment(), {mode, own.Path()});
        EXPECT_EQ(child.WaitSignal(kTimeLimit), signal) << mode;
        const std::vector<std::string> names = DumpNames(own.Path());
        ASSERT_EQ(names.size(), 1u) << mode;
        const ReadBack r = ReadDump(own / names[0]);
        EXPECT_FALSE(r.ok) << mode;  // stopped after the registers: no end
        // The message tells a dump that stops early from one whose contents are malformed.
        EXPECT_NE(r.error.find("cut short"), std::string::npos) << r.error;
    }
}

TEST_F(CrashTest, AnEarlierHandlerRunsAfterTheDump)
{
    ChildProcess child(MV_CRASH_CHILD, ChildEnvironment(), {"chain", folder.Path()});
    // An exit code instead of a signal: once the dump is written, the earlier handler decides how
    // the process ends.
    EXPECT_EQ(child.WaitExit(kTimeLimit), 3);
    EXPECT_EQ(child.StandardOutput(), "installed\nearlier handler\n");
    const std::vector<std::string> names = DumpNames(folder.Path());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(ReadDump(folder / names[0]).ok);
}

TEST_F(CrashTest, AfterTheMainFunctionTheEarlierActionIsBackAndNoDumpIsWritten)
{
    auto env = ChildEnvironment();
    // The game's own folders are moved into the private one. What it puts there does not disturb
    // the dump count, which looks only for ".dmp" files directly in the folder.
    env["XDG_RUNTIME_DIR"] = folder.Path();
    env["XDG_DATA_HOME"] = folder / "data";
    ChildProcess child(MV_CRASH_CHILD, env, {"after-main", folder.Path()});
    EXPECT_EQ(child.WaitExit(kTimeLimit), 3) << child.StandardError();
    // A search, not an exact match, so other output may surround the two lines. As one string,
    // they must still follow each other directly and in this order.
    EXPECT_NE(child.StandardOutput().find("earlier action back\nearlier handler\n"), std::string::npos)
        << child.StandardOutput();
    EXPECT_TRUE(DumpNames(folder.Path()).empty());
}

}  // namespace
