// The ending's chapter results (phase 1): every chapter's title panel,
// clear turns and best unit sliding across three at a time, then the
// total of the clear turns.
#pragma once

#include <cstdint>

// The phase's picture for one frame; moves the result rows and ends the
// heading step (step -1) at frame 420.
void DrawChapterResults();
// A clear-turn number in result row 0-2 (shown as 999 from 1000 on), or the
// total in row 3 (four digits, above 9999 shown as 9999). A negative value
// shows 0; another row draws nothing.
void DrawResultNumber(int32_t value, int32_t row);
// The name picture of player unit `unit` (0-13) in result row 0-2; nothing
// for another unit or row.
void DrawResultMvp(int32_t unit, int32_t row);
// The row of a unit's name picture (the epilogue pages' order); -1 outside
// 0-13.
int32_t ResultDisplayRow(int32_t unit);
