/*
 * Finds files by name across a row of slots, each with a loose root folder and an optional PACK
 * archive, and reads them whole or through handles. SetPackFile fills a slot; Open, Load and
 * ResolvePath pass their own loose-file and member actions to Search, which fixes the order of
 * candidates. Slot access runs under the FileSystem lock. An opened handle carries its own
 * descriptor, base, size and position, so Read, Write, Seek and Close use neither the slots nor
 * that lock.
 */
#include "engine/file/KestaFile.h"

#include "engine/core/CCriticalSection.h"
#include "engine/core/Kesta.h"
#include "engine/core/KestaLog.h"
#include "engine/core/KestaMemory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace KestaFile {
namespace {

// The archive fields belong together: fd, archiveSize, directory and count are set as one after
// the directory has been read, and CloseArchive clears them as one. The paths can be set while fd
// is -1, which means a slot without an open archive.
struct KestaPackSlot {
    std::string rootFolder;  // "\"-separated, ending in "\" when not empty
    std::string packPath;    // "\"-separated
    int fd = -1;             // the archive, or -1
    uint64_t archiveSize = 0;
    KestaPackEntry* directory = nullptr;  // engine memory
    uint32_t count = 0;
};

KestaPackSlot g_slots[kSlotCount];

CCriticalSection& Lock() { return KestaLock(KestaLockId::FileSystem); }

// Leaves the two paths alone and may be repeated: fd goes back to -1, so a second call cannot
// close a descriptor number that has since been reused.
void CloseArchive(KestaPackSlot& slot)
{
    if (slot.fd >= 0)
        close(slot.fd);
    slot.fd = -1;
    slot.archiveSize = 0;
    Kesta::MemFree(slot.directory);
    slot.directory = nullptr;
    slot.count = 0;
}

std::string Backslashed(const char* s)
{
    std::string out = s ? s : "";
    // Going byte by byte is fine for this swap: "/" is 0x2F, and the second byte of a Shift-JIS
    // character starts at 0x40.
    for (char& c : out)
        if (c == '/')
            c = '\\';
    return out;
}

// True when the string's last character is a single-byte "\" (not the trail
// byte of a two-byte character such as 0x95 0x5C).
bool EndsInBackslash(const std::string& s)
{
    bool last = false;
    // Walks from the start, because a 0x5C byte alone does not show whether it is a trail byte.
    // For 0x95 0x5C the step is n = 2, so last stays false.
    for (size_t i = 0; i < s.size();) {
        const int n = Kesta::ReadSjisChar(s.c_str() + i, nullptr);
        last = (n == 1 && s[i] == '\\');
        i += static_cast<size_t>(n);
    }
    return last;
}

// The member named by `path` in the slot's archive, checked against the archive.
const KestaPackEntry* FindMember(const KestaPackSlot& slot, const char* path)
{
    if (slot.fd < 0 || slot.count == 0)
        return nullptr;
    // The directory is searched by the CRC of the normalized name, so the name must go through
    // NormalizeName before Crc32.
    const std::string name = NormalizeName(std::string(path));
    const int64_t i = FindPackEntryByCrc(slot.directory, slot.count, Crc32(name.data(), name.size()));
    if (i < 0)
        return nullptr;
    const KestaPackEntry& entry = slot.directory[i];
    // A member outside the archive is damage: not found, as for a missing file.
    return PackEntryInside(entry, slot.archiveSize) ? &entry : nullptr;
}

// The candidates of the search order, in turn: for each slot the loose file
// root + path and then the slot's archive member, finally the bare path. A
// loose candidate whose text was already tried in this search (an empty slot
// repeats the bare path) is not tried again. Stops at the first candidate
// for which `tryLoose` or `tryMember` returns true.
template <typename Loose, typename Member>
bool Search(const char* path, Loose&& tryLoose, Member&& tryMember)
{
    // Room for one loose candidate per slot plus the bare path, which is as often as looseOnce is
    // called.
    std::string tried[kSlotCount + 1];
    int triedCount = 0;
    auto looseOnce = [&](std::string candidate) {
        // A candidate that is too long is skipped, not an error: the slot's archive member and the
        // later slots still get their turn.
        if (candidate.size() >= kMaxPath)
            return false;
        for (int i = 0; i < triedCount; ++i)
            if (tried[i] == candidate)
                return false;
        tried[triedCount++] = candidate;
        return tryLoose(candidate);
    };
    // With root "data\" in slot 0 and path "a.txt", the order starts with data\a.txt, then member
    // a.txt of slot 0. A slot with an empty root tries plain a.txt at its own place, ahead of the
    // archives of later slots.
    for (int s = 0; s < kSlotCount; ++s) {
        const KestaPackSlot& slot = g_slots[s];
        if (looseOnce(slot.rootFolder + path))
            return true;
        // The member is looked up by path alone; the slot's root folder is not part of its name.
        if (const KestaPackEntry* entry = FindMember(slot, path))
            if (tryMember(slot, *entry))
                return true;
    }
    return looseOnce(std::string(path));
}

// Builds a handle over bytes base to base + size of fd; a loose file has base 0. On null the
// descriptor still belongs to the caller, who must close it.
KestaFileHandle* NewHandle(int fd, bool inArchive, uint32_t base, uint32_t size, const struct stat& st,
                           const std::string& path)
{
    auto* h = static_cast<KestaFileHandle*>(Kesta::MemAlloc(sizeof(KestaFileHandle)));
    if (!h)
        return nullptr;
    h->fd = fd;
    h->inArchive = inArchive ? 1 : 0;
    h->base = base;
    h->size = size;
    h->position = 0;
    // Kept so that Close can put the file's times back.
    h->accessTime = st.st_atim;
    h->writeTime = st.st_mtim;
    // The copy is limited to the field, and the zero stored next ends a path that had to be cut.
    std::memcpy(h->path, path.c_str(), std::min(path.size() + 1, sizeof h->path));
    h->path[sizeof h->path - 1] = '\0';
    return h;
}

bool ReadWholeLoose(const std::string& candidate, void** buffer, uint32_t* size)
{
    Kesta::ResetCurrentDirectory();
    const int fd = OpenLooseFile(candidate.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = false;
    // Sizes are handed out as uint32_t, so a larger file is refused instead of having its size cut
    // down.
    if (fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) <= 0xFFFFFFFFu) {
        const uint32_t n = static_cast<uint32_t>(st.st_size);
        // An empty file is not a failure, since MemAlloc(0) still returns a block.
        void* data = Kesta::MemAlloc(n);
        if (data && ReadFully(fd, data, n, 0) == n) {
            *buffer = data;
            *size = n;
            ok = true;
        } else {
            Kesta::MemFree(data);  // a short read is a failure, not a shorter file
        }
    }
    close(fd);
    return ok;
}

}  // namespace

