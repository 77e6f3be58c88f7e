// The epilogue pages and the clear report in the booted game on the sample
// data: which text each page shows, what a page requests and where, golden
// frames of pages at rest, the ending reaching its pages, and the report
// written into the harness's private save folder when the ending starts.
#include "engine/gfx/CFontSprite2D.h"
#include "game/camp/ClearReport.h"
#include "game/camp/Ending.h"
#include "game/camp/EpiloguePage.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/save/SaveFolder.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/WipeManager.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"
#include "platform/PlatText.h"
#include "platform/PlatTextFile.h"
#include "tests/game/camp/CampGame.h"
#include "tests/game/camp/EpilogueFixture.h"
#include "tests/game/shell/ShellFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using camptest::CampScene;
using camptest::Game;
using epiloguetest::ClearBonds;
using epiloguetest::SetOwnRank;
using harness::DrawRecord;
using harness::DrawRecorder;

// Depths expected in the draw records: page pictures lie at the first, the status panel's texts at
// the second. The second also tells panel numbers from other text drawn in the same font.
constexpr float kPageDepth = 32797, kStatusDepth = 32787;
constexpr uint32_t kOpaque = 0xFFFFFFFFu;

// Runs each test in the booted game with the report fixture as its state. Tests call Start, change
// ranks or units, then use ShowPage to jump to a page and read back what the last frame drew
// through the filters below. The ending's state, field, save data and write faults are globals, so
// SetUp and TearDown reset those the tests disturb most.
class Epilogue : public CampScene {
protected:
    void SetUp() override
    {
        CampScene::SetUp();
        // Runs after the base set-up, so the fixture's values replace whatever units and save data
        // that left.
        epiloguetest::SetReportFixture();
        plat::SetWriteFaults({});
    }
    void TearDown() override
    {
        plat::SetWriteFaults({});
        // The units outlive a single test, so the ranks set here are cleared for whichever test
        // follows.
        ClearBonds();
        CampScene::TearDown();
    }

    // The ending as the chapter flow starts it.
    static void Start() { StartEndingFromFlow(); }
    // Page `page` well inside its time, fully faded in with the labels at
    // rest, and one frame drawn.
    static void ShowPage(int32_t page, int32_t alpha = 255)
    {
        EndingState& e = g_EndingState;
        e.phase = ENDING_EPILOGUE;
        e.step = page;
        // Frame 100 of a page's 1000 is far from both ends, so the single step below neither turns
        // the page nor changes the alpha passed in; a test can therefore hold a page at alpha 120.
        e.frame = 100;
        e.fadeAlpha = alpha;
        e.rightLabelX = 534;
        e.leftLabelX = 335;
        cWipeManagerObj.WipeSet(cWipeManager::Blank);  // the opening wipe long over
        Steps(1);
    }
    static std::vector<DrawRecord> Last() { return Game().Draws().LastFrame(); }
    static std::vector<DrawRecord> StoryFont(const std::vector<DrawRecord>& frame)
    {
        return DrawRecorder::FontStrings(frame, "font_arasuji.zot");
    }
    // The nine text lines drawn at x 317.
    static std::vector<std::string> TextLines(const std::vector<DrawRecord>& frame)
    {
        std::vector<std::string> lines;
        // Keeps drawing order, so the result can be compared line by line. The battle record and
        // partner names use the same font, and only the x position separates them from the page's
        // text.
        for (const DrawRecord& r : StoryFont(frame))
            if (r.dest.x == 317.0f)
                lines.push_back(r.text);
        return lines;
    }
    static std::vector<std::string> ExpectedLines(int32_t page, int32_t partner)
    {
        // A missing text fails the test here but yields an empty list instead of reading through
        // null. The list includes empty lines, because the page draws those too.
        const EpilogueText* text = FindEpilogueText(page, partner);
        EXPECT_NE(text, nullptr) << page << "/" << partner;
        return text ? std::vector<std::string>(std::begin(text->lines), std::end(text->lines))
                    : std::vector<std::string>();
    }
    // The rank-A names drawn on the status panel (Shift-JIS).
    static std::vector<std::string> PanelNames(const std::vector<DrawRecord>& frame)
    {
        std::vector<std::string> names;
        // Partner names share one drawing position, so two partners give two records at the same
        // spot, listed in the order they were drawn.
        for (const DrawRecord& r : StoryFont(frame))
            if (r.dest.x == 107.0f && r.dest.y == 567.0f)
                names.push_back(r.text);
        return names;
    }
};

