/*
 * Replays a session text file on the sample game and tests the game's own globals wherever the
 * session has a check line. The text must pass three gates in turn before the game starts: an
 * uncut last line, a successful parse and the closing line. During the replay a callback compares
 * a check's words with the scene, title, chapter, talk or volume state; a mismatch keeps the
 * screen and is reported as a failure. Small name tables turn words into numbers for the
 * comparison and numbers back into words for the message.
 */
#include "tests/scenario/SessionFiles.h"

#include "game/adv/ADVManager.h"
#include "game/adv/BasicADVLayer.h"
#include "game/save/SaveData.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/OptionsScreen.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"
#include "tests/harness/SampleGame.h"
#include "tests/scenario/LastScreenOnFailure.h"
#include "tests/support/TestFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace scenario {
namespace {

struct Name {
    const char* name;
    int32_t value;
};

constexpr Name kScenes[] = {
    {"title", SCENE_TITLE},         {"preparation", SCENE_PREPARATION},
    {"story-so-far", SCENE_STORY_SO_FAR}, {"chapter-title", SCENE_CHAPTER_TITLE},
    {"save", SCENE_SAVE},           {"battle", SCENE_BATTLE_MAP},
    {"talk", SCENE_TALK},           {"preparation-talk", SCENE_PREPARATION_TALK},
    {"map-talk", SCENE_MAP_TALK},   {"ending", SCENE_ENDING},
    {"update-check", SCENE_UPDATE_CHECK},
};

constexpr Name kTitleStates[] = {
    {"menu", TITLE_MENU},       {"load", TITLE_LOAD_MENU},       {"resume", TITLE_RESUME_MENU},
    {"options", TITLE_OPTIONS}, {"keyconfig", TITLE_KEY_CONFIG},
};

// Falls back to the plain number, so a state the table does not list can still be reported.
template <size_t N>
std::string NameOf(const Name (&names)[N], int32_t value)
{
    // An entry with an empty name is passed over: with kNoNames the value 0 has to print as "0",
    // not as nothing.
    for (const Name& n : names)
        if (n.value == value && *n.name)
            return n.name;
    return std::to_string(value);
}

// A name of the table or a plain number.
template <size_t N>
bool ValueOf(const Name (&names)[N], const std::string& word, int32_t* value)
{
    for (const Name& n : names)
        if (word == n.name) {
            *value = n.value;
            return true;
        }
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left from earlier
    // would refuse a good number.
    errno = 0;
    const long number = std::strtol(word.c_str(), &end, 10);
    // strtol stops at the first character it cannot use: "12x" leaves end at the x and is refused,
    // while "60" leaves it at the terminator.
    if (word.empty() || *end != '\0' || errno != 0)
        return false;
    *value = static_cast<int32_t>(number);
    return true;
}

// Compares a named value: false with "found X" when it differs.
template <size_t N>
bool Expect(const Name (&names)[N], const std::string& word, int32_t actual, std::string* failure)
{
    int32_t wanted = 0;
    // A word that is neither a name nor a number gets its own message, so a misspelt scene is not
    // mistaken for a wrong state.
    if (!ValueOf(names, word, &wanted)) {
        *failure = "cannot read \"" + word + "\"";
        return false;
    }
    if (wanted == actual)
        return true;
    *failure = "found " + NameOf(names, actual);
    return false;
}

// For checks that take plain numbers. An array cannot have zero length, so the table holds one
// nameless entry.
constexpr Name kNoNames[1] = {{"", 0}};

// Holds a pointer to member rather than an address, so the value is read from g_SaveData at the
// moment of the check.
struct Volume {
    const char* name;
    int CSaveData::*field;
};
constexpr Volume kVolumes[] = {
    {"music", &CSaveData::bgmVolume}, {"effects", &CSaveData::seVolume}, {"voice", &CSaveData::voiceVolume}};

// The talk layer of the full-screen talks, or null when none is made.
BasicADVLayer* TalkLayer() { return g_Scene == SCENE_TALK ? ADVManager::getInstance()->layer() : nullptr; }

// Needs two words in w; CheckGameState has counted them before it calls.
bool CheckTalk(const std::vector<std::string>& w, std::string* failure)
{
    BasicADVLayer* layer = TalkLayer();
    // Outside SCENE_TALK the layer is null and the talk counts as ended, even when none was
    // played.
    const bool running = layer && !ADVManager::getInstance()->isFinished();
    if (w[0] == "talk") {
        if (w[1] != "running" && w[1] != "ended") {
            *failure = "talk running|ended";
            return false;
        }
        if (running == (w[1] == "running"))
            return true;
        *failure = running ? "found running" : "found ended";
        return false;
    }
    const int32_t lines = running ? static_cast<int32_t>(layer->messageLog().size()) : -1;
    return Expect(kNoNames, w[1], lines, failure);
}

// Lines of a text; the last one without its line end when the text is cut.
struct TextEnd {
    int lastLine = 0;             // the number of the last line that is not blank
    std::string_view lastText;    // its text
    bool cut = false;             // the text ends inside a line
};

// Counts blank lines too, so numbers match those of an editor: "a\n\nb\n\n" gives lastLine 3,
// lastText "b" and cut false. lastText points into the caller's text and must not outlive it.
TextEnd EndOf(std::string_view text)
{
    TextEnd end;
    int number = 0;
    while (!text.empty()) {
        ++number;
        const size_t stop = text.find('\n');
        std::string_view line = text.substr(0, stop);
        if (stop == std::string_view::npos)
            end.cut = true;
        text.remove_prefix(stop == std::string_view::npos ? text.size() : stop + 1);
        // The closing line is compared exactly, so a carriage return left here would make it
        // differ.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") != std::string_view::npos) {
            end.lastLine = number;
            end.lastText = line;
        }
    }
    return end;
}

}  // namespace

