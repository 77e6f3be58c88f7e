/*
 * Describes every line of a slot file in one ordered table and checks a plain text against it. The
 * line arrays hold the shape of one record, and the section table says which files hold each
 * record and how often it repeats. The walker goes through the sections with a single read
 * position. Once the header is read, its version and scene decide which later sections are
 * expected. Each accepted line is added to the caller's list, and the first mismatch throws a
 * reason that ends the walk and becomes the result.
 */
#include "game/save/SlotFormat.h"

#include "game/save/SaveLineScanner.h"

#include <cstring>
#include <iterator>

// These texts are part of the format: the walker rejects a comment line that differs by a single
// character. The loader skips most of them unread but compares the traps text, which marks the end
// of the map objects.
const char* const kSlotCommentPlayers = "*****ここからプレイヤーのパラメータ*****";
const char* const kSlotCommentPlayersMap = "*****ここからプレイヤーのパラメータ 中断セーブ用*****";
const char* const kSlotCommentEnemies = "*****ここから敵のデータセーブ*****";
const char* const kSlotCommentEnemyItems = "*****ここから敵アイテム。数、　それぞれのID　残り回数　持ってる奴*****";
const char* const kSlotCommentOthers = "*****ここからその他軍データセーブ*****";
const char* const kSlotCommentOtherItems = "*****ここからその他軍アイテムデータセーブ*****";
const char* const kSlotCommentMapObjects = "*****ここからマップオブジェクト。壁とか。*****";
const char* const kSlotCommentTraps = "*****ここから罠。*****";
const char* const kSlotCommentEvents = "*****ここからイベント。*****";
const char* const kSlotCommentFlags = "*****ここからイベントフラグ*****";

