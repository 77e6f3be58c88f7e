// The chapter texts other screens show: label, title, victory and defeat
// condition per chapter, compiled in as Shift-JIS. Entries 0 to 20 are the
// story's chapters and entry 25 names a clear-data slot; every other entry
// is empty. Readers go through the accessors, which give the empty text for
// any index outside the tables (chapter numbers come back from save files).
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t kChapterTableSize = 30;
constexpr int32_t kClearDataChapter = 25;

extern std::string g_ChapterLabels[kChapterTableSize];
extern std::string g_ChapterTitles[kChapterTableSize];
extern std::string g_VictoryConditions[kChapterTableSize];
extern std::string g_DefeatConditions[kChapterTableSize];

// Zeroes the chapter state (g_TurnCount, g_ChapterStep, g_Chapter,
// g_ChapterStepDone) and fills the four tables; run at static
// initialisation and by the tests' reset.
void InitChapterTable();

// The entry of `chapter`; the empty text outside 0 to 29.
const std::string& ChapterLabel(int32_t chapter);
const std::string& ChapterTitle(int32_t chapter);
const std::string& VictoryCondition(int32_t chapter);
const std::string& DefeatCondition(int32_t chapter);

// A map event's new victory text for `chapter`; nothing outside 0 to 29.
void SetVictoryCondition(int32_t chapter, const std::string& text);
// The chapter's victory text as the table has it, after such a rewrite.
void RestoreVictoryCondition(int32_t chapter);