// ---- The text each page shows ----

struct TextChoice {
    // One case for the choice of text: the ranks are given to the page's character and the text's
    // partner is expected back. No ranks, or none that count, gives kEpilogueOwnText.
    const char* what;
    int32_t page;
    std::vector<std::pair<int32_t, int32_t>> ranks;  // (partner, the character's own rank)
    int32_t partner;
};

TEST_F(Epilogue, ThePagesTextIsThatOfTheFirstListedPartnerAtRankThreeInTheCharactersOwnRanks)
{
    // The cases fix three rules: the rank must be exactly 3, so 4, -3 and 300 do not count; the
    // partner must be in the page's list; and the first in list order wins. On page 8, whose list
    // is 2, 3, 6, 11, 9, 12, partner 11 therefore beats 9.
    const TextChoice cases[] = {
        {"no bonds", 0, {}, kEpilogueOwnText},
        {"the one partner at 3", 0, {{1, 3}}, 1},
        {"rank 2 is not enough", 0, {{1, 2}}, kEpilogueOwnText},
        {"ranks outside 0-3 do not count", 2, {{3, 4}, {4, -3}, {7, 300}}, kEpilogueOwnText},
        {"page 8: 11 comes before 9", 8, {{9, 3}, {11, 3}}, 11},
        {"page 8: 9 alone", 8, {{9, 3}}, 9},
        {"the list's order, not the index order", 8, {{12, 3}, {6, 3}}, 6},
        {"a partner outside the list has no text", 8, {{1, 3}}, kEpilogueOwnText},
        {"outside the list and one listed", 8, {{1, 3}, {12, 3}}, 12},
        {"page 9 reads player 10's ranks", 9, {{5, 3}}, 5},
        {"page 11 reads player 9's ranks", 11, {{8, 3}}, 8},
        {"page 12 is player 13", 12, {{12, 3}}, 12},
        {"page 13 is player 12", 13, {{13, 3}}, 13},
        {"pages 14 and 15 always their own", 14, {{1, 3}}, kEpilogueOwnText},
    };
    for (const TextChoice& c : cases) {
        SCOPED_TRACE(c.what);
        ClearBonds();
        // A page number is not a player number: page 9 belongs to player 10 and page 12 to player
        // 13. Ranks must go to the player, or the case would test another unit.
        const int32_t character = EpilogueCharacter(c.page);
        // Pages 14 and 15 have no player (-1), so their ranks go to unit 0. Unit 0 at rank 3
        // toward 1 would select a partner text on page 0, which shows that page 14 does not fall
        // back to that unit.
        for (const auto& [partner, rank] : c.ranks)
            SetOwnRank(character < 0 ? 0 : character, partner, rank);
        EXPECT_EQ(EpilogueTextPartner(c.page), c.partner);
    }
    // The partner's side alone decides nothing: page 9's character is
    // player 10, and player 5 at rank 3 toward 10 is not 10's own rank.
    ClearBonds();
    SetOwnRank(5, 10, 3);
    EXPECT_EQ(EpilogueTextPartner(9), kEpilogueOwnText);
}

