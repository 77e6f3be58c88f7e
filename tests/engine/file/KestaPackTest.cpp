/*
 * Checks the pack format from both ends: looking up and validating directory entries, and building
 * archives that those lookups can read. An entry is found by the CRC-32 of its normalised name, so
 * the writer has to sort the directory by CRC and refuse two names that share one. The reader must
 * reject a damaged header or count before it trusts any entry. Lookup tests use hand-made
 * directories, the writer tests read back what BuildPack made, and the directory tests go through
 * a real file descriptor.
 */
#include "engine/core/KestaMemory.h"
#include "engine/file/KestaFilePath.h"
#include "engine/file/KestaLzss.h"
#include "engine/file/KestaPack.h"
#include "engine/file/KestaPackWriter.h"

#include "tests/engine/file/FileTestUtil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

using namespace filetest;
using KestaFile::KestaPackEntry;

// The first value is the well-known check value of the common CRC-32. Directories store these
// hashes, so a changed algorithm would no longer find names in existing archives.
TEST(KestaPack, Crc32)
{
    EXPECT_EQ(KestaFile::Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(KestaFile::Crc32("", 0), 0u);
    EXPECT_EQ(KestaFile::Crc32("a", 1), 0xE8B7BE43u);
    EXPECT_EQ(KestaFile::Crc32("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
}

namespace {

// Gives each entry values that reveal its index: index 1 has offset 1001, size 1 and reserved 7.
// The CRCs stay in the order given, so the caller decides whether the directory is sorted.
std::vector<KestaPackEntry> Directory(const std::vector<uint32_t>& crcs)
{
    std::vector<KestaPackEntry> dir(crcs.size());
    for (size_t i = 0; i < crcs.size(); ++i) {
        std::memset(&dir[i], 0, sizeof dir[i]);
        dir[i].crc = crcs[i];
        dir[i].offset = static_cast<uint32_t>(1000 + i);
        dir[i].size = static_cast<uint32_t>(i);
        dir[i].reserved = static_cast<uint32_t>(7 * i);
    }
    return dir;
}

}  // namespace

// Runs through the counts 1 to 40 so that every way the search can halve the range, and the short
// scan at its end, gets exercised.
TEST(KestaPack, FindsEveryEntryOfEveryCount)
{
    for (uint32_t n = 1; n <= 40; ++n) {
        std::vector<uint32_t> crcs;
        for (uint32_t i = 0; i < n; ++i)
            crcs.push_back(100 + 10 * i);
        const auto dir = Directory(crcs);
        for (uint32_t i = 0; i < n; ++i)
            EXPECT_EQ(KestaFile::FindPackEntryByCrc(dir.data(), n, crcs[i]), i) << n << " " << i;
        // Between entries, below the first, above the last.
        for (uint32_t i = 0; i <= n; ++i)
            EXPECT_EQ(KestaFile::FindPackEntryByCrc(dir.data(), n, 95 + 10 * i), -1);
        // The extremes of the unsigned range: a signed comparison would take 0xFFFFFFFF for -1 and
        // go the wrong way.
        EXPECT_EQ(KestaFile::FindPackEntryByCrc(dir.data(), n, 0), -1);
        EXPECT_EQ(KestaFile::FindPackEntryByCrc(dir.data(), n, 0xFFFFFFFFu), -1);
    }
    EXPECT_EQ(KestaFile::FindPackEntryByCrc(nullptr, 0, 5), -1);
}

TEST(KestaPack, BinarySearchNarrowsToAShortScan)
{
    // Equal CRCs everywhere: with ten entries the binary search meets mid 4
    // first; with fewer than five entries the scan from the start wins.
    const auto ten = Directory(std::vector<uint32_t>(10, 5));
    // Which of several equal entries wins is pinned down here: (0 + 9) / 2 gives 4.
    EXPECT_EQ(KestaFile::FindPackEntryByCrc(ten.data(), 10, 5), 4);
    const auto four = Directory(std::vector<uint32_t>(4, 5));
    EXPECT_EQ(KestaFile::FindPackEntryByCrc(four.data(), 4, 5), 0);
    // Unsorted directories are searched without harm (and may miss).
    const auto unsorted = Directory({50, 10, 40, 20, 30, 0, 60, 5});
    // The results are dropped on purpose, since an unsorted directory promises no particular
    // answer; the calls only have to return.
    for (uint32_t crc : {0u, 5u, 10u, 20u, 30u, 40u, 50u, 60u, 61u})
        (void)KestaFile::FindPackEntryByCrc(unsorted.data(), 8, crc);
}

TEST(KestaPack, FindPackEntryGivesTheFields)
{
    const char* name = "EFFECT\\PLSWORD.EFK";
    const uint32_t crc = KestaFile::Crc32(name, std::strlen(name));
    // Neighbours one below and one above keep the directory sorted and would expose a lookup that
    // is off by one.
    const auto dir = Directory({crc - 1, crc, crc + 1});
    uint32_t offset = 0, size = 0, reserved = 0;
    ASSERT_TRUE(KestaFile::FindPackEntry(dir.data(), 3, name, &offset, &size, &reserved));
    EXPECT_EQ(offset, 1001u);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(reserved, 7u);
    // Each output pointer may be null when the caller only wants to know whether the name exists.
    EXPECT_TRUE(KestaFile::FindPackEntry(dir.data(), 3, name, nullptr, nullptr, nullptr));
    EXPECT_FALSE(KestaFile::FindPackEntry(dir.data(), 0, name, &offset, &size, &reserved));
    EXPECT_FALSE(KestaFile::FindPackEntry(dir.data(), 3, "effect/plSword.efk", &offset, nullptr, nullptr))
        << "the path given is hashed as it is: callers normalise";
}

TEST(KestaPack, EntryInside)
{
    KestaPackEntry e{};
    e.offset = 0xFFFFFFF0u;
    e.size = 0x20;  // the sum passes 4 GiB: no wrap-around
    EXPECT_FALSE(KestaFile::PackEntryInside(e, 0xFFFFFFFFu));
    // 0xFFFFFFF0 + 0x20 is 0x100000010, exactly this archive size. An entry may end at the last
    // byte, just as 90 + 10 fits into 100 but not into 99.
    EXPECT_TRUE(KestaFile::PackEntryInside(e, 0x100000010ull));
    e.offset = 90;
    e.size = 10;
    EXPECT_TRUE(KestaFile::PackEntryInside(e, 100));
    EXPECT_FALSE(KestaFile::PackEntryInside(e, 99));
}

TEST(KestaPackWriter, BuildsSortedDirectory)
{
    std::vector<KestaFile::PackMember> members = {
        {"effect/plSword.efk", B("sword")}, {"a.txt", B("")}, {"BGM\\title.ogg", B("music!")}};
    Bytes archive;
    std::string error;
    ASSERT_TRUE(KestaFile::BuildPack(members, &archive, &error)) << error;
    // Header, three 80-byte entries and the data back to back: 8 + 240 + 11 = 259, with no
    // padding.
    ASSERT_EQ(archive.size(), 8u + 3 * 80 + 5 + 0 + 6);
    EXPECT_EQ(std::memcmp(archive.data(), "PACK\x03\0\0\0", 8), 0);
    const auto* dir = reinterpret_cast<const KestaPackEntry*>(archive.data() + 8);
    // Strictly rising, because the lookup is a binary search and equal CRCs would make a member
    // unreachable.
    EXPECT_LT(dir[0].crc, dir[1].crc);
    EXPECT_LT(dir[1].crc, dir[2].crc);
    for (const auto& m : members) {
        uint32_t offset = 0, size = 0;
        // The CRC comes from the normalised name, so the member's path must be normalised before
        // the lookup.
        ASSERT_TRUE(KestaFile::FindPackEntry(dir, 3, KestaFile::NormalizeName(m.path).c_str(), &offset, &size,
                                             nullptr));
        ASSERT_EQ(size, m.data.size());
        EXPECT_EQ(Bytes(archive.begin() + offset, archive.begin() + offset + size), m.data);
        bool named = false;
        // The name field keeps the spelling the caller gave. Entries are in CRC order, not member
        // order, so all three are tried; the limit of 64 matters because a name that fills the
        // field has no terminator.
        for (int i = 0; i < 3; ++i)
            named |= std::strncmp(dir[i].name, m.path.c_str(), 64) == 0;
        EXPECT_TRUE(named) << m.path;
    }
}

TEST(KestaPackWriter, Refusals)
{
    Bytes archive;
    std::string error;
    // Both names normalise to the same text and so to the same CRC.
    EXPECT_FALSE(KestaFile::BuildPack({{"a.txt", B("1")}, {"A.TXT", B("2")}}, &archive, &error));
    EXPECT_NE(error.find("same CRC"), std::string::npos) << error;
    EXPECT_FALSE(KestaFile::BuildPack({{"", B("1")}}, &archive, &error));
    // The name field holds 64 bytes: 65 are refused, exactly 64 are accepted without a terminator.
    EXPECT_FALSE(KestaFile::BuildPack({{std::string(65, 'x'), B("1")}}, &archive, &error));
    EXPECT_TRUE(KestaFile::BuildPack({{std::string(64, 'x'), B("1")}}, &archive, &error)) << error;
    EXPECT_TRUE(KestaFile::BuildPack({}, &archive, &error));
    // No members is a valid pack of just the header. The explicit length 8 is needed since the
    // literal would otherwise end at its first zero byte.
    EXPECT_EQ(archive, B(std::string("PACK\0\0\0\0", 8)));
}


// Each case: the bytes, whether LZSS was asked for, whether the stored bytes
// must come out wrapped, and whether the wrapping was forced.
TEST(KestaPackWriter, MemberWrapsWhenAskedOrWhenTheBytesLookWrapped)
{
    struct Case {
        std::string bytes;
        bool lzss;
        bool wrapped;
        bool forced;
    };
    // Plain data that happens to start like an LZSS header claiming 5 bytes. Stored as it is, it
    // would be taken for wrapped data on loading, so it must be wrapped once to come back
    // unchanged.
    const std::string looksWrapped("LZSS\x05\0\0\0 looks wrapped", 22);
    const Case cases[] = {
        {"plain member bytes", false, false, false},
        {"plain member bytes", true, true, false},
        {looksWrapped, false, true, true},
        {looksWrapped, true, true, false},
        {"LZS", false, false, false},
        {"", true, true, false},
    };
    for (const Case& c : cases) {
        KestaFile::PackMember m;
        // Starts as the opposite of the expected value, so a call that never sets it fails the
        // check.
        bool forced = !c.forced;
        ASSERT_TRUE(KestaFile::MakePackMember("a/b.bin", B(c.bytes), c.lzss, &m, &forced));
        EXPECT_EQ(m.path, "a/b.bin");
        EXPECT_EQ(forced, c.forced) << c.bytes;
        if (!c.wrapped) {
            EXPECT_EQ(m.data, B(c.bytes));
            continue;
        }
        Bytes decoded(c.bytes.size());
        ASSERT_TRUE(KestaLzss::Decode(m.data.data(), m.data.size(), decoded.data(), decoded.size()));
        EXPECT_EQ(decoded, B(c.bytes));
        EXPECT_EQ(KestaLzss::GetOriginalSize(m.data.data(), m.data.size()), static_cast<int64_t>(c.bytes.size()));
    }
}
// Gives each test its own temporary folder, because ReadPackDirectory works on an open file and
// not on bytes in memory.
class PackDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = MakeTempDir(); }
    void TearDown() override { RemoveTree(m_dir); }

    KestaFile::PackStatus Read(const Bytes& archive, uint32_t* count)
    {
        const std::string path = m_dir + "/a.bin";
        WriteFile(path, archive);
        const int fd = open(path.c_str(), O_RDONLY);
        KestaPackEntry* dir = nullptr;
        const auto status = KestaFile::ReadPackDirectory(fd, archive.size(), &dir, count);
        // A directory is handed over exactly when the status is Ok, even for an archive with no
        // entries; the caller then owns it and releases it with Kesta::MemFree.
        EXPECT_EQ(dir == nullptr, status != KestaFile::PackStatus::Ok);
        Kesta::MemFree(dir);
        close(fd);
        return status;
    }
    std::string m_dir;
};

TEST_F(PackDirectoryTest, DamagedHeaders)
{
    using KestaFile::PackStatus;
    // A start value of 99 shows that a failed read resets the count to 0.
    uint32_t count = 99;
    EXPECT_EQ(Read(B("PAC"), &count), PackStatus::ShortHeader);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Read(B(std::string("KCAP\0\0\0\0", 8)), &count), PackStatus::BadMagic);
    // 0x03333334 x 80 wraps to 0x100000040 in 32 bits: must not pass as 64.
    EXPECT_EQ(Read(B(std::string("PACK\x34\x33\x33\x03", 8) + std::string(64, '\0')), &count),
              PackStatus::CountTooLarge);
    EXPECT_EQ(Read(B(std::string("PACK\xFF\xFF\xFF\xFF", 8)), &count), PackStatus::CountTooLarge);
    // Two entries need 160 bytes after the header: 159 is one too few, and the next line has just
    // enough.
    EXPECT_EQ(Read(B(std::string("PACK\x02\0\0\0", 8) + std::string(159, '\0')), &count), PackStatus::CountTooLarge);
    EXPECT_EQ(Read(B(std::string("PACK\x02\0\0\0", 8) + std::string(160, '\0')), &count), PackStatus::Ok);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(Read(B(std::string("PACK\0\0\0\0", 8)), &count), PackStatus::Ok);
    EXPECT_EQ(count, 0u);
}
