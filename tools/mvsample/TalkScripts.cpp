// The talk scripts (module "talkscripts"): Lua text in Shift-JIS under
// talk/script/, read through handles and stored as they are. There is one
// script for every id of the talk-id tables; each places its speaker and
// shows one line naming its file and id. The start-up scripts define the
// helpers and register every character; two richer scripts under sample/
// show the other kinds of step.
#include "tools/mvsample/Modules.h"
#include "tools/mvsample/TalkScripts.h"

#include "game/adv/TalkIds.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mvsample {

namespace {

// A key does three jobs: it is part of the picture folder's path, it is the text SpeakerOf looks
// for in a script's name, and it stands unquoted in the Lua as a variable. It must therefore be a
// valid Lua identifier; a hyphen, for one, would be read as a subtraction.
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
// The players must stay the leading rows of kCharas: their index is added to the withdrawal and
// defeat talk bases, so a reordering would move ids and file names apart. New characters belong
// after the last row.
constexpr int kPlayerCount = 14;

// The speaker a script's name points at, else the fallback.
const char* SpeakerOf(const std::string& name, const char* fallback)
{
    // The key may stand anywhere in the name, and the table's order decides between several: a
    // name holding both "ria" and "grits" gives grits, the earlier row. A short key also matches
    // inside a longer word.
    for (const auto& c : kCharas) {
        if (name.find(c.key) != std::string::npos) {
            return c.key;
        }
    }
    return fallback;
}

// The line that names the script and its talk id.
std::string Line(const std::string& name, int32_t id) { return "表示テスト：" + name + " ID " + std::to_string(id); }

std::string Head(const std::string& name, int32_t id) { return "-- " + name + " (talk id " + std::to_string(id) + ")\n"; }

std::string FullScreenTalk(const std::string& name, int32_t id)
{
    const char* who = SpeakerOf(name, "grits");
    // The remainder keeps the background number between 0 and 24 for ids from 0 up: id 57 draws
    // background 7.
    return Head(name, id) + "g_ADVObject:drawBG(" + std::to_string(id % 25) + ")\n"
           "Say(" + who + ", 1, " + QuoteLua(Line(name, id)) + ")\n";
}

// Unlike FullScreenTalk it draws no background and puts the speaker at position 0 instead of 1.
std::string MapTalk(const std::string& name, int32_t id)
{
    const char* who = SpeakerOf(name, "grits");
    return Head(name, id) + "Say(" + std::string(who) + ", 0, " + QuoteLua(Line(name, id)) + ")\n";
}

std::string ActionPlayerTalk(const std::string& name, int32_t id)
{
    // In Lua "or" yields its right side when the left is nil or false, so grits speaks when
    // ActionPlayer is not set.
    return Head(name, id) + "Say(ActionPlayer or grits, 0, " + QuoteLua(Line(name, id)) + ")\n";
}

// a and b are indexes into kCharas and are not checked here. Both characters say the same line, a
// at position 0 and then b at position 1.
std::string BondTalk(const std::string& name, int32_t id, int a, int b)
{
    return Head(name, id) + "Say(" + std::string(kCharas[a].key) + ", 0, " + QuoteLua(Line(name, id)) + ")\n"
           "Say(" + std::string(kCharas[b].key) + ", 1, " + QuoteLua(Line(name, id)) + ")\n";
}

// A full-screen talk with a little of everything: backgrounds, the caption,
// music, the wipe, a wait, a choice with both branches and enough lines to
// fill the log. Played with "mvtalk --path talk/script/sample/rich_story.lua".
std::string RichStory()
{
    // The script takes result 0 as the first entry of the select list, the forest; any other
    // result runs the else branch, the harbour. A change to the order of the entries needs the
    // branches swapped too.
    std::string text = "-- A sample of every kind of step of a full-screen talk.\n"
                       "g_ADVObject:drawBG(0)\n"
                       "g_OrvaneADVObject:setFieldName(" + QuoteLua("街はずれ") + ")\n"
                       "g_ADVObject:changeBGM(21)\n"
                       "cWipeManagerObj:WipeSet(WipePaternNum.Normal)\n"
                       "g_ADVObject:active(grits, 0, 0)\n"
                       "g_ADVObject:inactive(ria, 3, 1)\n"
                       "g_ADVObject:message(grits, " + QuoteLua("行き先を選んでくれ。") + ", nil)\n"
                       "g_ADVObject:setSelectMessage({" + QuoteLua("森へ") + ", " + QuoteLua("港へ") + "})\n"
                       "local choice = g_ADVObject:getSelectResult()\n"
                       "g_ADVObject:clearSelectMessage()\n"
                       "if choice == 0 then\n"
                       "  g_ADVObject:drawBG(4)\n"
                       "  g_ADVObject:message(ria, " + QuoteLua("森へ向かいましょう。") + ", nil)\n"
                       "else\n"
                       "  g_ADVObject:drawBG(9)\n"
                       "  g_ADVObject:message(ria, " + QuoteLua("港へ向かいましょう。") + ", nil)\n"
                       "end\n"
                       "g_ADVObject:wait(30)\n";
    for (int i = 1; i <= 22; ++i) {
        text += "g_ADVObject:message(" + std::string(i % 2 ? "grits" : "ria") + ", " +
                QuoteLua("ログの行 " + std::to_string(i)) + ", nil)\n";
    }
    return text + "g_OrvaneADVObject:setFieldName(nil)\n";
}

// A map talk with both positions, a greyed speaker, a wait, music and the wipe.
std::string RichMap()
{
    std::string text = "-- A sample of a talk over the battle map.\n"
                       "g_ADVObject:changeBGM(21)\n"
                       "g_ADVObject:active(grits, 0, 0)\n"
                       "g_ADVObject:message(grits, " + QuoteLua("橋が落ちている。") + ", nil)\n"
                       "g_ADVObject:active(ria, 1, 1)\n"
                       "g_ADVObject:message(ria, " + QuoteLua("浅瀬を渡りましょう。") + ", nil)\n"
                       "g_ADVObject:wait(30)\n"
                       "cWipeManagerObj:WipeSet(WipePaternNum.Check)\n";
    for (int i = 1; i <= 6; ++i) {
        text += "g_ADVObject:message(" + std::string(i % 2 ? "grits" : "ria") + ", " +
                QuoteLua("ログの行 " + std::to_string(i)) + ", nil)\n";
    }
    return text + "g_ADVObject:deleteChara(ria)\n";
}

// The one-line scripts built above call Say with key, position and text in this order, so a change
// to its name or parameters must be made in those builders too. The two sample scripts call
// g_ADVObject directly and do not depend on it.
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

// The folder is written without a closing slash and must match the one PlanTalkCharas fills. Keys
// and paths are plain ASCII and are quoted by hand; the display names need QuoteLua for their
// Shift-JIS bytes.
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
    // The closure owns the text, since it outlives this call. It copies the text out and leaves
    // its own unchanged, so a repeated call gives the same bytes.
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
        // Where char is signed, bytes from 0x80 up would be negative and fail the range tests
        // below without this cast.
        const auto c = static_cast<uint8_t>(text[i]);
        // The gap from 0xA0 to 0xDF is left out because Shift-JIS has its single-byte half-width
        // katakana there.
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        // A lead byte at the very end has no partner and is copied alone by the last branch.
        if (lead && i + 1 < text.size()) {
            out += text[i];
            out += text[++i];
            // The index now stands on the trail byte. Example: 表, with which Line begins, is 0x95
            // 0x5C and is written as 0x95 0x5C 0x5C, which Lua reads back as the two original
            // bytes.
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

// PlanTalkCharas makes its picture folders from this list, so a new row in kCharas also adds a
// folder of images.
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
    using namespace talkids;
    Add(plans, "lib.lua", kLib);
    Add(plans, "regData.lua", RegData());
    for (const NamedTalk& talk : kStoryTalks) {
        Add(plans, std::string("scenario/") + talk.name + ".lua", FullScreenTalk(talk.name, talk.id));
    }
    for (const NamedTalk& talk : kBattleTalks) {
        const std::string path = talk.name;
        // Without a slash, find gives npos, and npos + 1 wraps to 0, which keeps the whole name.
        // With one, "a/b" gives "b", while the file path keeps its folder.
        const std::string name = path.substr(path.find('/') + 1);
        Add(plans, path + ".lua", MapTalk(name, talk.id));
    }
    // std::pair deduces const char* for both prefixes, though the literals differ in length, so
    // the two pairs share one type as the list requires.
    for (const auto& [kind, base] : {std::pair{"talk_ridatu_", kWithdrawalTalkBase}, std::pair{"talk_dead_", kDefeatTalkBase}}) {
        for (int i = 0; i < kPlayerCount; ++i) {
            const std::string name = kind + std::string(kCharas[i].key);
            // Here the key only names the file; the speaker is chosen when the script runs. Row 2,
            // lant, gets talk_ridatu_lant with the withdrawal base + 2.
            Add(plans, "event/" + name + ".lua", ActionPlayerTalk(name, base + i));
        }
    }
    for (const BondPair& pair : kBondPairs) {
        // Stages count from 0: a pair 0 and 1 with two stages would give kizuna_0_1_0 and
        // kizuna_0_1_1.
        for (int stage = 0; stage < pair.stages; ++stage) {
            const std::string name = "kizuna_" + std::to_string(pair.a) + "_" + std::to_string(pair.b) + "_" +
                                     std::to_string(stage);
            Add(plans, "kizuna/" + name + ".lua", BondTalk(name, BondTalkId(pair.a, pair.b, stage), pair.a, pair.b));
        }
    }
    Add(plans, "sample/rich_story.lua", RichStory());
    Add(plans, "sample/rich_map.lua", RichMap());
    return true;
}

}  // namespace mvsample
