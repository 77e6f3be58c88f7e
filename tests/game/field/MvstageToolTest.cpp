// mvstage: a text stage built and dumped gives the same maps, chips and
// placements; two builds give the same bytes; a damaged file dumps the
// reader's error.
#include "game/field/StageWriter.h"

#include "tests/engine/file/ToolRunner.h"
#include "tests/game/field/StageFixtures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class Mvstage : public ::testing::Test {
protected:
    // The tool's standard output and error, one after the other.
    std::string Run(const std::vector<std::string>& args)
    {
        const filetest::ToolResult r = filetest::RunTool(MVSTAGE_PATH, args, m_folder / "stderr");
        status = r.status;
        return std::string(r.out.begin(), r.out.end()) + r.err;
    }

    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(m_folder / name, std::ios::binary) << bytes;
    }

    std::string P(const std::string& name) const { return m_folder / name; }

    testfiles::TempFolder m_folder{"mv_mvstage"};
    int status = -1;
};

TEST_F(Mvstage, BuildThenDumpGivesTheStageBack)
{
    const std::string text = StageToText(stagetest::SampleStage());
    // A hand-written form: comments and a blank line.
    Write("in.txt", "# sample\n" + text + "\n");
    EXPECT_EQ(Run({"build", P("a.dsm"), P("in.txt")}), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Run({"build", P("b.dsm"), P("in.txt")}), "");
    const std::string a = testfiles::ReadWholeFile(P("a.dsm"));
    EXPECT_EQ(a, testfiles::ReadWholeFile(P("b.dsm")));
    const std::vector<uint8_t> expected = WriteStageFile(stagetest::SampleStage());
    EXPECT_EQ(a, std::string(expected.begin(), expected.end()));
    EXPECT_EQ(Run({"dump", P("a.dsm")}), text);
    EXPECT_EQ(status, 0);

    // Rows are appended whatever their split, and dumped one map row a line.
    Write("split.txt", "map 0 1 3 2 0 0 0 0 0 \"\" \"\"\nrow 1\nrow 2 3 4\n  row 5 6  \n");
    Run({"build", P("c.dsm"), P("split.txt")});
    EXPECT_EQ(Run({"dump", P("c.dsm")}), "stage 0 0 \"\" \"\"\nmap 0 1 3 2 0 0 0 0 0 \"\" \"\"\nrow 1 2 3\nrow 4 5 6\n");
}

TEST_F(Mvstage, ErrorsAreReported)
{
    Write("bad.dsm", std::string("\x91\xCA\x3F\x80\x00\x00", 6));
    EXPECT_EQ(Run({"dump", P("bad.dsm")}), "error: element 0: array expected, float found\n");
    EXPECT_EQ(status, 1);
    Write("bad.txt", "place 1\n");
    EXPECT_EQ(Run({"build", P("x.dsm"), P("bad.txt")}),
              "mvstage: " + P("bad.txt") + ": line 1: \"place\" before the first map\n");
    EXPECT_EQ(status, 1);
    Run({"frobnicate"});
    EXPECT_EQ(status, 2);
}

}  // namespace
