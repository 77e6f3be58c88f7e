// Every talk script of the sample data set runs to its end on the talk
// layer with decide presses: the start-up scripts register the characters,
// each script places its speaker and shows its line, and the Shift-JIS
// texts (with trail bytes 0x5C) arrive as written.
#include "game/adv/TalkIds.h"
#include "tests/game/adv/TalkLayerFixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// The talk scripts the inventory lists, start-up and richer sample scripts
// excluded (those run on the game's managers, TalkManagerScene).
std::vector<std::string> ListedScripts()
{
    std::ifstream in(std::string(MV_SAMPLE_SOURCES) + "/inventory.tsv");
    std::vector<std::string> paths;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string path, type;
        std::getline(fields, path, '\t');
        std::getline(fields, type, '\t');
        if (type == "lua" && path.find("/script/lib.lua") == std::string::npos &&
            path.find("/script/regData.lua") == std::string::npos && path.find("/script/sample/") == std::string::npos) {
            paths.push_back(path);
        }
    }
    return paths;
}

TEST_F(TalkLayerTest, EverySampleScriptRunsToItsEnd)
{
    if (access(MV_DATA_BIN, R_OK) != 0) {
        GTEST_SKIP() << "no sample data in this build";
    }
    ASSERT_TRUE(KestaFile::SetPackFile(0, "", MV_DATA_BIN));
    layer = std::make_unique<TestADVLayer>();
    testing::internal::CaptureStdout();
    layer->setup();
    ASSERT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(layer->hasScriptState());
    EXPECT_EQ(layer->findChara("grits").displayName, "<tume>グリッツ</tume>");

    const auto scripts = ListedScripts();
    ASSERT_EQ(scripts.size(), 304u);
    for (const auto& path : scripts) {
        SCOPED_TRACE(path);
        layer->log.clear();
        std::string printed = Start(path);
        for (int frame = 0; frame < 40 && !layer->isFinished(); ++frame) {
            printed += Frames(1, frame % 2 ? std::set<int>{ADV_KEY_DECIDE} : std::set<int>{});
        }
        EXPECT_EQ(printed, "");
        EXPECT_TRUE(layer->isFinished());
        const std::string name = path.substr(path.rfind('/') + 1, path.size() - path.rfind('/') - 5);
        const auto shown = Calls("showMessage");
        ASSERT_FALSE(shown.empty());
        EXPECT_NE(shown.front().find(" 表示テスト：" + name + " "), std::string::npos) << shown.front();
    }
}

// Every id of both managers' tables names a script the sample set holds.
TEST(SampleTalkScripts, EveryTalkIdNamesAListedScript)
{
    const auto scripts = ListedScripts();
    const std::set<std::string> listed(scripts.begin(), scripts.end());
    std::set<std::string> named;
    for (int32_t id = -10; id <= 4000; ++id) {
        for (const std::string& path : {talkids::FullTalkScript(id), talkids::MapTalkScript(id)}) {
            if (path.empty())
                continue;
            EXPECT_TRUE(listed.count(path)) << id << " " << path;
            named.insert(path);
        }
    }
    // 49 story, 138 bond, 89 battle, 14 withdrawal and 14 defeat talks.
    EXPECT_EQ(named.size(), 49u + 138u + 89u + 14u + 14u);
}

}  // namespace