bool Initialize()
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    for (KestaPackSlot& slot : g_slots) {
        // Must come before the assignment, which would overwrite the descriptor and the directory
        // pointer without releasing them.
        CloseArchive(slot);
        slot = KestaPackSlot();
    }
    return true;
}

// Sets a slot's folder and archive. False does not mean that nothing changed: once the arguments
// pass the checks the paths are stored, so the root folder serves loose files even if the archive
// cannot be opened.
bool SetPackFile(int slotNumber, const char* rootFolder, const char* packPath)
{
    if (slotNumber < 0 || slotNumber >= kSlotCount)
        return false;
    std::string root = Backslashed(rootFolder);
    // Search joins root and path directly, so "data" has to become "data\". An empty root stays
    // empty and gives the bare path.
    if (!root.empty() && !EndsInBackslash(root))
        root += '\\';
    const std::string pack = Backslashed(packPath);
    if (root.size() >= kMaxPath || pack.size() >= kMaxPath)
        return false;

    CCriticalSection::LeaveOnUnwind guard(Lock());
    KestaPackSlot& slot = g_slots[slotNumber];
    slot.rootFolder = root;
    slot.packPath = pack;
    // The old archive is closed before the new one is tried, so on each failure below the slot is
    // left without an archive.
    CloseArchive(slot);

    Kesta::ResetCurrentDirectory();
    const int fd = OpenLooseFile(pack.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return false;
    }
    KestaPackEntry* directory = nullptr;
    uint32_t count = 0;
    if (ReadPackDirectory(fd, static_cast<uint64_t>(st.st_size), &directory, &count) != PackStatus::Ok) {
        close(fd);
        return false;
    }
    // Stored once nothing can fail any more; from here the slot owns both the descriptor and the
    // directory.
    slot.fd = fd;
    slot.archiveSize = static_cast<uint64_t>(st.st_size);
    slot.directory = directory;
    slot.count = count;
    return true;
}