TEST_F(Epilogue, TheTextTableHoldsEveryListedPairAndTheOwnTextsWithTheirLineCounts)
{
    // page: own count, then (partner, count) in list order.
    struct Counts {
        int32_t own;
        std::vector<std::pair<int32_t, int32_t>> pairs;
    };
    // Indexed by page. The order inside each row matters, since it is the order in which partners
    // are tried; the second number of a pair is how many of the text's lines are not empty.
    const Counts counts[kEpiloguePageCount] = {
        {8, {{1, 7}}},
        {8, {{0, 9}}},
        {6, {{3, 9}, {4, 8}, {7, 8}, {8, 9}, {10, 8}}},
        {6, {{2, 9}, {4, 9}, {8, 9}, {10, 8}, {12, 9}}},
        {5, {{2, 8}, {3, 9}, {7, 9}, {9, 9}, {11, 9}}},
        {6, {{6, 8}, {7, 9}, {9, 9}, {10, 8}, {12, 8}}},
        {5, {{5, 9}, {8, 9}, {9, 9}, {11, 9}, {13, 9}}},
        {8, {{2, 8}, {4, 9}, {5, 8}, {11, 9}, {13, 9}}},
        {7, {{2, 8}, {3, 9}, {6, 8}, {11, 9}, {9, 9}, {12, 9}}},
        {6, {{2, 9}, {3, 8}, {5, 8}, {12, 9}}},
        {6, {{4, 9}, {6, 8}, {7, 9}, {8, 9}}},
        {7, {{4, 9}, {5, 9}, {6, 9}, {8, 9}, {12, 9}}},
        {6, {{6, 9}, {7, 8}, {12, 9}}},
        {6, {{3, 9}, {5, 8}, {8, 9}, {10, 9}, {9, 9}, {13, 9}}},
        {7, {}},
        {8, {}},
    };
    // Null counts as empty here so that counting cannot crash. The loop over the lines then
    // rejects null separately: an unused line must be an empty string.
    auto nonEmpty = [](const EpilogueText& t) {
        return std::count_if(std::begin(t.lines), std::end(t.lines), [](const char* l) { return l && *l; });
    };
    CFontSprite2D* story = FontOfEntry(5);
    ASSERT_NE(story, nullptr);
    int texts = 0;
    for (int32_t page = 0; page < kEpiloguePageCount; ++page) {
        const Counts& c = counts[page];
        std::vector<std::pair<int32_t, int32_t>> all = {{kEpilogueOwnText, c.own}};
        all.insert(all.end(), c.pairs.begin(), c.pairs.end());
        // The counts are asserted equal before the loop below, which indexes both lists with the
        // same i.
        const EpiloguePartnerList list = EpiloguePartners(page);
        ASSERT_EQ(list.count, static_cast<int32_t>(c.pairs.size())) << page;
        for (int32_t i = 0; i < list.count; ++i)
            EXPECT_EQ(list.ids[i], c.pairs[static_cast<size_t>(i)].first) << page;
        for (const auto& [partner, lines] : all) {
            SCOPED_TRACE(std::to_string(page) + "/" + std::to_string(partner));
            const EpilogueText* text = FindEpilogueText(page, partner);
            ASSERT_NE(text, nullptr);
            ++texts;
            EXPECT_EQ(nonEmpty(*text), lines);
            for (const char* line : text->lines) {
                ASSERT_NE(line, nullptr);
                // Left of the portrait (x 813) when drawn from x 317.
                EXPECT_LE(story->GetStringEnd(line, 317, 0).x, 813) << plat::Cp932ToUtf8(line);
            }
        }
    }
    // Sixteen own texts and sixty partner texts make 76. The loop below compares addresses, so a
    // second row with the same key would fail as well: the lookup could return only one of the
    // two.
    EXPECT_EQ(texts, kEpilogueTextCount);
    // No other key: every row of the table is one of those found above.
    for (const EpilogueText& t : g_EpilogueTexts)
        EXPECT_EQ(FindEpilogueText(t.page, t.partner), &t) << t.page << "/" << t.partner;
    EXPECT_STREQ(FindEpilogueText(0, kEpilogueOwnText)->lines[0], "グランガーディアンのリーダーとして");
    // The thirty pairs, each from both sides.
    for (int32_t page = 0; page < 14; ++page) {
        // Partner lists hold player numbers, so the partner's page has to be searched for. Page 2
        // lists player 10, player 10 has page 9, and page 9's list holds 2 again.
        const EpiloguePartnerList list = EpiloguePartners(page);
        for (int32_t i = 0; i < list.count; ++i) {
            bool found = false;
            for (int32_t other = 0; other < 14; ++other)
                if (EpilogueCharacter(other) == list.ids[i]) {
                    const EpiloguePartnerList theirs = EpiloguePartners(other);
                    found = std::find(theirs.ids, theirs.ids + theirs.count, EpilogueCharacter(page)) !=
                            theirs.ids + theirs.count;
                }
            EXPECT_TRUE(found) << page << " with " << list.ids[i];
        }
    }
    // Pages 14 and 15 have texts but no partners; -1 and 16 lie just outside the table and must
    // give an empty list too.
    for (int32_t page : {-1, 14, 15, 16})
        EXPECT_EQ(EpiloguePartners(page).count, 0);
    EXPECT_EQ(EpilogueCharacter(14), -1);
    EXPECT_EQ(EpilogueCharacter(9), 10);
}

