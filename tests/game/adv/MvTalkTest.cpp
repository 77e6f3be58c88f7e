// mvtalk as a developer runs it: a story talk and a map talk of the sample
// data, headless for a number of frames, their last frames compared with
// golden frames; an id without a talk and bad arguments fail.
#include "tests/engine/file/ToolRunner.h"
#include "tests/platform/GfxTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class MvTalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access(MV_DATA_BIN, R_OK) != 0)
            GTEST_SKIP() << "no sample data in this build";
    }
    filetest::ToolResult Run(std::vector<std::string> args)
    {
        args.insert(args.end(), {"--data", MV_DATA_BIN});
        return filetest::RunTool(MVTALK_PATH, args, folder.Path() + "/err.txt");
    }
    std::string Shot(const std::string& name) { return folder.Path() + "/" + name + ".png"; }

    testfiles::TempFolder folder{"mvtalk"};
};

TEST_F(MvTalk, AStoryTalkAndAMapTalkMatchTheirGoldenFrames)
{
    const struct {
        std::vector<std::string> args;
        const char* golden;
    } cases[] = {
        {{"10"}, "mvtalk_story_10"},
        {{"--map", "190", "--unit", "2"}, "mvtalk_map_190"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        auto args = c.args;
        args.insert(args.end(), {"--frames", "120", "--screenshot", Shot(c.golden)});
        const auto result = Run(args);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(gfxtest::MatchesGoldenFile(Shot(c.golden), c.golden));
    }
}

TEST_F(MvTalk, IdsWithoutATalkAndBadArgumentsFail)
{
    const auto none = Run({"8", "--frames", "2"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no talk has that id"), std::string::npos) << none.err;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"x"}, {"--map"}, {"1", "--frames", "0"}, {"1", "--screenshot", "a.png"}, {"1", "--unit"}}) {
        const auto bad = filetest::RunTool(MVTALK_PATH, args, folder.Path() + "/err.txt");
        EXPECT_EQ(bad.status, 2) << bad.err;
        EXPECT_NE(bad.err.find("usage: mvtalk"), std::string::npos);
    }
}

}  // namespace