namespace {

// Every number line gets a 64-byte buffer, so it may hold at most 63 characters. The count n must
// agree with the number of conversions in the scanner pattern, because the flag check indexes the
// pattern by value.
constexpr SlotLine Values(int n, const char* fields, const char* scanner, bool trailing = false)
{
    return {SlotLineKind::Values, n, fields, scanner, trailing, nullptr, 64};
}

// The buffer must hold the text and its terminating zero. Texts too long for 64 bytes pass 128
// here.
SlotLine Comment(const char* name, const char* text, int buffer = 64)
{
    return {SlotLineKind::Comment, 0, name, "", false, text, buffer};
}

// The twelve unit stats share one field list and one pattern, so party, map and enemy records
// cannot drift apart. The three places that use them also ask for a trailing space.
constexpr const char* kStatFields = "level exp maxHp hp stats[STR] stats[MAG] stats[SKILL] stats[LUCK] stats[SPEED] "
                                    "stats[DEF] stats[RES] stats[MOVE]";
constexpr const char* kStatScanner = "%d %d %d %d %d %d %d %d %d %d %d %d";

// Read before any choice between sections is made. The seven values are kept in order, and
// kSceneValue counts into them, so a value inserted before g_Scene must move that constant too.
const SlotLine kHeader[] = {
    Values(1, "version", "%d"),
    Values(1, "difficulty", "%d"),
    Values(2, "g_Chapter g_ChapterStep", "%d %d"),
    Values(1, "gamePlaySeconds", "%d"),
    Values(1, "g_Scene", "%d"),
    Values(1, "g_TurnCount", "%d"),
};
const SlotLine kPlayersComment[] = {Comment("players", kSlotCommentPlayers)};
// One unit takes seven lines, so the fixed 14 records fill 98 lines without a count line in front.
const SlotLine kParty[] = {
    Values(2, "joined mapPresence", "%b %d"),
    Values(2, "cellX cellY", "%d %d"),
    Values(12, kStatFields, kStatScanner, true),
    Values(1, "actionState", "%d"),
    Values(14, "bondRank[0] .. bondRank[13]", "%d %d %d %d %d %d %d %d %d %d %d %d %d %d"),
    Values(6, "stageScore mvpCount winCount lossCount totalExp battleCount", "%d %d %d %d %d %d"),
    Values(2, "damageDealt damageTaken", "%d %d"),
};
// The holder stands on a line of its own here, unlike the items of the other sides, which put it
// third on a single line.
const SlotLine kPlayerItems[] = {
    Values(3, "number maxUses usesSpent", "%d %d %d"),
    Values(1, "holder", "%d"),
};
// The values are indexes into the player item list, with -1 for an empty place, so this section
// has to follow the player items.
const SlotLine kInventory[] = {Values(5, "items[0] .. items[4]", "%d %d %d %d %d")};
const SlotLine kOption[] = {Values(1, "mapOption (row = record)", "%d")};
// Each unordered pair is stored once: 14 players give 14 * 13 / 2 = 91 lines.
const SlotLine kPair[] = {Values(1, "g_PairSortieCount[i][j] (i < j, row by row)", "%d")};
const SlotLine kMusic[] = {Values(1, "CBgmPlayerList::currentId", "%d")};
const SlotLine kClearTurns[] = {Values(1, "chapterClearTurns[chapter]", "%d")};
const SlotLine kMvp[] = {Values(1, "chapterMvp[chapter]", "%d")};
const SlotLine kMoney[] = {Values(1, "money", "%d")};

const SlotLine kPlayersMapComment[] = {Comment("players on the map", kSlotCommentPlayersMap)};
const SlotLine kPlayersMap[] = {
    Values(3, "joined mapPresence defeated", "%b %d %b"),
    Values(2, "cellX cellY", "%d %d"),
    Values(12, kStatFields, kStatScanner, true),
    Values(5, "actionState trapHold ailment side standGuard", "%d %d %d %d %b"),
    Values(1, "carriedUnit", "%d"),
};
const SlotLine kEnemiesComment[] = {Comment("enemies", kSlotCommentEnemies)};
// The ten lines that enemies and third-faction units have in common. An edit here changes the file
// layout of both sides.
#define MV_UNIT_LINES                                                              \
    Values(3, "cellX cellY unitId", "%d %d %d"), Values(1, "defeated", "%b"),       \
        Values(12, kStatFields, kStatScanner, true), Values(1, "actionState", "%d"), \
        Values(3, "trapHold ailment ailmentTurns", "%d %d %d"),                     \
        Values(3, "aiParam2 aiTrigger1 aiTrigger2", "%d %d %d"),                    \
        Values(3, "aiWork aiSwitched1 aiSwitched2", "%d %d %d"),                    \
        Values(3, "aiPlacedMode aiMode1 aiMode2", "%d %d %d"), Values(1, "aiMode", "%d"), \
        Values(2, "aiSwitchTurn aiParam", "%d %d")
// Ten shared lines plus ten talk flags make 20 lines per enemy, so a section with 3 enemies is 1 +
// 3 * 20 = 61 lines long.
const SlotLine kEnemies[] = {
    MV_UNIT_LINES,
    Values(1, "fightTalks.done[0]", "%b"),
    Values(1, "fightTalks.done[1]", "%b"),
    Values(1, "fightTalks.done[2]", "%b"),
    Values(1, "fightTalks.done[3]", "%b"),
    Values(1, "fightTalks.done[4]", "%b"),
    Values(1, "fightTalks.done[5]", "%b"),
    Values(1, "fightTalks.done[6]", "%b"),
    Values(1, "fightTalks.done[7]", "%b"),
    Values(1, "fightTalks.done[8]", "%b"),
    Values(1, "fightTalks.done[9]", "%b"),
};
const SlotLine kOthers[] = {MV_UNIT_LINES};
#undef MV_UNIT_LINES
// In Shift-JIS this text takes 70 bytes: 10 asterisks, 2 letters and 29 double-byte characters.
// With its terminator that is 71, too much for a 64-byte buffer.
const SlotLine kEnemyItemsComment[] = {Comment("enemy items", kSlotCommentEnemyItems, 128)};
const SlotLine kSideItem[] = {Values(4, "number maxUses holder usesSpent", "%d %d %d %d")};
const SlotLine kOthersComment[] = {Comment("third faction", kSlotCommentOthers, 128)};
const SlotLine kOtherItemsComment[] = {Comment("third-faction items", kSlotCommentOtherItems, 128)};
const SlotLine kMapObjectsComment[] = {Comment("map objects", kSlotCommentMapObjects, 128)};
const SlotLine kMapObjects[] = {
    Values(1, "durability[1]", "%d"),
    Values(1, "broken", "%b"),
};
// This line has a second job: the map objects have no count, and their records run until this text
// appears.
const SlotLine kTrapsComment[] = {Comment("traps", kSlotCommentTraps, 128)};
const SlotLine kTraps[] = {
    Values(4, "type cellX cellY param", "%d %d %d %d"),
    Values(2, "visible targetSide", "%b %d"),
    Values(2, "turnsLeft state", "%d %d"),
    Values(1, "removed", "%b"),
};
const SlotLine kEventsComment[] = {Comment("events", kSlotCommentEvents, 128)};
const SlotLine kEvents[] = {
    Values(3, "cellX cellY value", "%d %d %d"),
    Values(2, "visible step", "%b %d"),
    Values(1, "counter", "%d"),
    Values(2, "gone runState", "%b %d"),
};
const SlotLine kFlagsComment[] = {Comment("stage flags", kSlotCommentFlags, 128)};
const SlotLine kFlags[] = {Values(1, "g_StageFlags[flag]", "%d")};
const SlotLine kClosing[] = {
    Values(1, "g_TurnCount", "%d"),
    Values(1, "money", "%d"),
    Values(1, "g_PlayerActionCount", "%d"),
};

// Takes the line count from the array itself, so adding a line to a record needs no second edit.
// It needs a real array, since std::size does not accept a pointer.
#define MV_SECTION(name, part, repeat, times, lines) {name, part, repeat, times, lines, std::size(lines)}
// The order of the entries is the order in the file. The header must stay first, because the
// walker recognises it by its address. The 0 in Counted and StageObjects entries is unused, as
// their length comes from the file.
const SlotSection kSections[] = {
    MV_SECTION("header", SlotPart::Always, SlotRepeat::Once, 1, kHeader),
    MV_SECTION("players comment", SlotPart::Always, SlotRepeat::Once, 1, kPlayersComment),
    MV_SECTION("party", SlotPart::Always, SlotRepeat::Fixed, kSlotPlayerCount, kParty),
    MV_SECTION("player items", SlotPart::Always, SlotRepeat::Counted, 0, kPlayerItems),
    MV_SECTION("inventories", SlotPart::Always, SlotRepeat::Fixed, kSlotPlayerCount, kInventory),
    MV_SECTION("map options", SlotPart::Always, SlotRepeat::Fixed, kSlotOptionCount, kOption),
    MV_SECTION("pair sortie counts", SlotPart::Always, SlotRepeat::Fixed, kSlotPairCount, kPair),
    MV_SECTION("music", SlotPart::Always, SlotRepeat::Once, 1, kMusic),
    MV_SECTION("chapter clear turns", SlotPart::Always, SlotRepeat::Fixed, kSlotChapterCount, kClearTurns),
    MV_SECTION("chapter best units", SlotPart::Always, SlotRepeat::Fixed, kSlotChapterCount, kMvp),
    MV_SECTION("money", SlotPart::Ordinary, SlotRepeat::Once, 1, kMoney),
    MV_SECTION("players on the map comment", SlotPart::MapState, SlotRepeat::Once, 1, kPlayersMapComment),
    MV_SECTION("players on the map", SlotPart::MapState, SlotRepeat::Fixed, kSlotPlayerCount, kPlayersMap),
    MV_SECTION("enemies comment", SlotPart::MapState, SlotRepeat::Once, 1, kEnemiesComment),
    MV_SECTION("enemies", SlotPart::MapState, SlotRepeat::Counted, 0, kEnemies),
    MV_SECTION("enemy items comment", SlotPart::MapState, SlotRepeat::Once, 1, kEnemyItemsComment),
    MV_SECTION("enemy items", SlotPart::MapState, SlotRepeat::Counted, 0, kSideItem),
    MV_SECTION("third faction comment", SlotPart::MapState, SlotRepeat::Once, 1, kOthersComment),
    MV_SECTION("third faction", SlotPart::MapState, SlotRepeat::Counted, 0, kOthers),
    MV_SECTION("third-faction items comment", SlotPart::MapState, SlotRepeat::Once, 1, kOtherItemsComment),
    MV_SECTION("third-faction items", SlotPart::MapState, SlotRepeat::Counted, 0, kSideItem),
    MV_SECTION("map objects comment", SlotPart::MapState, SlotRepeat::Once, 1, kMapObjectsComment),
    MV_SECTION("map objects", SlotPart::MapState, SlotRepeat::StageObjects, 0, kMapObjects),
    MV_SECTION("traps comment", SlotPart::MapState, SlotRepeat::Once, 1, kTrapsComment),
    MV_SECTION("traps", SlotPart::MapState, SlotRepeat::Counted, 0, kTraps),
    MV_SECTION("events comment", SlotPart::MapState, SlotRepeat::Once, 1, kEventsComment),
    MV_SECTION("events", SlotPart::MapState, SlotRepeat::Counted, 0, kEvents),
    MV_SECTION("stage flags comment", SlotPart::MapState, SlotRepeat::Once, 1, kFlagsComment),
    MV_SECTION("stage flags", SlotPart::MapState, SlotRepeat::Fixed, kSlotStageFlagCount, kFlags),
    MV_SECTION("closing", SlotPart::MapState, SlotRepeat::Once, 1, kClosing),
};
#undef MV_SECTION

// ---- The walk ----

// The scene's place among the header's values (after the version, the
// difficulty, chapter and step, and the play time).
constexpr size_t kSceneValue = 5;

// Good for one walk: the position, line number and header values are not reset. It refers to the
// caller's text without copying it, so that string must outlive the walker.
class Walker {
public:
    Walker(const std::string& plain, std::vector<SlotWalkLine>* out) : plain_(plain), out_(out) {}

