// mvpack: the project's own PACK archive tool, built on the engine's code.
//
//   mvpack build OUT.bin FOLDER [--lzss]   archive every file under FOLDER
//   mvpack list ARCHIVE                     show the directory
//   mvpack cat ARCHIVE PATH                 a member as KestaFile::Load gives it, to stdout
//   mvpack extract ARCHIVE DIR              every member into DIR
//
// Paths on the command line and names on disk are UTF-8; inside the archive
// they are Shift-JIS, as the game asks for them. Exit status: 0 success,
// 1 failure (with a message on stderr), 2 wrong usage.
#include "engine/core/KestaMemory.h"
#include "engine/file/KestaFile.h"
#include "engine/file/KestaFilePath.h"
#include "engine/file/KestaLzss.h"
#include "engine/file/KestaPack.h"
#include "engine/file/KestaPackWriter.h"
#include "platform/PlatText.h"
#include "tools/common/ToolFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using toolfiles::Bytes;
using toolfiles::ErrnoText;
using toolfiles::ReadWholeFile;
using toolfiles::ToSjis;
using toolfiles::WriteAll;
using toolfiles::WriteWholeFile;

void Usage()
{
    std::fputs("usage: mvpack build OUT.bin FOLDER [--lzss]\n"
               "       mvpack list ARCHIVE\n"
               "       mvpack cat ARCHIVE PATH\n"
               "       mvpack extract ARCHIVE DIR\n",
               stderr);
}

void Fail(const std::string& message) { std::fprintf(stderr, "mvpack: %s\n", message.c_str()); }

// Works like mkdir -p: it makes each prefix of the path from left to right, since a parent must
// exist before its child. For "a/b/c" it tries "a", "a/b" and "a/b/c". An empty path skips the
// loop and fails at the final stat.
bool MakeFolders(const std::string& path)
{
    // Starting at 1 keeps the leading slash of an absolute path from giving an empty prefix.
    // Running up to path.size() itself takes in the last component, which has no slash after it.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        const std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST is also what mkdir reports when a plain file has the name, so the result is settled
    // by checking that the full path is a folder.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What the walk over FOLDER skips: the archive being written, and folders
// already visited (a symbolic link back up the tree would never end).
struct WalkState {
    // Only the device and inode numbers are compared. It is all zero when there is no archive at
    // the output path yet.
    struct stat output {};
    // Device and inode together identify a folder whatever path or link led to it, which a
    // comparison of path strings could not do.
    std::vector<std::pair<dev_t, ino_t>> folders;
};

// Every regular file under `dir`, as paths relative to `root`, in byte order.
bool Walk(const std::string& root, const std::string& rel, WalkState& state, std::vector<std::string>* files,
          std::string* error)
{
    // An empty rel stands for the root itself; the recursion passes longer and longer relative
    // paths while root stays the same.
    const std::string dir = rel.empty() ? root : root + "/" + rel;
    DIR* d = opendir(dir.c_str());
    if (!d) {
        *error = dir + ": " + ErrnoText();
        return false;
    }
    // The names are collected and the directory closed before any recursion, so a deep tree never
    // keeps more than one directory handle open.
    std::vector<std::string> names;
    while (const dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(d);
    // readdir gives no fixed order, so sorting makes the list repeatable for the same tree. The
    // sort is per folder: folder "a" comes before file "a.txt", so "a/x" is listed ahead of
    // "a.txt".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string relName = rel.empty() ? name : rel + "/" + name;
        const std::string full = root + "/" + relName;
        struct stat st;
        // stat follows symbolic links, so a linked file or folder is treated as its target. A link
        // whose target is gone ends the whole walk with an error.
        if (stat(full.c_str(), &st) != 0) {
            *error = full + ": " + ErrnoText();
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            const std::pair<dev_t, ino_t> id(st.st_dev, st.st_ino);
            if (std::find(state.folders.begin(), state.folders.end(), id) != state.folders.end()) {
                std::fprintf(stderr, "mvpack: skipping %s: a folder already visited\n", full.c_str());
                continue;
            }
            // Recorded before descending, so that a link inside this folder that leads back to it
            // is already recognised. A folder reachable by two paths is listed only under the
            // first one met.
            state.folders.push_back(id);
            if (!Walk(root, relName, state, files, error))
                return false;
        } else if (S_ISREG(st.st_mode)) {
            if (st.st_dev == state.output.st_dev && st.st_ino == state.output.st_ino)
                continue;  // the archive being replaced, when it lies inside FOLDER
            files->push_back(relName);
        } else {
            std::fprintf(stderr, "mvpack: skipping %s: not a regular file\n", full.c_str());
        }
    }
    return true;
}

// Holds all members and then the finished archive in memory. The output is written as the last
// step, so an error in walking, reading or encoding leaves an existing archive at outPath as it
// was.
int Build(const std::string& outPath, const std::string& folder, bool lzss)
{
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Fail(folder + ": not a folder");
        return 1;
    }
    WalkState state;
    // A failed stat here is normal and means there is no old archive to leave out. The reset gives
    // the struct known contents in that case.
    if (stat(outPath.c_str(), &state.output) != 0)
        state.output = {};
    // The walk records only the subfolders it enters, so FOLDER itself has to be entered here for
    // a link back to it to be noticed.
    state.folders.emplace_back(st.st_dev, st.st_ino);
    std::vector<std::string> files;
    std::string error;
    if (!Walk(folder, "", state, &files, &error)) {
        Fail(error);
        return 1;
    }

    std::vector<KestaFile::PackMember> members;
    members.reserve(files.size());
    uint64_t rawTotal = 0;
    for (const std::string& rel : files) {
        std::string sjis;
        if (!ToSjis(rel, &sjis)) {
            Fail(rel + ": the name has characters Shift-JIS cannot hold");
            return 1;
        }
        Bytes data;
        if (!ReadWholeFile(folder + "/" + rel, &data, &error)) {
            Fail(error);
            return 1;
        }
        // Must come before MakePackMember: data is moved from there, and its size would no longer
        // be that of the file.
        rawTotal += data.size();
        KestaFile::PackMember m;
        bool forced = false;
        // Reading passes every member through UnpackLzss, so a plain file that happens to begin
        // with "LZSS" could be taken for wrapped data. Such a file is wrapped even without the
        // option, and forced reports it.
        if (!KestaFile::MakePackMember(std::move(sjis), std::move(data), lzss, &m, &forced)) {
            Fail(rel + ": too large to encode");
            return 1;
        }
        if (forced)
            std::fprintf(stderr, "mvpack: %s begins with \"LZSS\": stored LZSS-wrapped\n", rel.c_str());
        members.push_back(std::move(m));
    }

    Bytes archive;
    if (!KestaFile::BuildPack(members, &archive, &error)) {
        // Paths are Shift-JIS inside: show them as UTF-8.
        Fail(plat::Cp932ToUtf8(error));
        return 1;
    }
    if (!WriteWholeFile(outPath, archive.data(), archive.size(), &error)) {
        Fail(error);
        return 1;
    }
    std::fprintf(stderr, "mvpack: %s: %zu members, %llu bytes of files, archive %zu bytes\n", outPath.c_str(),
                 members.size(), static_cast<unsigned long long>(rawTotal), archive.size());
    return 0;
}

