// The bond tables and the bond talk rules without the engine: the threshold
// and id tables against the published tables, the request as a table of
// (pair, ranks elsewhere, count, result, id), the grants, the roster's bond
// bonuses, and the values a save file could restore.
#include "game/camp/Bonds.h"

#include "game/adv/ADVManager.h"
#include "game/camp/Preparation.h"
#include "game/field/CField.h"
#include "game/field/FieldEffect.h"
#include "game/shell/SceneDispatcher.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/PlayerBonds.h"
#include "game/unit/UnitTypes.h"
#include "tests/game/camp/BondWorld.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bondtest::BondWorld;
using bondtest::RankSetting;

// ---- Tables ----------------------------------------------------------------------------

// The thresholds as published: row = lower index, one cell per higher index
// from lower + 1, "a/b/c" or "-" for a pair without talks, "-" inside a cell
// for 999.
const char* const kThresholdRows[] = {
    "4/7/17 5/11/- 5/11/- 5/11/- 6/11/- 6/11/- 5/11/- 4/10/- 4/8/- 4/9/- 4/8/- 3/6/- 3/6/-",
    "3/7/- 5/11/- 5/11/- 5/11/- 5/11/- 5/11/- 4/11/- 4/8/- 4/9/- 4/8/- 2/5/- 2/5/-",
    "5/10/16 5/10/16 - - 4/8/13 4/8/12 - 3/7/11 - - -",
    "5/8/14 - - - 4/8/12 - 3/7/11 - 2/4/7 -",
    "- - 5/7/11 - 3/6/9 - 2/7/10 - -",
    "2/5/8 4/9/10 - 3/5/8 4/7/10 - 2/4/6 -",
    "- 2/6/9 2/5/8 - 3/6/10 - 3/5/6",
    "- - - 2/5/8 - 3/5/6",
    "2/6/8 - 2/6/8 2/4/6 -",
    "- - 2/4/7 -",
    "- 2/4/7 -",
    "- -",
    "2/4/7",
};

// The first talk id of each pair as published ("-": no talks).
const char* const kFirstIdRows[] = {
    "1000 1010 1020 1030 1040 1050 1060 1070 1080 1090 1100 1110 1120",
    "1210 1220 1230 1240 1250 1260 1270 1280 1290 1300 1310 1320",
    "1420 1430 - - 1460 1470 - 1490 - - -",
    "1530 - - - 1570 - 1590 - 1610 -",
    "- - 1760 - 1780 - 1800 - -",
    "1950 1960 - 1980 1990 - 2010 -",
    "- 2170 2180 - 2200 - 2220",
    "- - - 2400 - 2420",
    "2580 - 2600 2610 -",
    "- - 2810 -",
    "- 3010 -",
    "- -",
    "3420",
};

// Splits on any run of whitespace, so cells are found by position alone: the cell for pair (lo,
// hi) is at index hi - lo - 1. In row 2, index 4 is pair 2-7, with thresholds "4/8/13" and first
// id 1460.
std::vector<std::string> Cells(const char* row)
{
    std::istringstream in(row);
    std::vector<std::string> cells;
    for (std::string cell; in >> cell;)
        cells.push_back(cell);
    return cells;
}

// Returns three values, one per rank step: "5/11/-" gives {5, 11, 999}. Any part other than "-"
// must be a number, since std::stoi throws on anything else.
std::vector<int32_t> ParseThresholds(const std::string& cell)
{
    // A lone "-" has to be caught before the split. The loop below would turn it into a single
    // 999, and the caller reads three values.
    if (cell == "-")
        return {999, 999, 999};
    std::vector<int32_t> values;
    std::istringstream in(cell);
    for (std::string part; std::getline(in, part, '/');)
        values.push_back(part == "-" ? 999 : std::stoi(part));
    return values;
}