// ---- What a page requests ----

TEST_F(Epilogue, PageZeroAtRestShowsItsPicturesRecordPanelAndOwnText)
{
    Start();
    ShowPage(0);
    const std::vector<DrawRecord> frame = Last();
    const std::vector<DrawRecord> portrait = DrawRecorder::OnTexture(frame, "gojitudan_chara.png");
    // Asserted rather than expected, because the checks below index the records.
    ASSERT_EQ(portrait.size(), 1u);
    EXPECT_EQ(portrait[0].source.x, 0.0f);
    EXPECT_EQ(portrait[0].source.y, 0.0f);
    EXPECT_EQ(portrait[0].dest.x, 813.0f);
    EXPECT_EQ(portrait[0].dest.y, 115.0f);
    EXPECT_EQ(portrait[0].z, kPageDepth);
    // Frame, lower and upper label, header, panel, in that order.
    const std::vector<DrawRecord> parts = DrawRecorder::OnTexture(frame, "gojitudan.png");
    ASSERT_EQ(parts.size(), 5u);
    // Columns are destination x and y, then source x and y. The rows follow drawing order, so a
    // part drawn earlier or later than before fails even when its position is right.
    const float want[5][4] = {{171, 110, 0, 0}, {335, 134, 1293, 0}, {534, 77, 1590, 0}, {419, 189, 0, 506},
                              {-12, 73, 971, 0}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(parts[i].dest.x, want[i][0]) << i;
        EXPECT_EQ(parts[i].dest.y, want[i][1]) << i;
        EXPECT_EQ(parts[i].source.x, want[i][2]) << i;
        EXPECT_EQ(parts[i].source.y, want[i][3]) << i;
        EXPECT_EQ(parts[i].z, kPageDepth) << i;
    }
    // The battle record of unit 0: 10 battles, 8 wins, 0 losses, 0 MVPs.
    std::vector<std::pair<std::string, float>> record;
    // The four numbers of the battle record share the row at y 196, which sets them apart from the
    // page's text in the same font.
    for (const DrawRecord& r : StoryFont(frame))
        if (r.dest.y == 196.0f)
            record.push_back({r.text, r.dest.x});
    EXPECT_EQ(record, (std::vector<std::pair<std::string, float>>{{"10", 349}, {"8", 489}, {"0", 609}, {"0", 779}}));
    EXPECT_EQ(TextLines(frame), ExpectedLines(0, kEpilogueOwnText));
    EXPECT_TRUE(shelltest::FrameMatchesGolden("epilogue_page0"));
}

TEST_F(Epilogue, PageEightWithTwoListedPartnersAtRankThreeShowsTheEarlierOnesText)
{
    Start();
    // The two partners come out in different orders: 11 stands before 9 in page 8's list and
    // decides the text, while the panel names unit 9 before unit 11.
    SetOwnRank(8, 11, 3);
    SetOwnRank(8, 9, 3);
    SetOwnRank(9, 8, 3);  // kept by unit 8 for the panel; 8's own rank toward 9 is set above
    ShowPage(8);
    const std::vector<DrawRecord> frame = Last();
    EXPECT_EQ(TextLines(frame), ExpectedLines(8, 11));
    // Both partners on the panel, one over the other, in index order.
    EXPECT_EQ(PanelNames(frame), (std::vector<std::string>{"ディハルト（神官）", "アルノ"}));
    EXPECT_TRUE(shelltest::FrameMatchesGolden("epilogue_page8_pair"));
}

