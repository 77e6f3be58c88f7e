// Integer settings from a small "[SECTION]" / "NAME=VALUE" text file, read
// by the rules the game's key map was written for:
// - section and key names match in any letter case of ASCII letters, with
//   spaces and tabs around names and values ignored;
// - lines end with CR LF, LF or CR; a UTF-8 byte-order mark is skipped; lines
//   beginning with ';' and lines without '=' say nothing;
// - a section or key given twice: the first one counts (a later section of
//   the same name is not searched);
// - a missing file, section or key gives the caller's default; a value that
//   does not begin with a number (an optional sign, then decimal digits)
//   reads 0; digits beyond 32 bits wrap modulo 2^32, a minus sign negates.
// Only the first kMaxProfileBytes of a file are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

constexpr size_t kMaxProfileBytes = 64 * 1024;

class ProfileFile {
public:
    // The file's first kMaxProfileBytes. Anything that is not a readable
    // regular file (missing, a folder, a pipe, a device) reads as empty and
    // never blocks.
    static ProfileFile Load(const std::string& pathUtf8);
    static ProfileFile FromText(std::string_view text);

    // The value of `key` in `section` as a 32-bit number (negative values in
    // two's complement), or `defaultValue` when the key is not there.
    uint32_t GetInt(std::string_view section, std::string_view key, uint32_t defaultValue) const;

private:
    std::string text_;
};

}  // namespace plat
