// The chapter texts: every entry of the four tables against the texts as
// written, through the code page the game's literals are compiled to, and
// the accessors on any index.
#include "game/shell/ChapterTable.h"

#include "game/shell/ChapterFlow.h"
#include "platform/PlatText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

namespace {

// Checks each slot of the label, title, victory and defeat tables by converting its Shift-JIS
// bytes to UTF-8 and comparing them with a row found by chapter number. A slot with no row must
// hold four empty texts, so the rows list only the chapters that carry text. Further tests look at
// raw bytes, at index handling in the accessors, and at rewriting and restoring a victory text.
// The tables and the chapter counters are globals, so the fixture resets the chapter flow around
// each test.
struct ExpectedTexts {
    int32_t chapter;
    const char* label;
    const char* title;
    const char* victory;
    const char* defeat;
};

// UTF-8 literals: the exec charset does not touch them, so the game's
// Shift-JIS bytes are checked against an independent spelling.
const ExpectedTexts kExpected[] = {
    {0, u8"序章", u8"出会い", u8"敵の全滅", u8"リアの敗北"},
    {1, u8"１章", u8"未来を視る微笑み", u8"敵拠点の制圧", u8"エレアノの敗北"},
    {2, u8"２章", u8"小さな双星", u8"クリスチーネの撃破", u8"ニニィの敗北"},
    {3, u8"３章", u8"夜空を舞う", u8"謎の魔物軍の全滅", u8"カザハの敗北"},
    {4, u8"４章", u8"戦陣\u3000始まりの舞台", u8"敵の全滅", u8"リアの敗北"},
    {5, u8"５章", u8"フシギなチカラ", u8"逃走する敵の撃破", u8"敵の逃走成功"},
    {6, u8"６章", u8"強さ、というもの", u8"敵の全滅", u8"蓮花の敗北"},
    {7, u8"７章", u8"手と手の繋がり", u8"全員の離脱", u8"アルノの敗北"},
    {8, u8"８章", u8"優しい光", u8"7ターンの防衛", u8"拠点への敵侵入\nディハルトの敗北"},
    {9, u8"９章", u8"戦陣\u3000妖しき魔", u8"敵の全滅", u8"リアの敗北"},
    {10, u8"１０章", u8"疑惑の城下", u8"全員の離脱", u8"リアの敗北"},
    {11, u8"１１章", u8"そこにある温もり", u8"敵の全滅", u8"食料を全部奪われる"},
    {12, u8"１２章", u8"トレジャーハンター！？", u8"全員の離脱", u8"ショウの敗北"},
    {13, u8"１３章", u8"戦陣\u3000疾風", u8"敵の全滅", u8"リアの敗北"},
    {14, u8"１４章", u8"もう一人のお姫様", u8"グリッツ、リアの到達", u8"リアの敗北"},
    {15, u8"１５章", u8"闇の牙", u8"グリッツで偽姫を攻撃", u8"リアの敗北"},
    {16, u8"１６章", u8"戦陣\u3000舞台に咲く花", u8"敵の全滅", u8"リアの敗北"},
    {17, u8"１７章", u8"絆で作る罠", u8"全員の離脱", u8"リアの敗北"},
    {18, u8"１８章", u8"橋上の決戦", u8"起爆装置の起動", u8"グリッツ、リアの敗北"},
    {19, u8"１９章", u8"戦陣\u3000希望への光", u8"敵の全滅", u8"リアの敗北"},
    {20, u8"終章", u8"Miraveth", u8"魔女の撃破", u8"リアの敗北"},
    {25, u8"", u8"クリアデータ", u8"", u8""},
};

// Linear search by chapter number, because the rows have gaps: 20 is followed by 25. A null
// result, as for 21, tells the caller to expect empty texts.
const ExpectedTexts* ExpectedFor(int32_t chapter)
{
    for (const ExpectedTexts& e : kExpected)
        if (e.chapter == chapter)
            return &e;
    return nullptr;
}

// Resetting on both sides keeps a test from starting on another's chapter state and from leaving
// its own behind.
class ChapterTableTest : public ::testing::Test {
protected:
    void SetUp() override { ResetChapterFlow(); }
    void TearDown() override { ResetChapterFlow(); }
};

TEST_F(ChapterTableTest, EveryEntryOfTheFourTablesHoldsItsTextAndTheRestAreEmpty)
{
    for (int32_t c = 0; c < kChapterTableSize; ++c) {
        const ExpectedTexts* e = ExpectedFor(c);
        const char* none = "";
        EXPECT_EQ(plat::Cp932ToUtf8(g_ChapterLabels[c]), e ? e->label : none) << c;
        EXPECT_EQ(plat::Cp932ToUtf8(g_ChapterTitles[c]), e ? e->title : none) << c;
        EXPECT_EQ(plat::Cp932ToUtf8(g_VictoryConditions[c]), e ? e->victory : none) << c;
        EXPECT_EQ(plat::Cp932ToUtf8(g_DefeatConditions[c]), e ? e->defeat : none) << c;
    }
}

TEST_F(ChapterTableTest, TheBytesThatLookAlikeAreTheRightOnes)
{
    // Full-width digits (0x82 0x4F + n), the ideographic space (0x81 0x40),
    // the one ASCII digit and the newline byte.
    EXPECT_EQ(g_ChapterLabels[1], "\x82\x50\x8F\xCD");
    // Two digits make two full-width characters: 1 is 0x82 0x50, 0 is 0x82 0x4F, then the same two
    // closing bytes as in label 1.
    EXPECT_EQ(g_ChapterLabels[10], "\x82\x50\x82\x4F\x8F\xCD");
    for (int32_t c : {4, 9, 13, 16, 19}) {
        const std::string& title = g_ChapterTitles[c];
        // The loop below reads two bytes per character, which works only if the title has no
        // single-byte character; an odd length would prove one.
        ASSERT_EQ(title.size() % 2, 0u) << c;
        int spaces = 0;
        // For chapter 13 the ideographic space is the third character, so it matches at i = 4.
        for (size_t i = 0; i < title.size(); i += 2)
            spaces += title.compare(i, 2, "\x81\x40") == 0;
        EXPECT_EQ(spaces, 1) << c;
        // A Shift-JIS trail byte is never below 0x40, so a 0x20 byte could only be an ASCII space.
        EXPECT_EQ(title.find(' '), std::string::npos) << c;
    }
    EXPECT_EQ(g_VictoryConditions[8][0], '7');
    const std::string& defeat = g_DefeatConditions[8];
    EXPECT_EQ(std::count(defeat.begin(), defeat.end(), '\n'), 1);
    EXPECT_EQ(defeat.find("\r"), std::string::npos);
    EXPECT_EQ(g_ChapterTitles[20], "Miraveth");
}

TEST_F(ChapterTableTest, TheAccessorsGiveTheEntryOrTheEmptyTextForAnyIndex)
{
    // Comparing addresses shows that the accessor returns the table's own entry. For 29, whose
    // text is empty, this also tells the entry from a fallback text.
    EXPECT_EQ(&ChapterLabel(3), &g_ChapterLabels[3]);
    EXPECT_EQ(&ChapterTitle(25), &g_ChapterTitles[25]);
    EXPECT_EQ(&VictoryCondition(29), &g_VictoryConditions[29]);
    EXPECT_EQ(&DefeatCondition(0), &g_DefeatConditions[0]);
    // -1 and 30 lie just outside the valid range of 0 to 29; the extremes cover the limits of int.
    for (int32_t outside : {-1, 30, 31, 1000, INT_MIN, INT_MAX}) {
        EXPECT_EQ(ChapterLabel(outside), "") << outside;
        EXPECT_EQ(ChapterTitle(outside), "") << outside;
        EXPECT_EQ(VictoryCondition(outside), "") << outside;
        EXPECT_EQ(DefeatCondition(outside), "") << outside;
        SetVictoryCondition(outside, "x");  // nothing to write
        RestoreVictoryCondition(outside);
        // Read again after the write, so an "x" stored in the fallback text would show up here.
        EXPECT_EQ(VictoryCondition(outside), "") << outside;
    }
}

TEST_F(ChapterTableTest, AVictoryTextCanBeRewrittenAndRestored)
{
    // Must be a copy: a reference would follow the rewrite and make the last comparison pass
    // trivially.
    const std::string original = g_VictoryConditions[15];
    SetVictoryCondition(15, g_VictoryConditions[7]);
    EXPECT_EQ(VictoryCondition(15), g_VictoryConditions[7]);
    EXPECT_NE(VictoryCondition(15), original);
    RestoreVictoryCondition(15);
    EXPECT_EQ(VictoryCondition(15), original);
    // An entry that is empty in the table comes back empty.
    SetVictoryCondition(27, "x");
    RestoreVictoryCondition(27);
    EXPECT_EQ(VictoryCondition(27), "");
}

TEST_F(ChapterTableTest, TheTableInitialiserZeroesTheChapterState)
{
    // Nonzero values first, so that the zeros below can only come from the initialiser.
    g_Chapter = 9;
    g_ChapterStep = 6;
    g_ChapterStepDone = 1;
    g_TurnCount = 4;
    SetVictoryCondition(3, "x");
    InitChapterTable();
    EXPECT_EQ(g_Chapter, 0);
    EXPECT_EQ(g_ChapterStep, 0);
    EXPECT_EQ(g_ChapterStepDone, 0);
    EXPECT_EQ(g_TurnCount, 0);
    EXPECT_NE(VictoryCondition(3), "x");
}

}  // namespace