TEST_F(Epilogue, APartnerOutsideTheListLeavesTheOwnTextButIsNamedOnThePanel)
{
    Start();
    SetOwnRank(1, 5, 3);  // rank A between 1 and 5, kept by 1; 5 is not in page 5's list... nor 1 in 5's
    // This is the rank the text choice reads. At 3 it would select a partner text if page 5 listed
    // player 1, but its list is 6, 7, 9, 10 and 12.
    SetOwnRank(5, 1, 3);
    ShowPage(5);
    const std::vector<DrawRecord> frame = Last();
    EXPECT_EQ(TextLines(frame), ExpectedLines(5, kEpilogueOwnText));
    EXPECT_EQ(PanelNames(frame), (std::vector<std::string>{"リア"}));
    EXPECT_TRUE(shelltest::FrameMatchesGolden("epilogue_page5_unlisted"));
}

TEST_F(Epilogue, PagesOutsideThePartyShowNoRecordOrPanel)
{
    Start();
    // A rank that would change page 0's text and panel, so that a page without a player reading
    // unit 0 by mistake would show it.
    SetOwnRank(0, 1, 3);
    for (int32_t page : {14, 15}) {
        SCOPED_TRACE(page);
        ShowPage(page);
        const std::vector<DrawRecord> frame = Last();
        const std::vector<DrawRecord> parts = DrawRecorder::OnTexture(frame, "gojitudan.png");
        // A page with a player draws five parts; the header and the status panel are the two that
        // are absent here.
        ASSERT_EQ(parts.size(), 3u);  // frame and the two labels
        // Labels are stacked by page in the texture, 52 pixels apart for the lower and 51 for the
        // upper one: page 14 reads them at y 728 and 714.
        EXPECT_EQ(parts[1].source.y, 52.0f * page);
        EXPECT_EQ(parts[2].source.y, 51.0f * page);
        const std::vector<DrawRecord> portrait = DrawRecorder::OnTexture(frame, "gojitudan_chara.png");
        ASSERT_EQ(portrait.size(), 1u);
        // Portraits lie six to a row, each 334 by 479 pixels. Page 14 is column 2 of row 2, at
        // (668, 958), and page 15 is next to it at x 1002.
        EXPECT_EQ(portrait[0].source.x, 334.0f * (page % 6));
        EXPECT_EQ(portrait[0].source.y, 479.0f * (page / 6));
        // Page 14 has seven lines that are not empty, yet nine are recorded: empty lines are drawn
        // as well.
        EXPECT_EQ(StoryFont(frame).size(), 9u);  // the text alone
        EXPECT_EQ(TextLines(frame), ExpectedLines(page, kEpilogueOwnText));
        EXPECT_TRUE(DrawRecorder::FontStrings(frame, "font_black18.zot").empty());
        if (page == 14) {
            EXPECT_TRUE(shelltest::FrameMatchesGolden("epilogue_page14"));
        }
    }
}

