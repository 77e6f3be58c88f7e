// Talk ids: the numbers by which the game asks the two talk managers for a
// script. Story scenes 0-99 and bond talks 1000-3422 play full-screen;
// battle talks, withdrawal talks (1000-1013) and defeat talks (1050-1063)
// play over the battle map. An id without a talk maps to the empty path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

namespace talkids {

struct NamedTalk {
    int32_t id;
    const char* name;  // relative to its folder, without ".lua"
};

// The tables are in this header so that the sample-data generator writes a
// script for every id from the same rows.

// Story scenes under "talk/script/scenario/", in id order.
inline constexpr NamedTalk kStoryTalks[] = {
    {0, "talk00_01"}, {1, "talk00_02"}, {2, "talk01_01"}, {3, "talk01_battleend"}, {4, "talk02_chapterstart"},
    {5, "talk02_battleafter"}, {6, "talk03_chapterstart"}, {7, "talk03_battleafter"}, {10, "talk04_chapterstart"},
    {11, "talk04_battleafter"}, {15, "talk05_chapterstart"}, {16, "talk05_battleafter"},
    {20, "talk06_chapterstart"}, {21, "talk06_battleafter"}, {25, "talk07_chapterstart"},
    {26, "talk07_battleafter"}, {30, "talk08_chapterstart"}, {31, "talk08_battleafter"},
    {35, "talk09_chapterstart"}, {36, "talk09_battleafter"}, {40, "talk10_chapterstart"},
    {41, "talk10_battleafter"}, {45, "talk11_chapterstart"}, {46, "talk11_battleafter"},
    {50, "talk12_chapterstart"}, {51, "talk12_battleafter"}, {52, "talk12_battleafter_02"},
    {55, "talk13_chapterstart"}, {56, "talk13_battleafter"}, {60, "talk14_chapterstart"},
    {61, "talk14_battleafter"}, {65, "talk15_chapterstart"}, {66, "talk15_battleafter"},
    {70, "talk16_chapterstart"}, {71, "talk16_battleafter"}, {75, "talk17_chapterstart"},
    {76, "talk17_battleafter"}, {80, "talk18_chapterstart"}, {81, "talk18_battleafter"},
    {85, "talk19_chapterstart"}, {86, "talk19_battleafter"}, {90, "talk20_chapterstart"},
    {91, "talk20_battleafter_normal"}, {92, "talk20_battleafter_hard"}, {95, "talk21_chapterstart"},
    {96, "talk21_battleafter"}, {97, "talk22_epilogue01"}, {98, "talk23_epilogue02"}, {99, "talk23_epilogue02A"},
};
inline constexpr std::size_t kStoryTalkCount = std::size(kStoryTalks);

// Battle talks of the map manager under "talk/script/", in id order.
inline constexpr NamedTalk kBattleTalks[] = {
    {0, "scenario/talk00_battlebefore"}, {1, "event/talk00_houmon01"}, {2, "event/talk00_baban"},
    {3, "event/talk00_hyolno"}, {4, "scenario/talk01_battlebefore01"}, {5, "scenario/talk01_e_01"},
    {6, "scenario/talk01_battlebefore02"}, {7, "event/talk00_houmon02"}, {8, "event/talk01_hyolno_before"},
    {9, "event/talk01_hyolno_after"}, {10, "scenario/talk02_battlebefore"}, {11, "event/talk02_e_01"},
    {12, "event/talk02_e_02"}, {13, "event/talk02_chris"}, {14, "event/talk02_chris_before"},
    {15, "event/talk01_baban_before"}, {16, "event/talk01_baban_after"}, {17, "event/talk02_baban_before"},
    {18, "event/talk02_baban_after"}, {19, "event/talk01_chris_nigeru"}, {20, "scenario/talk03_battlebefore"},
    {21, "event/talk03_e_01"}, {22, "event/talk03_tukaima_before"}, {23, "event/talk03_tukaima_after"},
    {24, "event/talk02_hyolno_before"}, {25, "event/talk02_hyolno_after"}, {30, "scenario/talk04_battlebefore"},
    {31, "event/talk04_gardian_before"}, {32, "event/talk04_gardian_after"}, {40, "scenario/talk05_battlebefore"},
    {41, "event/talk05_tukaima_before"}, {42, "event/talk05_tukaima_after"}, {50, "scenario/talk06_battlebefore"},
    {51, "event/talk06_tukaima_before"}, {52, "event/talk06_tukaima_after"}, {53, "event/talk06_houmon01"},
    {60, "scenario/talk07_battlebefore"}, {61, "event/talk07_heisi_before"}, {62, "event/talk07_heisi_after"},
    {70, "scenario/talk08_battlebefore"}, {71, "event/talk08_houmon01"}, {72, "event/talk08_battleend"},
    {80, "scenario/talk09_battlebefore"}, {81, "event/talk09_gardian_before"}, {82, "event/talk09_gardian_after"},
    {83, "event/talk09_event_sinnyuu"}, {90, "scenario/talk10_battlebefore"}, {91, "event/talk10_houmon01"},
    {92, "event/talk10_houmon02"}, {93, "event/talk10_event01"}, {100, "scenario/talk11_battlebefore"},
    {101, "event/talk11_houmon01"}, {110, "scenario/talk12_battlebefore"}, {111, "event/talk12_event01"},
    {112, "event/talk12_event02"}, {120, "scenario/talk13_battlebefore"}, {121, "event/talk13_event01"},
    {122, "event/talk13_event02"}, {130, "scenario/talk14_battlebefore"}, {140, "scenario/talk15_battlebefore"},
    {141, "event/talk15_event01"}, {142, "event/talk15_event02"}, {150, "scenario/talk16_battlebefore"},
    {151, "event/talk16_event_baban"}, {152, "event/talk16_event_hyolno"}, {153, "event/talk16_event_chris"},
    {154, "event/talk16_event_gardian04"}, {155, "event/talk16_event_gardian04_after"},
    {156, "event/talk16_event_chris_before"}, {160, "scenario/talk17_battlebefore"}, {161, "event/talk17_event01"},
    {162, "event/talk17_event03"}, {163, "event/talk17_event04"}, {164, "event/talk17_event05"},
    {165, "event/talk17_event06"}, {170, "scenario/talk18_battlebefore"}, {171, "event/talk18_event01"},
    {172, "event/talk18_event02"}, {173, "event/talk18_event03"}, {174, "event/talk18_event04"},
    {180, "scenario/talk19_battlebefore"}, {181, "event/talk19_event_gardian05"},
    {182, "event/talk19_event_gardian05_after"}, {190, "scenario/talk20_battlebefore"},
    {191, "event/talk20_event01"}, {192, "event/talk20_event_grim_grits"}, {193, "event/talk20_event_grim_ria"},
    {194, "event/talk20_event_grim01"}, {195, "event/talk20_event_grim_after"},
};
inline constexpr std::size_t kBattleTalkCount = std::size(kBattleTalks);

// The pairs of player units with bond talks and how many stages each has.
struct BondPair {
    int8_t a, b;  // a < b
    int8_t stages;
};
inline constexpr BondPair kBondPairs[] = {
    {0, 1, 3},  {0, 2, 2},  {0, 3, 2},  {0, 4, 2},  {0, 5, 2},  {0, 6, 2},  {0, 7, 2},   {0, 8, 2},   {0, 9, 2},
    {0, 10, 2}, {0, 11, 2}, {0, 12, 2}, {0, 13, 2}, {1, 2, 2},  {1, 3, 2},  {1, 4, 2},   {1, 5, 2},   {1, 6, 2},
    {1, 7, 2},  {1, 8, 2},  {1, 9, 2},  {1, 10, 2}, {1, 11, 2}, {1, 12, 2}, {1, 13, 2},  {2, 3, 3},   {2, 4, 3},
    {2, 7, 3},  {2, 8, 3},  {2, 10, 3}, {3, 4, 3},  {3, 8, 3},  {3, 10, 3}, {3, 12, 3},  {4, 7, 3},   {4, 9, 3},
    {4, 11, 3}, {5, 6, 3},  {5, 7, 3},  {5, 9, 3},  {5, 10, 3}, {5, 12, 3}, {6, 8, 3},   {6, 9, 3},   {6, 11, 3},
    {6, 13, 3}, {7, 11, 3}, {7, 13, 3}, {8, 9, 3},  {8, 11, 3}, {8, 12, 3}, {9, 12, 3},  {10, 12, 3}, {12, 13, 3},
};
inline constexpr std::size_t kBondPairCount = std::size(kBondPairs);

constexpr int32_t kPlayerUnitCount = 14;
constexpr int32_t kWithdrawalTalkBase = 1000;
constexpr int32_t kDefeatTalkBase = 1050;

// The id of bond talk (a, b, stage): 990 + 200a + 10b + stage for a up to 2,
// 890 + 200a + 10b + stage from 3 on.
constexpr int32_t BondTalkId(int32_t a, int32_t b, int32_t stage)
{
    return (a <= 2 ? 990 : 890) + 200 * a + 10 * b + stage;
}

// Full-screen talks: story ids and bond ids.
std::string FullTalkScript(int32_t id);
// Talks over the battle map: battle talks, withdrawal and defeat talks.
std::string MapTalkScript(int32_t id);

}  // namespace talkids
