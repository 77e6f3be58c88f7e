// The crash-dump machinery in-process: the writer on hand-made fault states,
// the reader against damaged dumps, the maps parser, the civil time, and the
// installation with its alternate stack and the chain to an earlier handler.
#include "platform/PlatCrash.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

// These tests drive the crash-dump code without a real crash. Hand-filled records go through the
// writer into a temporary file and back through the reader, while byte strings put together from a
// header and sections feed the reader alone. Further tests compare the maps parser and the civil
// time with fixed answers. The installation tests change signal actions, the alternate stack and
// the time zone of the test process itself, so each of them saves what it found and puts it back
// before it ends.
std::string WriteDump(const plat::CrashDumpRecord& record)
{
    testfiles::TempFolder folder("mv_platcrash");
    const std::string path = folder / "dump.dmp";
    // The writer takes an open descriptor, not a path, so the caller creates the file and closes
    // it. The checks here are EXPECT and not ASSERT because a fatal check can only stand in a
    // function returning void.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(plat::WriteCrashDumpFile(fd, record));
    close(fd);
    // The bytes are read into the return value before the destructor of `folder` runs, so the
    // result does not depend on the folder any longer.
    return testfiles::ReadWholeFile(path);
}

// For dumps that must be accepted. A refusal fails the test with the reader's own message, but the
// call still returns, so callers assert the parts they index or compare by size.
plat::CrashDump Read(const std::string& bytes)
{
    plat::CrashDump dump;
    std::string error;
    EXPECT_TRUE(plat::ReadCrashDump(bytes.data(), bytes.size(), &dump, &error)) << error;
    return dump;
}

// The counterpart for dumps that must be refused: it returns the message so that the caller can
// check the wording.
std::string ReadError(const std::string& bytes)
{
    plat::CrashDump dump;
    std::string error;
    EXPECT_FALSE(plat::ReadCrashDump(bytes.data(), bytes.size(), &dump, &error));
    return error;
}

// ---- Hand-made dumps for the reader ----

void Put32(std::string* s, size_t at, uint32_t v)
{
    // Low byte first: 0x01020304 is stored as 04 03 02 01. The four bytes are overwritten in
    // place, so the string must already reach `at + 4`; this also lets the tests damage one field
    // of a finished dump.
    for (int i = 0; i < 4; ++i)
        (*s)[at + i] = static_cast<char>(v >> (8 * i));
}

std::string Section(uint32_t kind, const std::string& body)
{
    // A section starts with 16 bytes: the kind at 0, four bytes left zero, and a 64-bit body
    // length at 8.
    std::string head(16, '\0');
    Put32(&head, 0, kind);
    const uint64_t length = body.size();
    for (int i = 0; i < 8; ++i)
        head[8 + i] = static_cast<char>(length >> (8 * i));
    // The length counts the body alone. An empty section therefore takes 16 bytes and one holding
    // "abc" takes 19, which is where the byte positions in the expected messages come from.
    return head + body;
}

std::string Header(uint32_t architecture = plat::kCrashArchX86_64)
{
    // Fields that are not set below stay zero, so the reader sees a dump with no process, thread
    // or time.
    std::string h(plat::kCrashDumpHeaderSize, '\0');
    std::memcpy(&h[0], plat::kCrashDumpMagic, 8);
    Put32(&h, 8, plat::kCrashDumpVersion);
    Put32(&h, 12, plat::kCrashDumpHeaderSize);
    // Offset 48 reads back as the signal number and offset 64 as the flag for an exception record;
    // the small-dump test checks both.
    Put32(&h, 48, 11);
    Put32(&h, 64, 1);
    Put32(&h, 68, architecture);
    return h;
}

// Each complete dump needs this closing section. Without it the reader reports the dump as cut
// short, even when the sections before it are whole.
const std::string kEnd = Section(plat::kCrashSectionEnd, "");

// A small complete dump: registers 0..17, a 16-byte stack at 0x1000, a maps
// line without its newline.
std::string SmallDump()
{
    // Each register holds its own index, so two swapped or shifted registers would show up as a
    // wrong value. The 18 values make a body of 144 bytes.
    std::string regs;
    for (uint64_t r = 0; r < plat::kCrashRegisterCount; ++r)
        regs += std::string(reinterpret_cast<const char*>(&r), 8);
    const uint64_t start = 0x1000;
    // The body begins with the 8-byte start address, so these 24 bytes describe a stack of 16.
    const std::string stack = std::string(reinterpret_cast<const char*>(&start), 8) + std::string(16, 'S');
    return Header() + Section(plat::kCrashSectionRegisters, regs) + Section(plat::kCrashSectionStack, stack) +
           Section(plat::kCrashSectionMaps, "1000-2000 r-xp 00000000 08:01 42 /bin/prog") + kEnd;
}