// An archive opened and its directory read, for list, cat and extract.
struct OpenArchive {
    // -1 marks "not opened", so the destructor does not close descriptor 0 when open never
    // succeeded.
    int fd = -1;
    uint64_t size = 0;
    // Owned by this object and released in the destructor, as is fd. A copy of the struct would
    // release both a second time, so pass it by reference.
    KestaFile::KestaPackEntry* directory = nullptr;
    uint32_t count = 0;

    ~OpenArchive()
    {
        Kesta::MemFree(directory);
        if (fd >= 0)
            close(fd);
    }

    // Call it once on a fresh object, and use the other members only after it returns true. It
    // prints its own failure message, so callers just return 1; what was acquired before a failure
    // is released by the destructor.
    bool Open(const std::string& path)
    {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0) {
            Fail(path + ": " + ErrnoText());
            return false;
        }
        // The size taken from stat is the bound that entries are checked against later, and it is
        // only meaningful for a regular file.
        if (!S_ISREG(st.st_mode)) {
            Fail(path + ": not a regular file");
            return false;
        }
        size = static_cast<uint64_t>(st.st_size);
        const KestaFile::PackStatus status = KestaFile::ReadPackDirectory(fd, size, &directory, &count);
        if (status != KestaFile::PackStatus::Ok) {
            Fail(path + ": not a usable PACK archive: " + KestaFile::PackStatusText(status));
            return false;
        }
        return true;
    }

    // The member's bytes as KestaFile::Load gives them: LZSS unwrapped.
    bool Load(const KestaFile::KestaPackEntry& entry, Bytes* out, std::string* error) const
    {
        // Offset and size come from the archive, so they are checked against the real file size
        // before anything is read by them.
        if (!KestaFile::PackEntryInside(entry, size)) {
            *error = "the entry lies outside the archive";
            return false;
        }
        void* buffer = nullptr;
        uint32_t n = 0;
        if (!KestaFile::ReadPackMember(fd, size, entry, &buffer, &n)) {
            *error = "the member could not be read in full";
            return false;
        }
        // Buffer and length are passed by address because decoding can replace both; the code
        // below must use the values as they stand after this call.
        if (!KestaFile::UnpackLzss(&buffer, &n)) {
            *error = "the member's LZSS data cannot be decoded";
            return false;
        }
        // The bytes are copied into the caller's vector so that the engine's buffer can go back
        // through the engine's own MemFree here.
        out->assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + n);
        Kesta::MemFree(buffer);
        return true;
    }
};