TEST(BondTables, HoldThePublishedThresholdsAnd999Elsewhere)
{
    int written = 0;
    for (int lo = 0; lo < 14; ++lo) {
        for (int hi = 0; hi < 14; ++hi) {
            std::vector<int32_t> expected{999, 999, 999};
            // Only pairs with lo below hi have a published cell; the diagonal and the mirrored
            // half must hold 999. The condition also keeps lo = 13 from indexing the row table,
            // which has 13 rows.
            if (lo < hi) {
                const std::vector<std::string> row = Cells(kThresholdRows[lo]);
                // Fatal rather than an expectation, because the next line indexes into the row and
                // a short row would be read past its end.
                ASSERT_EQ(row.size(), static_cast<size_t>(13 - lo)) << "row " << lo;
                expected = ParseThresholds(row[hi - lo - 1]);
                written += 3;
            }
            for (int r = 0; r < 3; ++r)
                EXPECT_EQ(g_BondTalkThresholds[lo][hi][r], expected[r]) << lo << "-" << hi << " rank " << r;
            // The fourth column belongs to rank 3, when a pair has had its three talks, so it
            // holds 999 for every pair.
            EXPECT_EQ(g_BondTalkThresholds[lo][hi][3], 999) << lo << "-" << hi;
        }
    }
    // 14 units make 91 pairs, and 91 times 3 rank steps is 273. Cells holding 999 are counted too,
    // so this shows the loop covered the whole upper half, not how many talks exist.
    EXPECT_EQ(written, 273);
    // Running the initialiser again changes nothing.
    InitBondTables();
    // One real threshold and one cell of the mirrored half are enough to notice a second run that
    // shifts, adds or mirrors values.
    EXPECT_EQ(g_BondTalkThresholds[0][1][2], 17);
    EXPECT_EQ(g_BondTalkThresholds[1][0][0], 999);
}

// The talk manager's two formulas for a bond talk's id.
int32_t IdByFormula(int32_t lo, int32_t hi, int32_t rank)
{
    // Expects lo below hi. The base drops by 100 from lo = 3 on: pair 2-3 starts at 990 + 400 + 30
    // = 1420, pair 3-4 at 890 + 600 + 40 = 1530. Ranks 0 to 2 take the first three ids of a pair's
    // block of ten.
    return (lo <= 2 ? 990 : 890) + 200 * lo + 10 * hi + rank;
}

// Keeps the first tab-separated column of each line; a line without a tab is kept whole. A file
// that can't be opened gives an empty set instead of an error, so the caller has to check for
// that.
std::set<std::string> SampleInventoryPaths()
{
    std::ifstream in(std::string(MV_SOURCE_DIR) + "/data/sample/inventory.tsv");
    std::set<std::string> paths;
    for (std::string line; std::getline(in, line);)
        paths.insert(line.substr(0, line.find('\t')));
    return paths;
}

TEST(BondTables, Exactly138TalksHaveIdsThatNameTheirKizunaScripts)
{
    const std::set<std::string> inventory = SampleInventoryPaths();
    // Stops here when the inventory is missing, which would otherwise show up as one failure for
    // each talk's script path.
    ASSERT_FALSE(inventory.empty()) << "data/sample/inventory.tsv";
    int talks = 0, pairs = 0;
    for (int lo = 0; lo < 14; ++lo) {
        for (int hi = lo + 1; hi < 14; ++hi) {
            const std::string published = Cells(kFirstIdRows[lo])[hi - lo - 1];
            EXPECT_EQ(BondTalkId(lo, hi, 0), published == "-" ? -1 : std::stoi(published)) << lo << "-" << hi;
            pairs += published != "-";
            // Rank 3 is included on purpose: its threshold is 999, so it takes the branch without
            // a talk and must give -1 even for pairs that do have talks.
            for (int r = 0; r <= 3; ++r) {
                const bool hasTalk = g_BondTalkThresholds[lo][hi][r] < 999;
                const int32_t id = BondTalkId(lo, hi, r);
                EXPECT_EQ(BondTalkId(hi, lo, r), id) << "either order";
                if (!hasTalk) {
                    EXPECT_EQ(id, -1) << lo << "-" << hi << " rank " << r;
                    continue;
                }
                ++talks;
                EXPECT_EQ(id, IdByFormula(lo, hi, r)) << lo << "-" << hi << " rank " << r;
                const std::string path = "talk/script/kizuna/kizuna_" + std::to_string(lo) + "_" +
                                         std::to_string(hi) + "_" + std::to_string(r) + ".lua";
                EXPECT_EQ(inventory.count(path), 1u) << path;
            }
        }
    }
    // The 54 pairs with talks would make 162 at three each. The 24 pairs of units 0 and 1 other
    // than 0-1 stop after two talks, which leaves 138.
    EXPECT_EQ(talks, 138);
    EXPECT_EQ(pairs, 54);
    // A unit with itself, an index below the list, one just past it, and ranks outside 0 to 2 must
    // all give -1.
    for (int32_t id : {BondTalkId(5, 5, 0), BondTalkId(-1, 3, 0), BondTalkId(0, 14, 0), BondTalkId(0, 1, -1),
                       BondTalkId(0, 1, 3), BondTalkId(0, 1, 7)})
        EXPECT_EQ(id, -1);
}

