// What the host tools share: whole files read and written (written beside
// the target and renamed over it), errno texts, and UTF-8 command-line text
// turned into the Shift-JIS the game uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace toolfiles {

using Bytes = std::vector<uint8_t>;

std::string ErrnoText();

// A regular file of less than 4 GiB, read in full; false with the reason.
bool ReadWholeFile(const std::string& path, Bytes* out, std::string* error);

// write(2) until every byte is out; false on an error.
bool WriteAll(int fd, const void* data, size_t size);

// Writes beside the target, flushes and renames over it, so a failure leaves
// no half file; false with the reason.
bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string* error);

// UTF-8 to Shift-JIS, refusing what does not survive the way back.
bool ToSjis(const std::string& utf8, std::string* sjis);

}  // namespace toolfiles