TEST_F(Epilogue, TheStatusPanelPutsEveryTextAtItsPlaceWithTheFadedAlpha)
{
    Start();
    CPlayerCharacter& unit = *PlayerUnit(3);
    // The fixture leaves these fields alone, so they are set here. Hit points differ from their
    // maximum, 17 against 21, so swapping the two on the panel would fail.
    unit.hp = 17;
    unit.attack = 31;
    unit.critical = 4;
    unit.hit = 95;
    unit.avoid = 42;
    unit.className = "重騎士";
    const int32_t item = g_ItemPool.CreatePlayerItem(1);
    ASSERT_GE(item, 0);
    // The unit's own item is put back straight after the page is drawn. The assertions further
    // down can leave the test early, and the unit would otherwise keep the test item. The checks
    // read recorded draws, so restoring first does not affect them.
    const int32_t keptItem = unit.items[0];
    unit.items[0] = item;
    SetOwnRank(2, 3, 3);
    // Only 3's side is set here; 12's rank toward 3 stays 0, and 12 is still named on the panel.
    SetOwnRank(3, 12, 3);
    ShowPage(3, 120);
    unit.items[0] = keptItem;
    const std::vector<DrawRecord> frame = Last();
    // The alpha sits in the top byte, so 120 gives 0x78FFFFFF. The panel's texts and the two
    // labels, cut from source x 1293 onward, carry this colour; the other picture parts stay
    // opaque.
    const uint32_t faded = (120u << 24) | 0xFFFFFFu;

    const std::vector<DrawRecord> classes = DrawRecorder::FontStrings(frame, "font_white18.zot");
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes[0].kind, KestaDrawKind::FontStringP);
    EXPECT_EQ(classes[0].text, "重騎士");
    EXPECT_EQ(classes[0].dest.x, 47.0f);
    EXPECT_EQ(classes[0].dest.y, 159.0f);
    EXPECT_EQ(classes[0].z, kStatusDepth);
    EXPECT_EQ(classes[0].color, faded);

    // Unit 3: level 4, exp 21, max HP 21, stats 6 + k by StatId.
    struct Spot {
        const char* text;
        float x, y;
    };
    // In drawing order: level, exp, hit points and maximum, attack, critical, hit, avoid, then the
    // stats. Stat k of unit 3 is 3 + k + 3, so 6 and 8 in the first stat row are stats 0 and 2,
    // and 11 left of 10 means stat 5 is drawn left of stat 4.
    const Spot numbers[] = {{"4", 175, 159},  {"21", 227, 159}, {"17", 113, 190}, {"21", 174, 190},
                            {"31", 105, 229}, {"4", 209, 229},  {"95", 103, 256}, {"42", 211, 256},
                            {"6", 103, 297},  {"8", 210, 297},  {"7", 103, 322},  {"9", 210, 322},
                            {"11", 103, 347}, {"10", 210, 347}, {"12", 103, 372}, {"13", 210, 372}};
    std::vector<DrawRecord> drawn;
    // The held item's name uses this font too, but at another depth; without the depth test it
    // would be counted among the sixteen numbers.
    for (const DrawRecord& r : DrawRecorder::FontStrings(frame, "font_black18.zot"))
        if (r.z == kStatusDepth)
            drawn.push_back(r);
    ASSERT_EQ(drawn.size(), std::size(numbers));
    for (size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].kind, KestaDrawKind::FontString);
        EXPECT_EQ(drawn[i].text, numbers[i].text);
        EXPECT_EQ(drawn[i].dest.x, numbers[i].x);
        EXPECT_EQ(drawn[i].dest.y, numbers[i].y);
        EXPECT_EQ(drawn[i].color, faded);
    }
    // The item list from (65, 412): the kind icon 8 pixels left of it, the
    // name 18 pixels right, both on the first row.
    const std::vector<DrawRecord> icons = DrawRecorder::OnTexture(frame, "item_set.png");
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].dest.x, 57.0f);
    EXPECT_EQ(icons[0].dest.y, 410.0f);
    const CBaseItem* held = g_ItemPool.PlayerItem(item);
    ASSERT_NE(held, nullptr);
    bool named = false;
    for (const DrawRecord& r : DrawRecorder::FontStrings(frame, "font_black18.zot"))
        named = named || (r.text == held->name && r.dest.x == 83.0f && r.dest.y == 410.0f);
    EXPECT_TRUE(named);
    // Rank A with 2 (kept by 2) and with 12 (kept by 3), in index order.
    const std::vector<std::string> names = PanelNames(frame);
    EXPECT_EQ(names, (std::vector<std::string>{"ラント", "ベルティーナ"}));
    for (const DrawRecord& r : StoryFont(frame))
        if (r.dest.x == 107.0f && r.dest.y == 567.0f) {
            EXPECT_EQ(r.z, kStatusDepth);
            EXPECT_EQ(r.color, faded);
        }
    // The picture parts are drawn opaque, the portrait with the alpha.
    for (const DrawRecord& r : DrawRecorder::OnTexture(frame, "gojitudan.png"))
        EXPECT_EQ(r.color, r.source.x >= 1293.0f ? faded : kOpaque) << r.source.x << "," << r.source.y;
}