// The roster's bonuses equal the bond screen's table: (first stat, amounts,
// second stat or -1, amounts).
TEST_F(BondWorld, TheRosterBonusesAreThoseTheBondScreenShows)
{
    struct Row {
        int32_t statA, a1, a2, a3, statB, b1, b2, b3;
    };
    const Row rows[14] = {
        {BOND_SPEED, 2, 3, 5, BOND_SKILL, 0, 1, 3}, {BOND_SKILL, 1, 3, 5, BOND_STR, 1, 2, 3},
        {BOND_STR, 2, 4, 7, -1, 0, 0, 0},           {BOND_DEF, 2, 4, 7, -1, 0, 0, 0},
        {BOND_MAG, 2, 4, 7, -1, 0, 0, 0},           {BOND_SKILL, 2, 4, 5, BOND_SPEED, 0, 0, 2},
        {BOND_LUCK, 2, 4, 5, BOND_MAG, 0, 0, 2},    {BOND_SPEED, 2, 3, 5, BOND_STR, 0, 1, 2},
        {BOND_SPEED, 1, 2, 4, BOND_LUCK, 1, 2, 3},  {BOND_RES, 2, 4, 7, -1, 0, 0, 0},
        {BOND_STR, 2, 4, 7, -1, 0, 0, 0},           {BOND_RES, 1, 2, 4, BOND_MAG, 1, 2, 3},
        {BOND_DEF, 1, 2, 4, BOND_STR, 1, 2, 3},     {BOND_DEF, 1, 2, 4, BOND_RES, 1, 2, 3},
    };
    for (int i = 0; i < 14; ++i) {
        const CPlayerCharacter& u = Unit(i);
        const Row& e = rows[i];
        EXPECT_EQ(u.bondStatA, e.statA) << i;
        EXPECT_EQ((std::vector<int32_t>{u.bondAmountA[0], u.bondAmountA[1], u.bondAmountA[2]}),
                  (std::vector<int32_t>{e.a1, e.a2, e.a3}))
            << i;
        EXPECT_EQ(u.bondStatB, e.statB) << i;
        // Without a second stat only the -1 code is compared; the amounts stored beside it are
        // left open.
        if (e.statB >= 0) {
            EXPECT_EQ((std::vector<int32_t>{u.bondAmountB[0], u.bondAmountB[1], u.bondAmountB[2]}),
                      (std::vector<int32_t>{e.b1, e.b2, e.b3}))
                << i;
        }
    }
}

// ---- The request -----------------------------------------------------------------------

struct RequestCase {
    // Shown through SCOPED_TRACE, so a failure in the shared loop names its row.
    const char* name;
    // In the order passed to the request, which may be higher index first.
    int32_t a, b;
    std::vector<RankSetting> ranks;  // the pair's own rank included
    int32_t count;                   // shared battles of the pair
    bool starts;
    // The refused rows carry -1.
    int32_t id;
};

