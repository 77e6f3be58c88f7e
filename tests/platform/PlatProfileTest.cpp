// The settings-file reader: names in any case, the first of duplicates,
// every line end, values with signs and beyond 32 bits, and files that are
// not files.
#include "platform/PlatProfile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using plat::ProfileFile;

// No case below expects 77, so this value in a result can only mean that the key was not found.
constexpr uint32_t kDefault = 77;

// The defaults name the key and section used by the tables, so most cases need to give the text
// alone.
uint32_t Read(std::string_view text, std::string_view key = "PAD", std::string_view section = "CONTROLLER")
{
    return ProfileFile::FromText(text).GetInt(section, key, kDefault);
}

TEST(ProfileFile, ReadsTheValueOfASectionsKey)
{
    // The search stops at the first section of the name: when PAD stands in a second [CONTROLLER],
    // the default comes back. Texts with a NUL are built with an explicit length, because a plain
    // literal would end at the NUL.
    const struct {
        const char* what;
        std::string text;
        uint32_t want;
    } cases[] = {
        {"plain", "[CONTROLLER]\r\nPAD=3\r\n", 3},
        {"LF ends", "[CONTROLLER]\nPAD=4\n", 4},
        {"CR ends", "[CONTROLLER]\rX=1\rPAD=5\r", 5},
        {"no final line end", "[CONTROLLER]\nPAD=6", 6},
        {"names in other cases", "[controller]\npad=7\n", 7},
        {"spaces around names and values", " [ Controller ] \n\t PaD \t=  8 \t\n", 8},
        {"byte-order mark", "\xEF\xBB\xBF[CONTROLLER]\nPAD=9\n", 9},
        {"key outside any section", "PAD=1\n[CONTROLLER]\nX=2\n", kDefault},
        {"key in another section", "[OTHER]\nPAD=1\n[CONTROLLER]\n", kDefault},
        {"no section", "", kDefault},
        {"key missing", "[CONTROLLER]\nPAD_1=2\n", kDefault},
        {"first key wins", "[CONTROLLER]\nPAD=1\nPAD=2\n", 1},
        {"first section wins", "[CONTROLLER]\nX=1\n[CONTROLLER]\nPAD=2\n", kDefault},
        {"comment", "[CONTROLLER]\n;PAD=1\nPAD=2\n", 2},
        {"line without equals", "[CONTROLLER]\nPAD\nPAD=2\n", 2},
        {"NUL in a name", std::string("[CONTROLLER]\nPA\0D=1\nPAD=2\n", 25), 2},
        {"NUL after a value", std::string("[CONTROLLER]\nPAD=12\0 9\n", 24), 12},
        {"header without bracket", "[CONTROLLER\nPAD=2\n", 2},
        {"empty name", "[]\nPAD=2\n", kDefault},
        {"long line before", "[CONTROLLER]\n" + std::string(10000, 'x') + "\nPAD=11\n", 11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.text), c.want) << c.what;
}

TEST(ProfileFile, ValuesBeginWithANumberOrReadZero)
{
    // One sign may come first, then digits up to the first other character, so "0x10" reads 0 and
    // "+-1" has no digits. The result wraps at 32 bits: -128 becomes 0xFFFFFF80 and 4294967297,
    // which is 2^32 + 1, becomes 1. A key that exists without a number gives 0, not the default.
    const struct {
        const char* value;
        uint32_t want;
    } cases[] = {
        {"0", 0},
        {"12", 12},
        {"12abc", 12},
        {"+5", 5},
        {"-1", 0xFFFFFFFFu},
        {"-128", 0xFFFFFF80u},
        {"200", 200},
        {"4294967295", 0xFFFFFFFFu},
        {"4294967296", 0},
        {"4294967297", 1},
        {"99999999999999999999999999", 0xE3FFFFFFu},  // modulo 2^32
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"+-1", 0},
        {"0x10", 0},
        {" 7", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(std::string("[CONTROLLER]\nPAD=") + c.value + "\n"), c.want) << '"' << c.value << '"';
}

class ProfileFileOnDisk : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder / name;
        // The temporary stream closes with this statement, so the bytes are on disk before the
        // path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    testfiles::TempFolder folder{"mv_profile"};
};

TEST_F(ProfileFileOnDisk, ReadsAFile)
{
    const std::string path = Write("KeyMap.ini", "[CONTROLLER]\r\nPAD=2\r\nKEY_1=44\r\n");
    const ProfileFile profile = ProfileFile::Load(path);
    EXPECT_EQ(profile.GetInt("CONTROLLER", "PAD", 0), 2u);
    EXPECT_EQ(profile.GetInt("CONTROLLER", "KEY_1", 0), 44u);
}

TEST_F(ProfileFileOnDisk, WhatIsNotAReadableFileReadsEmpty)
{
    const std::string folderPath = folder / "KeyMap.ini";
    std::filesystem::create_directory(folderPath);
    // Opening a FIFO to read normally blocks until someone writes, and /dev/zero has no end. Load
    // has to turn both away without hanging, or this test would not finish.
    const std::string fifo = folder / "fifo.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string locked = Write("locked.ini", "[CONTROLLER]\nPAD=1\n");
    chmod(locked.c_str(), 0);
    // Root can read a file without any permissions, so the locked file is then left out of the
    // loop.
    const bool rootReadsAnything = access(locked.c_str(), R_OK) == 0;
    for (const std::string& path : {folder / "missing.ini", folderPath, fifo, std::string("/dev/zero"), locked}) {
        if (path == locked && rootReadsAnything)
            continue;
        EXPECT_EQ(ProfileFile::Load(path).GetInt("CONTROLLER", "PAD", kDefault), kDefault) << path;
    }
}

TEST_F(ProfileFileOnDisk, OnlyABoundedPrefixOfAHugeFileIsRead)
{
    // The filler is one line of 8 MiB between two keys. PAD before it must be found, while KEY_1
    // after it must give the default; a result of 5 would mean that the whole file was read. The
    // filler must stay longer than the reader's limit.
    std::string big = "[CONTROLLER]\nPAD=3\n";
    big += std::string(8 * 1024 * 1024, 'x');
    big += "\nKEY_1=5\n";
    const std::string path = Write("big.ini", big);
    const ProfileFile profile = ProfileFile::Load(path);
    EXPECT_EQ(profile.GetInt("CONTROLLER", "PAD", kDefault), 3u);
    EXPECT_EQ(profile.GetInt("CONTROLLER", "KEY_1", kDefault), kDefault);
}

}  // namespace