std::string StoredName(const KestaFile::KestaPackEntry& entry)
{
    // The length is bounded by the field, because a name that fills it entirely has no terminating
    // zero.
    return std::string(entry.name, strnlen(entry.name, sizeof entry.name));
}

// True when the stored name is the one the entry's CRC was made from.
bool NameMatchesCrc(const KestaFile::KestaPackEntry& entry)
{
    // Takes the same steps as the lookup in Cat, normalise and then CRC, so a match means the
    // stored name leads to this entry's CRC. An empty name never matches.
    const std::string name = KestaFile::NormalizeName(StoredName(entry));
    return !name.empty() && KestaFile::Crc32(name.data(), name.size()) == entry.crc;
}

// Goes through the entire directory even when entries are damaged, adding notes to their rows, and
// turns the count into exit status 1 only at the end.
int List(const std::string& path)
{
    OpenArchive a;
    if (!a.Open(path))
        return 1;
    std::printf("%s: %u entries, %llu bytes\n", path.c_str(), a.count, static_cast<unsigned long long>(a.size));
    std::printf("%-8s %10s %10s %10s  %s\n", "CRC", "offset", "size", "decoded", "name");
    int bad = 0;
    for (uint32_t i = 0; i < a.count; ++i) {
        const KestaFile::KestaPackEntry& e = a.directory[i];
        std::string note;
        char decoded[24] = "-";
        if (!KestaFile::PackEntryInside(e, a.size)) {
            note = "  [outside the archive]";
            ++bad;
        } else {
            // The first 8 bytes are enough to ask for the decoded size, so members are not read in
            // full. The column keeps "-" for a member under 8 bytes, a short read or a negative
            // answer.
            uint8_t head[8];
            if (e.size >= 8 && KestaFile::ReadFully(a.fd, head, 8, e.offset) == 8) {
                const int64_t original = KestaLzss::GetOriginalSize(head, 8);
                if (original >= 0)
                    std::snprintf(decoded, sizeof decoded, "%lld", static_cast<long long>(original));
            }
        }
        // Lookups rely on CRCs in ascending order. Each entry is compared with the one before it
        // only: with 10, 30, 20 the third is flagged, and with 10, 20, 20 the third is a
        // duplicate.
        if (i > 0 && e.crc < a.directory[i - 1].crc) {
            note += "  [directory not sorted: lookups may miss]";
            ++bad;
        } else if (i > 0 && e.crc == a.directory[i - 1].crc) {
            note += "  [same CRC as the entry before: cannot be found]";
            ++bad;
        }
        // Only a note, not counted in bad: lookups go by CRC, so a wrong stored name does not keep
        // the entry from being read.
        if (!NameMatchesCrc(e))
            note += "  [name does not match the CRC]";
        std::printf("%08X %10u %10u %10s  %s%s\n", e.crc, e.offset, e.size, decoded,
                    plat::Cp932ToUtf8(StoredName(e)).c_str(), note.c_str());
    }
    if (bad) {
        Fail(path + ": " + std::to_string(bad) + " damaged entries");
        return 1;
    }
    return 0;
}

// The path must go through the same conversion as the archive's names, to Shift-JIS and then
// normalised, or its CRC would differ. The lookup uses the CRC alone; the stored name is not
// compared.
int Cat(const std::string& path, const std::string& memberUtf8)
{
    OpenArchive a;
    if (!a.Open(path))
        return 1;
    std::string sjis;
    if (!ToSjis(memberUtf8, &sjis)) {
        Fail(memberUtf8 + ": the path has characters Shift-JIS cannot hold");
        return 1;
    }
    const std::string name = KestaFile::NormalizeName(sjis);
    const int64_t i = KestaFile::FindPackEntryByCrc(a.directory, a.count, KestaFile::Crc32(name.data(), name.size()));
    if (i < 0) {
        Fail(path + ": no member " + memberUtf8);
        return 1;
    }
    Bytes data;
    std::string error;
    // The member is decoded completely before the first byte is written, so a damaged one puts
    // nothing on stdout.
    if (!a.Load(a.directory[i], &data, &error)) {
        Fail(path + ": " + memberUtf8 + ": " + error);
        return 1;
    }
    if (!WriteAll(STDOUT_FILENO, data.data(), data.size())) {
        Fail("cannot write to standard output: " + ErrnoText());
        return 1;
    }
    return 0;
}