// Many rows come in twos around a limit: pair 0-1 needs 4 battles, so 3 is refused and 4 starts
// talk 1000. The cap rows work on the sum of a unit's ranks: 3 + 2 + 2 + 2 = 9 still lets unit 0
// start a talk, and one more rank makes 10 and bars it, even with 50 battles.
const RequestCase kRequests[] = {
    {"0-1 rank 0 with 3", 0, 1, {}, 3, false, -1},
    {"0-1 rank 0 with 4", 0, 1, {}, 4, true, 1000},
    {"1-0 in the other order", 1, 0, {}, 4, true, 1000},
    {"0-1 rank 1 with 7", 0, 1, {{0, 1, 1}}, 7, true, 1001},
    {"0-1 rank 2 with 16", 0, 1, {{0, 1, 2}}, 16, false, -1},
    {"0-1 rank 2 with 17", 0, 1, {{0, 1, 2}}, 17, true, 1002},
    {"0-2 rank 2 with many", 0, 2, {{0, 2, 2}}, 500, false, -1},
    {"0-2 rank 1 with 11", 0, 2, {{0, 2, 1}}, 11, true, 1011},
    {"a unit with itself", 4, 4, {}, 500, false, -1},
    {"a pair at rank 3", 2, 3, {{2, 3, 3}}, 500, false, -1},
    {"a pair without talks", 2, 5, {}, 500, false, -1},
    {"12-13 last talk", 12, 13, {{12, 13, 2}}, 7, true, 3422},
    {"3-4 first talk", 3, 4, {}, 5, true, 1530},
    {"4-7 first talk", 7, 4, {}, 5, true, 1760},
    // One rank-A partner per unit: only the step to A is barred.
    {"2-3 to A while 2 is A with 7", 2, 3, {{2, 3, 2}, {2, 7, 3}}, 16, false, -1},
    {"2-3 to A while 3 is A with 8", 3, 2, {{2, 3, 2}, {3, 8, 3}}, 16, false, -1},
    {"2-4 first talk while 2 is A with 7", 2, 4, {{2, 7, 3}}, 5, true, 1430},
    {"2-4 to B while 2 is A with 7", 2, 4, {{2, 4, 1}, {2, 7, 3}}, 10, true, 1431},
    // Caps: 5 for most units, 10 for players 0 and 1, either unit of the pair.
    {"5 with sum 5 to 7", 5, 7, {{5, 6, 3}, {5, 9, 2}}, 50, false, -1},
    {"5 with sum 5 to 10", 5, 10, {{5, 6, 3}, {5, 9, 2}}, 50, false, -1},
    {"5 with sum 5 as partner of 0", 0, 5, {{5, 6, 3}, {5, 9, 2}}, 50, false, -1},
    {"5 with sum 4", 5, 7, {{5, 6, 2}, {5, 9, 2}}, 4, true, 1960},
    {"0 with sum 9", 0, 3, {{0, 1, 3}, {0, 2, 2}, {0, 4, 2}, {0, 5, 2}}, 5, true, 1020},
    {"0 with sum 10", 0, 3, {{0, 1, 3}, {0, 2, 2}, {0, 4, 2}, {0, 5, 2}, {0, 6, 1}}, 50, false, -1},
};

TEST_F(BondWorld, TheRequestFollowsItsThreeChecksInOrder)
{
    for (const RequestCase& c : kRequests) {
        SCOPED_TRACE(c.name);
        Arrange(c.ranks, c.a, c.b, c.count);
        // Read before the request, because a started talk raises the rank and both totals at once,
        // not when the talk ends.
        const int32_t rankBefore = GetBondRank(c.a, c.b);
        const int32_t talksA = CountBondTalks(c.a), talksB = CountBondTalks(c.b);
        // Asked before the request, since a start moves the pair to its next rank and the answer
        // could then differ. The snapshot follows it, so the comparison below covers the request
        // alone.
        EXPECT_EQ(WouldStartBondTalk(c.a, c.b), c.starts);
        const std::vector<int32_t> before = Snapshot();
        EXPECT_EQ(RequestBondTalk(c.a, c.b), c.starts);
        if (!c.starts) {
            EXPECT_EQ(Snapshot(), before) << "a refusal changes nothing";
            // Rows that start a talk come before rows that don't, so this holds only if the scene
            // and talk left by the earlier row have been put back.
            EXPECT_EQ(g_Scene, SCENE_PREPARATION);
            EXPECT_EQ(TalkRequested(), -1);
            EXPECT_TRUE(RewardNotes().empty());
            continue;
        }
        EXPECT_EQ(g_Scene, SCENE_PREPARATION_TALK);
        EXPECT_EQ(TalkRequested(), c.id);
        EXPECT_EQ(GetBondRank(c.a, c.b), rankBefore + 1);
        // Each unit keeps its own copy of the pair's rank, and both must move together; a
        // one-sided update would make the two units disagree about their talks and partners.
        EXPECT_EQ(Unit(c.a).bondRank[c.b], rankBefore + 1);
        EXPECT_EQ(Unit(c.b).bondRank[c.a], rankBefore + 1);
        EXPECT_EQ(CountBondTalks(c.a), talksA + 1);
        EXPECT_EQ(CountBondTalks(c.b), talksB + 1);
        ASSERT_EQ(RewardNotes().size(), 1u);
    }
}

