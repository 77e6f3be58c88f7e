// The talk scripts (module "talkscripts"): Lua text in Shift-JIS under
// talk/script/, read through handles and stored as they are. Each script
// places its speaker and shows one line; the start-up scripts define the
// helpers and register every character.
#include "tools/mvsample/Modules.h"
#include "tools/mvsample/TalkScripts.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mvsample {

namespace {

struct Chara {
    const char* key;
    const char* name;
};

// The fourteen player keys, then the sample set's own characters.
const Chara kCharas[] = {
    {"grits", "グリッツ"}, {"ria", "リア"},         {"lant", "ラント"},     {"gaints", "ガインツ"},
    {"eleano", "エレアノ"}, {"syou", "ショウ"},     {"niny", "ニニー"},     {"kazaha", "カザハ"},
    {"eimy", "エイミー"},  {"dihalt", "ディハルト"}, {"renfa", "レンファ"}, {"alno", "アルノ"},
    {"bell", "ベル"},      {"rolen", "ローレン"},   {"baban", "ババン"},   {"hyolno", "ヒョルノ"},
    {"chris", "クリス"},   {"guardian", "ガーディアン"}, {"nisehime", "ニセヒメ"}, {"majo", "マジョ"},
    {"villager", "村人"},
};
constexpr int kPlayerCount = 14;

// Full-screen talks of the chapter flow (drawBG, one speaker, one line).
const char* const kScenario[] = {
    "talk00_01", "talk00_02", "talk01_01", "talk01_battleend", "talk12_battleafter_02",
    "talk20_battleafter_normal", "talk20_battleafter_hard", "talk22_epilogue01", "talk23_epilogue02",
    "talk23_epilogue02A",
};
// Map talks under scenario/ besides the chapters' battle-before scripts.
const char* const kScenarioMap[] = {"talk00_battlebefore", "talk01_battlebefore01", "talk01_e_01",
                                    "talk01_battlebefore02"};

// Map talks under event/ (the per-unit ones are made from the player keys).
const char* const kEvents[] = {
    "talk00_houmon01", "talk00_baban", "talk00_hyolno", "talk00_houmon02", "talk01_hyolno_before",
    "talk01_hyolno_after", "talk02_e_01", "talk02_e_02", "talk02_chris", "talk02_chris_before",
    "talk01_baban_before", "talk01_baban_after", "talk02_baban_before", "talk02_baban_after",
    "talk01_chris_nigeru", "talk03_e_01", "talk03_tukaima_before", "talk03_tukaima_after",
    "talk02_hyolno_before", "talk02_hyolno_after", "talk04_gardian_before", "talk04_gardian_after",
    "talk05_tukaima_before", "talk05_tukaima_after", "talk06_tukaima_before", "talk06_tukaima_after",
    "talk06_houmon01", "talk07_heisi_before", "talk07_heisi_after", "talk08_houmon01", "talk08_battleend",
    "talk09_gardian_before", "talk09_gardian_after", "talk09_event_sinnyuu", "talk10_houmon01",
    "talk10_houmon02", "talk10_event01", "talk11_houmon01", "talk12_event01", "talk12_event02",
    "talk13_event01", "talk13_event02", "talk15_event01", "talk15_event02", "talk16_event_baban",
    "talk16_event_hyolno", "talk16_event_chris", "talk16_event_gardian04", "talk16_event_gardian04_after",
    "talk16_event_chris_before", "talk17_event01", "talk17_event03", "talk17_event04", "talk17_event05",
    "talk17_event06", "talk18_event01", "talk18_event02", "talk18_event03", "talk18_event04",
    "talk19_event_gardian05", "talk19_event_gardian05_after", "talk20_event01", "talk20_event_grim_grits",
    "talk20_event_grim_ria", "talk20_event_grim01", "talk20_event_grim_after",
};

// Bond pairs with three stages; the pairs 0-2..0-13 and 1-2..1-13 have two.
const std::pair<int, int> kThreeStagePairs[] = {
    {0, 1}, {2, 3}, {2, 4}, {2, 7}, {2, 8}, {2, 10}, {3, 4}, {3, 8}, {3, 10}, {3, 12}, {4, 7}, {4, 9}, {4, 11},
    {5, 6}, {5, 7}, {5, 9}, {5, 10}, {5, 12}, {6, 8}, {6, 9}, {6, 11}, {6, 13}, {7, 11}, {7, 13}, {8, 9}, {8, 11},
    {8, 12}, {9, 12}, {10, 12}, {12, 13},
};

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The speaker a script's name points at, else the fallback.
const char* SpeakerOf(const std::string& name, const char* fallback)
{
    for (const auto& c : kCharas) {
        if (name.find(c.key) != std::string::npos) {
            return c.key;
        }
    }
    return fallback;
}

std::string Line(const std::string& name) { return "表示テスト：" + name; }

std::string FullScreenTalk(const std::string& name, int background)
{
    const char* who = SpeakerOf(name, "grits");
    return "-- " + name + "\n"
           "g_ADVObject:drawBG(" + std::to_string(background) + ")\n"
           "Say(" + who + ", 1, " + QuoteLua(Line(name)) + ")\n";
}

std::string MapTalk(const std::string& name)
{
    const char* who = SpeakerOf(name, "grits");
    return "-- " + name + "\n"
           "Say(" + std::string(who) + ", 0, " + QuoteLua(Line(name)) + ")\n";
}

std::string ActionPlayerTalk(const std::string& name)
{
    return "-- " + name + "\n"
           "Say(ActionPlayer or grits, 0, " + QuoteLua(Line(name)) + ")\n";
}

std::string BondTalk(const std::string& name, int a, int b)
{
    return "-- " + name + "\n"
           "Say(" + std::string(kCharas[a].key) + ", 0, " + QuoteLua(Line(name)) + ")\n"
           "Say(" + std::string(kCharas[b].key) + ", 1, " + QuoteLua(Line(name)) + ")\n";
}

const char kLib[] =
    "-- Helpers of the talk scripts. Runs once when a talk layer starts: it\n"
    "-- must not wait.\n"
    "\n"
    "-- Places the character at the position and shows its line.\n"
    "function Say(key, position, text)\n"
    "  g_ADVObject:active(key, position, nil)\n"
    "  g_ADVObject:message(key, text, nil)\n"
    "end\n"
    "\n"
    "-- Shows a line without a speaker.\n"
    "function Narrate(text)\n"
    "  g_ADVObject:messageNoName(text, nil)\n"
    "end\n";

std::string RegData()
{
    std::string text = "-- Every character of the talk scripts.\n";
    for (const auto& c : kCharas) {
        text += "g_ADVObject:regChara(\"" + std::string(c.key) + "\", \"talk/chara/" + c.key + "\", " +
                QuoteLua(c.name) + ")\n";
    }
    return text;
}

void Add(std::vector<MemberPlan>* plans, const std::string& path, std::string text)
{
    MemberPlan p;
    p.path = "talk/script/" + path;
    p.type = "lua";
    p.access = Access::Handle;
    p.make = [text = std::move(text)](Bytes* out, std::string*) {
        out->assign(text.begin(), text.end());
        return true;
    };
    plans->push_back(std::move(p));
}

}  // namespace