TEST_F(Epilogue, StepsOutsideThePagesAndMissingUnitsDrawNoPageAndNeverCrash)
{
    Start();
    // -1 and 16 are the nearest steps outside pages 0 to 15; the extreme values would show a step
    // used in arithmetic or as an index before its range is checked.
    for (int32_t step : {-1, 16, 1000, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(step);
        g_EndingState.phase = ENDING_EPILOGUE;
        g_EndingState.step = step;
        g_EndingState.frame = 100;
        Steps(1);
        EXPECT_TRUE(DrawRecorder::OnTexture(Last(), "gojitudan.png").empty());
        EXPECT_TRUE(DrawRecorder::OnTexture(Last(), "gojitudan_chara.png").empty());
        EXPECT_TRUE(StoryFont(Last()).empty());
    }
    // Ranks from a save outside 0-3 and labels far off: drawn as they are.
    SetOwnRank(0, 1, INT32_MIN);
    SetOwnRank(1, 0, INT32_MAX);
    g_EndingState.rightLabelX = INT32_MIN;
    g_EndingState.leftLabelX = INT32_MAX;
    g_EndingState.step = 0;
    Steps(1);
    EXPECT_EQ(TextLines(Last()), ExpectedLines(0, kEpilogueOwnText));
    // Without the player units a page shows its pictures and own text only.
    std::vector<CPlayerCharacter*> kept;
    kept.swap(g_Field.players);
    ShowPage(4);
    g_Field.players.swap(kept);
    // All five parts remain: the header and panel pictures depend on the page having a player, not
    // on that unit being present. Only the texts taken from the unit disappear, which leaves the
    // nine lines of the page.
    EXPECT_EQ(DrawRecorder::OnTexture(Last(), "gojitudan.png").size(), 5u);
    EXPECT_EQ(TextLines(Last()), ExpectedLines(4, kEpilogueOwnText));
    EXPECT_EQ(StoryFont(Last()).size(), 9u);
}

// ---- The ending reaching its pages ----

TEST_F(Epilogue, TheEndingLeavesTheResultsForPageZeroAndTurnsThePagesEveryThousandFrames)
{
    Start();
    SetOwnRank(0, 1, 3);
    g_EndingState.phase = ENDING_CHAPTER_RESULTS;
    g_EndingState.step = 8;
    // The last step of the results runs to frame 250. Ten of the twenty steps finish it and the
    // other ten bring page 0 to frame 10, early enough to catch the labels still moving.
    g_EndingState.frame = 240;
    Steps(20);
    ASSERT_EQ(g_EndingState.phase, ENDING_EPILOGUE);
    EXPECT_EQ(g_EndingState.step, 0);
    // Fading in: the labels slide towards their places.
    const std::vector<DrawRecord> early = Last();
    EXPECT_EQ(TextLines(early), ExpectedLines(0, 1));
    const std::vector<DrawRecord> labels = DrawRecorder::OnTexture(early, "gojitudan.png");
    ASSERT_EQ(labels.size(), 5u);
    // The upper label comes in from the right and the lower one from the left, so each is still on
    // its own side of its resting place.
    EXPECT_GT(labels[2].dest.x, 534.0f);
    EXPECT_LT(labels[1].dest.x, 335.0f);
    Steps(60);
    EXPECT_EQ(g_EndingState.fadeAlpha, 255);
    EXPECT_EQ(DrawRecorder::OnTexture(Last(), "gojitudan.png")[2].dest.x, 534.0f);
    EXPECT_EQ(DrawRecorder::OnTexture(Last(), "gojitudan.png")[1].dest.x, 335.0f);
    // On to page 1 at frame 1000.
    g_EndingState.frame = 995;
    // Five steps reach frame 1000 and turn the page; the other five run on page 1.
    Steps(10);
    EXPECT_EQ(g_EndingState.step, 1);
    // Unit 0 is at rank 3 toward 1, but page 1 reads unit 1's own ranks, which are 0 toward 0, so
    // it shows its own text.
    EXPECT_EQ(TextLines(Last()), ExpectedLines(1, kEpilogueOwnText));
    EXPECT_EQ(DrawRecorder::OnTexture(Last(), "gojitudan_chara.png")[0].source.x, 334.0f);
}

// ---- The clear report written when the ending starts ----

std::string ReportIn(int32_t number) { return SaveFilePath("ClearData" + std::to_string(number) + ".txt"); }

TEST_F(Epilogue, EachClearWritesItsOwnReportIntoTheSaveFolder)
{
    // A prefix test: the save path must begin with the harness's data folder. It is asserted
    // before the removals below, so a wrong path stops the test before any file is deleted.
    ASSERT_EQ(SaveFolderPath().rfind(Game().DataHome(), 0), 0u) << "the harness's private folder";
    // Each Start writes a report, so files from earlier tests may be there and would make the
    // existence checks meaningless.
    std::filesystem::remove(ReportIn(0));
    std::filesystem::remove(ReportIn(1));
    // The clear count is the number in the file name, so this start writes ClearData0.txt.
    g_SaveData.clearCount = 0;
    Start();
    ASSERT_TRUE(std::filesystem::exists(ReportIn(0)));
    EXPECT_EQ(epiloguetest::ReadBytes(ReportIn(0)), epiloguetest::ExpectedReport("clear_report.txt"));
    EXPECT_FALSE(std::filesystem::exists(ReportIn(1)));

    // The finale's end raises the count; the next clear writes the next file.
    g_EndingState.phase = ENDING_FINALE;
    // One step takes the finale to its last frame, 8600, where the count goes from 0 to 1.
    g_EndingState.frame = 8599;
    Steps(1);
    ASSERT_EQ(g_SaveData.clearCount, 1);
    // Under a minute, so hours and minutes must be written as 0 rather than left out. The text
    // searched for ends in CR LF, which checks the line end too.
    g_SaveData.gamePlaySeconds = 59;
    Start();
    const std::string second = epiloguetest::ReadBytes(ReportIn(1));
    EXPECT_NE(second.find("0時間　0分　59秒\r\n"), std::string::npos);
    EXPECT_EQ(epiloguetest::ReadBytes(ReportIn(0)), epiloguetest::ExpectedReport("clear_report.txt"));

    // The same number again replaces the file.
    g_SaveData.difficulty = 2;
    Start();
    EXPECT_NE(epiloguetest::ReadBytes(ReportIn(1)).find("難易度：ハード"), std::string::npos);
    EXPECT_TRUE(Game().MessageBoxes().empty());
}

TEST_F(Epilogue, AReportThatCannotBeWrittenLeavesNoFileNoBoxOneLineAndTheEndingRunsOn)
{
    // Boxes are compared with the number present before the test's own starts, so earlier ones do
    // not matter.
    const size_t boxes = Game().MessageBoxes().size();
    g_SaveData.clearCount = 5;
    std::filesystem::remove(ReportIn(5));
    // Refused as a read-only folder refuses it; then the folder gone.
    const std::string folder = SaveFolderPath();
    const std::string aside = Game().DataHome() + "/folder-aside";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 0)
            plat::SetWriteFaults({plat::WriteFault::Open, -1});
        else
            std::filesystem::rename(folder, aside);
        // Only Start runs under the capture, so the count below covers what starting the ending
        // prints and nothing from the later steps.
        testing::internal::CaptureStdout();
        Start();
        const std::string printed = testing::internal::GetCapturedStdout();
        // The fault is lifted and the folder moved back before any check, so a failed check cannot
        // leave them in force, and the existence check looks into the real save folder.
        plat::SetWriteFaults({});
        if (round == 1)
            std::filesystem::rename(aside, folder);
        EXPECT_FALSE(std::filesystem::exists(ReportIn(5)));
        EXPECT_EQ(Game().MessageBoxes().size(), boxes);
        size_t lines = 0;
        // The u8 prefix matters: the printed line is UTF-8, while the plain literals in these
        // tests are matched against Shift-JIS text. Searching on from one past each match counts
        // repeats, so a message printed twice fails.
        for (size_t at = printed.find(u8"【writeClearReport Failed】"); at != std::string::npos;
             at = printed.find(u8"【writeClearReport Failed】", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << printed;
        Steps(30);
        EXPECT_EQ(g_Scene, SCENE_ENDING);
        EXPECT_EQ(g_EndingState.phase, ENDING_STAFF_ROLL);
        // Exactly 30 in both rounds: each Start begins the staff roll again at frame 0, and the
        // failed write costs the ending no frame.
        EXPECT_EQ(g_EndingState.frame, 30);
    }
}

}  // namespace
