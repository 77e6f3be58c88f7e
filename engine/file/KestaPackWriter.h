// Writing PACK archives: used by the archive tool (tools/mvpack) and by tests
// that need fixtures. The game itself only reads archives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KestaFile {

// One member to store: its path as the game asks for it (Shift-JIS, "\" or
// "/"), and its bytes exactly as they are to be stored (already LZSS-wrapped
// when wanted).
struct PackMember {
    std::string path;
    std::vector<uint8_t> data;
};

// Lays out an archive: the header, the directory sorted by the CRC-32 of each
// normalised path, then the members in directory order. Each entry's name
// field holds the path as given. Fails, explaining why in `error`, when a
// path is empty or longer than the 64-byte name field, when two paths have
// the same CRC (they could not both be found), or when the archive would
// reach 4 GiB.
bool BuildPack(const std::vector<PackMember>& members, std::vector<uint8_t>* archive, std::string* error);

// A member whose bytes are stored LZSS-wrapped when `lzss` is set, and as
// they are otherwise. Bytes that begin with "LZSS" are wrapped either way: a
// whole-file load would take them for wrapped data and unwrap them, so only
// wrapping gives them back intact (`*forced` tells the caller it happened).
// Members the game reads through handles get the stored bytes, so they are
// only ever wrapped when forced. False when the data are too large to encode.
bool MakePackMember(std::string path, std::vector<uint8_t> data, bool lzss, PackMember* member,
                    bool* forced = nullptr);

}  // namespace KestaFile
