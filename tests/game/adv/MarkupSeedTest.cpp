// The seeds of fuzz_markup are written here with MV_UPDATE_SEEDS=1: talk
// texts with every kind of tag, escapes, Shift-JIS pause characters and
// trail bytes 0x5C, and a few malformed ones. Every committed seed must run
// and end as its kind says.
#include "tests/game/adv/MarkupRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

struct Seed {
    std::string bytes;
    bool valid;
};

std::map<std::string, Seed> Seeds()
{
    const std::string hyou = "\x95\x5C";                // 表
    const std::string yomi = "\x82\xE6\x82\xDD";        // よみ
    const std::string pauses = "\x81\x41\x81\x42\x81\x63";  // 、。…
    return {
        {"message.txt",
         {"\x82\xA0" + pauses + "<red>A<rubi:" + yomi + ">\x8E\x9A</rubi></red>\n<icon:heart/>" + hyou +
              "<tume>B</tume><size:18>C</size><color:0xFFFF0000>D</color>",
          true}},
        {"escapes.txt", {"a\\<b\\c <x\\>y:1\\/2 >z</x\\>y> \\<", true}},
        {"long.txt", {std::string(400, 'W') + "\n" + std::string(200, 'w'), true}},
        {"nested.txt", {"<a><b><c><rubi:r><d>x</d></rubi></c></b></a>", true}},
        {"mismatch.txt", {"<red>A</blue>", false}},
        {"unterminated.txt", {"<red:abc", false}},
        {"icon_content.txt", {"<icon:x>y</icon>", false}},
    };
}

TEST(MarkupSeeds, EverySeedRuns)
{
    const auto seeds = Seeds();
    const std::filesystem::path folder = std::filesystem::path(MV_SEED_DIR) / "fuzz_markup";
    const char* update = std::getenv("MV_UPDATE_SEEDS");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(folder);
        for (const auto& [name, seed] : seeds)
            std::ofstream(folder / name, std::ios::binary) << seed.bytes;
    }
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::stringstream bytes;
        bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
        const std::string data = bytes.str();
        const auto seed = seeds.find(entry.path().filename().string());
        ASSERT_NE(seed, seeds.end()) << entry.path();
        EXPECT_EQ(data, seed->second.bytes) << entry.path();
        EXPECT_EQ(markuprun::Run(reinterpret_cast<const uint8_t*>(data.data()), data.size()), seed->second.valid)
            << entry.path();
        ++count;
    }
    EXPECT_EQ(count, seeds.size());
    // Every prefix of the message: cut tags and halves of characters.
    const std::string message = seeds.at("message.txt").bytes;
    for (size_t n = 0; n <= message.size(); ++n)
        markuprun::Run(reinterpret_cast<const uint8_t*>(message.data()), n);
}

}  // namespace