TEST(CrashDumpReader, ASmallDumpReadsWhole)
{
    const plat::CrashDump d = Read(SmallDump());
    EXPECT_EQ(d.signal, 11);
    EXPECT_TRUE(d.hasExceptionRecord);
    // A fatal check, since the register values mean nothing if the section was not taken.
    ASSERT_TRUE(d.hasRegisters);
    for (size_t i = 0; i < plat::kCrashRegisterCount; ++i)
        EXPECT_EQ(d.registers[i], i);
    EXPECT_EQ(d.stackStart, 0x1000u);
    EXPECT_EQ(d.stack, std::vector<uint8_t>(16, 'S'));
    const auto maps = plat::ParseCrashMaps(d.maps);
    ASSERT_EQ(maps.size(), 1u);  // the last line counts without a newline
    EXPECT_EQ(maps[0].path, "/bin/prog");
}

TEST(CrashDumpReader, EveryShorterPrefixIsRefusedCleanly)
{
    // The whole dump is 96 + 160 + 40 + 58 + 16 = 370 bytes, so the loop tries each length from 0
    // to 369. The last 16 of them cut into the end section, which proves that a partial end
    // section does not count.
    const std::string whole = SmallDump();
    for (size_t n = 0; n < whole.size(); ++n) {
        const std::string error = ReadError(whole.substr(0, n));
        // Below 8 bytes the magic itself is incomplete, so the input is not recognised as a dump.
        // From 8 on the message must name the number of bytes present.
        if (n < 8)
            EXPECT_EQ(error, "not a dump") << n;
        else
            EXPECT_NE(error.find("cut short at byte " + std::to_string(n)), std::string::npos) << n << ": " << error;
    }
}

