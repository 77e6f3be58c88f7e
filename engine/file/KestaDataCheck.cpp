/*
 * Inspects the archives and folders named by the search slots without changing the slots.
 * SurveyData asks each slot for its paths, passes the archive to CheckArchive, and looks for the
 * root folder; CheckArchive finds the file on disk and CheckOpenArchive tests its directory and
 * members. The slots must be set first, because ResolvePath, used for the first file, searches the
 * archives that SetPackFile has opened.
 */
#include "engine/file/KestaDataCheck.h"

#include "engine/core/Kesta.h"
#include "engine/core/KestaMemory.h"
#include "engine/file/KestaFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KestaFile {
namespace {

ArchiveState StateOf(PackStatus status)
{
    switch (status) {
    case PackStatus::Ok: return ArchiveState::Usable;
    case PackStatus::ShortHeader:
    case PackStatus::BadMagic: return ArchiveState::NotAnArchive;
    case PackStatus::CountTooLarge: return ArchiveState::DirectoryPastEnd;
    case PackStatus::NoMemory:
    case PackStatus::ReadFailed: return ArchiveState::DirectoryUnreadable;
    }
    // Reached for a status value outside the list above, which then counts as unreadable.
    return ArchiveState::DirectoryUnreadable;
}

// The directory of the archive open on `fd`, and every member inside the file.
ArchiveState CheckOpenArchive(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return ArchiveState::Unreadable;
    // Tested before the header is read, so an empty file is told apart from one with a wrong
    // header.
    if (st.st_size == 0)
        return ArchiveState::Empty;
    const auto size = static_cast<uint64_t>(st.st_size);
    KestaPackEntry* directory = nullptr;
    uint32_t count = 0;
    const ArchiveState state = StateOf(ReadPackDirectory(fd, size, &directory, &count));
    // Returns without freeing: directory is treated as ours after PackStatus::Ok alone, as in
    // SetPackFile.
    if (state != ArchiveState::Usable)
        return state;
    bool inside = true;
    // Stops at the first member that does not fit. A directory with no members leaves inside true,
    // so such an archive is Usable.
    for (uint32_t i = 0; i < count && inside; ++i)
        inside = PackEntryInside(directory[i], size);
    Kesta::MemFree(directory);
    return inside ? ArchiveState::Usable : ArchiveState::MemberPastEnd;
}

}  // namespace

ArchiveState CheckArchive(const char* packPath, std::string* diskPath)
{
    // The search below is relative to the current directory, so that is reset first.
    Kesta::ResetCurrentDirectory();
    std::string disk;
    if (!FindLoosePath(packPath, &disk))
        return ArchiveState::Absent;
    // Filled before the remaining tests, so the caller can name the file even when it turns out to
    // be damaged; it stays untouched for Absent.
    if (diskPath)
        *diskPath = disk;
    struct stat st;
    // Checked before open, since opening a folder for reading can succeed and would give a
    // misleading state.
    if (stat(disk.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return ArchiveState::NotAFile;
    const int fd = open(disk.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ArchiveState::Unreadable;
    const ArchiveState state = CheckOpenArchive(fd);
    close(fd);
    return state;
}

DataSurvey SurveyData(const char* firstFile)
{
    DataSurvey survey;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        std::string root, pack;
        // SetPackFile stores the paths before it opens the archive, so a slot whose archive failed
        // to open still reports its path here.
        GetPackFile(slot, &root, &pack);
        if (!pack.empty()) {
            std::string disk;
            const ArchiveState state = CheckArchive(pack.c_str(), &disk);
            survey.anyArchive = survey.anyArchive || state == ArchiveState::Usable;
            // damagedSlot < 0 keeps the first damage found; the loop goes on, as a later slot may
            // still have a usable archive or folder. Absent does not count as damage.
            if (state != ArchiveState::Absent && state != ArchiveState::Usable && survey.damagedSlot < 0) {
                survey.damagedSlot = slot;
                survey.damage = state;
                survey.damagedPath = disk;
            }
        }
        Kesta::ResetCurrentDirectory();
        if (!root.empty() && FindLooseFolder(root.c_str(), nullptr))
            survey.anyFolder = true;
    }
    char resolved[kMaxPath];
    // The resolved path is dropped; what matters is whether the search finds anything. A null
    // firstFile gives false.
    survey.firstFileFound = firstFile && ResolvePath(resolved, firstFile);
    return survey;
}

}  // namespace KestaFile
