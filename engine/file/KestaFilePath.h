// Paths of the file system: the normaliser that archive lookups hash, and the
// loose-file finder that gives Windows' forgiving names on Linux.
#pragma once

#include <cstddef>
#include <string>

namespace KestaFile {

// Longest path the file system keeps, terminator included (the slots' and
// handles' 260-byte buffers). Longer candidates are never found.
constexpr size_t kMaxPath = 260;

// Copies the terminated Shift-JIS path `in` to `out`: a lead byte and the byte
// after it are copied unchanged, "a" to "z" become "A" to "Z", "/" becomes
// "\", every other byte is copied; the result is terminated. `out` must hold
// strlen(in) + 1 bytes (the length never changes); `out` may equal `in`.
// Example: "effect/plSword.efk" -> "EFFECT\PLSWORD.EFK".
void NormalizeName(char* out, const char* in);
std::string NormalizeName(const std::string& in);

// Finds the loose file named by the Shift-JIS path `sjisPath` the way Windows
// would: "\" and "/" both separate components, and each component is matched
// without regard to the case of ASCII letters (an exact match wins; among
// several case-insensitive matches the lowest in byte order wins). Names on
// disk are UTF-8, so a path with non-ASCII bytes is converted from CP932
// first. A relative path starts at the current directory. Succeeds only for a
// regular file, and gives the path to hand to open(2) through `diskPath`.
bool FindLooseFile(const char* sjisPath, std::string* diskPath);

// The same search for any entry (file, folder or other), and for a folder.
bool FindLoosePath(const char* sjisPath, std::string* diskPath);
bool FindLooseFolder(const char* sjisPath, std::string* diskPath);

// FindLooseFile, then open(2) with `flags` (O_CLOEXEC is added). Returns the
// descriptor, or -1 when the file is missing, is not a regular file, or
// cannot be opened.
int OpenLooseFile(const char* sjisPath, int flags);

}  // namespace KestaFile
