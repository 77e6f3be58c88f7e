// mvsample run as a program: its usage, the character list written only
// when it changes, and the font failures, which leave an existing archive
// alone.
#include "tests/engine/file/FileTestUtil.h"
#include "tests/engine/file/ToolRunner.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using filetest::B;

namespace {

class MvsampleTool : public ::testing::Test {
protected:
    void SetUp() override { m_dir = filetest::MakeTempDir(); }
    void TearDown() override { filetest::RemoveTree(m_dir); }

    filetest::ToolResult Run(const std::vector<std::string>& args)
    {
        return filetest::RunTool(MVSAMPLE_PATH, args, m_dir + "/stderr.txt");
    }

    std::string m_dir;
};

TEST_F(MvsampleTool, WrongUsage)
{
    // Each list is refused as a usage error, status 2, which keeps it apart from the status 1 that
    // the tests below expect for runs that start and then fail.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"build"}, {"build", "a.bin", "--seed"}, {"build", "a.bin", "--seed", "x"},
             {"build", "a.bin", "--jobs", "0"}, {"build", "a.bin", "b.bin"}, {"chars"}, {"pack", "a"}})
        EXPECT_EQ(Run(args).status, 2);
}

TEST_F(MvsampleTool, TheCharacterListIsRewrittenOnlyWhenItChanges)
{
    const std::string root = m_dir + "/root", list = m_dir + "/chars.txt";
    filetest::WriteFile(root + "/game/a.cpp", B(u8"auto s = \"鬱\"; // 齟\n"));
    filetest::WriteFile(root + "/game/unit/data/items.tsv", B(u8"1\t罠\n"));
    // mkdir makes just the last folder of a path, so the files above have to be written first to
    // bring root into being. These three folders stay empty.
    for (const char* folder : {"/app", "/engine", "/platform"})
        ASSERT_EQ(mkdir((root + folder).c_str(), 0755), 0);
    // The folder given as --sources does not exist yet and the run must still succeed, whereas a
    // missing --root, at the end of this test, gives status 1.
    ASSERT_EQ(Run({"chars", list, "--root", root, "--sources", m_dir + "/none"}).status, 0);
    const filetest::Bytes first = filetest::ReadFile(list);
    const std::string text(first.begin(), first.end());
    EXPECT_NE(text.find(u8"鬱"), std::string::npos);
    EXPECT_NE(text.find(u8"罠"), std::string::npos) << "the texts of the tables the build turns into code";
    EXPECT_EQ(text.find(u8"齟"), std::string::npos) << "comments are no texts";
    // Neither input file holds this kanji, so it has to come from the characters the tool adds by
    // itself.
    EXPECT_NE(text.find(u8"亜"), std::string::npos);

    struct stat before, after;
    ASSERT_EQ(stat(list.c_str(), &before), 0);
    // The wait gives a rewritten file a different time stamp, so equal nanoseconds show that the
    // second run left the list as it was.
    usleep(20000);
    ASSERT_EQ(Run({"chars", list, "--root", root, "--sources", m_dir + "/none"}).status, 0);
    ASSERT_EQ(stat(list.c_str(), &after), 0);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);

    // A new text under the sources folder adds a character, so this time the list has to be
    // written again.
    filetest::WriteFile(m_dir + "/none/text/talk.txt", B(u8"蔚\n"));
    ASSERT_EQ(Run({"chars", list, "--root", root, "--sources", m_dir + "/none"}).status, 0);
    const filetest::Bytes second = filetest::ReadFile(list);
    EXPECT_NE(std::string(second.begin(), second.end()).find(u8"蔚"), std::string::npos);

    EXPECT_EQ(Run({"chars", list, "--root", m_dir + "/missing"}).status, 1);
}

// Each case breaks the fonts; the run fails with a message and the archive
// that was there stays.
TEST_F(MvsampleTool, FontFailuresWriteNoArchive)
{
    const std::string empty = m_dir + "/fonts.conf";
    // This configuration names no font folder, so a lookup through it finds no font.
    filetest::WriteFile(empty, B("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n"));
    struct Case {
        // The first element of prefix is the program to run and the rest goes before "build";
        // extra goes after the archive path.
        std::vector<std::string> prefix;
        std::vector<std::string> extra;
        std::vector<const char*> expected;
    };
    const Case cases[] = {
        {{"/usr/bin/env", "FONTCONFIG_FILE=" + empty, MVSAMPLE_PATH}, {}, {"ipag.ttf", "fonts-ipafont-gothic"}},
        {{MVSAMPLE_PATH}, {"--font-builder", "/bin/false"}, {"the font builder (/bin/false) failed for font_black20"}},
        {{MVSAMPLE_PATH}, {"--font-builder", m_dir + "/no-such-builder"}, {"no-such-builder"}},
    };
    for (const Case& c : cases) {
        const std::string out = m_dir + "/data.bin";
        // Written anew for each case, so that the check at the end of one case does not depend on
        // the case before.
        filetest::WriteFile(out, B("the old archive"));
        // For the env case args become the FONTCONFIG_FILE setting, the tool, "build" and the
        // archive path. A prefix of one element adds nothing here, and args begin with "build".
        std::vector<std::string> args(c.prefix.begin() + 1, c.prefix.end());
        for (const std::string& a : {std::string("build"), out})
            args.push_back(a);
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const filetest::ToolResult r = filetest::RunTool(c.prefix[0], args, m_dir + "/stderr.txt");
        EXPECT_EQ(r.status, 1) << r.err;
        for (const char* e : c.expected)
            EXPECT_NE(r.err.find(e), std::string::npos) << r.err;
        EXPECT_EQ(filetest::ReadFile(out), B("the old archive"));
    }
}

}  // namespace