TEST_F(BondWorld, AStartedTalkClearsTheFieldEffectsAndQueuesOneNote)
{
    g_Field.AddEffect(FX_NUMBER, 12, 0, 100, 100);
    g_Field.AddEffect(FX_PICKUP_NOTE, 5, 0, 200, 100);
    // 5 is exactly the first threshold of pair 2-3, a pair whose first talk brings the plain note.
    SetCount(2, 3, 5);
    ASSERT_TRUE(RequestBondTalk(2, 3));
    const std::vector<FieldEffect> notes = ActiveEffects();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].kind, FX_REWARD_NOTE);
    // The plain note, as used for talks that hand out no item.
    EXPECT_EQ(notes[0].value, 1000.0f);
    EXPECT_EQ(notes[0].param, 0.0f);
    EXPECT_EQ(notes[0].x, 20.0f);
    EXPECT_EQ(notes[0].y, 650.0f);
}

// ---- Grants ----------------------------------------------------------------------------

struct GrantCase {
    // The rank before the request, so 0 means the first talk.
    int32_t lo, hi, rank;
    // The unit that must hold the new item, or -1 when there is none.
    int32_t receiver;
    int32_t item;  // catalogue number; 0 for none
    int32_t note;
};

// The grant depends on the rank as well as the pair: 0-4 gives items on its first two talks, 0-1
// on its first and third, and 5-6 changes receiver from 5 to 6. Item rows expect note 1001 or
// 1003, rows without an item 1000.
const GrantCase kGrants[] = {
    {0, 1, 0, 0, 103, 1001}, {0, 1, 1, -1, 0, 1000},  {0, 1, 2, 0, 102, 1001},  {0, 3, 0, 0, 104, 1001},
    {0, 4, 0, 0, 105, 1001}, {0, 4, 1, 0, 108, 1001}, {0, 5, 0, 0, 106, 1001},  {0, 7, 0, 0, 110, 1001},
    {0, 8, 0, 0, 109, 1001}, {0, 11, 0, 0, 107, 1001}, {5, 6, 0, 5, 27, 1003},  {5, 6, 1, 6, 34, 1003},
    {5, 6, 2, -1, 0, 1000},  {0, 2, 0, -1, 0, 1000},  {12, 13, 0, -1, 0, 1000}, {0, 10, 1, -1, 0, 1000},
};

TEST_F(BondWorld, GrantsHandOutTheirItemsWithTheirNotes)
{
    for (const GrantCase& c : kGrants) {
        SCOPED_TRACE(std::to_string(c.lo) + "-" + std::to_string(c.hi) + " rank " + std::to_string(c.rank));
        ResetBonds();
        SetRank(c.lo, c.hi, c.rank);
        // Above every real threshold, the highest being 17, so the rank alone decides which talk
        // starts.
        SetCount(c.lo, c.hi, 100);
        // Taken afresh for each case, so the checks hold whether or not items from earlier cases
        // are still in the pool.
        const size_t itemsBefore = g_ItemPool.playerItems.size();
        ASSERT_TRUE(RequestBondTalk(c.lo, c.hi));
        ASSERT_EQ(RewardNotes().size(), 1u);
        EXPECT_EQ(RewardNotes()[0], c.note);
        if (c.item == 0) {
            EXPECT_EQ(g_ItemPool.playerItems.size(), itemsBefore);
            continue;
        }
        ASSERT_EQ(g_ItemPool.playerItems.size(), itemsBefore + 1);
        // A new item is appended to the pool, so its index is the size from before the request.
        // Units hold items by this index, not by catalogue number.
        const int32_t index = static_cast<int32_t>(itemsBefore);
        EXPECT_EQ(g_ItemPool.playerItems[index]->number, c.item);
        EXPECT_TRUE(Holds(c.receiver, index));
    }
}