// The stored name as a relative path on disk, or "" when it is not a safe one
// (absolute, "." or ".." components, empty components).
std::string SafeDiskPath(const std::string& utf8)
{
    // Splits at both kinds of slash and joins with "/", so "data\model.x" becomes "data/model.x".
    // It needs UTF-8 input: there a backslash byte is always a real backslash, while in Shift-JIS
    // it can be the second half of a character.
    std::string out;
    size_t i = 0;
    // The <= gives one more, empty part after a trailing separator, so "a/" is refused. An empty
    // input is refused the same way, and "/a" fails on the empty part before its slash.
    while (i <= utf8.size()) {
        size_t end = i;
        while (end < utf8.size() && utf8[end] != '/' && utf8[end] != '\\')
            ++end;
        const std::string part = utf8.substr(i, end - i);
        if (part.empty() || part == "." || part == "..")
            return "";
        out += (out.empty() ? "" : "/") + part;
        i = end + 1;
    }
    return out;
}

// A member that fails is reported and counted, and the rest are still extracted; the status is 1
// if there was at least one failure.
int Extract(const std::string& path, const std::string& dir)
{
    OpenArchive a;
    if (!a.Open(path))
        return 1;
    if (!MakeFolders(dir)) {
        Fail(dir + ": cannot create the folder: " + ErrnoText());
        return 1;
    }
    int failures = 0;
    for (uint32_t i = 0; i < a.count; ++i) {
        const KestaFile::KestaPackEntry& e = a.directory[i];
        const std::string stored = plat::Cp932ToUtf8(StoredName(e));
        // The stored name is used only if it agrees with the CRC and passes the path check.
        // Otherwise the file is named after the CRC: 0x1A2B gives "_unnamed/00001A2B.bin".
        std::string rel = NameMatchesCrc(e) ? SafeDiskPath(stored) : std::string();
        if (rel.empty()) {
            char fallback[40];
            std::snprintf(fallback, sizeof fallback, "_unnamed/%08X.bin", e.crc);
            rel = fallback;
            std::fprintf(stderr, "mvpack: entry %u (\"%s\"): name unusable, written as %s\n", i, stored.c_str(),
                         rel.c_str());
        }
        Bytes data;
        // Declared inside the loop so it starts empty for each member. If it is still empty after
        // a failed write step, the folder could not be made and errno holds the reason.
        std::string error;
        if (!a.Load(e, &data, &error)) {
            Fail(rel + ": " + error);
            ++failures;
            continue;
        }
        const std::string target = dir + "/" + rel;
        // target always contains the "/" added after dir, so rfind finds one. Members may lie in
        // subfolders, so the parent is made for each of them before the write.
        const size_t slash = target.rfind('/');
        if (!MakeFolders(target.substr(0, slash)) || !WriteWholeFile(target, data.data(), data.size(), &error)) {
            Fail(target + ": " + (error.empty() ? ErrnoText() : error));
            ++failures;
        }
    }
    if (failures) {
        Fail(path + ": " + std::to_string(failures) + " members could not be extracted");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        Usage();
        return 2;
    }
    const std::string command = args[0];
    if (command == "build") {
        bool lzss = false;
        std::vector<std::string> rest;
        // The option is accepted at any position after "build". A folder really called "--lzss"
        // therefore has to be given as "./--lzss".
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--lzss")
                lzss = true;
            else
                rest.push_back(args[i]);
        }
        if (rest.size() != 2) {
            Usage();
            return 2;
        }
        return Build(rest[0], rest[1], lzss);
    }
    // The counts include the command word itself. A known command with the wrong number of
    // arguments falls through to the usage text, like an unknown one.
    if (command == "list" && args.size() == 2)
        return List(args[1]);
    if (command == "cat" && args.size() == 3)
        return Cat(args[1], args[2]);
    if (command == "extract" && args.size() == 3)
        return Extract(args[1], args[2]);
    Usage();
    return 2;
}