TEST(CrashDumpReader, DamagedDumpsSayWhatIsWrong)
{
    std::string badMagic = SmallDump();
    badMagic[0] = 'X';
    std::string version2 = SmallDump();
    Put32(&version2, 8, 2);
    std::string shortHeader = SmallDump();
    // A header size of 50 is smaller than the fixed 96 bytes, while the next case claims far more
    // than the data holds. Both must be refused before any section is looked for.
    Put32(&shortHeader, 12, 50);
    std::string hugeHeader = SmallDump();
    Put32(&hugeHeader, 12, 0x7FFFFFFF);
    std::string endless = Header() + Section(plat::kCrashSectionMaps, "x");
    // Byte 15 of the section head is the top byte of the 64-bit length, which turns the length 1
    // into 0x7F00000000000001. The reader has to compare it with the bytes left and not try to
    // take that much.
    endless[plat::kCrashDumpHeaderSize + 15] = '\x7F';  // length near 2^63

    // The messages are compared whole, so their wording and positions are fixed by this table.
    // Sections start at byte 96: a second registers section follows at 96 + 16 + 144 = 256, a
    // second maps section after an empty one at 112, and "abc" without an end section stops at
    // 115.
    const struct {
        const char* what;
        std::string bytes;
        std::string error;
    } kCases[] = {
        {"wrong magic", badMagic, "not a dump"},
        {"other version", version2, "not a dump of format version 1 (version 2)"},
        {"header too small", shortHeader, "header of 50 bytes, less than 96"},
        {"header past the end", hugeHeader, "cut short at byte " + std::to_string(hugeHeader.size())},
        {"section past the end", endless,
         "section 3 at byte 96 runs past the end: cut short at byte " + std::to_string(endless.size())},
        {"no end section", Header() + Section(plat::kCrashSectionMaps, "abc"), "cut short at byte 115"},
        {"two register sections",
         Header() + Section(1, std::string(144, '\0')) + Section(1, std::string(144, '\0')) + kEnd,
         "a second registers section at byte 256"},
        {"registers of the wrong size", Header() + Section(1, std::string(10, '\0')) + kEnd,
         "registers section of 10 bytes at byte 96"},
        {"stack without its address", Header() + Section(2, "abc") + kEnd, "stack section without its address at byte 96"},
        {"two maps", Header() + Section(3, "") + Section(3, "") + kEnd, "a second maps section at byte 112"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ReadError(c.bytes), c.error) << c.what;
}

TEST(CrashDumpReader, UnknownSectionsAndOtherArchitecturesAreKept)
{
    // Kind 77 is unknown and is stepped over by its length. With another architecture the
    // registers section is kept as raw bytes, so 11 bytes are accepted here although x86-64
    // insists on 144.
    const plat::CrashDump d =
        Read(Header(plat::kCrashArchOther) + Section(77, "xyz") + Section(1, "raw context") + kEnd);
    EXPECT_TRUE(d.hasRegisters);
    EXPECT_EQ(std::string(d.rawContext.begin(), d.rawContext.end()), "raw context");
    EXPECT_FALSE(d.hasStack);
    EXPECT_FALSE(d.hasMaps);
}

TEST(CrashDumpReader, MegabytesOfMapsRead)
{
    // The maps text of a large process can be long, so the reader must not cap the section or cut
    // it off; 8 MiB has to come back with its full size.
    std::string maps;
    while (maps.size() < 8u * 1024 * 1024)
        maps += "7f0000000000-7f0000001000 r-xp 00000000 00:00 0 /lib/libsomething.so\n";
    const plat::CrashDump d = Read(Header() + Section(3, maps) + kEnd);
    EXPECT_EQ(d.maps.size(), maps.size());
}

TEST(CrashMaps, LinesAreReadAndDamagedOnesPassedOver)
{
    // Of these nine lines only the first two and the last are usable. The others lack fields, end
    // before they start, have a bad digit, three permission letters, or an address that does not
    // fit in 64 bits. One bad line must not end the parse, so the last good line stands after all
    // of them.
    const std::string maps =
        "00400000-00452000 r-xp 00001000 08:02 173521      /usr/bin/a b c\n"
        "7ffd1000-7ffd2000 rw-p 00000000 00:00 0 \n"
        "garbage\n"
        "\n"
        "2000-1000 r-xp 00000000 00:00 0 /end/before/start\n"
        "zzzz-1000 r-xp 00000000 00:00 0 /bad/hex\n"
        "1000-2000 r-x 00000000 00:00 0 /short/permissions\n"
        "10000000000000000-1 r-xp 00000000 00:00 0 /too/wide\n"
        "a000-b000 ---p 0 00:00 0 [vvar]";
    const auto m = plat::ParseCrashMaps(maps);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].start, 0x400000u);
    EXPECT_EQ(m[0].end, 0x452000u);
    EXPECT_EQ(m[0].offset, 0x1000u);
    // The path is everything after the padding behind the inode, so spaces inside it are kept.
    EXPECT_EQ(m[0].path, "/usr/bin/a b c");
    EXPECT_TRUE(m[0].Executable());
    // An anonymous mapping has no path, and the trailing blank must not become one.
    EXPECT_EQ(m[1].path, "");
    EXPECT_FALSE(m[1].Executable());
    EXPECT_EQ(m[2].path, "[vvar]");
    // The result points into the vector passed in, so it is only usable while `m` lives and is not
    // changed.
    EXPECT_EQ(plat::FindCrashMapping(m, 0x400000), &m[0]);
    EXPECT_EQ(plat::FindCrashMapping(m, 0x452000), nullptr);  // the end is outside
    // The last address inside the mapping, one below its end of 0x7ffd2000.
    EXPECT_EQ(plat::FindCrashMapping(m, 0x7ffd1fff), &m[1]);
}

// ---- The writer ----

