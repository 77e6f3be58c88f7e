/*
 * Builds a complete PACK archive in memory. MakePackMember settles the stored bytes of one member;
 * BuildPack then checks the paths, sorts by CRC and writes header, directory and data into one
 * buffer. The CRCs come from the same Crc32 that the reader's lookup uses, taken over the
 * normalised path, and their ascending order is what its binary search needs. The checks all come
 * before the first write to the archive, so a refused list leaves it as it was.
 */
#include "engine/file/KestaPackWriter.h"

#include "engine/file/KestaFilePath.h"
#include "engine/file/KestaLzss.h"
#include "engine/file/KestaPack.h"

#include <algorithm>
#include <cstring>

namespace KestaFile {
namespace {

void PutLe32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

bool BuildPack(const std::vector<PackMember>& members, std::vector<uint8_t>* archive, std::string* error)
{
    // Sorting these pairs leaves the caller's list untouched; index leads back to the member.
    struct Item {
        uint32_t crc;
        size_t index;
    };
    std::vector<Item> items;
    items.reserve(members.size());
    for (size_t i = 0; i < members.size(); ++i) {
        const std::string& path = members[i].path;
        if (path.empty() || path.find('\0') != std::string::npos) {
            *error = "empty path or a path with a NUL byte";
            return false;
        }
        // Exactly 64 bytes are allowed; such a path fills the name field and has no NUL after it.
        if (path.size() > kPackNameSize) {
            *error = "path longer than the 64-byte name field: " + path;
            return false;
        }
        const std::string name = NormalizeName(path);
        items.push_back({Crc32(name.data(), name.size()), i});
    }
    // Sorting puts equal CRCs side by side, so comparing neighbours finds any clash, and stability
    // lets the message name the paths in the caller's order.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.crc < b.crc; });
    for (size_t i = 1; i < items.size(); ++i) {
        if (items[i].crc == items[i - 1].crc) {
            char crc[16];
            std::snprintf(crc, sizeof crc, "%08X", items[i].crc);
            *error = "two paths have the same CRC " + std::string(crc) + ": " + members[items[i - 1].index].path +
                     " and " + members[items[i].index].path;
            return false;
        }
    }
    if (members.size() > 0xFFFFFFFFu) {
        *error = "too many members";
        return false;
    }
    uint64_t total = kPackHeaderSize + static_cast<uint64_t>(members.size()) * kPackEntrySize;
    for (const PackMember& m : members)
        total += m.data.size();
    // With this limit the offsets, sizes and count written below fit 32 bits, so their casts lose
    // nothing.
    if (total > 0xFFFFFFFFu) {
        *error = "the archive would reach 4 GiB; member offsets are 32-bit";
        return false;
    }

    std::vector<uint8_t>& out = *archive;
    out.assign(static_cast<size_t>(total), 0);
    std::memcpy(out.data(), "PACK", 4);
    PutLe32(out.data() + 4, static_cast<uint32_t>(members.size()));
    // Data start right behind the directory. With two members that is 8 + 2 x 80 = 168, and if the
    // first holds 5 bytes the second starts at 173.
    uint64_t offset = kPackHeaderSize + static_cast<uint64_t>(members.size()) * kPackEntrySize;
    for (size_t i = 0; i < items.size(); ++i) {
        const PackMember& m = members[items[i].index];
        uint8_t* e = out.data() + kPackHeaderSize + i * kPackEntrySize;
        std::memcpy(e, m.path.data(), m.path.size());  // NUL-padded by the zero fill
        PutLe32(e + 64, items[i].crc);
        PutLe32(e + 68, 0);
        PutLe32(e + 72, static_cast<uint32_t>(offset));
        PutLe32(e + 76, static_cast<uint32_t>(m.data.size()));
        // An empty vector's data() may be null, which memcpy must not be given even for 0 bytes;
        // the entry is still written, with size 0.
        if (!m.data.empty())
            std::memcpy(out.data() + offset, m.data.data(), m.data.size());
        offset += m.data.size();
    }
    error->clear();
    return true;
}

bool MakePackMember(std::string path, std::vector<uint8_t> data, bool lzss, PackMember* member, bool* forced)
{
    // Has to be tested before data is moved from below.
    const bool looksWrapped = data.size() >= 4 && std::memcmp(data.data(), "LZSS", 4) == 0;
    if (forced)
        *forced = looksWrapped && !lzss;
    member->path = std::move(path);
    if (!lzss && !looksWrapped) {
        member->data = std::move(data);
        return true;
    }
    return KestaLzss::Encode(data.data(), data.size(), &member->data);
}

}  // namespace KestaFile
