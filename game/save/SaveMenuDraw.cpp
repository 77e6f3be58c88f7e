// The save and load menus' drawing: the eased cursor with its two bands, the
// twelve boxes of the shown page with their summaries, the load menu's
// buttons, the confirmation and prompt panels, the screen label and the page
// indicator. Everything is a request on the shared sprites and fonts; the
// calling screen begins, closes and renders them.
#include "game/save/SaveData.h"
#include "game/save/SaveMenuLayout.h"
#include "game/shell/ChapterTable.h"
#include "game/shell/HelpWindow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/SheetRects.h"

#include <cstdio>
#include <string>

using savemenu::GridPoint;
using savemenu::IsBox;
using SheetRects::Rect;

namespace {

// Image slots: "img/system/save.png" twice, "img/system/jougebar.png".
constexpr int32_t kSaveSheetSlot = 15;
constexpr int32_t kPanelSlot = 16;

// Fonts: black 20 (chapter texts), black 18 (numbers), white 26 (slot number).
constexpr int32_t kChapterFont = 0;
constexpr int32_t kNumberFont = 1;
constexpr int32_t kConfirmFont = 4;

constexpr float kCursorDepth = 32792.0f;
constexpr float kClearSaveCursorDepth = 32787.0f;
constexpr float kSlotDepth = 32778.0f;
constexpr float kPanelDepth = 32777.0f;
constexpr float kLabelDepth = 32767.0f;

constexpr int kDifficultyCells = 4;
constexpr int kFrameKinds = 5;
constexpr int kPages = 5;

// Every cell of the two sheets the menus draw, looked up at compile time.
struct MenuCells {
    Rect box[kDifficultyCells] = {};
    Rect frame[kFrameKinds] = {};
    Rect badge[kPages][savemenu::kBoxCount] = {};
    Rect pageDigit[kPages] = {};
    Rect label[3] = {};
};

constexpr const char* kBadgeNames[kPages] = {"badge0", "badge1", "badge2", "badge3", "badge4"};

constexpr MenuCells MakeMenuCells()
{
    MenuCells c;
    for (int d = 0; d < kDifficultyCells; ++d)
        c.box[d] = SheetRects::At(SheetRects::kSave, "box", d);
    for (int k = 0; k < kFrameKinds; ++k)
        c.frame[k] = SheetRects::At(SheetRects::kSave, "cursor", k);
    for (int p = 0; p < kPages; ++p) {
        for (int i = 0; i < savemenu::kBoxCount; ++i)
            c.badge[p][i] = SheetRects::At(SheetRects::kSave, kBadgeNames[p], i);
        c.pageDigit[p] = SheetRects::At(SheetRects::kJougeBar, "page digit", p);
    }
    for (int l = 0; l < 3; ++l)
        c.label[l] = SheetRects::At(SheetRects::kJougeBar, "label", l);
    return c;
}

constexpr MenuCells kCells = MakeMenuCells();

constexpr Rect Cell(const char* name) { return SheetRects::At(SheetRects::kSave, name); }
constexpr Rect BarCell(const char* name) { return SheetRects::At(SheetRects::kJougeBar, name); }

enum ScreenLabel { LABEL_SAVE = 0, LABEL_LOAD = 1, LABEL_RESUME = 2, LABEL_NONE = -1 };

KestaRect ToKesta(const Rect& r)
{
    return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w), static_cast<float>(r.h)};
}

// A cell drawn at its own size with its top-left corner at (x, y).
void DrawCell(int32_t slot, const Rect& source, float x, float y, float depth)
{
    DrawSpriteSlot(slot, ToKesta(source), {x, y, static_cast<float>(source.w), static_cast<float>(source.h)},
                   kOpaqueWhite, depth);
}

// A number as "%d" (formatted into the 200-byte buffer the drawing keeps).
void DrawNumber(int32_t font, bool proportional, int value, int x, int y, float depth)
{
    char text[200];
    std::snprintf(text, sizeof text, "%d", value);
    if (proportional)
        DrawFontStringEx(font, text, x, y, depth, kOpaqueWhite);
    else
        DrawFontString(font, text, x, y, depth, kOpaqueWhite);
}

int ShownPage(const CSaveData& d) { return savemenu::WrapPage(d.page, d.lastPage); }

// ---- The cursor ----

// One frame's step of the shown position toward the target: fast while far,
// slower near, and onto the target within 5 pixels.
float EaseToward(float shown, float target)
{
    const float d = target - shown;
    struct Step {
        float beyond, by;
    };
    for (const Step& s : {Step{70.0f, 30.0f}, Step{20.0f, 4.0f}, Step{5.0f, 2.0f}}) {
        if (d > s.beyond)
            return shown + s.by;
        if (d < -s.beyond)
            return shown - s.by;
    }
    return target;
}