std::string QuoteLua(const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        if (lead && i + 1 < text.size()) {
            out += text[i];
            out += text[++i];
            if (text[i] == '\\') {
                out += '\\';  // Lua would read a 0x5C trail byte as an escape
            }
        } else if (c == '\\' || c == '"') {
            out += '\\';
            out += text[i];
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += text[i];
        }
    }
    return out + "\"";
}

std::vector<std::string> TalkCharaKeys()
{
    std::vector<std::string> keys;
    for (const auto& c : kCharas) {
        keys.push_back(c.key);
    }
    return keys;
}

bool PlanTalkScripts(const Context&, std::vector<MemberPlan>* plans, std::string*)
{
    Add(plans, "lib.lua", kLib);
    Add(plans, "regData.lua", RegData());
    int background = 0;
    for (const char* name : kScenario) {
        Add(plans, std::string("scenario/") + name + ".lua", FullScreenTalk(name, background++ % 25));
    }
    for (int chapter = 2; chapter <= 21; ++chapter) {
        for (const char* part : {"_chapterstart", "_battleafter"}) {
            if (chapter == 20 && part[1] == 'b') {
                continue;  // chapter 20 ends in one of two named scripts
            }
            const std::string name = "talk" + Two(chapter) + part;
            Add(plans, "scenario/" + name + ".lua", FullScreenTalk(name, chapter % 25));
        }
    }
    for (const char* name : kScenarioMap) {
        Add(plans, std::string("scenario/") + name + ".lua", MapTalk(name));
    }
    for (int chapter = 2; chapter <= 20; ++chapter) {
        const std::string name = "talk" + Two(chapter) + "_battlebefore";
        Add(plans, "scenario/" + name + ".lua", MapTalk(name));
    }
    for (const char* name : kEvents) {
        Add(plans, std::string("event/") + name + ".lua", MapTalk(name));
    }
    for (const char* kind : {"talk_ridatu_", "talk_dead_"}) {
        for (int i = 0; i < kPlayerCount; ++i) {
            const std::string name = kind + std::string(kCharas[i].key);
            Add(plans, "event/" + name + ".lua", ActionPlayerTalk(name));
        }
    }
    std::vector<std::pair<std::pair<int, int>, int>> bonds;
    for (const auto& pair : kThreeStagePairs) {
        bonds.push_back({pair, 3});
    }
    for (int a = 0; a <= 1; ++a) {
        for (int b = 2; b <= 13; ++b) {
            bonds.push_back({{a, b}, 2});
        }
    }
    for (const auto& bond : bonds) {
        for (int stage = 0; stage < bond.second; ++stage) {
            const std::string name = "kizuna_" + std::to_string(bond.first.first) + "_" +
                                     std::to_string(bond.first.second) + "_" + std::to_string(stage);
            Add(plans, "kizuna/" + name + ".lua", BondTalk(name, bond.first.first, bond.first.second));
        }
    }
    return true;
}

}  // namespace mvsample