TEST_F(BondWorld, AGrantToAFullInventoryGoesToTheBag)
{
    // Five items fill the inventory, so the grant has no free slot.
    for (int slot = 0; slot < 5; ++slot)
        Unit(0).TakeItem(g_ItemPool.CreatePlayerItem(1));
    SetCount(0, 1, 4);
    ASSERT_TRUE(RequestBondTalk(0, 1));
    const CBaseItem& made = *g_ItemPool.playerItems.back();
    EXPECT_EQ(made.number, 103);
    // Holder 0 stands for the bag, not for unit 0, which is why the unit's own slots are checked
    // separately below.
    EXPECT_EQ(made.holder, 0) << "in the bag";
    EXPECT_FALSE(Holds(0, static_cast<int32_t>(g_ItemPool.playerItems.size()) - 1));
    EXPECT_EQ(RewardNotes(), (std::vector<int32_t>{1001}));
}

TEST_F(BondWorld, AnItemTheFactoryDoesNotMakeIsNotHandedOver)
{
    // Puts one item in the pool that nobody holds. Code that handed over the last pool entry
    // without checking that an item was made would give this one to unit 0.
    const int32_t made = g_ItemPool.CreatePlayerItem(103);
    ASSERT_EQ(made, 0);
    const BondGrant unknown{0, 1, 0, BondGrantKind::TrapItem, 99999, 0};
    HandOutBondGrant(unknown);
    EXPECT_EQ(g_ItemPool.playerItems.size(), 1u);
    EXPECT_FALSE(Holds(0, made)) << "the newest item is not someone else's grant";
    // The note value comes from the grant itself, not from whether an item was made.
    EXPECT_EQ(BondNoteValue(&unknown), 1001) << "the note keeps its value";
}

TEST_F(BondWorld, PairZeroTenRaisesSkillByTwoButNotPastTheCap)
{
    // 5 + 2 = 7 stays under the cap, 19 + 2 = 21 is cut to 20, and a skill already at 20 stays
    // there.
    const struct {
        int32_t skill, cap, expected;
    } cases[] = {{5, 20, 7}, {19, 20, 20}, {20, 20, 20}};
    for (const auto& c : cases) {
        ResetBonds();
        Unit(10).stats[STAT_SKILL] = c.skill;
        Unit(10).statCaps[STAT_SKILL] = c.cap;
        SetCount(0, 10, 4);
        ASSERT_TRUE(RequestBondTalk(0, 10));
        EXPECT_EQ(Unit(10).stats[STAT_SKILL], c.expected) << c.skill;
        // A stat grant keeps the plain note, unlike the item grants.
        EXPECT_EQ(RewardNotes(), (std::vector<int32_t>{1000}));
        EXPECT_EQ(TalkRequested(), 1090);
    }
}

TEST_F(BondWorld, PairFiveSixGivesItsTwoItemsOnItsFirstTwoTalks)
{
    // Pair 5-6 needs 2, 5 and 8 battles. A count of 5 covers the first two talks without being
    // raised in between, so a talk does not use up battles.
    SetCount(5, 6, 5);
    // Passed in reverse order; the first item must still go to unit 5.
    ASSERT_TRUE(RequestBondTalk(6, 5));
    EXPECT_EQ(RewardNotes(), (std::vector<int32_t>{1003}));
    ASSERT_TRUE(RequestBondTalk(5, 6));
    ASSERT_EQ(g_ItemPool.playerItems.size(), 2u);
    EXPECT_EQ(g_ItemPool.playerItems[0]->number, 27);
    EXPECT_TRUE(Holds(5, 0));
    EXPECT_EQ(g_ItemPool.playerItems[1]->number, 34);
    EXPECT_TRUE(Holds(6, 1));
    EXPECT_EQ(RewardNotes(), (std::vector<int32_t>{1003})) << "the second note replaces the first";
    EXPECT_EQ(GetBondRank(5, 6), 2);
    EXPECT_FALSE(RequestBondTalk(5, 6)) << "8 battles for the third";
}