// Copies the paths out under the lock. Both pointers must be valid; a slot number out of range
// leaves them untouched.
bool GetPackFile(int slotNumber, std::string* rootFolder, std::string* packPath)
{
    if (slotNumber < 0 || slotNumber >= kSlotCount)
        return false;
    CCriticalSection::LeaveOnUnwind guard(Lock());
    *rootFolder = g_slots[slotNumber].rootFolder;
    *packPath = g_slots[slotNumber].packPath;
    return true;
}

void Finalize()
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    for (KestaPackSlot& slot : g_slots) {
        // Handles from Open have their own descriptors, so they are not closed by this.
        CloseArchive(slot);
        slot = KestaPackSlot();
    }
}

KestaFileHandle* Open(const char* path, bool readOnly)
{
    if (!path)
        return nullptr;
    // Without readOnly, candidates must also be writable; one that cannot be opened that way is
    // passed over and the search goes on.
    const int flags = readOnly ? O_RDONLY : O_RDWR;
    KestaFileHandle* result = nullptr;
    CCriticalSection::LeaveOnUnwind guard(Lock());
    Search(
        path,
        [&](const std::string& candidate) {
            Kesta::ResetCurrentDirectory();
            const int fd = OpenLooseFile(candidate.c_str(), flags);
            if (fd < 0)
                return false;
            struct stat st;
            // Handle sizes and positions have 32 bits, so a larger file cannot be represented.
            if (fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) > 0xFFFFFFFFu) {
                close(fd);
                return false;
            }
            result = NewHandle(fd, false, 0, static_cast<uint32_t>(st.st_size), st, NormalizeName(candidate));
            if (!result)
                close(fd);
            return result != nullptr;
        },
        [&](const KestaPackSlot& slot, const KestaPackEntry& entry) {
            // The handle gets its own descriptor on the archive.
            Kesta::ResetCurrentDirectory();
            // slot.fd stays with the slot, so the slot can be closed or set again while this
            // handle is in use.
            const int fd = OpenLooseFile(slot.packPath.c_str(), flags);
            if (fd < 0)
                return false;
            struct stat st;
            // The archive was opened anew by path, so the entry is checked against the size it has
            // now, not the one recorded in the slot.
            if (fstat(fd, &st) != 0 || !PackEntryInside(entry, static_cast<uint64_t>(st.st_size))) {
                close(fd);
                return false;
            }
            result = NewHandle(fd, true, entry.offset, entry.size, st, slot.packPath);
            if (!result)
                close(fd);
            return result != nullptr;
        });
    return result;
}

uint32_t Read(KestaFileHandle* handle, uint32_t count, void* buffer)
{
    if (!handle || !buffer)
        return 0;
    // Position never passes size, so the subtraction cannot wrap. At position 90 of 100, a request
    // for 20 bytes becomes 10; at the end it becomes 0.
    const uint32_t n = std::min(count, handle->size - handle->position);
    // The sum is made in 64 bits because base and position can together exceed 32.
    const size_t got = ReadFully(handle->fd, buffer, n, static_cast<uint64_t>(handle->base) + handle->position);
    handle->position += static_cast<uint32_t>(got);
    return static_cast<uint32_t>(got);
}

// Overwrites bytes within the handle's range and cannot lengthen it, so writing to an archive
// member does not reach past that member. The result may be less than count.
uint32_t Write(KestaFileHandle* handle, uint32_t count, const void* buffer)
{
    if (!handle || !buffer)
        return 0;
    const uint32_t n = std::min(count, handle->size - handle->position);
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    uint32_t done = 0;
    // pwrite may store only part of the request, so the rest is offered again from p + done.
    while (done < n) {
        const ssize_t w = pwrite(handle->fd, p + done, n - done,
                                 static_cast<off_t>(static_cast<uint64_t>(handle->base) + handle->position + done));
        // An interrupted call wrote nothing and is repeated; other errors end the loop, and the
        // bytes written so far are still counted.
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        done += static_cast<uint32_t>(w);
    }
    handle->position += done;
    return done;
}

bool Seek(KestaFileHandle* handle, int64_t offset, int origin)
{
    if (!handle)
        return false;
    int64_t target;
    switch (origin) {
    case SEEK_FROM_CURRENT: target = static_cast<int64_t>(handle->position) + offset; break;
    case SEEK_FROM_START: target = offset; break;
    case SEEK_FROM_END: target = static_cast<int64_t>(handle->size) + offset; break;
    default: return true;  // any other origin keeps the position
    }
    // The end itself is a valid position. With size 100, SEEK_FROM_END and -10 give 90, while +1
    // is refused and the position stays; Read and Write rely on this bound.
    if (target < 0 || target > static_cast<int64_t>(handle->size))
        return false;
    handle->position = static_cast<uint32_t>(target);
    return true;
}

