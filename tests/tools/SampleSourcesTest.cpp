// The generator's sources: the inventory and the stage tables, what they
// accept and what they refuse, and the game's data paths against the
// inventory.
#include "tests/support/TestFiles.h"
#include "tools/mvsample/CharList.h"
#include "tools/mvsample/Inventory.h"
#include "tools/mvsample/StageTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace mvsample;

namespace {

// An input that a parser must refuse, with a part of the message it must give. The tests search
// for that part, so the wording around it may change freely.
struct Refusal {
    std::string text;
    const char* expected;
};

TEST(Inventory, ReadsEntries)
{
    std::vector<InventoryEntry> entries;
    std::string error;
    ASSERT_TRUE(ParseInventory("# comment\n\n"
                               "img/a.png\tpng\twhole\t-\t1280x720\tslot 1\r\n"
                               "font_x.zot\tzot\twhole\tlzss\t-\tfont entry 0\n"
                               "SE/a.wav\twav\thandle\t-\t-\tsound effect 1\n",
                               &entries, &error))
        << error;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].minWidth, 1280);
    EXPECT_EQ(entries[0].minHeight, 720);
    EXPECT_EQ(entries[0].use, "slot 1");
    EXPECT_EQ(entries[0].line, 3);
    EXPECT_TRUE(entries[1].lzss);
    EXPECT_EQ(entries[2].access, Access::Handle);
    // A "-" in the size column gives 0, meaning no minimum.
    EXPECT_EQ(entries[2].minWidth, 0);
}

