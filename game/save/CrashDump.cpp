/*
 * Writes a dump file when the program faults. Installation copies the program folder into a fixed
 * buffer and then registers the handler with the platform layer. On a fault the handler leaves its
 * arguments in globals, and the write step takes them from there, forms a path from the folder and
 * the local time, opens the file and passes a filled record to the platform writer. Text is built
 * in stack buffers, because allocation or stdio inside a signal handler may deadlock. Without the
 * stored folder no path can be formed, so installation has to come first.
 */
#include "game/save/CrashDump.h"

#include "game/save/VersionCheck.h"
#include "platform/PlatText.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

plat::CrashPointers* g_CrashExceptionPointers = nullptr;
uint32_t g_CrashThreadId = 0;
int g_CrashDumpKind = 0;

namespace {

constexpr int kHandlerDumpKind = 2;

struct DumpKindRow {
    int kind;
    uint32_t flags;
};
// Minidump type flags by selector: data segments, handle data, memory scans,
// unloaded modules, memory info and thread info in the combinations the
// selectors stand for; kept in the dump's header.
constexpr DumpKindRow kDumpKinds[] = {
    {0, 0x0000},
    {1, 0x0050},
    {2, 0x1875},
    {3, 0x1A25},
};
constexpr uint32_t kOtherDumpKindFlags = 0x1826;

// The program folder, taken when the handler is installed: the handler can
// neither allocate nor convert text.
char g_dumpFolder[PATH_MAX] = {};
// Its value is not used; its address serves as the non-null registration.
int g_registrationToken = 0;

// Appends `text` at `*at` within `capacity` (one byte kept for the end).
void Append(char* buffer, size_t capacity, size_t* at, const char* text)
{
    // Text that does not fit is cut off silently. *at must be below the capacity on entry, since
    // the terminator is written there.
    while (*text && *at + 1 < capacity)
        buffer[(*at)++] = *text++;
    buffer[*at] = '\0';
}

// Appends `value` in decimal with at least `width` digits.
void AppendNumber(char* buffer, size_t capacity, size_t* at, int64_t value, int width)
{
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    // Negating as unsigned keeps the lowest int64_t value from overflowing.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    // Digits are gathered lowest first, so the padding goes at the end and the reversed copy
    // brings it to the front: 7 with width 3 is stored as 7, 0, 0 and comes out as 007. A minus
    // sign is not counted in the width.
    while (n < width && n < static_cast<int>(sizeof digits))
        digits[n++] = '0';
    char text[26];
    size_t t = 0;
    if (negative)
        text[t++] = '-';
    while (n > 0)
        text[t++] = digits[--n];
    text[t] = '\0';
    Append(buffer, capacity, at, text);
}

void WriteToStandardOutput(const char* text, size_t length)
{
    while (length > 0) {
        // One call may take just part of the text, so the loop goes on with the rest. An
        // interrupted call is repeated; any other failure drops what is left.
        const long n = syscall(SYS_write, STDOUT_FILENO, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

void ReportCreateFailure(int error)
{
    char line[64];
    size_t at = 0;
    Append(line, sizeof line, &at, "CreateFile failed. Error: ");
    AppendNumber(line, sizeof line, &at, static_cast<uint32_t>(error), 1);
    Append(line, sizeof line, &at, " \n");
    WriteToStandardOutput(line, at);
}

// "<folder>/<name>" into `path`; false (with ENAMETOOLONG or ENOENT) when it
// cannot be formed.
bool DumpPath(char (&path)[PATH_MAX], const plat::CrashTime& time, int* error)
{
    if (g_dumpFolder[0] == '\0') {
        *error = ENOENT;
        return false;
    }
    char name[kDumpFileNameCapacity];
    FormatDumpFileName(name, time);
    size_t at = 0;
    path[0] = '\0';
    Append(path, sizeof path, &at, g_dumpFolder);
    Append(path, sizeof path, &at, "/");
    Append(path, sizeof path, &at, name);
    // Append gives no sign of a cut, so the length reached is compared with the length wanted.
    if (at != std::strlen(g_dumpFolder) + 1 + std::strlen(name)) {
        *error = ENAMETOOLONG;
        return false;
    }
    return true;
}

}  // namespace

CrashHandlerRegistration InstallCrashDumpHandler()
{
    const std::string folder = plat::Utf16ToUtf8(GetExeFolder());
    // Strictly less, to leave room for the terminator.
    if (folder.size() < sizeof g_dumpFolder)
        std::memcpy(g_dumpFolder, folder.c_str(), folder.size() + 1);
    else
        g_dumpFolder[0] = '\0';  // too long to name a file in: every dump reports ENOENT
    if (!plat::InstallCrashSignalHandler(&CrashDumpExceptionHandler))
        return nullptr;
    return &g_registrationToken;
}

void RemoveCrashDumpHandler(CrashHandlerRegistration registration)
{
    if (registration)
        plat::RemoveCrashSignalHandler();
}

int CrashDumpExceptionHandler(plat::CrashPointers* pointers)
{
    // Stored before the call, because CrashDumpThread takes its input from these globals and not
    // from its argument.
    g_CrashExceptionPointers = pointers;
    g_CrashThreadId = plat::CrashCurrentThreadId();
    g_CrashDumpKind = kHandlerDumpKind;
    CrashDumpThread(nullptr);
    return 0;
}

uint32_t CrashDumpThread(void*)
{
    WriteCrashDump(g_CrashExceptionPointers, g_CrashThreadId, g_CrashDumpKind);
    return 0;
}

void WriteCrashDump(const plat::CrashPointers* pointers, uint32_t threadId, int kind)
{
    // One reading of the clock serves both the file name and the record, so the two agree.
    const plat::CrashTime time = plat::CrashLocalTime();
    char path[PATH_MAX];
    int error = 0;
    if (!DumpPath(path, time, &error)) {
        ReportCreateFailure(error);
        return;
    }
    // The name is fine to the millisecond; a second dump within the same one would replace the
    // first.
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        ReportCreateFailure(errno);
        return;
    }
    plat::CrashDumpRecord record;
    record.selector = kind;
    record.typeFlags = CrashDumpTypeFlags(kind);
    record.time = time;
    record.processId = static_cast<uint32_t>(getpid());
    record.threadId = threadId;
    record.pointers = pointers;
    plat::WriteCrashDumpFile(fd, record);  // what could be written stays
    close(fd);
}

uint32_t CrashDumpTypeFlags(int kind)
{
    for (const DumpKindRow& row : kDumpKinds)
        if (row.kind == kind)
            return row.flags;
    return kOtherDumpKindFlags;
}

int FormatDumpFileName(char (&buffer)[kDumpFileNameCapacity], const plat::CrashTime& time)
{
    size_t at = 0;
    buffer[0] = '\0';
    const struct {
        int64_t value;
        int width;
        const char* after;
    } kFields[] = {
        {time.year, 4, "_"},        {time.month, 2, "_"},  {time.day, 2, " "},
        {time.hour, 2, "_"},        {time.minute, 2, "_"}, {time.second, 2, "_"},
        {time.millisecond, 3, ".dmp"},
    };
    // The widths are minimums, so a larger value lengthens the name instead of losing digits. With
    // the usual values the name has 27 characters, and the returned length leaves out the
    // terminator.
    for (const auto& field : kFields) {
        AppendNumber(buffer, sizeof buffer, &at, field.value, field.width);
        Append(buffer, sizeof buffer, &at, field.after);
    }
    return static_cast<int>(at);
}