TEST(CrashDumpWriter, RegistersAndStackComeFromTheFaultingContext)
{
    const long page = sysconf(_SC_PAGESIZE);
    // Page 0 unreadable, pages 1-2 readable, page 3 unreadable: the copy
    // skips page 0 and stops at page 3.
    char* area = static_cast<char*>(mmap(nullptr, 4 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    // The pattern gives the two readable pages known contents for the comparison at the end.
    for (long i = 0; i < 2 * page; ++i)
        area[page + i] = static_cast<char>(i * 7);
    mprotect(area, page, PROT_NONE);
    mprotect(area + 3 * page, page, PROT_NONE);

    ucontext_t context;
    // Fills the context with a valid state first; only the registers the test looks at are then
    // replaced.
    getcontext(&context);
    siginfo_t info{};
    info.si_signo = SIGBUS;
    info.si_code = BUS_ADRERR;
    info.si_addr = area + 3 * page;
#if defined(__x86_64__)
    // Each slot gets 0x1000 plus its index in the C library's order, so the checks can tell which
    // slot a dumped register was taken from.
    for (int r = 0; r < NGREG; ++r)
        context.uc_mcontext.gregs[r] = 0x1000 + r;
    // The stack pointer lies 16 bytes into the unreadable page 0. The copy must therefore begin at
    // page 1, not at the pointer and not give up.
    context.uc_mcontext.gregs[REG_RSP] = reinterpret_cast<greg_t>(area + 16);
    // A value that uses all 64 bits, so a truncated register would be noticed.
    context.uc_mcontext.gregs[REG_RIP] = 0x123456789ABCDEF0;
#endif
    // The record keeps only a pointer to this, which in turn points at `info` and `context`; all
    // three must live until the dump is written.
    plat::CrashPointers pointers{SIGBUS, &info, &context};
    plat::CrashDumpRecord record;
    record.selector = 3;
    record.typeFlags = 0x1A25;
    // 1735657199 is 14:59:59 UTC on 31 December 2024, so nine hours east of UTC it is 23:59:59 on
    // the same day.
    record.time = plat::CrashTimeAt(1735657199, 999000000, 9 * 3600);
    record.processId = 4242;
    record.threadId = 4243;
    record.pointers = &pointers;
    const plat::CrashDump d = Read(WriteDump(record));

    EXPECT_EQ(d.selector, 3);
    EXPECT_EQ(d.typeFlags, 0x1A25u);
    EXPECT_EQ(d.processId, 4242u);
    EXPECT_EQ(d.threadId, 4243u);
    EXPECT_EQ(d.signal, SIGBUS);
    EXPECT_EQ(d.signalCode, BUS_ADRERR);
    EXPECT_EQ(d.faultAddress, reinterpret_cast<uintptr_t>(area + 3 * page));
    EXPECT_TRUE(d.hasExceptionRecord);
    EXPECT_EQ(d.time.year, 2024);
    EXPECT_EQ(d.time.millisecond, 999);
    EXPECT_EQ(d.time.utcOffsetSeconds, 9 * 3600);
    EXPECT_EQ(d.time.unixSeconds, 1735657199);
    ASSERT_TRUE(d.hasRegisters);
#if defined(__x86_64__)
    EXPECT_EQ(d.architecture, plat::kCrashArchX86_64);
    // The dump has its own register order. Slot 0 is RAX, which the C library keeps at index 13,
    // so 0x100D is expected; slot 15 is R15 from index 7, then come the instruction pointer and
    // the flags.
    EXPECT_EQ(d.registers[0], 0x1000u + REG_RAX);
    EXPECT_EQ(d.registers[15], 0x1000u + REG_R15);
    EXPECT_EQ(d.registers[16], 0x123456789ABCDEF0u);
    EXPECT_EQ(d.registers[17], 0x1000u + REG_EFL);
    ASSERT_TRUE(d.hasStack);
    EXPECT_EQ(d.stackStart, reinterpret_cast<uintptr_t>(area + page));
    // Fatal, because the comparison below reads two pages from the dumped stack.
    ASSERT_EQ(d.stack.size(), static_cast<size_t>(2 * page));
    EXPECT_EQ(std::memcmp(d.stack.data(), area + page, 2 * page), 0);
#endif
    EXPECT_TRUE(d.hasMaps);
    // The maps come from the running process, so the test's own mapping must be listed in them.
    EXPECT_NE(plat::FindCrashMapping(plat::ParseCrashMaps(d.maps), reinterpret_cast<uintptr_t>(area + page)), nullptr);
    munmap(area, 4 * page);
}

TEST(CrashDumpWriter, WithoutPointersTheDumpHasNoExceptionRecordAndTheWritersStack)
{
    plat::CrashDumpRecord record;
    record.selector = 2;
    const plat::CrashDump d = Read(WriteDump(record));
    EXPECT_FALSE(d.hasExceptionRecord);
    EXPECT_EQ(d.signal, 0);
    EXPECT_FALSE(d.hasRegisters);
    ASSERT_TRUE(d.hasStack);
    EXPECT_GT(d.stack.size(), 0u);
    // Its address marks this frame. The stack grows downwards, so a dump of the writer's own stack
    // must start below it and reach above it.
    int local = 0;
    const uint64_t here = reinterpret_cast<uintptr_t>(&local);
    EXPECT_LT(d.stackStart, here);  // the writer runs deeper than this frame
    EXPECT_GT(d.stackStart + d.stack.size(), here);
}

TEST(CrashDumpWriter, AFailedWriteIsReported)
{
    plat::CrashDumpRecord record;
    // Opening this device works, but each write to it fails with "no space left", which gives a
    // failed write without filling a disk.
    const int fd = open("/dev/full", O_WRONLY);
    if (fd < 0)
        GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(plat::WriteCrashDumpFile(fd, record));
    close(fd);
}

// ---- Time ----

TEST(CrashTime, CivilTimeFromSecondsAndOffset)
{
    // Each row gives seconds since 1970, nanoseconds and the offset, then the expected fields. -1
    // must round down to the previous day: it is day -1 plus 86399 seconds, so 23:59:59 on 31
    // December 1969. Nanoseconds are cut, not rounded: 999999999 gives 999 ms and never carries
    // into the second.
    const struct {
        int64_t seconds;
        int32_t nanos;
        int32_t offset;
        int y, mo, d, h, mi, s, ms;
    } kCases[] = {
        {0, 0, 0, 1970, 1, 1, 0, 0, 0, 0},
        {-1, 0, 0, 1969, 12, 31, 23, 59, 59, 0},
        {1735657199, 999999999, 9 * 3600, 2024, 12, 31, 23, 59, 59, 999},
        {1735657200, 0, 9 * 3600, 2025, 1, 1, 0, 0, 0, 0},
        {1709164800, 7000000, 0, 2024, 2, 29, 0, 0, 0, 7},       // a leap day
        {1425254703, 7000000, 9 * 3600, 2015, 3, 2, 9, 5, 3, 7},  // 09:05:03.007 JST
        {951782400, 0, -5 * 3600, 2000, 2, 28, 19, 0, 0, 0},      // 2000-02-29 00:00 UTC, in UTC-5
        {4102444800, 0, 0, 2100, 1, 1, 0, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        const plat::CrashTime t = plat::CrashTimeAt(c.seconds, c.nanos, c.offset);
        // Comparing all fields as one vector makes a failure print the whole date and not just one
        // number.
        EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond}),
                  (std::vector<int>{c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms}))
            << c.seconds;
    }
}

