/*
 * Writes the log page through one global file pointer, which doubles as the open flag: while it is
 * null, the print calls and NewLine return without writing. Open needs the file name first and
 * takes the page title from the configuration, so both have to be set before it. The print
 * functions are stamped out by a macro and meet in WriteWrapped. The file pointer is used under
 * the engine's lock.
 */
#include "engine/core/KestaLog.h"

#include "engine/core/CCriticalSection.h"
#include "engine/core/Kesta.h"
#include "platform/PlatText.h"

#include <cstdarg>
#include <cstdio>

namespace KestaLog {
namespace {

std::string g_fileName;
std::FILE* g_file = nullptr;

// The same lock id covers the memory module, as its name says, so log and memory calls exclude
// each other.
CCriticalSection& Lock() { return KestaLock(KestaLockId::MemoryAndLog); }

// Writes prefix, the formatted text and suffix, then flushes, all under the lock.
void WriteWrapped(const char* prefix, const char* suffix, const char* format, va_list args)
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    // Tested under the lock, so the file cannot be closed between the test and the writes.
    if (!g_file)
        return;
    std::fputs(prefix, g_file);
    std::vfprintf(g_file, format, args);
    std::fputs(suffix, g_file);
    // Flushed after each piece, so the text has left the program's buffer even if the process ends
    // abruptly.
    std::fflush(g_file);
}

// This is a printf format whose one argument is the title; a literal percent sign added here must
// be doubled.
const char kHead[] =
    "<HTML>\n<HEAD>\n<META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\n"
    "<TITLE>%s</TITLE>\n<STYLE type=\"text/css\">\n<!--\nBODY{\n  font-size : 12px;\n"
    "  font-family : \"ＭＳ ゴシック\";\n}\n-->\n</STYLE>\n</HEAD>\n"
    "<BODY bgcolor=\"#ffffff\" text=\"#000000\" link=\"#444444\" vlink=\"#444444\" alink=\"#444444\">\n";

// Written with fputs, not as a format, so the single percent sign in "100%" is right.
const char kTitleHead[] =
    "<TABLE width=\"100%\" bgcolor=\"#000000\">\n  <TBODY>\n    <TR>\n      <TD align=\"center\">\n"
    "        <B>\n          <FONT color=\"WHITE\">";
const char kTitleFoot[] = "</FONT>\n        </B>\n      </TD>\n    </TR>\n  </TBODY>\n</TABLE>\n";

}  // namespace

void SetFileName(const std::string& fileName) { g_fileName = fileName; }
const std::string& GetFileName() { return g_fileName; }

void Open()
{
    if (g_fileName.empty())
        return;
    // Comes before fopen so that a relative file name resolves against the program folder.
    Kesta::ResetCurrentDirectory();
    CCriticalSection::LeaveOnUnwind guard(Lock());
    // A second Open keeps the page already being written.
    if (g_file)
        return;
    // Mode "w" empties an existing file, so each successful open starts a new page. On failure the
    // pointer stays null and the log stays silent.
    g_file = std::fopen(g_fileName.c_str(), "w");
    if (!g_file)
        return;
    // The title is UTF-16; the page is Shift-JIS.
    std::fprintf(g_file, kHead, plat::Utf16ToCp932(Kesta::GetWindowTitle()).c_str());
    std::fflush(g_file);
}

void Close()
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    if (!g_file)
        return;
    std::fputs("</BODY>\n</HTML>\n", g_file);
    std::fclose(g_file);
    // Cleared so that later prints do nothing and a further Open can start again.
    g_file = nullptr;
}

bool IsOpen()
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    return g_file != nullptr;
}

// Each function needs its own va_start and va_end, as a variadic function cannot hand its "..." on
// directly.
#define KESTA_LOG_WRAPPED(name, prefix, suffix)          \
    void name(const char* format, ...)                   \
    {                                                    \
        va_list args;                                    \
        va_start(args, format);                          \
        WriteWrapped(prefix, suffix, format, args);      \
        va_end(args);                                    \
    }

KESTA_LOG_WRAPPED(Print, "", "")
KESTA_LOG_WRAPPED(PrintRed, "<B><FONT color=\"RED\">", "</FONT></B>")
KESTA_LOG_WRAPPED(PrintBlue, "<B><FONT color=\"BLUE\">", "</FONT></B>")
KESTA_LOG_WRAPPED(PrintGreen, "<B><FONT color=\"GREEN\">", "</FONT></B>")
KESTA_LOG_WRAPPED(PrintBold, "<B>", "</B>")
KESTA_LOG_WRAPPED(PrintTitle, kTitleHead, kTitleFoot)

#undef KESTA_LOG_WRAPPED

void NewLine()
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    if (!g_file)
        return;
    std::fputs("<BR>\n", g_file);
    std::fflush(g_file);
}

void Reset()
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    if (g_file)
        std::fclose(g_file);
    g_file = nullptr;
    g_fileName.clear();
}

}  // namespace KestaLog