void AimCursor(CSaveData& d)
{
    if (IsBox(d.cursor)) {
        d.slotCursor[0] = static_cast<float>(savemenu::kCursorColumnX[d.cursor / savemenu::kBoxesPerColumn]);
        d.slotCursor[1] = static_cast<float>(savemenu::kCursorRowY[d.cursor % savemenu::kBoxesPerColumn]);
    } else if (d.cursor == savemenu::kDeleteButton || d.cursor == savemenu::kCopyButton) {
        const GridPoint p =
            d.cursor == savemenu::kDeleteButton ? savemenu::kDeleteButtonCursor : savemenu::kCopyButtonCursor;
        d.slotCursor[0] = static_cast<float>(p.x);
        d.slotCursor[1] = static_cast<float>(p.y);
    }
}

// The cursor follows its target and shows as a horizontal and a vertical band.
void DrawCursorBands(CSaveData& d, float depth)
{
    AimCursor(d);
    d.slotCursor[2] = EaseToward(d.slotCursor[2], d.slotCursor[0]);
    d.slotCursor[3] = EaseToward(d.slotCursor[3], d.slotCursor[1]);
    DrawSpriteSlot(kSaveSheetSlot, ToKesta(Cell("band")), {0.0f, d.slotCursor[3], 1280.0f, 52.0f}, kOpaqueWhite, depth);
    DrawSpriteSlot(kSaveSheetSlot, ToKesta(Cell("vband")), {d.slotCursor[2], 0.0f, 58.0f, 720.0f}, kOpaqueWhite, depth);
}

// ---- Panels, label ----

// The highlighted answer of a confirmation or prompt: 0 yes, 1 no.
void DrawAnswer(int answer, float depth)
{
    if (answer == 0)
        DrawCell(kPanelSlot, Cell("yes"), 506.0f, 332.0f, depth);
    else if (answer == 1)
        DrawCell(kPanelSlot, Cell("no"), 690.0f, 332.0f, depth);
}

void DrawPanel(const Rect& panel, int answer, float depth)
{
    DrawCell(kPanelSlot, panel, 430.0f, 200.0f, depth);
    DrawAnswer(answer, depth);
}

void DrawScreenLabel(ScreenLabel label)
{
    if (label != LABEL_NONE)
        DrawCell(kBarSlot, kCells.label[label], 200.0f, 5.0f, kLabelDepth);
}

ScreenLabel SaveMenuLabel(int mode)
{
    switch (mode) {
    case SAVEMENU_SAVE:
    case SAVEMENU_CLEAR_SAVE: return LABEL_SAVE;
    case SAVEMENU_LOAD: return LABEL_LOAD;
    default: return LABEL_NONE;
    }
}

// ---- Slot boxes ----

// The summaries one grid shows: the slot files' or the suspend files'.
struct SlotView {
    const int* difficulty;
    const int* chapter;
    const int* step;
    const int* playSeconds;
    const int (*date)[kSaveSlotCount];
    const Rect* marker;  // shown on every used box; null: only at the save step
    bool suspendNote;    // "(中断)" at the suspend step
    int playTimeY;
    int frameKind;  // cell of the cursor's frame
};

constexpr int kSaveStep = 10;
constexpr int kSuspendStep = 6;

// The cursor frame's cell by mode; modes without a row use the saving one.
int FrameKindOf(int mode)
{
    switch (mode) {
    case SAVEMENU_LOAD:
    case SAVEMENU_RESUME: return 1;
    case SAVEMENU_DELETE: return 2;
    case SAVEMENU_COPY_SOURCE: return 3;
    case SAVEMENU_COPY_TARGET: return 4;
    default: return 0;
    }
}

void DrawChapterText(const std::string& text, int x, int y)
{
    if (!text.empty())
        DrawFontStringEx(kChapterFont, text.c_str(), x, y, kSlotDepth, kOpaqueWhite);
}

// A box's picture and, when it is used, its marker and chapter texts.
void DrawBox(const SlotView& v, int s, GridPoint at)
{
    const int d = v.difficulty[s];
    DrawCell(kSaveSheetSlot, kCells.box[d >= 0 && d < kDifficultyCells ? d : 0], at.x, at.y, kSlotDepth);
    if (d < 1)
        return;
    static constexpr Rect kSaveStepMarker = Cell("save step");
    const Rect* marker = v.marker ? v.marker : v.step[s] == kSaveStep ? &kSaveStepMarker : nullptr;
    if (marker)
        DrawCell(kSaveSheetSlot, *marker, at.x + 260, at.y + 30, kSlotDepth);
    DrawChapterText(ChapterLabel(v.chapter[s]), at.x + 50, at.y + 50);
    DrawChapterText(ChapterTitle(v.chapter[s]), at.x + 100, at.y + 50);
    if (v.suspendNote && v.step[s] == kSuspendStep)
        DrawFontStringEx(kChapterFont, "(中断)", at.x + 270, at.y + 50, kSlotDepth, kOpaqueWhite);
}

