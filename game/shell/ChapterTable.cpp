/*
 * Holds the chapter texts in four string tables, filled from one compiled-in list before main, and
 * hands them out by chapter number. The accessors share one bounds check, so a number outside the
 * tables gives an empty text instead of a stray read. A victory text can be replaced for a chapter
 * and later put back from the compiled-in list, which stays constant. Filling the tables also
 * zeroes the story's position, so a call in mid-story loses the player's place.
 */
#include "game/shell/ChapterTable.h"

#include "game/shell/ChapterFlow.h"

// These stay above kFilled: objects of one source file are initialised in the order of their
// definition, and the fill assigns to strings that must be constructed by then.
std::string g_ChapterLabels[kChapterTableSize];
std::string g_ChapterTitles[kChapterTableSize];
std::string g_VictoryConditions[kChapterTableSize];
std::string g_DefeatConditions[kChapterTableSize];

namespace {

struct ChapterTexts {
    const char* label;
    const char* title;
    const char* victory;
    const char* defeat;
};

// Chapters 0 to 20. The gaps in the titles of the battle chapters are
// ideographic spaces, and chapter 8's defeat text holds two lines.
const ChapterTexts kStoryChapters[] = {
    {"序章", "出会い", "敵の全滅", "リアの敗北"},
    {"１章", "未来を視る微笑み", "敵拠点の制圧", "エレアノの敗北"},
    {"２章", "小さな双星", "クリスチーネの撃破", "ニニィの敗北"},
    {"３章", "夜空を舞う", "謎の魔物軍の全滅", "カザハの敗北"},
    {"４章", "戦陣　始まりの舞台", "敵の全滅", "リアの敗北"},
    {"５章", "フシギなチカラ", "逃走する敵の撃破", "敵の逃走成功"},
    {"６章", "強さ、というもの", "敵の全滅", "蓮花の敗北"},
    {"７章", "手と手の繋がり", "全員の離脱", "アルノの敗北"},
    {"８章", "優しい光", "7ターンの防衛", "拠点への敵侵入\nディハルトの敗北"},
    {"９章", "戦陣　妖しき魔", "敵の全滅", "リアの敗北"},
    {"１０章", "疑惑の城下", "全員の離脱", "リアの敗北"},
    {"１１章", "そこにある温もり", "敵の全滅", "食料を全部奪われる"},
    {"１２章", "トレジャーハンター！？", "全員の離脱", "ショウの敗北"},
    {"１３章", "戦陣　疾風", "敵の全滅", "リアの敗北"},
    {"１４章", "もう一人のお姫様", "グリッツ、リアの到達", "リアの敗北"},
    {"１５章", "闇の牙", "グリッツで偽姫を攻撃", "リアの敗北"},
    {"１６章", "戦陣　舞台に咲く花", "敵の全滅", "リアの敗北"},
    {"１７章", "絆で作る罠", "全員の離脱", "リアの敗北"},
    {"１８章", "橋上の決戦", "起爆装置の起動", "グリッツ、リアの敗北"},
    {"１９章", "戦陣　希望への光", "敵の全滅", "リアの敗北"},
    {"終章", "Miraveth", "魔女の撃破", "リアの敗北"},
};
constexpr int32_t kStoryChapterCount = static_cast<int32_t>(sizeof kStoryChapters / sizeof kStoryChapters[0]);
const char kClearDataTitle[] = "クリアデータ";

// The accessors return references, so the fallback must outlive the call; a temporary would leave
// the caller with a dangling reference.
const std::string kEmpty;

bool InTable(int32_t chapter) { return chapter >= 0 && chapter < kChapterTableSize; }

// Gives the table's own string, not a copy, so a caller that keeps the reference sees later
// rewrites of that entry.
const std::string& Entry(const std::string (&table)[kChapterTableSize], int32_t chapter)
{
    return InTable(chapter) ? table[chapter] : kEmpty;
}

// The tables are filled before main, like the state they describe.
const bool kFilled = (InitChapterTable(), true);

}  // namespace

void InitChapterTable()
{
    g_TurnCount = 0;
    g_ChapterStep = 0;
    g_Chapter = 0;
    g_ChapterStepDone = 0;
    for (int32_t c = 0; c < kChapterTableSize; ++c) {
        const bool story = c < kStoryChapterCount;
        g_ChapterLabels[c] = story ? kStoryChapters[c].label : "";
        g_ChapterTitles[c] = story ? kStoryChapters[c].title : "";
        g_VictoryConditions[c] = story ? kStoryChapters[c].victory : "";
        g_DefeatConditions[c] = story ? kStoryChapters[c].defeat : "";
    }
    // Has to follow the loop, which blanks entries 21 to 29 and would wipe this title at 25.
    g_ChapterTitles[kClearDataChapter] = kClearDataTitle;
}

const std::string& ChapterLabel(int32_t chapter) { return Entry(g_ChapterLabels, chapter); }
const std::string& ChapterTitle(int32_t chapter) { return Entry(g_ChapterTitles, chapter); }
const std::string& VictoryCondition(int32_t chapter) { return Entry(g_VictoryConditions, chapter); }
const std::string& DefeatCondition(int32_t chapter) { return Entry(g_DefeatConditions, chapter); }

void SetVictoryCondition(int32_t chapter, const std::string& text)
{
    if (InTable(chapter))
        g_VictoryConditions[chapter] = text;
}

// Chapters 21 to 29 have no compiled-in row, so they go back to empty.
void RestoreVictoryCondition(int32_t chapter)
{
    if (InTable(chapter))
        g_VictoryConditions[chapter] = chapter < kStoryChapterCount ? kStoryChapters[chapter].victory : "";
}
