/*
 * Checks how game paths are put into one form and how they are matched to real files on disk.
 * NormalizeName upper-cases letters and turns slashes into backslashes, while leaving two-byte
 * Shift-JIS characters whole. The loose-file lookup ignores case and slash style and reports the
 * name as it is spelled on disk. Its tests run inside a scratch folder, so relative paths resolve
 * there.
 */
#include "engine/file/KestaFilePath.h"

#include "tests/engine/file/FileTestUtil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace filetest;

TEST(KestaFilePath, NormalizeName)
{
    EXPECT_EQ(KestaFile::NormalizeName(std::string("effect/plSword.efk")), "EFFECT\\PLSWORD.EFK");
    EXPECT_EQ(KestaFile::NormalizeName(std::string("EFFECT\\PLSWORD.EFK")), "EFFECT\\PLSWORD.EFK");
    EXPECT_EQ(KestaFile::NormalizeName(std::string("")), "");
    // A trail byte in the range of "a" to "z" or equal to "/" is copied unchanged.
    EXPECT_EQ(KestaFile::NormalizeName(std::string("\x83\x61x/y")), "\x83\x61X\\Y");
    // The literal is split so that the "a" is not read as a further hex digit of the escape before
    // it.
    EXPECT_EQ(KestaFile::NormalizeName(std::string("\x95\x5C" "a")), "\x95\x5C" "A");
    // A dangling lead byte stops at the terminator.
    EXPECT_EQ(KestaFile::NormalizeName(std::string("ab\x88")), "AB\x88");

    char buf[32] = "mixed/Case";
    KestaFile::NormalizeName(buf, buf);  // in place
    EXPECT_STREQ(buf, "MIXED\\CASE");
}

class LooseFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = MakeTempDir();
        ASSERT_NE(getcwd(m_oldCwd, sizeof m_oldCwd), nullptr);
        ASSERT_EQ(chdir(m_dir.c_str()), 0);
    }
    void TearDown() override
    {
        // The working directory is left before the folder is removed.
        ASSERT_EQ(chdir(m_oldCwd), 0);
        RemoveTree(m_dir);
    }
    std::string m_dir;
    char m_oldCwd[4096];
};

TEST_F(LooseFileTest, AnyCaseAnySlash)
{
    WriteFile("Data2/Effect/plSword.efk", B("x"));
    std::string disk;
    // The last spelling has doubled separators, which count as one.
    for (const char* p : {"data2/effect/plsword.efk", "DATA2\\EFFECT\\PLSWORD.EFK", "Data2/Effect/plSword.efk",
                          "data2\\\\effect//PLSword.efk"}) {
        ASSERT_TRUE(KestaFile::FindLooseFile(p, &disk)) << p;
        EXPECT_EQ(disk, "Data2/Effect/plSword.efk") << p;
    }
    EXPECT_FALSE(KestaFile::FindLooseFile("data2/effect", &disk));       // a folder
    EXPECT_FALSE(KestaFile::FindLooseFile("data2/effect/", &disk));
    EXPECT_FALSE(KestaFile::FindLooseFile("data2/effect/none.efk", &disk));
    EXPECT_FALSE(KestaFile::FindLooseFile("", &disk));
    EXPECT_FALSE(KestaFile::FindLooseFile(nullptr, &disk));

    const int fd = KestaFile::OpenLooseFile("DATA2/EFFECT/PLSWORD.EFK", O_RDONLY);
    ASSERT_GE(fd, 0);
    close(fd);
    // A plain read-only open of a folder succeeds on POSIX systems, so the refusal has to come
    // from OpenLooseFile.
    EXPECT_LT(KestaFile::OpenLooseFile("DATA2/EFFECT", O_RDONLY), 0);
}

TEST_F(LooseFileTest, ExactMatchWinsThenLowestName)
{
    // These three names can exist side by side only on a case-sensitive file system.
    WriteFile("a.txt", B("lower"));
    WriteFile("A.TXT", B("upper"));
    WriteFile("A.txt", B("mixed"));
    std::string disk;
    // "a.txt" is the highest of the three in byte order, so getting it shows that the exact match
    // is preferred to the lowest name.
    ASSERT_TRUE(KestaFile::FindLooseFile("a.txt", &disk));
    EXPECT_EQ(disk, "a.txt");
    ASSERT_TRUE(KestaFile::FindLooseFile("a.TXT", &disk));
    EXPECT_EQ(disk, "A.TXT");  // "A.TXT" < "A.txt" < "a.txt"
}

TEST_F(LooseFileTest, ShiftJisPathFindsUtf8Name)
{
    WriteFile(u8"表/Ａ.txt", B("x"));  // names on disk are UTF-8
    std::string disk;
    // 表 is 0x95 0x5C in Shift-JIS: its trail byte is not a separator.
    ASSERT_TRUE(KestaFile::FindLooseFile("\x95\x5C\\\x82\x60.txt", &disk));
    EXPECT_EQ(disk, u8"表/Ａ.txt");
}

TEST_F(LooseFileTest, AbsolutePath)
{
    WriteFile("Sub/File.bin", B("x"));
    std::string disk;
    ASSERT_TRUE(KestaFile::FindLooseFile((m_dir + "/sub/file.BIN").c_str(), &disk));
    // An absolute request yields an absolute result, with the part below the scratch folder
    // respelled as on disk.
    EXPECT_EQ(disk, m_dir + "/Sub/File.bin");
}
