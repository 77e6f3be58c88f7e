// The seeds of fuzz_talk_script are written here with MV_UPDATE_SEEDS=1:
// talk scripts using every command, and broken ones. Every committed seed
// must run and end as its kind says within the fuzz run's frames.
#include "tests/game/adv/TalkLayerFixture.h"
#include "tests/game/adv/TalkScriptRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// One seed script and the result expected of it. A broken script can also have `ends` true: the
// flag is about the talk finishing, not about the script succeeding.
struct Seed {
    std::string bytes;
    bool ends;  // the talk ends within the run's frames
};

// The seeds by file name. The test looks up each file of the seed folder here, so adding, renaming
// or changing an entry also needs the files written again.
std::map<std::string, Seed> Seeds()
{
    // The last entry passes its length, 6, to std::string; without it the text would stop before
    // the zero byte. The endless loop and the growing table count as ending because of the bounds
    // that Run sets on the layer.
    return {
        {"messages.lua",
         {"Line('one')\n"
          "g_ADVObject:active('ann', 1, 2)\n"
          "g_ADVObject:message('ann', \"\x95\\\\\", nil)\n"
          "g_ADVObject:messageWithVoice('ann', 'v', 3, 1)\n"
          "g_ADVObject:inactive('ann', nil, nil)\n"
          "g_ADVObject:deleteChara('ann')\n"
          "g_ADVObject:deleteAllChara()\n",
          true}},
        {"choices.lua",
         {"g_ADVObject:setSelectMessage({'a', 'b', 3})\n"
          "local r = g_ADVObject:getSelectResult()\n"
          "g_ADVObject:clearSelectMessage()\n"
          "g_ADVObject:wait(5)\n",
          false}},
        {"images.lua",
         {"local r = CADVRect(0, 0, 8, 8)\n"
          "local o = g_ADVObject:drawImage(3, 'x.png', CADVPoint(1, 2), r, false)\n"
          "local e = DrawEffect(4)\n"
          "e:alpha(0, 10, -255, 0)\n"
          "e:loop(0, 2, e)\n"
          "o:SetDrawEffect(e)\n"
          "o:SetSrcRect().Sx = 4\n"
          "g_ADVObject:drawBG(2)\n"
          "g_ADVObject:changeBGM(4)\n"
          "g_ADVObject:setAutoMode(true, 1, 1, 1)\n"
          "g_ADVObject:wait(3)\n"
          "g_ADVObject:setAutoMode(false, nil, nil, nil)\n",
          true}},
        {"endless.lua", {"while true do end\n", true}},
        {"memory.lua", {"local t = {}\nwhile true do t[#t + 1] = {} end\n", true}},
        {"bad_position.lua", {"g_ADVObject:active('ann', 4, nil)\n", true}},
        {"syntax.lua", {"x = = 1\n", true}},
        {"operators.lua", {"local e = DrawEffect(1)\nlocal v = 'x' .. e\n", true}},
        {"binary.lua", {std::string("\x1bLua\x52\x00", 6), true}},
    };
}

TEST_F(TalkLayerTest, FuzzSeedsRun)
{
    const auto seeds = Seeds();
    const std::filesystem::path folder = std::filesystem::path(MV_SEED_DIR) / "fuzz_talk_script";
    const char* update = std::getenv("MV_UPDATE_SEEDS");
    // Writes before the check below, so an update run also replays what it has just written. Files
    // whose entry is gone are not removed and fail the lookup.
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(folder);
        for (const auto& [name, seed] : seeds)
            std::ofstream(folder / name, std::ios::binary) << seed.bytes;
    }
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::stringstream bytes;
        // Binary mode and a whole-buffer copy keep zero and control bytes as they are.
        bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
        const std::string data = bytes.str();
        const auto seed = seeds.find(entry.path().filename().string());
        // Fatal, because the lines below read through the iterator.
        ASSERT_NE(seed, seeds.end()) << entry.path();
        EXPECT_EQ(data, seed->second.bytes) << entry.path();
        // Keeps the scripts' console output out of the test log; the captured text is dropped.
        testing::internal::CaptureStdout();
        auto outcome = talkscriptrun::Run(reinterpret_cast<const uint8_t*>(data.data()), data.size(), ".");
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(outcome.finished, seed->second.ends) << entry.path();
        ++count;
    }
    // Each file matched an entry and file names in a folder are unique, so equal counts mean that
    // no seed file is missing.
    EXPECT_EQ(count, seeds.size());
}

}  // namespace