    // Turns the thrown reasons of all the helpers into a result. Lines accepted before a failure
    // stay in the output list.
    SlotWalkResult Run()
    {
        try {
            int scene = -1;
            for (const SlotSection& section : kSections) {
                // The scene is still -1 when the header is tested. That does no harm, because the
                // header is an Always section and its test does not look at the scene.
                if (!Applies(section, scene))
                    continue;
                Section(section);
                if (&section == &kSections[0])
                    scene = header_[kSceneValue];
            }
            // Leftover text means the file and the table disagree, for example a money line in an
            // older-version file saved outside a map.
            if (pos_ != plain_.size())
                Fail("text after the last line");
            result_.ok = true;
        } catch (const char* reason) {
            result_.failLine = lineNumber_;
            result_.reason = reason;
        }
        return result_;
    }

private:
    // An older file saved outside a map matches neither Ordinary nor MapState, so it ends after
    // the best-unit lines. With scene 3 or 7 both versions have the same map sections.
    bool Applies(const SlotSection& section, int scene) const
    {
        switch (section.part) {
        case SlotPart::Always:
            return true;
        case SlotPart::Ordinary:
            return !SlotSceneHasMapState(scene) && result_.version == kSlotVersionCurrent;
        case SlotPart::MapState:
            return SlotSceneHasMapState(scene);
        }
        return false;
    }

