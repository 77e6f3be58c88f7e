// What the start-up can tell about the game's data before it loads anything:
// whether each archive the search slots name can be used as an archive, and
// whether any data can be found at all. The loaders themselves pass over
// whatever they cannot find; this is the one place that notices when that
// would be everything.
#pragma once

#include <string>

namespace KestaFile {

// What stands at an archive's path.
enum class ArchiveState {
    Absent,               // nothing of that name
    Usable,               // a PACK archive whose directory and members lie inside the file
    NotAFile,             // a folder (or another kind of entry) of that name
    Unreadable,           // the file cannot be opened for reading
    Empty,                // a file of no bytes
    NotAnArchive,         // the file does not begin with a PACK header
    DirectoryPastEnd,     // the entry count needs a directory larger than the file
    MemberPastEnd,        // a member lies past the file's end: the file was cut short
    DirectoryUnreadable,  // the directory could not be read in full
};

// The archive at `packPath` (CP932, found as loose files are, relative to
// the program folder); its path on disk in `diskPath` when it exists.
ArchiveState CheckArchive(const char* packPath, std::string* diskPath = nullptr);

// The search slots looked over.
struct DataSurvey {
    int damagedSlot = -1;  // the first slot whose archive exists and cannot be used
    ArchiveState damage = ArchiveState::Usable;
    std::string damagedPath;  // that archive's path on disk (UTF-8)
    bool anyArchive = false;  // some slot's archive can be used
    bool anyFolder = false;   // some slot's root folder exists
    bool firstFileFound = false;  // `firstFile` is found through the search order
};
DataSurvey SurveyData(const char* firstFile);

}  // namespace KestaFile
