/*
 * Draws and animates the ending's result screens, with the moving positions kept in
 * g_EndingState.rowPos. DrawChapterResults runs after the ending's update has counted the frame;
 * it resets the positions when a step begins, moves them and draws what the step calls for: the
 * heading, three chapters or the total. Drawing here changes state, so a second call within one
 * frame would move the rows further. The heading step also ends here, while the later steps are
 * ended by UpdateChapterResults.
 */
#include "game/camp/ChapterResults.h"

#include "game/camp/CampDraw.h"
#include "game/camp/Ending.h"
#include "game/save/SaveData.h"

#include <algorithm>
#include <cstdint>

namespace {

using SheetRects::At;
using SheetRects::kChapterResult;

constexpr float kResultDepth = 32797, kOverlayDepth = 32792;
constexpr int32_t kHeadingStep = -1, kTotalStep = 7, kRowSteps = 7, kHeadingEnd = 420;
constexpr int32_t kChapters = 21;
constexpr int32_t kRowCount = 3;
constexpr int32_t kUnitCount = 14;
constexpr int32_t kMaxRowNumber = 999, kMaxTotal = 9999;
constexpr int32_t kDigitWidth = 21;

// The rows start 1000 pixels apart and move at one speed, so they arrive one after another: at 9
// pixels a frame row 0 stops after 113 frames at x 263, row 1 after 217 at 327 and row 2 after 320
// at 400.
constexpr EndingPoint kRowStart[kRowCount] = {{1280, 144}, {2280, 291}, {3280, 438}};
constexpr EndingPoint kRowRest[kRowCount] = {{265, 144}, {333, 291}, {401, 438}};
// Frames from which each row slides out.
constexpr int32_t kRowLeave[kRowCount] = {700, 740, 780};

// Unit -> display row: the player index, but for five units.
constexpr int32_t kDisplayRow[kUnitCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 9, 10, 13, 12};

void ResetRows()
{
    std::copy(std::begin(kRowStart), std::end(kRowStart), g_EndingState.rowPos);
    std::copy(std::begin(kRowRest), std::end(kRowRest), g_EndingState.rowTarget);
}

void DrawHeading()
{
    EndingState& e = g_EndingState;
    campdraw::Cell(kResultSlot, At(kChapterResult, "heading"), e.rowPos[0].x + 250, e.rowPos[1].y + 10,
                   campdraw::kWhite, kResultDepth);
    if (e.frame <= 240 && e.rowPos[0].x >= 265)
        e.rowPos[0].x -= 9;
    if (e.frame >= 300)
        e.rowPos[0].x -= 11;
    // With frame back at 0 the next draw sees frame 1 and resets the rows, which the heading has
    // left far to the left.
    if (e.frame >= kHeadingEnd) {
        e.step = 0;
        e.frame = 0;
    }
}

void MoveRows()
{
    EndingState& e = g_EndingState;
    for (int i = 0; i < kRowCount; ++i) {
        // The test comes before the move, so a row rests 1 to 9 pixels left of its target.
        if (e.frame < 500 && e.rowPos[i].x >= e.rowTarget[i].x)
            e.rowPos[i].x -= 9;
        if (e.frame >= kRowLeave[i])
            e.rowPos[i].x -= 11;
    }
}

void DrawChapterRows(int32_t step)
{
    const EndingState& e = g_EndingState;
    // Step 2 shows chapters 6 to 8, and step 6 ends at index 20, the last of the 21.
    const int32_t first = 3 * step;
    for (int32_t i = 0; i < kRowCount; ++i)
        campdraw::Cell(kResultSlot, At(kChapterResult, "chapter", first + i), e.rowPos[i].x, e.rowPos[i].y,
                       campdraw::kWhite, kResultDepth);
    for (int32_t i = 0; i < kRowCount; ++i)
        DrawResultNumber(g_SaveData.chapterClearTurns[first + i], i);
    for (int32_t i = 0; i < kRowCount; ++i)
        DrawResultMvp(g_SaveData.chapterMvp[first + i], i);
}

void DrawTotal()
{
    const EndingState& e = g_EndingState;
    // Summed wide: a save may hold any turn counts.
    int64_t total = 0;
    for (int32_t n = 0; n < kChapters; ++n)
        total += g_SaveData.chapterClearTurns[n];
    campdraw::Cell(kResultSlot, At(kChapterResult, "total"), e.rowPos[1].x, e.rowPos[1].y - 16, campdraw::kWhite,
                   kResultDepth);
    // The sum is clamped before it is narrowed to 32 bits; row number kRowCount selects the
    // total's layout.
    DrawResultNumber(static_cast<int32_t>(std::clamp<int64_t>(total, 0, kMaxTotal)), kRowCount);
}

void DrawFrameParts()
{
    campdraw::Cell(kResultSlot, At(kChapterResult, "board"), 254, 196, campdraw::kWhite, kResultDepth);
    campdraw::Cell(kResultOverlaySlot, At(SheetRects::kEndingOverlay, ""), 0, 120, campdraw::kWhite, kOverlayDepth);
    campdraw::Cell(kResultSlot, At(kChapterResult, "title"), 180, 63, campdraw::kWhite, kResultDepth);
    campdraw::Cell(kResultSlot, At(kChapterResult, "lower"), 180, 602, campdraw::kWhite, kResultDepth);
}

void DrawDigit(int32_t digit, float x, float y)
{
    campdraw::Cell(kResultSlot, At(kChapterResult, "digit", digit), x, y, campdraw::kWhite, kResultDepth);
}

}  // namespace