    [[noreturn]] static void Fail(const char* reason) { throw reason; }

    // The next line without its newline; a file that ends early fails.
    std::string Next()
    {
        // Counted before the checks, so a file that ends early is reported at the number of the
        // line that should have come next.
        ++lineNumber_;
        if (pos_ >= plain_.size())
            Fail("the file ends here");
        const size_t end = plain_.find('\n', pos_);
        if (end == std::string::npos)
            Fail("the last line has no newline");
        std::string line = plain_.substr(pos_, end - pos_);
        pos_ = end + 1;
        return line;
    }

    // Looks at the coming line without moving the position or the line number. The caller checks
    // first that text is left.
    std::string Peek() const
    {
        const size_t end = plain_.find('\n', pos_);
        return plain_.substr(pos_, end == std::string::npos ? std::string::npos : end - pos_);
    }

    // A line of `n` numbers, as the writer puts them.
    std::vector<int> Numbers(const std::string& line, int n, bool trailing, int buffer)
    {
        // The extra 1 is the terminating zero: 63 characters pass in a 64-byte buffer, 64 do not.
        if (line.size() + 1 > static_cast<size_t>(buffer))
            Fail("the line is longer than the reader's buffer");
        const bool endsInSpace = !line.empty() && line.back() == ' ';
        // Checked in both directions: a stat line without its final space fails just as another
        // line with one does.
        if (endsInSpace != trailing)
            Fail(trailing ? "the line lacks its trailing space" : "the line has a trailing space");
        const std::vector<SaveToken> tokens = SplitSaveLine(line.c_str());
        if (static_cast<int>(tokens.size()) != n)
            throw kSaveLineCountMismatch;
        std::vector<int> values(tokens.size());
        for (size_t i = 0; i < tokens.size(); ++i) {
            ConvertSaveToken(tokens[i], &values[i]);
            // Converting the number back must give the same characters, so 007 or +5 is refused
            // although its value can be read.
            if (std::to_string(values[i]) != std::string(tokens[i].data(), tokens[i].size()))
                Fail("a number is not in the writer's plain form");
        }
        return values;
    }