uint32_t GetPosition(const KestaFileHandle* handle) { return handle ? handle->position : 0; }
uint32_t GetSize(const KestaFileHandle* handle) { return handle ? handle->size : 0; }

void Close(KestaFileHandle* handle)
{
    if (!handle)
        return;
    if (handle->fd >= 0) {
        // futimens expects the access time first, then the modification time. It needs the open
        // descriptor, so it runs before close.
        const struct timespec times[2] = {handle->accessTime, handle->writeTime};
        futimens(handle->fd, times);  // not our file: its times stay as the OS left them
        close(handle->fd);
    }
    Kesta::MemFree(handle);
}

// Reads a whole file into a new engine block, unpacked if it was LZSS data; the caller frees it
// with MemFree. The outputs are cleared first and stay null and 0 if no candidate works.
bool Load(const char* path, void** buffer, uint32_t* size)
{
    if (!path || !buffer || !size)
        return false;
    *buffer = nullptr;
    *size = 0;
    CCriticalSection::LeaveOnUnwind guard(Lock());
    return Search(
        path,
        [&](const std::string& candidate) {
            // A candidate that reads but does not unpack is rejected, and the search continues.
            // UnpackLzss has by then freed the block and cleared the outputs, so the next
            // candidate starts fresh.
            return ReadWholeLoose(candidate, buffer, size) && UnpackLzss(buffer, size);
        },
        [&](const KestaPackSlot& slot, const KestaPackEntry& entry) {
            // Reads through the slot's own descriptor, which the lock keeps open for the duration.
            return ReadPackMember(slot.fd, slot.archiveSize, entry, buffer, size) && UnpackLzss(buffer, size);
        });
}

// Tells which path a search would settle on, without opening it. out must have room for kMaxPath
// bytes.
bool ResolvePath(char* out, const char* path)
{
    if (!out || !path)
        return false;
    std::string winner;
    CCriticalSection::LeaveOnUnwind guard(Lock());
    const bool found = Search(
        path,
        [&](const std::string& candidate) {
            Kesta::ResetCurrentDirectory();
            if (!FindLooseFile(candidate.c_str(), nullptr))
                return false;
            winner = candidate;
            return true;
        },
        [&](const KestaPackSlot&, const KestaPackEntry&) {
            // A member has no path on disk, so the given path is returned unchanged.
            winner = path;
            return true;
        });
    // The size must stay below kMaxPath to leave room for the closing zero copied below.
    if (!found || winner.size() >= kMaxPath)
        return false;
    std::memcpy(out, winner.c_str(), winner.size() + 1);
    return true;
}

// Replaces an LZSS block by its decoded form; the block must come from MemAlloc, because it is
// freed here. Data without the LZSS mark is left as it is and counts as success, so callers can
// pass any file through.
bool UnpackLzss(void** buffer, uint32_t* size)
{
    if (!buffer || !size)
        return false;
    // The length test comes before memcmp, which would otherwise read past a block of fewer than 4
    // bytes.
    if (!*buffer || *size < 4 || std::memcmp(*buffer, "LZSS", 4) != 0)
        return true;

    const int64_t original = KestaLzss::GetOriginalSize(*buffer, *size);
    void* decoded = nullptr;
    bool ok = false;
    // The decoded size is checked before anything is allocated: against the
    // sane limit and against what the stream can produce at most.
    if (original >= 0 && original <= KestaLzss::kMaxDecodedSize &&
        static_cast<uint64_t>(original) <= KestaLzss::MaxDecodedSize(*size - KestaLzss::kHeaderSize)) {
        decoded = Kesta::MemAlloc(static_cast<size_t>(original));
        // Decoding goes into a separate block, so the source must stay allocated until this is
        // done.
        ok = decoded && KestaLzss::Decode(*buffer, *size, decoded, static_cast<size_t>(original));
    }
    // The packed block is released on success and failure alike; the caller gets either the
    // decoded block or null.
    Kesta::MemFree(*buffer);
    if (ok) {
        *buffer = decoded;
        *size = static_cast<uint32_t>(original);
        return true;
    }
    Kesta::MemFree(decoded);
    *buffer = nullptr;
    *size = 0;
    KestaLog::Print(" {");
    KestaLog::PrintRed("　　ファイルのデコードに失敗");
    KestaLog::Print("} ");
    return false;
}

}  // namespace KestaFile
