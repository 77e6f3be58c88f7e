/*
 * Reads PACK archives through a file descriptor and finds members by the CRC-32 of their path.
 * ReadPackDirectory checks the header and loads the entries, the two lookups then work on that
 * array without touching the file, and ReadPackMember fetches the bytes of one entry. Both readers
 * go through ReadFully, which passes an explicit offset, so calls share no file position or other
 * state. The binary search needs a directory sorted by CRC; ReadPackDirectory takes that order as
 * given.
 */
#include "engine/file/KestaPack.h"

#include "engine/core/KestaMemory.h"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace KestaFile {
namespace {

uint32_t LoadLe32(const uint8_t* p)
{
    // Each byte is widened before its shift: promoted to int instead, a top byte of 0x80 or more
    // would run into the sign bit at << 24. Working byte by byte also makes the result independent
    // of alignment and host byte order.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Entries are read as raw bytes; on a big-endian host the four numbers are
// turned around so that the rest of the code sees host order.
void EntriesToHostOrder(KestaPackEntry* entries, uint32_t count)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    for (uint32_t i = 0; i < count; ++i) {
        // The four numbers follow the name and are decoded in place; each field is read from its
        // own four bytes before it is overwritten.
        uint8_t* p = reinterpret_cast<uint8_t*>(&entries[i]) + kPackNameSize;
        entries[i].crc = LoadLe32(p);
        entries[i].reserved = LoadLe32(p + 4);
        entries[i].offset = LoadLe32(p + 8);
        entries[i].size = LoadLe32(p + 12);
    }
#else
    (void)entries;
    (void)count;
#endif
}

}  // namespace

uint32_t Crc32(const void* bytes, size_t length)
{
    // crc32_z takes a size_t length, where zlib's plain crc32 takes a uInt that could cut a long
    // one short.
    return static_cast<uint32_t>(crc32_z(0, static_cast<const Bytef*>(bytes), length));
}

int64_t FindPackEntryByCrc(const KestaPackEntry* directory, uint32_t count, uint32_t crc)
{
    if (count == 0 || !directory)
        return -1;
    // Beyond the two end entries of a sorted directory nothing can match, so the search below
    // starts with crc inside its bounds.
    if (crc < directory[0].crc || crc > directory[count - 1].crc)
        return -1;
    uint32_t lo = 0;
    uint32_t hi = count - 1;
    // The bounds move to mid itself, not past it.
    while (hi - lo >= 5) {
        // With hi - lo at least 5, mid lies strictly between the bounds, so each pass shrinks the
        // span. With 100 entries and a CRC below that of entry 3, hi goes 99, 49, 24, 12, 6, 3 and
        // the loop ends.
        const uint32_t mid = lo + (hi - lo) / 2;
        if (directory[mid].crc == crc)
            return mid;
        if (crc < directory[mid].crc)
            hi = mid;
        else
            lo = mid;
    }
    // Either bound may itself be the match, so the scan includes both.
    for (uint32_t i = lo; i <= hi; ++i)
        if (directory[i].crc == crc)
            return i;
    return -1;
}

bool FindPackEntry(const KestaPackEntry* directory, uint32_t count, const char* normalisedPath,
                   uint32_t* offset, uint32_t* size, uint32_t* reserved)
{
    if (count == 0 || !normalisedPath)
        return false;
    // Only CRCs are compared, so the path must be normalised the same way as when the archive was
    // built.
    const int64_t i = FindPackEntryByCrc(directory, count, Crc32(normalisedPath, std::strlen(normalisedPath)));
    if (i < 0)
        return false;
    if (offset)
        *offset = directory[i].offset;
    if (size)
        *size = directory[i].size;
    if (reserved)
        *reserved = directory[i].reserved;
    return true;
}

bool PackEntryInside(const KestaPackEntry& entry, uint64_t archiveSize)
{
    // Widened first: in 32 bits an offset of 0xFFFFFFF0 plus a size of 0x20 would wrap to 0x10 and
    // pass.
    return static_cast<uint64_t>(entry.offset) + entry.size <= archiveSize;
}

const char* PackStatusText(PackStatus status)
{
    switch (status) {
    case PackStatus::Ok: return "ok";
    case PackStatus::ShortHeader: return "shorter than the 8-byte PACK header";
    case PackStatus::BadMagic: return "does not begin with \"PACK\"";
    case PackStatus::CountTooLarge: return "the entry count needs a directory larger than the archive";
    case PackStatus::NoMemory: return "not enough memory for the directory";
    case PackStatus::ReadFailed: return "the directory could not be read in full";
    }
    return "unknown";
}

size_t ReadFully(int fd, void* buffer, size_t count, uint64_t offset)
{
    uint8_t* p = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        // pread may return fewer bytes than asked, so each pass requests the remainder at the
        // advanced offset.
        const ssize_t n = pread(fd, p + done, count - done, static_cast<off_t>(offset + done));
        // A signal that arrived before any data is no failure; the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and a real error both end the loop; callers notice either by a count smaller
        // than they asked for.
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

PackStatus ReadPackDirectory(int fd, uint64_t archiveSize, KestaPackEntry** directory, uint32_t* count)
{
    *directory = nullptr;
    *count = 0;
    uint8_t header[kPackHeaderSize];
    if (archiveSize < kPackHeaderSize || ReadFully(fd, header, sizeof header, 0) != sizeof header)
        return PackStatus::ShortHeader;
    if (std::memcmp(header, "PACK", 4) != 0)
        return PackStatus::BadMagic;
    const uint32_t n = LoadLe32(header + 4);
    // 64-bit arithmetic: N x 80 cannot wrap, and the directory must fit in the file.
    const uint64_t bytes = static_cast<uint64_t>(n) * kPackEntrySize;
    if (kPackHeaderSize + bytes > archiveSize)
        return PackStatus::CountTooLarge;
    // The count has been held against archiveSize by now, so a damaged header cannot ask for more
    // memory than the archive is long. Three entries, for example, need 8 + 240 = 248 bytes of
    // archive.
    auto* entries = static_cast<KestaPackEntry*>(Kesta::MemAlloc(static_cast<size_t>(bytes)));
    if (!entries)
        return PackStatus::NoMemory;
    if (ReadFully(fd, entries, static_cast<size_t>(bytes), kPackHeaderSize) != bytes) {
        Kesta::MemFree(entries);
        return PackStatus::ReadFailed;
    }
    EntriesToHostOrder(entries, n);
    *directory = entries;
    *count = n;
    return PackStatus::Ok;
}

bool ReadPackMember(int fd, uint64_t archiveSize, const KestaPackEntry& entry, void** buffer, uint32_t* size)
{
    *buffer = nullptr;
    *size = 0;
    // Tested before allocating, because the size comes straight from the directory.
    if (!PackEntryInside(entry, archiveSize))
        return false;
    void* data = Kesta::MemAlloc(entry.size);
    if (!data)
        return false;
    if (ReadFully(fd, data, entry.size, entry.offset) != entry.size) {
        Kesta::MemFree(data);
        return false;
    }
    *buffer = data;
    *size = entry.size;
    return true;
}

}  // namespace KestaFile
