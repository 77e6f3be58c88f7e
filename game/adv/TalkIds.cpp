/*
 * Turns talk ids into script paths, trying a table of fixed names first and computed ids second.
 * The two public functions have separate id ranges: 1000 is the first bond talk of units 0 and 1
 * in FullTalkScript, but the withdrawal talk of unit 0 in MapTalkScript.
 */
#include "game/adv/TalkIds.h"

#include "game/camp/Preparation.h"

namespace talkids {

namespace {

const char kScenarioFolder[] = "talk/script/scenario/";
const char kScriptFolder[] = "talk/script/";

// The name of `id` in a table sorted by id; null when it has none.
template <std::size_t N>
const char* FindName(const NamedTalk (&table)[N], int32_t id)
{
    for (const NamedTalk& talk : table)
        if (talk.id == id)
            return talk.name;
    return nullptr;
}

std::string BondTalkScript(int32_t id)
{
    for (std::size_t i = 0; i < kBondPairCount; ++i) {
        const BondPair& pair = kBondPairs[i];
        // Id 1422 less 1420, the first id of pair (2, 3), is stage 2 and gives "kizuna_2_3_2.lua".
        // The 64-bit subtraction cannot overflow for extreme ids.
        const int64_t stage = int64_t{id} - BondTalkId(pair.a, pair.b, 0);
        if (stage >= 0 && stage < pair.stages)
            return "talk/script/kizuna/kizuna_" + std::to_string(pair.a) + "_" + std::to_string(pair.b) + "_" +
                   std::to_string(stage) + ".lua";
    }
    return {};
}

// A withdrawal or defeat talk named after the unit's key.
std::string UnitTalkScript(int32_t id, int32_t base, const char* prefix)
{
    if (id < base)
        return {};
    const char* key = GetPlayerKeyName(id - base);
    if (!key)
        return {};
    return std::string(kScriptFolder) + "event/" + prefix + key + ".lua";
}

}  // namespace




std::string FullTalkScript(int32_t id)
{
    if (const char* name = FindName(kStoryTalks, id))
        return std::string(kScenarioFolder) + name + ".lua";
    return BondTalkScript(id);
}

std::string MapTalkScript(int32_t id)
{
    if (const char* name = FindName(kBattleTalks, id))
        return std::string(kScriptFolder) + name + ".lua";
    std::string unitTalk = UnitTalkScript(id, kWithdrawalTalkBase, "talk_ridatu_");
    // Id 1050 is first tried as withdrawal unit 50, so defeat talks are reached only if
    // GetPlayerKeyName gives null for that number.
    return unitTalk.empty() ? UnitTalkScript(id, kDefeatTalkBase, "talk_dead_") : unitTalk;
}

}  // namespace talkids