    void Line(const SlotSection& section, const SlotLine& line, int record)
    {
        const std::string text = Next();
        if (line.kind == SlotLineKind::Comment) {
            // Compares the contents, since the std::string on the left makes this more than a
            // pointer comparison.
            if (text != line.comment)
                Fail("the comment line differs from the layout");
            if (text.size() + 1 > static_cast<size_t>(line.buffer))
                Fail("the comment is longer than the reader's buffer");
        } else {
            const std::vector<int> values = Numbers(text, line.values, line.trailingSpace, line.buffer);
            // Each conversion with its following space takes three characters, so the letter of
            // value i is at 3 * i + 1. In "%b %d %b" value 2 is at index 7, a b, and must be 0 or
            // 1. Patterns must keep single spaces and one-letter conversions for this to work.
            for (int i = 0; i < line.values; ++i)
                if (line.scanner[3 * i + 1] == 'b' && values[i] != 0 && values[i] != 1)
                    Fail("a flag is neither 0 nor 1");
            if (&section == &kSections[0]) {
                header_.insert(header_.end(), values.begin(), values.end());
                // Holds just after the first line, the version. It is stored before the test, so
                // the result names the version even when it is refused.
                if (header_.size() == 1) {
                    result_.version = values[0];
                    if (values[0] != kSlotVersionCurrent && values[0] != kSlotVersionOlder)
                        Fail("unknown version: the game starts a new game");
                }
            }
        }
        // Reached once every check has passed, so the failing line itself is not in the list.
        out_->push_back({lineNumber_, &section, &line, record});
    }

    void Record(const SlotSection& section, int record)
    {
        for (size_t i = 0; i < section.lineCount; ++i)
            Line(section, section.lines[i], record);
    }

    void Section(const SlotSection& section)
    {
        switch (section.repeat) {
        case SlotRepeat::Once:
            Record(section, 0);
            return;
        case SlotRepeat::Fixed:
            for (int r = 0; r < section.times; ++r)
                Record(section, r);
            return;
        case SlotRepeat::Counted: {
            // The count line follows the plain number rules: one value, no trailing space. A count
            // of 0 is valid and leaves the section with this line alone.
            const int count = Numbers(Next(), 1, false, 64)[0];
            if (count < 0 || count > kSlotMaxCount)
                Fail("a count outside 0-10000");
            // A null line and record -1 mark a count line, so users of the list must test the
            // pointer before they follow it.
            out_->push_back({lineNumber_, &section, nullptr, -1});
            for (int r = 0; r < count; ++r)
                Record(section, r);
            return;
        }
        case SlotRepeat::StageObjects:
            // Stops at the traps comment or at the end of the text. In the second case the next
            // section fails, because its comment line is absent.
            for (int r = 0; pos_ < plain_.size() && Peek() != kSlotCommentTraps; ++r)
                Record(section, r);
            return;
        }
    }

    const std::string& plain_;
    std::vector<SlotWalkLine>* out_;
    size_t pos_ = 0;
    size_t lineNumber_ = 0;
    std::vector<int> header_;
    SlotWalkResult result_;
};

}  // namespace

const SlotSection* SlotSections(size_t* count)
{
    *count = std::size(kSections);
    return kSections;
}

// The output list must not be null and loses its old contents. Its entries point into the static
// tables, so they stay valid after the walk.
SlotWalkResult WalkSlotText(const std::string& plain, std::vector<SlotWalkLine>* lines)
{
    lines->clear();
    return Walker(plain, lines).Run();
}