// A box's number badge, play time and date.
void DrawBoxNumbers(const SlotView& v, int page, int index, int s, GridPoint at)
{
    DrawCell(kSaveSheetSlot, kCells.badge[page][index], at.x + 4, at.y + 40, kSlotDepth);
    const int seconds = v.playSeconds[s];
    DrawNumber(kNumberFont, false, seconds / 3600, at.x + 190, at.y + v.playTimeY, kSlotDepth);
    DrawNumber(kNumberFont, false, seconds / 60 % 60, at.x + 222, at.y + v.playTimeY, kSlotDepth);
    // Each date part only when set; the year without its century.
    const struct {
        int part, x;
    } dateParts[] = {{SAVEDATE_YEAR, 32}, {SAVEDATE_MONTH, 65}, {SAVEDATE_DAY, 95}};
    for (const auto& p : dateParts) {
        const int value = v.date[p.part][s];
        if (value < 1)
            continue;
        const int shown = p.part == SAVEDATE_YEAR && value >= 2000 ? value - 2000 : value;
        DrawNumber(kNumberFont, true, shown, at.x + p.x, at.y + 10, kSlotDepth);
    }
}

void DrawFrame(const Rect& cell, GridPoint box)
{
    DrawCell(kSaveSheetSlot, cell, box.x - 11, box.y - 14, kSlotDepth);
}

void DrawSlotGrid(const CSaveData& d, const SlotView& v)
{
    const int page = ShownPage(d);
    const int first = page * savemenu::kBoxCount;
    for (int i = 0; i < savemenu::kBoxCount; ++i)
        DrawBox(v, first + i, savemenu::BoxPosition(i));
    if (d.menuMode == SAVEMENU_COPY_TARGET && d.copySourcePage == page)
        DrawFrame(Cell("copy source"), {d.copySourceBox[0], d.copySourceBox[1]});
    if (IsBox(d.cursor))
        DrawFrame(kCells.frame[v.frameKind], savemenu::BoxPosition(d.cursor));
    for (int i = 0; i < savemenu::kBoxCount; ++i)
        DrawBoxNumbers(v, page, i, first + i, savemenu::BoxPosition(i));
}

}  // namespace

void CSaveData::DrawSaveMenu()
{
    DrawCursorBands(*this, menuMode == SAVEMENU_CLEAR_SAVE ? kClearSaveCursorDepth : kCursorDepth);
    DrawSaveSlots();
    if (menuMode == SAVEMENU_LOAD) {
        const bool onDelete = cursor == savemenu::kDeleteButton;
        const bool onCopy = cursor == savemenu::kCopyButton;
        DrawCell(kSaveSheetSlot, Cell(onDelete ? "delete hi" : "delete"), 374.0f, 500.0f, kPanelDepth);
        DrawCell(kSaveSheetSlot, Cell(onCopy ? "copy hi" : "copy"), 765.0f, 500.0f, kPanelDepth);
    }
    const bool confirming = menuMode == SAVEMENU_DELETE || menuMode == SAVEMENU_COPY_TARGET;
    if (confirming && confirmOpen == 1) {
        DrawPanel(Cell(menuMode == SAVEMENU_DELETE ? "erase" : "overwrite"), confirmChoice, kPanelDepth);
        if (IsBox(cursor))
            DrawNumber(kConfirmFont, false, cursor + kSaveSlotsPerPage * ShownPage(*this) + 1, 595, 233,
                       kPanelDepth);
    }
    if (g_Scene != SCENE_PREPARATION)
        DrawSaveMenuHelp();
    DrawScreenLabel(SaveMenuLabel(menuMode));
    DrawPageIndicator();
}

void CSaveData::DrawLoadMenu()
{
    DrawCursorBands(*this, kCursorDepth);
    DrawLoadSlots();
    if (promptOpen == 1)
        DrawPanel(Cell("prompt"), promptChoice, kLabelDepth);
    DrawSaveMenuHelp();
    DrawScreenLabel(LABEL_RESUME);
    DrawPageIndicator();
}

void CSaveData::DrawSaveSlots()
{
    DrawSlotGrid(*this, {slotDifficulty, slotChapter, slotStep, slotPlaySeconds, slotDate, nullptr, true, 10,
                         FrameKindOf(menuMode)});
}

void CSaveData::DrawLoadSlots()
{
    static constexpr Rect kSuspendMarker = Cell("suspend");
    DrawSlotGrid(*this, {suspendDifficulty, suspendChapter, suspendStep, suspendPlaySeconds, suspendDate,
                         &kSuspendMarker, false, 12, FrameKindOf(SAVEMENU_RESUME)});
}

void CSaveData::DrawPageIndicator()
{
    DrawCell(kBarSlot, BarCell("page"), 520.0f, 5.0f, kLabelDepth);
    const auto digit = [](int page, float x) {
        if (page >= 0 && page < kPages)
            DrawSpriteSlot(kBarSlot, ToKesta(kCells.pageDigit[page]), {x, 5.0f, 33.0f, 47.0f}, kOpaqueWhite,
                           kLabelDepth);
    };
    digit(ShownPage(*this), 640.0f);
    DrawCell(kBarSlot, BarCell("sep"), 690.0f, 5.0f, kLabelDepth);
    digit(lastPage, 730.0f);
}