TEST(CrashTime, TheOffsetIsTakenFromTheZoneAtInstallation)
{
    const char* old = getenv("TZ");
    // The value is copied because setenv may change what `old` points to; afterwards `old` is only
    // tested for null.
    const std::string saved = old ? old : "";
    // POSIX zone strings count hours west of UTC, so "JST-9" means nine hours east.
    setenv("TZ", "JST-9", 1);
    tzset();
    // The offset is stored here, and the later local time must use it.
    plat::CaptureCrashTimeZone();
    const int64_t seconds = 1735657199;
    plat::SetCrashClockForTests(&seconds, 999000000);
    const plat::CrashTime t = plat::CrashLocalTime();
    plat::SetCrashClockForTests(nullptr, 0);
    // A variable that was not set must be removed again, since an empty one is a different state.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    // Captured once more, otherwise later tests in this process would go on with the nine-hour
    // offset.
    plat::CaptureCrashTimeZone();
    EXPECT_EQ(t.utcOffsetSeconds, 9 * 3600);
    EXPECT_EQ(t.day, 31);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.millisecond, 999);
}

// ---- Installation ----

// The C library adds a restorer flag of its own; the flags that matter here.
bool SameAction(const struct sigaction& a, const struct sigaction& b)
{
    constexpr int kFlags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND | SA_NODEFER | SA_RESTART;
    // On Linux the two handler fields share their storage, so this comparison also covers default
    // and ignored signals.
    return a.sa_sigaction == b.sa_sigaction && (a.sa_flags & kFlags) == (b.sa_flags & kFlags);
}

// With a null new action the call only reports the current one.
struct sigaction ActionOf(int signal)
{
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now;
}

// Only its address matters: the test that installs it raises no signal.
int CountingHandler(plat::CrashPointers*) { return 0; }