TEST(Inventory, RefusesMalformedLines)
{
    const Refusal cases[] = {
        {"a.png\tpng\twhole\t-\t1x1\n", "line 1: expected 6 tab-separated fields"},
        {"a.png\tpng\tall\t-\t1x1\tu\n", "read must be \"whole\" or \"handle\""},
        {"a.png\tpng\twhole\tyes\t1x1\tu\n", "lzss must be \"lzss\" or \"-\""},
        {"a.wav\twav\thandle\tlzss\t-\tu\n", "a.wav is read through a handle"},
        {"a.png\tpng\twhole\t-\t12x\tu\n", "size must be WIDTHxHEIGHT"},
        {"a.png\tpng\twhole\t-\t0x5\tu\n", "size must be WIDTHxHEIGHT"},
        {"a.png\tpng\twhole\t-\t-5x5\tu\n", "size must be WIDTHxHEIGHT"},
        {"\tpng\twhole\t-\t-\tu\n", "empty path"},
        {"a.png\tpng\twhole\t-\t-\tu\n\na.png\tpng\twhole\t-\t-\tv\n", "line 3: a.png is listed already on line 1"},
    };
    for (const Refusal& c : cases) {
        // A fresh list and message for each case, so nothing left from an earlier refusal can
        // satisfy the search.
        std::vector<InventoryEntry> entries;
        std::string error;
        EXPECT_FALSE(ParseInventory(c.text, &entries, &error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// Builds what the generator says it will make. The size may be left out for kinds without one and
// is then 0 x 0.
MemberPlan Plan(const std::string& path, const std::string& type, Access access, bool lzss, int w = 0, int h = 0)
{
    MemberPlan p;
    p.path = path;
    p.type = type;
    p.access = access;
    p.lzss = lzss;
    p.width = w;
    p.height = h;
    return p;
}

TEST(Inventory, MatchNamesEveryDifference)
{
    std::vector<InventoryEntry> entries;
    std::string error;
    ASSERT_TRUE(ParseInventory("a.png\tpng\twhole\t-\t100x50\tu\n"
                               "b.zot\tzot\twhole\tlzss\t-\tu\n"
                               "c.wav\twav\thandle\t-\t-\tu\n"
                               "d.ogg\togg\thandle\t-\t-\tu\n"
                               "gone.png\tpng\twhole\t-\t-\tu\n",
                               &entries, &error));
    // A plan that must match. a.png is 60 high where the inventory asks for 50, which is allowed
    // because the listed size is a minimum; gone.png has no listed size, so 1 x 1 will do.
    const std::vector<MemberPlan> good = {Plan("a.png", "png", Access::Whole, false, 100, 60),
                                          Plan("b.zot", "zot", Access::Whole, true),
                                          Plan("c.wav", "wav", Access::Handle, false),
                                          Plan("d.ogg", "ogg", Access::Handle, false),
                                          Plan("gone.png", "png", Access::Whole, false, 1, 1)};
    EXPECT_TRUE(MatchInventory(good, entries, &error)) << error;

    // The seven differences: a.png is too narrow (99 against 100), b.zot lacks its wrapping, c.wav
    // has another type, d.ogg another kind of access, extra.png is unlisted and also made twice,
    // and gone.png is not made at all.
    const std::vector<MemberPlan> bad = {Plan("a.png", "png", Access::Whole, false, 99, 60),
                                         Plan("b.zot", "zot", Access::Whole, false),
                                         Plan("c.wav", "ogg", Access::Handle, false),
                                         Plan("d.ogg", "ogg", Access::Whole, false),
                                         Plan("extra.png", "png", Access::Whole, false, 1, 1),
                                         Plan("extra.png", "png", Access::Whole, false, 1, 1)};
    EXPECT_FALSE(MatchInventory(bad, entries, &error));
    // One call has to report them all, so the match must go on after the first difference and give
    // the total at the end.
    for (const char* expected :
         {"a.png: made 99 x 60, smaller than the inventory's 100 x 50", "b.zot: the inventory wraps it in LZSS",
          "c.wav: the inventory says wav, the generator makes ogg",
          "d.ogg: the inventory says it is read handle, the generator plans whole",
          "extra.png: made but not in the inventory", "extra.png: made twice",
          "gone.png (inventory line 5): listed but the generator cannot make it", "7 differences"})
        EXPECT_NE(error.find(expected), std::string::npos) << expected << "\n" << error;
}

// The legend is parsed on the first call and then shared by the stage tests: "." is chip 0, "W" is
// 100 and "c" is 200. A character outside these three is unknown to their grids.
const ChipLegend& Legend()
{
    static ChipLegend legend;
    if (legend.empty()) {
        std::string error;
        EXPECT_TRUE(ParseChipLegend("# comment\n.\t0\tplain\nW\t100\twall\nc\t200\tchest\n", &legend, &error)) << error;
    }
    return legend;
}

TEST(StageTable, ReadsAStage)
{
    StageTable s;
    std::string error;
    ASSERT_TRUE(ParseStageTable("t.txt", "# a map\nimage 7\nsize 3 2\ngrid\n.W.\nc..\n", Legend(), &s, &error))
        << error;
    EXPECT_EQ(s.image, 7);
    EXPECT_EQ(s.width, 3);
    EXPECT_EQ(s.height, 2);
    // The chips are stored row by row. Column 0 of row 1 is index 1 * 3 + 0 = 3, which holds the
    // "c" of the second row, chip 200.
    EXPECT_EQ(s.chips, (std::vector<int>{0, 100, 0, 200, 0, 0}));
    EXPECT_EQ(s.Chip(0, 1), 200);
}

TEST(StageTable, RefusesWhatCannotBeAMap)
{
    const Refusal cases[] = {
        {"image 1\nsize 2 2\ngrid\n..\n", "the grid has 1 rows, the size says 2"},
        {"image 1\nsize 2 1\ngrid\n..\n..\n", "line 5: expected a placement (enemy, other, trap, event or start), found \"..\""},
        {"image 1\nsize 3 1\ngrid\n..\n", "line 4: the row has 2 cells, the size says 3"},
        {"image 1\nsize 2 1\ngrid\n.x\n", "line 4: 'x' is not in the legend"},
        {"image 1\nsize 60 1\ngrid\n", "the size must be 1 to 59 columns and 1 to 62 rows"},
        {"image 1\nsize 5 63\ngrid\n", "the size must be 1 to 59 columns and 1 to 62 rows"},
        {"image 1\nsize 0 3\ngrid\n", "the size must be"},
        {"image 100\nsize 1 1\ngrid\n.\n", "the image number must be 0 to 99"},
        {"size 1 1\ngrid\n.\n", "needs \"image\", \"size\" and \"grid\""},
        {"image 1\nsize 1 1\n.\n", "expected \"image N\", \"size W H\" or \"grid\""},
        {"image 1\nsize 1 1 1\ngrid\n.\n", "the size must be"},
    };
    for (const Refusal& c : cases) {
        StageTable s;
        std::string error;
        EXPECT_FALSE(ParseStageTable("t.txt", c.text, Legend(), &s, &error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // rfind with start 0 can match at the very beginning alone, so this demands that the
        // message open with the name of the table.
        EXPECT_EQ(error.rfind("t.txt", 0), 0u) << error;
    }
    ChipLegend legend;
    std::string error;
    EXPECT_FALSE(ParseChipLegend(".\t0\n.\t1\n", &legend, &error));
    EXPECT_NE(error.find("'.' is named twice"), std::string::npos) << error;
    // A legend key is a single character, so "ab" is refused.
    EXPECT_FALSE(ParseChipLegend("ab\t0\n", &legend, &error));
}

TEST(StageTable, ReadsThePlacementsAfterTheGrid)
{
    StageTable s;
    std::string error;
    // After type, x and y the numbers mean different things for each word: enemy and other go on
    // with the level and then items, trap with value1, start with the state, and event with state,
    // level, param1 and threshold. "event 221 2 0 5 3 40" thus has state 5, level 3 and param1 40.
    ASSERT_TRUE(ParseStageTable("t.txt",
                                "image 1\nsize 3 2\ngrid\n...\n...\n"
                                "enemy 7 2 1 4 10 35\nother 120 0 1 3\ntrap 144 1 0 1\n"
                                "# the guest\nevent 221 2 0 5 3 40\nstart 4 0 0 10\nstart 0 1 1\n"
                                "# a waypoint with its goal id\nevent 222 1 1 0 0 0 7\n",
                                Legend(), &s, &error))
        << error;
    ASSERT_EQ(s.placements.size(), 7u);
    struct Expected {
        int typeId, x, y, level, state, value1, item0, item1, param1, goal;
    };
    // The type numbers of start cells are 300 plus the number given, so "start 4" becomes 304 and
    // "start 0" becomes 300. Numbers left out, as in "start 0 1 1", are read as 0.
    const Expected expected[] = {
        {7, 2, 1, 4, 0, 0, 10, 35, 0, 0},  {120, 0, 1, 3, 0, 0, 0, 0, 0, 0}, {144, 1, 0, 0, 0, 1, 0, 0, 0, 0},
        {221, 2, 0, 3, 5, 0, 0, 0, 40, 0}, {304, 0, 0, 0, 10, 0, 0, 0, 0, 0}, {300, 1, 1, 0, 0, 0, 0, 0, 0, 0},
        {222, 1, 1, 0, 0, 0, 0, 0, 0, 7},
    };
    for (size_t i = 0; i < s.placements.size(); ++i) {
        const StagePlacement& p = s.placements[i];
        const Expected& e = expected[i];
        EXPECT_EQ(p.typeId, e.typeId) << i;
        EXPECT_EQ(p.x, e.x) << i;
        EXPECT_EQ(p.y, e.y) << i;
        EXPECT_EQ(p.level, e.level) << i;
        EXPECT_EQ(p.state, e.state) << i;
        EXPECT_EQ(p.value1, e.value1) << i;
        EXPECT_EQ(p.items[0], e.item0) << i;
        EXPECT_EQ(p.items[1], e.item1) << i;
        // None of the lines gives as many as five items, so the last place has to be 0.
        EXPECT_EQ(p.items[4], 0) << i;
        EXPECT_EQ(p.param1, e.param1) << i;
        EXPECT_EQ(p.threshold, e.goal) << i;
    }
}

TEST(StageTable, RefusesPlacementsThatCannotBe)
{
    // The numbers are chosen just outside their ranges, such as 0 and 100 for an enemy (1 to 99).
    // The map is 3 x 2 and columns count from 0, so column 3 is the first one outside.
    const Refusal cases[] = {
        {"boss 70 0 0 1", "expected a placement"},
        {"enemy 100 0 0 1", "enemy 100: the number must be 1 to 99"},
        {"enemy 0 0 0 1", "the number must be 1 to 99"},
        {"other 119 0 0 1", "the number must be 120 to 139"},
        {"trap 180 0 0", "the number must be 140 to 179"},
        {"event 199 0 0", "the number must be 200 to 239"},
        {"start 14 0 0", "the number must be 0 to 13"},
        {"enemy 1 3 0 1", "(3, 0) lies outside the map"},
        {"start 0 0 -1", "(0, -1) lies outside the map"},
        {"enemy 1 0 0", "enemy takes 4 to 9 numbers"},
        {"enemy 1 0 0 1 1 2 3 4 5 6", "enemy takes 4 to 9 numbers"},
        {"trap 140 0 0 1 1", "trap takes 3 to 4 numbers"},
        {"event 220 0 0 1 2 3 4 5", "event takes 3 to 7 numbers"},
        {"enemy 1 0 0 0", "a unit's level must be 1 or more"},
        {"enemy 1 0 x 1", "\"x\" is not a number"},
    };
    for (const Refusal& c : cases) {
        StageTable s;
        std::string error;
        EXPECT_FALSE(ParseStageTable("t.txt", "image 1\nsize 3 2\ngrid\n...\n...\n" + c.text + "\n", Legend(), &s,
                                     &error))
            << c.text;
        EXPECT_NE(error.find("line 6: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << ": " << error;
    }
}

TEST(StageTable, ABehaviourLineGivesTheUnitBeforeItItsModes)
{
    // An "ai" line makes no placement of its own but changes the last one, so eight lines leave
    // four placements. Its numbers are mode, storedMode and threshold: "ai 11 0 2" gives 11, 0 and
    // 2, "ai 12" leaves the other two at 0, and the last enemy, with no such line, keeps all three
    // at 0.
    StageTable s;
    std::string error;
    ASSERT_TRUE(ParseStageTable("t.txt",
                                "image 1\nsize 3 2\ngrid\n...\n...\n"
                                "enemy 7 2 1 4 10\nai 11 0 2\nother 120 0 1 3\nai 12\nenemy 1 1 1 1\nai 10 1\n"
                                "enemy 2 0 0 1\n",
                                Legend(), &s, &error))
        << error;
    ASSERT_EQ(s.placements.size(), 4u);
    const int expected[4][3] = {{11, 0, 2}, {12, 0, 0}, {10, 1, 0}, {0, 0, 0}};
    for (size_t i = 0; i < s.placements.size(); ++i) {
        EXPECT_EQ(s.placements[i].mode, expected[i][0]) << i;
        EXPECT_EQ(s.placements[i].storedMode, expected[i][1]) << i;
        EXPECT_EQ(s.placements[i].threshold, expected[i][2]) << i;
    }
    // An "ai" line needs a unit directly before it, so it is refused after a trap and also as the
    // first line. Modes run from 0 to 12, which makes 13 and -1 the nearest values outside. A bare
    // "ai" is not taken for a behaviour line at all and gets the message about placements.
    const Refusal cases[] = {
        {"trap 144 1 0\nai 1", "line 7: \"ai\" must follow an enemy or other line"},
        {"ai 1", "line 6: \"ai\" must follow an enemy or other line"},
        {"enemy 1 0 0 1\nai 13", "line 7: a behaviour mode must be 0 to 12"},
        {"enemy 1 0 0 1\nai 2 -1", "line 7: a behaviour mode must be 0 to 12"},
        {"enemy 1 0 0 1\nai", "line 7: expected a placement"},
        {"enemy 1 0 0 1\nai 1 2 3 4", "line 7: ai takes 1 to 3 numbers"},
        {"enemy 1 0 0 1\nai x", "line 7: ai takes 1 to 3 numbers"},
    };
    for (const Refusal& c : cases) {
        // A new table for each case, so the placements of the text accepted above cannot serve as
        // the unit before "ai".
        StageTable bad;
        EXPECT_FALSE(ParseStageTable("t.txt", "image 1\nsize 3 2\ngrid\n...\n...\n" + std::string(c.text) + "\n",
                                     Legend(), &bad, &error))
            << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << ": " << error;
    }
}

TEST(StageTable, TheSampleStagesFitTheirBackgrounds)
{
    std::vector<StageTable> stages;
    std::string error;
    ASSERT_TRUE(ReadStageTables(MV_SAMPLE_SOURCES "/stage", &stages, &error)) << error;
    ASSERT_EQ(stages.size(), 22u);
    for (size_t i = 0; i < stages.size(); ++i) {
        // The tables must come back in chapter order with no gap, because stages are picked by
        // index below: stages[18] has to be chapter 18.
        EXPECT_EQ(stages[i].chapter, static_cast<int>(i));
        EXPECT_EQ(stages[i].image, static_cast<int>(i));  // stage c uses image c
        EXPECT_LE(stages[i].width, kMaxMapWidth);
        EXPECT_LE(stages[i].height, kMaxMapHeight);
    }
    // Chapter 18's bridge reaches from column 4 to 24 over rows 3 to 13.
    EXPECT_EQ(stages[18].width, 25);
    // Columns and rows count from 0, so reaching column 24 and row 13 takes a map of 25 by 14.
    EXPECT_EQ(stages[18].height, 14);
}

// The units that look beyond their reach find what they look for in their
// chapter: a hunter's quarry among the start cells, a waypoint of the goal
// id its threshold names, loot for a thief, a withdrawal point for a unit
// that flees; and the sample set holds each of these modes somewhere.
TEST(StageTable, TheSampleStagesGiveTheModesBeyondReachWhatTheyLookFor)
{
    // These are the mode numbers as the "ai" lines give them; the switch below compares them with
    // each unit's mode.
    enum { kWaypoint = 2, kEscape = 3, kHunt = 5, kThief = 9 };
    std::vector<StageTable> stages;
    std::string error;
    ASSERT_TRUE(ReadStageTables(MV_SAMPLE_SOURCES "/stage", &stages, &error)) << error;
    std::set<int> modesMet;
    for (const StageTable& stage : stages) {
        // Events from the grid's chips and from the placement lines.
        std::multiset<int> events;
        // Chip values from 200 up are taken as events, so a chest drawn in the grid counts the
        // same as one given by a placement line.
        for (int chip : stage.chips)
            if (chip >= 200)
                events.insert(chip);
        std::set<int> goals, starts;
        for (const StagePlacement& p : stage.placements) {
            if (p.typeId >= 200 && p.typeId <= 239)
                events.insert(p.typeId);
            // An event of type 222 carries its goal id in threshold, the field where a waypoint
            // unit also keeps the id it looks for. The two must be equal for the unit to have a
            // goal.
            if (p.typeId == 222)
                goals.insert(p.threshold);
            // Takes the 300 off again, so that starts holds the player numbers a hunter's
            // threshold refers to: type 304 gives player 4.
            if (p.typeId >= 300)
                starts.insert(p.typeId - 300);
        }
        // Any one of the three event types is enough to count as loot.
        const bool loot = events.count(200) + events.count(209) + events.count(224) > 0;
        // A second pass over the placements, because a unit may stand in the table before the
        // waypoint or start cell it needs. The lookups work once the first pass has gathered them
        // all.
        for (const StagePlacement& p : stage.placements) {
            // The trace adds the stage and the cell to any failure in this round, since the
            // messages below do not name them.
            SCOPED_TRACE(testing::Message() << stage.name << " unit at (" << p.x << ", " << p.y << ")");
            modesMet.insert(p.mode);
            switch (p.mode) {
            case kWaypoint:
                EXPECT_TRUE(goals.count(p.threshold)) << "no waypoint of goal id " << p.threshold;
                // storedMode must not be the waypoint mode again, as the unit would then stay in
                // it.
                EXPECT_NE(p.storedMode, kWaypoint) << "a waypoint would never be left";
                break;
            case kEscape: EXPECT_TRUE(events.count(225)) << "no withdrawal point"; break;
            case kHunt: EXPECT_TRUE(starts.count(p.threshold)) << "player " << p.threshold << " has no start cell"; break;
            case kThief: EXPECT_TRUE(loot) << "nothing to take"; break;
            default: break;
            }
        }
    }
    // The checks in the switch run just for modes that occur, so without this a set lacking one of
    // the four would pass untested.
    for (int mode : {kWaypoint, kEscape, kHunt, kThief})
        EXPECT_TRUE(modesMet.count(mode)) << "no unit of mode " << mode;
    // Chapter 7 holds all four, for a player to meet in one enemy phase.
    std::set<int> seventh;
    for (const StagePlacement& p : stages.at(7).placements)
        seventh.insert(p.mode);
    for (int mode : {kWaypoint, kEscape, kHunt, kThief})
        EXPECT_TRUE(seventh.count(mode)) << "chapter 7 lacks mode " << mode;
}

// A path the game's code names (a literal such as "img/system/color.png")
// of a kind the sample set makes must be in the inventory, or the game's
// lookup of it fails on the sample set. Kinds no module makes yet (effects,
// stages, scripts) are added by the issues that define them.
TEST(Inventory, HoldsEveryDataPathTheGameNames)
{
    // Climbs two folders from the sample sources to the root that holds the code folders.
    const std::string root = MV_SAMPLE_SOURCES "/../..";
    std::vector<InventoryEntry> entries;
    std::string error;
    ASSERT_TRUE(ParseInventory(testfiles::ReadWholeFile(MV_SAMPLE_SOURCES "/inventory.tsv"), &entries, &error))
        << error;
    // kinds gathers the types in the inventory and serves as the list of extensions to look at. A
    // literal with another extension is passed over until the inventory lists that type.
    std::set<std::string> listed, kinds;
    for (const InventoryEntry& e : entries) {
        listed.insert(e.path);
        kinds.insert(e.type);
    }
    std::vector<std::string> files;
    ASSERT_TRUE(ListSources({root + "/app", root + "/engine", root + "/game", root + "/platform"}, &files, &error))
        << error;
    // An empty list would make the search pass without having read any code.
    ASSERT_FALSE(files.empty());
    int named = 0;
    for (const std::string& file : files) {
        for (const std::string& literal : StringLiterals(testfiles::ReadWholeFile(file))) {
            // "img/system/color.png" has its last dot before "png", a listed kind, so it is looked
            // up. A literal with a space, a percent sign or a backslash is skipped, which leaves
            // out messages and format strings such as "a%02d.png".
            const size_t dot = literal.rfind('.');
            // A bare extension (".tga") is a suffix the code appends, not a path.
            if (dot == std::string::npos || dot == 0 || literal.find_first_of(" %\\") != std::string::npos ||
                !kinds.count(literal.substr(dot + 1)))
                continue;
            ++named;
            EXPECT_TRUE(listed.count(literal)) << file << " names \"" << literal << "\", which data/sample/inventory.tsv does not list";
        }
    }
    // Guards the filter itself: if it or StringLiterals began to drop paths, the loop would find
    // nothing to complain about, but the count would fall.
    EXPECT_GT(named, 50) << "the game's code names its images";
}

}  // namespace
