// The talk-id tables: every id to its script, the gaps and the values
// around and beyond the tables to nothing.
#include "game/adv/TalkIds.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

namespace {

using talkids::FullTalkScript;
using talkids::MapTalkScript;

// Checks the two lookups that turn a talk id into a script path, FullTalkScript for story and bond
// talks and MapTalkScript for battle talks. Sample ids are compared with literal paths first, then
// whole ranges are compared with the tables and with the numbering rules, so an entry that is
// missing, extra or doubled shows up. An id without a talk must give an empty string. The two
// lookups number their talks separately: 0 and 1000 are valid in both and name different scripts.
struct IdCase {
    int32_t id;
    const char* path;  // empty: no talk
};

TEST(TalkIds, StoryAndBondIdsNameTheirScripts)
{
    // The last digit of a bond id is the stage, so 1011 ends in _1 and 3422 in _2. That makes 1003
    // a fourth stage of pair 0-1, which has three, and 1012 a third stage of pair 0-2, which has
    // two.
    const IdCase cases[] = {
        {0, "talk/script/scenario/talk00_01.lua"},
        {3, "talk/script/scenario/talk01_battleend.lua"},
        {7, "talk/script/scenario/talk03_battleafter.lua"},
        {10, "talk/script/scenario/talk04_chapterstart.lua"},
        {11, "talk/script/scenario/talk04_battleafter.lua"},
        {51, "talk/script/scenario/talk12_battleafter.lua"},
        {52, "talk/script/scenario/talk12_battleafter_02.lua"},
        {85, "talk/script/scenario/talk19_chapterstart.lua"},
        {86, "talk/script/scenario/talk19_battleafter.lua"},
        {90, "talk/script/scenario/talk20_chapterstart.lua"},
        {91, "talk/script/scenario/talk20_battleafter_normal.lua"},
        {92, "talk/script/scenario/talk20_battleafter_hard.lua"},
        {95, "talk/script/scenario/talk21_chapterstart.lua"},
        {96, "talk/script/scenario/talk21_battleafter.lua"},
        {97, "talk/script/scenario/talk22_epilogue01.lua"},
        {98, "talk/script/scenario/talk23_epilogue02.lua"},
        {99, "talk/script/scenario/talk23_epilogue02A.lua"},
        {1000, "talk/script/kizuna/kizuna_0_1_0.lua"},
        {1002, "talk/script/kizuna/kizuna_0_1_2.lua"},
        {1010, "talk/script/kizuna/kizuna_0_2_0.lua"},
        {1011, "talk/script/kizuna/kizuna_0_2_1.lua"},
        {1210, "talk/script/kizuna/kizuna_1_2_0.lua"},
        {1420, "talk/script/kizuna/kizuna_2_3_0.lua"},
        {1530, "talk/script/kizuna/kizuna_3_4_0.lua"},
        {3422, "talk/script/kizuna/kizuna_12_13_2.lua"},
        // Gaps, pairs without talks, stages beyond a pair's count, and
        // values around and beyond the tables.
        {8, ""}, {9, ""}, {12, ""}, {93, ""}, {94, ""}, {100, ""}, {999, ""}, {1003, ""}, {1005, ""},
        {1012, ""}, {1232, ""}, {1540, ""}, {3423, ""}, {-1, ""}, {INT_MIN, ""}, {INT_MAX, ""},
    };
    for (const IdCase& c : cases)
        EXPECT_EQ(FullTalkScript(c.id), c.path) << c.id;
}

TEST(TalkIds, StoryIdsFollowTheChapterRuleWithTheirExceptions)
{
    // The ids the table really holds, against which every id below 100 is checked further down.
    std::set<int32_t> named;
    for (std::size_t i = 0; i < talkids::kStoryTalkCount; ++i)
        named.insert(talkids::kStoryTalks[i].id);
    for (int32_t c = 4; c <= 21; ++c) {
        const std::string two = (c < 10 ? "0" : "") + std::to_string(c);
        // Chapter 4 starts at 5 * (4 - 2) = 10 and chapter 21 at 95; the talk after the battle is
        // the next id.
        EXPECT_EQ(FullTalkScript(5 * (c - 2)), "talk/script/scenario/talk" + two + "_chapterstart.lua") << c;
        // Chapter 20 has separate normal and hard talks, 91 and 92, in place of the single one.
        if (c != 20) {
            EXPECT_EQ(FullTalkScript(5 * (c - 2) + 1), "talk/script/scenario/talk" + two + "_battleafter.lua") << c;
        }
    }
    int32_t withTalk = 0;
    for (int32_t id = 0; id < 100; ++id) {
        // Checks both directions: a table id must give a path, and a gap must give none.
        EXPECT_EQ(FullTalkScript(id).empty(), named.count(id) == 0) << id;
        withTalk += named.count(id) != 0;
    }
    // Eight named ids, two per chapter 4-21 but chapter 20's three, 52 and the epilogues.
    EXPECT_EQ(withTalk, 8 + 36 + 1 + 1 + 3);
}

TEST(TalkIds, BondIdsCoverTheFiftyFourPairsAndTheirStages)
{
    ASSERT_EQ(talkids::kBondPairCount, 54u);
    // Gathers the ids of all existing stages, for the uniqueness check and the scan at the end.
    std::set<int32_t> ids;
    for (std::size_t i = 0; i < talkids::kBondPairCount; ++i) {
        const talkids::BondPair& pair = talkids::kBondPairs[i];
        EXPECT_LT(pair.a, pair.b);
        // The pairs with unit 0 or 1 have two stages, all others three.
        EXPECT_EQ(pair.stages, pair.a <= 1 && !(pair.a == 0 && pair.b == 1) ? 2 : 3) << int(pair.a) << "-"
                                                                                      << int(pair.b);
        // Three stages are tried for each pair, so a two-stage pair must give an empty path for
        // stage 2. Pair 0-1 is the one pair with unit 0 that has three.
        for (int32_t stage = 0; stage < 3; ++stage) {
            const int32_t id = talkids::BondTalkId(pair.a, pair.b, stage);
            const std::string path = "talk/script/kizuna/kizuna_" + std::to_string(pair.a) + "_" +
                                     std::to_string(pair.b) + "_" + std::to_string(stage) + ".lua";
            EXPECT_EQ(FullTalkScript(id), stage < pair.stages ? path : std::string()) << id;
            if (stage < pair.stages) {
                // insert reports false for an id already present, which would mean that two talks
                // share it.
                EXPECT_TRUE(ids.insert(id).second) << id;
            }
        }
    }
    // 24 pairs with two stages and 30 with three: 48 + 90 = 138.
    EXPECT_EQ(ids.size(), 138u);
    // Scans from the lowest bond id to the highest, to catch ids that give a path although
    // BondTalkId never produced them for an existing stage.
    for (int32_t id = 1000; id <= 3422; ++id)
        EXPECT_EQ(!FullTalkScript(id).empty(), ids.count(id) == 1) << id;
}

TEST(TalkIds, MapIdsNameBattleWithdrawalAndDefeatTalks)
{
    // Withdrawal talks run from 1000 to 1013 and defeat talks from 1050 to 1063, with the same
    // unit 50 apart: grits is 1000 and 1050, rolen 1013 and 1063. The empty cases sit just outside
    // both blocks and in gaps of the battle ids.
    const IdCase cases[] = {
        {0, "talk/script/scenario/talk00_battlebefore.lua"},
        {4, "talk/script/scenario/talk01_battlebefore01.lua"},
        {19, "talk/script/event/talk01_chris_nigeru.lua"},
        {25, "talk/script/event/talk02_hyolno_after.lua"},
        {72, "talk/script/event/talk08_battleend.lua"},
        {130, "talk/script/scenario/talk14_battlebefore.lua"},
        {190, "talk/script/scenario/talk20_battlebefore.lua"},
        {195, "talk/script/event/talk20_event_grim_after.lua"},
        {1000, "talk/script/event/talk_ridatu_grits.lua"},
        {1002, "talk/script/event/talk_ridatu_lant.lua"},
        {1013, "talk/script/event/talk_ridatu_rolen.lua"},
        {1050, "talk/script/event/talk_dead_grits.lua"},
        {1063, "talk/script/event/talk_dead_rolen.lua"},
        {26, ""}, {27, ""}, {33, ""}, {131, ""}, {196, ""}, {200, ""}, {999, ""}, {1014, ""}, {1049, ""},
        {1064, ""}, {-1, ""}, {INT_MIN, ""}, {INT_MAX, ""},
    };
    for (const IdCase& c : cases)
        EXPECT_EQ(MapTalkScript(c.id), c.path) << c.id;
    // Each chapter 2-20 opens its battle with id 10(c - 1).
    for (int32_t c = 2; c <= 20; ++c) {
        const std::string two = (c < 10 ? "0" : "") + std::to_string(c);
        // Chapter 2 gives id 10 and chapter 20 gives 190.
        EXPECT_EQ(MapTalkScript(10 * (c - 1)), "talk/script/scenario/talk" + two + "_battlebefore.lua") << c;
    }
    EXPECT_EQ(talkids::kBattleTalkCount, 89u);
    std::set<int32_t> ids;
    for (std::size_t i = 0; i < talkids::kBattleTalkCount; ++i) {
        // Ids must be unique, since a lookup returns one path and could not reach both of two
        // entries with the same id.
        EXPECT_TRUE(ids.insert(talkids::kBattleTalks[i].id).second);
        // Table names carry neither the leading folder nor the extension; the lookup adds both.
        EXPECT_EQ(MapTalkScript(talkids::kBattleTalks[i].id),
                  std::string("talk/script/") + talkids::kBattleTalks[i].name + ".lua");
    }
}

}  // namespace