TEST(CrashInstall, InstallingTakesTheFourSignalsAndRemovingGivesThemBack)
{
    struct sigaction before[4];
    for (int i = 0; i < 4; ++i)
        before[i] = ActionOf(plat::kCrashSignals[i]);
    stack_t stackBefore{};
    sigaltstack(nullptr, &stackBefore);

    ASSERT_TRUE(plat::InstallCrashSignalHandler(&CountingHandler));
    ASSERT_TRUE(plat::InstallCrashSignalHandler(&CountingHandler));  // again: the earlier actions stay
    EXPECT_TRUE(plat::CrashSignalHandlerInstalled());
    for (int i = 0; i < 4; ++i) {
        const struct sigaction now = ActionOf(plat::kCrashSignals[i]);
        // SA_ONSTACK lets the handler run on the alternate stack, which it needs when the fault is
        // an overflow of the normal one.
        EXPECT_EQ(now.sa_flags & (SA_SIGINFO | SA_ONSTACK), SA_SIGINFO | SA_ONSTACK);
        EXPECT_FALSE(SameAction(now, before[i]));
    }
    EXPECT_FALSE(SameAction(ActionOf(SIGABRT), ActionOf(SIGSEGV)));  // SIGABRT is left alone
    stack_t stack{};
    sigaltstack(nullptr, &stack);
    EXPECT_FALSE(stack.ss_flags & SS_DISABLE);
    EXPECT_GE(stack.ss_size, 64u * 1024);

    plat::RemoveCrashSignalHandler();
    EXPECT_FALSE(plat::CrashSignalHandlerInstalled());
    // After two installations a single removal must bring back the first state. Had the second
    // call saved the crash handler itself as the earlier action, this would fail.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(SameAction(ActionOf(plat::kCrashSignals[i]), before[i])) << plat::kCrashSignals[i];
    sigaltstack(nullptr, &stack);
    EXPECT_EQ(stack.ss_flags & SS_DISABLE, stackBefore.ss_flags & SS_DISABLE);
    EXPECT_EQ(stack.ss_sp, stackBefore.ss_sp);
    plat::RemoveCrashSignalHandler();  // a second removal does nothing
}

// Filled by both handlers below. raise() returns only after the handler has finished, so the
// entries are complete and in order when the test reads them.
std::vector<std::string> g_calls;

int RecordingHandler(plat::CrashPointers* p)
{
    g_calls.push_back("dump " + std::to_string(p->signal) + " " + std::to_string(p->info->si_code));
    return 0;
}

// Plays an action that was there before the installation and that returns instead of ending the
// process.
void EarlierHandler(int signal, siginfo_t*, void*) { g_calls.push_back("earlier " + std::to_string(signal)); }

TEST(CrashInstall, AnEarlierHandlerThatReturnsIsCalledAfterTheHandlerEveryTime)
{
    struct sigaction earlier {};
    earlier.sa_sigaction = &EarlierHandler;
    earlier.sa_flags = SA_SIGINFO;
    sigemptyset(&earlier.sa_mask);
    struct sigaction original {};
    // It must be in place before the installation, which picks it up as the action to chain to.
    // With the default action the first raise would end the test process.
    sigaction(SIGBUS, &earlier, &original);
    g_calls.clear();

    ASSERT_TRUE(plat::InstallCrashSignalHandler(&RecordingHandler));
    raise(SIGBUS);
    raise(SIGBUS);  // the first one's writer was let go
    plat::RemoveCrashSignalHandler();
    raise(SIGBUS);  // only the earlier handler now
    sigaction(SIGBUS, &original, nullptr);

    // Two raises give a pair each, the dump first and then the earlier handler; the third, after
    // the removal, gives the earlier one alone. raise() sends to its own thread, hence SI_TKILL,
    // and SIGBUS is 7 on x86 Linux.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"dump 7 " + std::to_string(SI_TKILL), "earlier 7",
                                                 "dump 7 " + std::to_string(SI_TKILL), "earlier 7", "earlier 7"}));
}

TEST(CrashInstall, AThreadGetsItsOwnAlternateStackAndGivesItBack)
{
    stack_t before{};
    sigaltstack(nullptr, &before);
    stack_t during{};
    {
        // The alternate stack belongs to the calling thread and lasts as long as this object; the
        // end of the block gives back the previous one.
        plat::CrashSignalStack stack;
        EXPECT_TRUE(stack.Active());
        sigaltstack(nullptr, &during);
    }
    stack_t after{};
    sigaltstack(nullptr, &after);
    EXPECT_FALSE(during.ss_flags & SS_DISABLE);
    EXPECT_GE(during.ss_size, 64u * 1024);
    EXPECT_EQ(after.ss_sp, before.ss_sp);
    EXPECT_EQ(after.ss_flags & SS_DISABLE, before.ss_flags & SS_DISABLE);
}

}  // namespace