void DrawChapterResults()
{
    EndingState& e = g_EndingState;
    e.fadeAlpha = std::min(e.fadeAlpha + 5, 255);
    // Frame 0 is the draw in the same update that began the step, frame 1 the one after it; both
    // start the rows from the right.
    if (e.frame <= 1)
        ResetRows();
    if (e.step == kHeadingStep) {
        DrawHeading();
    } else if (e.step >= 0) {
        MoveRows();
        // Step 8 takes neither branch, so the frame parts stand without rows until the phase ends.
        if (e.step < kRowSteps)
            DrawChapterRows(e.step);
        else if (e.step == kTotalStep)
            DrawTotal();
    }
    DrawFrameParts();
}

void DrawResultNumber(int32_t value, int32_t row)
{
    if (row < 0 || row > kRowCount)
        return;
    const bool total = row == kRowCount;
    // The limit keeps the total's thousands to one digit; a row needs none, since any thousands
    // become 999 below.
    value = std::clamp(value, 0, total ? kMaxTotal : INT32_MAX);
    const int32_t t = value / 1000;
    int32_t h = value % 1000 / 100, e = value % 100 / 10, u = value % 10;
    const EndingPoint& at = g_EndingState.rowPos[total ? 1 : row];
    if (total) {
        const float x = at.x + 255, y = at.y + 22;
        if (t > 0)
            DrawDigit(t, x - kDigitWidth, y);
        if (h >= 1 || t > 0)
            DrawDigit(h, x, y);
        // Leading zeros are left out and inner ones kept: 1050 draws 1, 0, 5, 0, while 40 draws 4,
        // 0 in the last two places.
        if (e != 0 || h != 0 || t != 0)
            DrawDigit(e, x + kDigitWidth, y);
        DrawDigit(u, x + 2 * kDigitWidth, y);
        return;
    }
    // A row has three places, so 1234 gives t = 1 and is drawn as 9, 9, 9.
    if (t > 0)
        h = e = u = kMaxRowNumber % 10;
    const float x = at.x + 55, y = at.y + 68;
    if (h >= 1)
        DrawDigit(h, x, y);
    if (e > 0 || h >= 1)
        DrawDigit(e, x + kDigitWidth, y);
    DrawDigit(u, x + 2 * kDigitWidth, y);
}

int32_t ResultDisplayRow(int32_t unit) { return unit >= 0 && unit < kUnitCount ? kDisplayRow[unit] : -1; }

void DrawResultMvp(int32_t unit, int32_t row)
{
    const int32_t displayRow = ResultDisplayRow(unit);
    if (displayRow < 0 || row < 0 || row >= kRowCount)
        return;
    const EndingPoint& at = g_EndingState.rowPos[row];
    campdraw::Cell(kResultSlot, At(kChapterResult, "name", displayRow), at.x + 371, at.y + 68, campdraw::kWhite,
                   kResultDepth);
}
