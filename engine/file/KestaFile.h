// The file system over PACK archives. Every file the program
// reads is found through sixteen search slots, each a loose-file folder and a
// PACK archive, and then the bare path. Handles read, write and seek within
// one file or archive member; whole-file loads also unwrap LZSS.
//
// Paths are Shift-JIS byte strings. Loose files are found without regard to
// the case of ASCII letters, with "\" and "/" alike (KestaFilePath.h);
// archive members are found by the CRC-32 of the normalised path.
#pragma once

#include "engine/file/KestaFilePath.h"
#include "engine/file/KestaLzss.h"
#include "engine/file/KestaPack.h"
#include "engine/file/KestaSjis.h"

#include <cstdint>
#include <ctime>

// A file opened through the file system: a loose file, or one member of an
// archive with its own descriptor on the archive. Its extent is
// [base, base + size]; reads, writes and seeks never leave it.
struct KestaFileHandle {
    int fd;                    // OS descriptor
    uint8_t inArchive;         // 0 loose file, 1 archive member
    uint32_t base;             // 0, or the member's offset in the archive
    uint32_t size;             // the file's or the member's size
    uint32_t position;         // current position from the start of the extent
    struct timespec accessTime;  // the file's (or archive's) times at opening,
    struct timespec writeTime;   // set back when the handle is closed
    char path[KestaFile::kMaxPath];  // normalised loose path, or the archive's pack path
};

namespace KestaFile {

constexpr int kSlotCount = 16;

// Seek origins.
enum SeekOrigin : int { SEEK_FROM_CURRENT = 0, SEEK_FROM_START = 1, SEEK_FROM_END = 2 };

// ---- Configuration and life cycle (under the file-system lock) ----

// Every slot empty (closing whatever a previous run left open); returns true.
bool Initialize();

// Fills slot 0 to 15: the root folder ("/" turned into "\", a "\" added at its
// end when not empty) and the archive at `packPath`, opened relative to the
// program folder. A missing or damaged archive leaves the slot serving loose
// files only. Returns true when the archive was mounted (callers may ignore
// it; tests and tools use it). A slot number outside 0 to 15,
// or a folder or pack path that does not fit in 260 bytes, changes nothing
// and returns false.
bool SetPackFile(int slot, const char* rootFolder, const char* packPath);

// Closes every archive and frees every directory; every slot becomes empty.
void Finalize();

// The root folder and pack path slot 0 to 15 holds, as stored ("\"-separated,
// the folder ending in "\"); false for a number outside 0 to 15.
bool GetPackFile(int slot, std::string* rootFolder, std::string* packPath);

// ---- Handles (no lock: a handle belongs to one caller). Null handles give 0 or false. ----

// The first candidate of the search order that exists, opened for reading
// (readOnly) or for reading and writing; null when none does.
KestaFileHandle* Open(const char* path, bool readOnly);

// Reads min(count, bytes left in the extent) bytes; returns how many were read.
uint32_t Read(KestaFileHandle* handle, uint32_t count, void* buffer);

// Writes min(count, bytes left in the extent) bytes; a file never grows.
uint32_t Write(KestaFileHandle* handle, uint32_t count, const void* buffer);

// Moves to `offset` from the current position (origin 0), the start (1) or
// the end (2) of the extent. The target must lie in [0, size]; otherwise
// false and the position is unchanged. Any other origin keeps the position
// and returns true.
bool Seek(KestaFileHandle* handle, int64_t offset, int origin);

uint32_t GetPosition(const KestaFileHandle* handle);
uint32_t GetSize(const KestaFileHandle* handle);

// Sets the file's access and modification times back to those found at
// opening, closes the descriptor and frees the handle.
void Close(KestaFileHandle* handle);

// ---- Whole files (under the file-system lock) ----

// Loads the first candidate that exists and whose data can be unwrapped into
// a new engine-memory buffer (free it with Kesta::MemFree). LZSS-wrapped data
// arrive decoded. A candidate that cannot be read in full or decoded is
// passed over for the next.
bool Load(const char* path, void** buffer, uint32_t* size);

// Runs the search order without reading and copies the winning candidate to
// `out` (at least kMaxPath bytes): root folder and path for a loose file in a
// slot folder, the path alone for an archive member, the bare path last.
bool ResolvePath(char* out, const char* path);

// When the data begin with "LZSS", replaces them by their decoded bytes
// (freeing the old buffer); otherwise leaves them alone. On failure both
// buffers are freed, *buffer becomes null and *size 0, and the failure is
// logged. A decoded size above KestaLzss::kMaxDecodedSize, or above what the
// stream could produce, is a failure without allocating.
bool UnpackLzss(void** buffer, uint32_t* size);

}  // namespace KestaFile
