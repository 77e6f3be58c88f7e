// Talk ids: the numbers by which the game asks the two talk managers for a
// script. Story scenes 0-99 and bond talks 1000-3422 play full-screen;
// battle talks, withdrawal talks (1000-1013) and defeat talks (1050-1063)
// play over the battle map. An id without a talk maps to the empty path.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace talkids {

struct NamedTalk {
    int32_t id;
    const char* name;  // relative to its folder, without ".lua"
};

// Story scenes under "talk/script/scenario/", in id order.
extern const NamedTalk kStoryTalks[];
extern const std::size_t kStoryTalkCount;

// Battle talks of the map manager under "talk/script/", in id order.
extern const NamedTalk kBattleTalks[];
extern const std::size_t kBattleTalkCount;

// The pairs of player units with bond talks and how many stages each has.
struct BondPair {
    int8_t a, b;  // a < b
    int8_t stages;
};
extern const BondPair kBondPairs[];
extern const std::size_t kBondPairCount;

constexpr int32_t kPlayerUnitCount = 14;
constexpr int32_t kWithdrawalTalkBase = 1000;
constexpr int32_t kDefeatTalkBase = 1050;

// The id of bond talk (a, b, stage): 990 + 200a + 10b + stage for a up to 2,
// 890 + 200a + 10b + stage from 3 on.
int32_t BondTalkId(int32_t a, int32_t b, int32_t stage);

// Full-screen talks: story ids and bond ids.
std::string FullTalkScript(int32_t id);
// Talks over the battle map: battle talks, withdrawal and defeat talks.
std::string MapTalkScript(int32_t id);

}  // namespace talkids