bool ReadSessionText(std::string_view text, harness::InputSession* session, std::string* error)
{
    const TextEnd end = EndOf(text);
    const auto fail = [error](int line, const std::string& why) {
        *error = "line " + std::to_string(line) + ": " + why;
        return false;
    };
    // A text of blank lines, or none at all, leaves lastLine at 0, while messages count from 1.
    const int lastLine = std::max(end.lastLine, 1);
    // Tested before the parse, since a half line could still read as a valid event or give a
    // misleading error.
    if (end.cut)
        return fail(lastLine, "the file ends in the middle of this line (cut short?)");
    if (!harness::ParseSession(text, session, error))
        return false;
    // Tested after the parse, so a malformed line is reported first. The session may already be
    // filled when this fails; callers go by the return value.
    if (end.lastText != kSessionEndLine)
        return fail(lastLine, "the session ends here without its closing line \"" + std::string(kSessionEndLine) +
                                      "\" (cut short?)");
    return true;
}

bool ReadSessionFile(const std::string& path, harness::InputSession* session, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    // On Linux a folder can be opened for reading and would then look like an empty file.
    if (!in || std::filesystem::is_directory(path)) {
        *error = path + ": cannot be read";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!ReadSessionText(text, session, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

bool CheckGameState(const harness::SessionEvent& check, std::string* failure)
{
    const std::vector<std::string>& w = check.words;
    // The count is tested before the words are read. A known check with the wrong number of words
    // falls through to "no such check", as does an unknown volume name below.
    if (w.size() == 2 && w[0] == "scene")
        return Expect(kScenes, w[1], g_Scene, failure);
    if (w.size() == 2 && w[0] == "title")
        return Expect(kTitleStates, w[1], g_TitleState, failure);
    if (w.size() == 2 && w[0] == "options-row")
        return Expect(kNoNames, w[1], g_OptionsRow, failure);
    if (w.size() == 2 && w[0] == "chapter")
        return Expect(kNoNames, w[1], g_Chapter, failure);
    if (w.size() == 2 && (w[0] == "talk" || w[0] == "talk-lines"))
        return CheckTalk(w, failure);
    if (w.size() == 3 && w[0] == "volume")
        for (const Volume& v : kVolumes)
            if (w[1] == v.name)
                return Expect(kNoNames, w[2], g_SaveData.*v.field, failure);
    *failure = "no such check";
    return false;
}

harness::ReplayResult ReplaySessionFile(const std::string& path)
{
    harness::InputSession session;
    std::string error;
    if (!ReadSessionFile(path, &session, &error)) {
        harness::ReplayResult unread;
        unread.failures.push_back(error);
        return unread;
    }
    harness::ReplayOptions options;
    const std::string name = std::filesystem::path(path).stem().string();
    options.check = [name](const harness::SessionEvent& check, std::string* failure) {
        if (CheckGameState(check, failure))
            return true;
        KeepLastScreen(check.frame, name + "_line" + std::to_string(check.line));
        return false;
    };
    harness::ReplayResult result = harness::Replay(harness::kGameOnSampleData, session, options);
    // The next boot starts from a clean shell and no injected input.
    std::unique_ptr<harness::Harness> none;
    harness::FinishGame(none);
    return result;
}

}  // namespace scenario
