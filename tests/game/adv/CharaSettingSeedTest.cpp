// The seeds of fuzz_chara_setting are written here with MV_UPDATE_SEEDS=1:
// sound setting files of both formats and damaged ones. Every committed
// seed must read to the records its kind says.
#include "tests/game/adv/CharaSettingRun.h"
#include "tests/game/adv/TalkLayerFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Holds the elements of the old format and the face box of the new one, so the same text gives a
// record under either file name.
const char kImage[] =
    "<image><name>a</name><ext>png</ext><width>64</width><height>96</height><center_x>30</center_x>"
    "<side_face_num>3</side_face_num><face_num>5</face_num>"
    "<face_x>8</face_x><face_y>4</face_y><face_width>16</face_width><face_height>16</face_height></image>";

// Records each seed gives over both characters ("n" reads it as the new
// format, "o" as the old).
std::map<std::string, std::pair<std::string, std::size_t>> Seeds()
{
    // The counts add both readings. The first seed gives 1 + 1 = 2. The "start_num.xml" seed has
    // no face box, which the new format requires, so only "o" gives a record. The truncated seed
    // is cut inside the opening center_x tag, before any image is complete.
    return {
        {"both_formats.xml", {std::string("<talk>") + kImage + "</talk>", 2}},
        {"start_num.xml",
         {"<?xml version=\"1.0\"?><talk><image><name>b</name><ext>png</ext><width>8</width><height>8</height>"
          "<center_x>4</center_x><side_face_num>1</side_face_num><face_num>2</face_num>"
          "<face_start_num>100</face_start_num></image></talk>",
          1}},
        {"side_zero.xml",
         {"<talk><image><name>c</name><ext>png</ext><width>8</width><height>8</height><center_x>4</center_x>"
          "<side_face_num>0</side_face_num><face_num>2</face_num></image></talk>",
          0}},
        {"truncated.xml", {std::string("<talk>") + std::string(kImage).substr(0, 80), 0}},
        {"deep.xml", {std::string(40, '<') + "talk>", 0}},
        {"escape.xml",
         {"<talk><image><name>../x</name><ext>png</ext><width>8</width><height>8</height><center_x>4</center_x>"
          "<side_face_num>1</side_face_num><face_num>1</face_num></image></talk>",
          0}},
    };
}

TEST_F(TalkLayerTest, CharaSettingFuzzSeedsRead)
{
    const auto seeds = Seeds();
    const std::filesystem::path folder = std::filesystem::path(MV_SEED_DIR) / "fuzz_chara_setting";
    const char* update = std::getenv("MV_UPDATE_SEEDS");
    // Only the exact value "1" rewrites the seeds; the checks below then run on the fresh files.
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(folder);
        for (const auto& [name, seed] : seeds)
            std::ofstream(folder / name, std::ios::binary) << seed.first;
    }
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::stringstream bytes;
        bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
        const std::string data = bytes.str();
        const auto seed = seeds.find(entry.path().filename().string());
        // A file in the folder without an entry in the map ends the test here, because there is no
        // expected count to compare it with.
        ASSERT_NE(seed, seeds.end()) << entry.path();
        // A seed edited in the map but not written out again fails here, even if its record count
        // stays the same.
        EXPECT_EQ(data, seed->second.first) << entry.path();
        // The damaged seeds make the loader print; the capture keeps those lines out of the test's
        // output, and the text is dropped.
        testing::internal::CaptureStdout();
        const auto outcome = charasettingrun::Run(reinterpret_cast<const uint8_t*>(data.data()), data.size(), ".");
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(outcome.records, seed->second.second) << entry.path();
        ++count;
    }
    // Each file counted had its own name in the map, so equal totals mean that no seed is missing
    // from the folder.
    EXPECT_EQ(count, seeds.size());
}

}  // namespace
