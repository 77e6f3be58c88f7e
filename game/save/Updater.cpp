/*
 * Moves a waiting updater copy into place and starts programs detached from the game. Both forms
 * of LaunchUnelevated and StartUpdater end in plat::SpawnDetached: the vector form joins its
 * arguments into one line, which the other form splits again at spaces. Errors come back as an
 * errno turned into a result code by ErrorToResult, with 0 for success.
 */
#include "game/save/Updater.h"

#include "game/save/VersionCheck.h"
#include "platform/PlatProcess.h"
#include "platform/PlatText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

const char16_t kUpdaterFileName[] = u"TeshmirUpdater.exe";
const char16_t kPendingUpdaterSuffix[] = u".new";

namespace {

constexpr uint32_t kWin32ResultBase = 0x80070000u;

// Flushes a file or folder to disk; a failure changes nothing for the caller.
void Flush(const std::string& path, int flags)
{
    // A read-only descriptor is enough for fsync, and it is the only way to open a folder.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

// Runs of spaces count as one separator and quotes mean nothing: "-pid 42" gives "-pid" and "42".
// For the last word `end` is npos, so substr takes the rest and the next search ends the loop.
std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
        const size_t end = line.find(' ', at);
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

}  // namespace

bool ReplacePendingUpdater()
{
    const std::string target = plat::Utf16ToUtf8(GetExeFolder() + u"/" + kUpdaterFileName);
    const std::string pending = target + plat::Utf16ToUtf8(kPendingUpdaterSuffix);
    struct stat pendingStat {};
    // lstat looks at the name itself, so a symbolic link counts as waiting even if its target is
    // gone.
    if (lstat(pending.c_str(), &pendingStat) != 0)
        return true;  // nothing waits
    // Flushed before the rename, so that after a power loss the updater's name does not stand for
    // data that never reached the disk.
    Flush(pending, 0);
    // An updater that could run keeps that right in its new copy.
    struct stat targetStat {};
    const bool executableTarget =
        stat(target.c_str(), &targetStat) == 0 && S_ISREG(targetStat.st_mode) && (targetStat.st_mode & 0111);
    const mode_t pendingMode = pendingStat.st_mode & 07777;
    // True only if the copy lacks an execute bit the target has: 0644 beside a 0755 target becomes
    // 0755. The regular-file test keeps chmod from following a link.
    const bool widen = executableTarget && S_ISREG(pendingStat.st_mode) &&
                       (pendingMode | (targetStat.st_mode & 0111)) != pendingMode;
    if (widen)
        chmod(pending.c_str(), pendingMode | (targetStat.st_mode & 0111));
    // Within one folder the rename replaces the target in one step. If it fails, the copy gets its
    // old mode back.
    if (rename(pending.c_str(), target.c_str()) != 0) {
        if (widen)
            chmod(pending.c_str(), pendingMode);
        return false;
    }
    // The new name is an entry of the folder, so the folder needs its own flush.
    Flush(plat::Utf16ToUtf8(GetExeFolder()), O_DIRECTORY);
    return true;
}

bool IsProcessElevated() { return false; }

// Has the form of HRESULT_FROM_WIN32 but carries an errno: 2 gives 0x80070002, and 0 stays 0 as
// success.
int32_t ErrorToResult(int error)
{
    if (error <= 0)
        return error;
    return static_cast<int32_t>(kWin32ResultBase | (static_cast<uint32_t>(error) & 0xFFFFu));
}

int32_t LaunchUnelevated(const std::u16string& programPath, const std::u16string& commandLine)
{
    const int error =
        plat::SpawnDetached(plat::Utf16ToUtf8(programPath), SplitCommandLine(plat::Utf16ToUtf8(commandLine)));
    return ErrorToResult(error);
}

// The line is split again at spaces, so an argument must not be empty or contain a space.
bool LaunchUnelevated(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& a : arguments)
        line += (line.empty() ? "" : " ") + a;
    return LaunchUnelevated(plat::Utf8ToUtf16(plat::ExecutablePath()), plat::Utf8ToUtf16(line)) == 0;
}

int32_t StartUpdater()
{
    const std::u16string path = GetExeFolder() + u"/" + kUpdaterFileName;
    const std::u16string parameters = u"-pid " + plat::Utf8ToUtf16(std::to_string(plat::CurrentProcessId()));
    return LaunchUnelevated(path, parameters);
}