// ---- What a save could restore ---------------------------------------------------------

TEST_F(BondWorld, HostileRanksAndCountsStartNothingAndReadNoTableOutside)
{
    // Several counts reach 999 or more, so a bare comparison of count and threshold would start a
    // talk here: 999 marks a missing talk and is not a number to reach. The other rows would index
    // the tables with ranks or units outside them.
    const struct {
        const char* name;
        int32_t a, b;
        std::vector<RankSetting> ranks;
        int32_t count;
    } cases[] = {
        {"2-5 with 5000 at rank 7", 2, 5, {{2, 5, 7}}, 5000},
        {"2-5 with 5000 at rank 0", 2, 5, {}, 5000},
        {"0-2 with 999 at rank 2", 0, 2, {{0, 2, 2}}, 999},
        {"0-1 with INT_MAX at rank 3", 0, 1, {{0, 1, 3}}, INT_MAX},
        {"0-1 at rank 4", 0, 1, {{0, 1, 4}}, INT_MAX},
        {"0-1 at rank -1", 0, 1, {{0, 1, -1}}, INT_MAX},
        {"0-1 at rank INT_MIN", 0, 1, {{0, 1, INT_MIN}}, 100},
        {"0-1 with a negative count", 0, 1, {}, -5},
        {"0-1 with INT_MIN", 0, 1, {}, INT_MIN},
        {"unit outside the list", 0, 14, {}, 100},
        {"unit below the list", -1, 3, {}, 100},
        {"both huge", INT_MAX, INT_MIN, {}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Arrange(c.ranks, c.a, c.b, c.count);
        const std::vector<int32_t> before = Snapshot();
        EXPECT_FALSE(WouldStartBondTalk(c.a, c.b));
        // Checked apart from the full rule, so a later check can't hide a threshold test that
        // wrongly passes.
        EXPECT_FALSE(BondThresholdReached(c.a, c.b));
        EXPECT_FALSE(RequestBondTalk(c.a, c.b));
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(TalkRequested(), -1);
    }
    // Ranks summing past the int range count as many talks, not as few.
    ResetBonds();
    // A plain int sum would overflow at the second partner; the total has to stop at INT_MAX so
    // that it stays above the cap.
    for (int other = 1; other < 14; ++other)
        Unit(0).bondRank[other] = INT_MAX;
    EXPECT_EQ(CountBondTalks(0), INT_MAX);
    // Enough battles for the first talk of pair 0-1, so the refusal comes from the ranks and not
    // from the count.
    SetCount(0, 1, 4);
    EXPECT_FALSE(RequestBondTalk(0, 1));
    // Units outside the list count as having no talks.
    EXPECT_EQ(CountBondTalks(14), 0);
    EXPECT_EQ(CountBondTalks(-3), 0);
}

TEST_F(BondWorld, HasRankAPartnerReadsTheChosenUnit)
{
    g_PrepUnit = 4;
    EXPECT_FALSE(HasRankAPartner());
    SetRank(4, 9, 3);
    EXPECT_TRUE(HasRankAPartner());
    // The rank set for 4 and 9 must be visible from either side.
    g_PrepUnit = 9;
    EXPECT_TRUE(HasRankAPartner());
    g_PrepUnit = 5;
    EXPECT_FALSE(HasRankAPartner());
    // An index outside the list must give false instead of reading past the players.
    g_PrepUnit = 99;
    EXPECT_FALSE(HasRankAPartner());
    // Its own entry does not count.
    Unit(6).bondRank[6] = 3;
    g_PrepUnit = 6;
    EXPECT_FALSE(HasRankAPartner());
}

}  // namespace
