// The PACK archive format: header, directory entries, the CRC-32 that names a
// member, the lookup over the sorted directory, and the checked readers that
// the file system and the archive tool share.
//
// Layout (little-endian): "PACK", entry count N, N entries of 80 bytes, then
// the members, each stored whole at its offset.
#pragma once

#include <cstddef>
#include <cstdint>

namespace KestaFile {

constexpr uint32_t kPackHeaderSize = 8;
constexpr uint32_t kPackEntrySize = 80;
constexpr size_t kPackNameSize = 64;

// One directory entry, exactly as stored (fields in host order once read).
struct KestaPackEntry {
    char name[kPackNameSize];  // NUL-padded; neither the lookup nor any reader uses it
    uint32_t crc;              // CRC-32 of the member's normalised path
    uint32_t reserved;         // read with the entry, never used
    uint32_t offset;           // first byte of the member from the start of the archive
    uint32_t size;             // member size in bytes
};
static_assert(sizeof(KestaPackEntry) == kPackEntrySize, "a directory entry is 80 bytes");

// CRC-32 as in ISO 3309 / zlib (reflected polynomial 0xEDB88320, initial
// value 0xFFFFFFFF, result inverted); length 0 gives 0.
uint32_t Crc32(const void* bytes, size_t length);

// Looks the normalised path up in a directory sorted by CRC (ascending,
// unsigned): a binary search narrowed to a scan of at most five entries, the
// first entry with an equal CRC wins. Gives the entry's offset, size and
// reserved field through whichever out-pointers are not null.
bool FindPackEntry(const KestaPackEntry* directory, uint32_t count, const char* normalisedPath,
                   uint32_t* offset, uint32_t* size, uint32_t* reserved);

// The same lookup for a CRC already computed; returns the entry's index or -1.
int64_t FindPackEntryByCrc(const KestaPackEntry* directory, uint32_t count, uint32_t crc);

// True when the entry's bytes lie wholly inside an archive of `archiveSize` bytes.
bool PackEntryInside(const KestaPackEntry& entry, uint64_t archiveSize);

// Why a directory could not be read.
enum class PackStatus {
    Ok,
    ShortHeader,     // fewer than 8 bytes
    BadMagic,        // the first four bytes are not "PACK"
    CountTooLarge,   // 8 + N x 80 is more than the archive holds
    NoMemory,        // the directory could not be allocated
    ReadFailed,      // the directory could not be read in full
};
const char* PackStatusText(PackStatus status);

// Reads and checks the header and directory of the archive open on `fd`
// (`archiveSize` bytes long). On success the directory is engine memory
// (Kesta::MemAlloc; the caller frees it with Kesta::MemFree) and `*count`
// holds N; on failure `*directory` is null and `*count` 0. Entries are not
// checked here: a member outside the archive is refused when it is looked up
// (PackEntryInside), so one bad entry never hides the others.
PackStatus ReadPackDirectory(int fd, uint64_t archiveSize, KestaPackEntry** directory, uint32_t* count);

// Reads a whole member (its stored bytes) into a new engine-memory buffer.
// Fails, with `*buffer` null, when the entry lies outside the archive, memory
// runs out, or fewer bytes than the entry's size can be read.
bool ReadPackMember(int fd, uint64_t archiveSize, const KestaPackEntry& entry, void** buffer, uint32_t* size);

// pread(2) until `count` bytes are read, the file ends, or an error occurs;
// returns the number of bytes read.
size_t ReadFully(int fd, void* buffer, size_t count, uint64_t offset);

}  // namespace KestaFile
