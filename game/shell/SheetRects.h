// The named source rectangles of every image sheet the game draws from: one
// table shared by the game's drawing code and the sample-data generator
// (tools/mvsample), so both sides always agree on where a cell lies.
//
// A cell is a rectangle, or a row or grid of equal rectangles a fixed step
// apart; its index i counts along the row first (i = row x columns + column)
// and starts at `first`. Two entries of one sheet may share a name when
// their index ranges do not meet (a row that continues elsewhere). Cells
// marked open are not fixed by the game's layout; they are placed here, in
// the free part of their sheet, until the screen that draws them settles
// them.
//
// The drawing code looks a cell up at compile time:
//
//   constexpr SheetRects::Rect kEntry = SheetRects::At(SheetRects::kTitleSystem, "entry", 2);
//
// A name or index that is not in the table does not compile.
//
// The `look` of a cell tells the generator how to paint the placeholder; the
// game ignores it.
#pragma once

#include "engine/gfx/KestaRect.h"

#include <cstddef>
#include <cstdint>

namespace SheetRects {

// Whole pixels from the sheet's upper left corner. x + w and y + h lie just past the cell, so
// touching cells share that value: the two "choice" cells of kColor start at y 797 and 797 + 33 =
// 830.
struct Rect {
    int x, y, w, h;
};

// A cell as the engine's rectangle.
constexpr KestaRect AsKestaRect(const Rect& r)
{
    // The third and fourth values stay a width and a height; they are not turned into right and
    // lower edges. Pixel positions of this size convert to float exactly.
    return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w), static_cast<float>(r.h)};
}

// A cell that sets no look is Mid. The order of painting matters beside the look: where cells of a
// sheet overlap, the later one in its array lies on top.
enum class Look : uint8_t {
    Mid,          // a flat fill of the cell's own colour
    Light,        // a pale fill: black text is drawn on it
    Dark,         // a dark fill: white text is drawn on it
    Dim,          // low values: drawn additively or subtractively
    Translucent,  // a dark fill, half transparent
    Outline,      // transparent inside: drawn over other pictures
    Hollow,       // a frame around a transparent inside (cursors)
    White,        // pure opaque white, unlabelled
    Black,        // pure opaque black, unlabelled
    Digit,        // shows its index (or its label) as a large character
    Swatch,       // one flat colour, border included
    Figure,       // a unit's figure on a transparent cell
    Portrait,     // a face box
    Ring,         // a ring, transparent inside and outside
    Glow,         // a dim radial blob
    // The cell exists for its name only. "bond title" of kHensei starts at y 1196 = 866 + 3 x 110,
    // which is exactly "entry hi" 3.
    Part,         // not painted: a part of a cell painted before it
};

// Built by the constructor and then refined by chained calls, each returning a changed copy. The
// calls set different fields, so their order in a chain does not matter; of two calls to the same
// one, the last counts. Everything is constexpr, which lets a table be read while compiling.
struct Cell {
    const char* name;
    // x and y place the cell at index `first`; w and h are the size of one cell, not of the whole
    // row or grid.
    int x, y, w, h;
    // A step runs from one cell's start to the next one's start, so it includes any gap. "mark" of
    // kStatusIcon is 24 wide with a step of 25, which leaves one column free between its two
    // cells.
    int columns = 1, stepX = 0;
    int rows = 1, stepY = 0;
    // The index of the upper left cell. It lets callers pass the game's own numbers, such as
    // chapter 13 or face 20, without subtracting anything.
    int first = 0;
    Look look = Look::Mid;
    // A note for maintainers and tools; neither Holds nor At looks at it, so an open cell is found
    // like a fixed one.
    bool open = false;
    // A bare pointer without a length, so the list must be long enough for its reader. The
    // map-sprite grids carry one name per row: kParty has 14 names for its 56 cells.
    const char* const* labels = nullptr;  // one per index from `first`
    // Because 0 means "no colour given", a fully transparent black cannot be asked for here.
    uint32_t color = 0;                   // ARGB; 0: the cell's own colour

    // Sets the placement only; the other members keep their defaults, which describe a single cell
    // with index 0.
    constexpr Cell(const char* n, int x0, int y0, int width, int height) : name(n), x(x0), y(y0), w(width), h(height) {}

    constexpr int Count() const { return columns * rows; }
    // The upper end is excluded: "caption" of kNarrationCaptions, with five rows from 1, holds 1
    // to 5 and refuses 0 and 6.
    constexpr bool Holds(int index) const { return index >= first && index < first + Count(); }
    // Expects an index that Holds accepts and does not test it; the free function At does that
    // first. Face 27 of kFaceTukaima gives i = 27 - 20 = 7, so column 7 % 3 = 1 and row 7 / 3 = 2,
    // which puts it at x 200, y 400.
    constexpr Rect At(int index) const
    {
        const int i = index - first;
        return {x + (i % columns) * stepX, y + (i / columns) * stepY, w, h};
    }

    // Works on a copy, so the cell it is called on stays unchanged. Sets the columns alone;
    // followed by Down it makes a grid. `n` has to be at least 1: with 0 the cell holds no index
    // and cannot be looked up.
    constexpr Cell Across(int n, int step) const
    {
        Cell c = *this;
        c.columns = n;
        c.stepX = step;
        return c;
    }
    // Without Across there is one column, so the index simply counts downward: column i % 1 = 0,
    // row i / 1 = i.
    constexpr Cell Down(int n, int step) const
    {
        Cell c = *this;
        c.rows = n;
        c.stepY = step;
        return c;
    }
    // Changes the numbering, not the place. The second "plate" entry of kChapterTitleFont calls
    // its first cell 13, yet that cell still lies at the entry's own x 580, y 0.
    constexpr Cell From(int index) const
    {
        Cell c = *this;
        c.first = index;
        return c;
    }
    // Affects only how the placeholder is painted; the rectangle the game draws stays the same.
    constexpr Cell As(Look l) const
    {
        Cell c = *this;
        c.look = l;
        return c;
    }
    // There is no call to take the mark back. When a cell's place is settled, drop Open() from its
    // entry.
    constexpr Cell Open() const
    {
        Cell c = *this;
        c.open = true;
        return c;
    }
    // Keeps the pointer and copies nothing, so the list must live as long as the cell; the lists
    // in this header are static. A list shared by two entries is passed with an offset equal to
    // the second entry's From.
    constexpr Cell Labels(const char* const* names) const
    {
        Cell c = *this;
        c.labels = names;
        return c;
    }
    // The alpha byte has to be written out: 0xFF3C78E6 is opaque, while 0x003C78E6 would have an
    // alpha of 0.
    constexpr Cell Color(uint32_t argb) const
    {
        Cell c = *this;
        c.color = argb;
        return c;
    }
};

// How a whole sheet is treated beyond its cells.
enum class SheetStyle : uint8_t {
    Normal,
    // Lets the sheets of waiting units reuse the arrays of the normal ones, so both have the same
    // cells and one index fits either picture.
    Greyed,  // the same cells, painted and then turned grey (units that have acted)
};

// Ties a file to its size and its cells. The size is written by hand and nothing here compares it
// with the cells, so a cell added at the edge means checking it: save.png is 1594 x 775 because
// "prompt" ends at 1164 + 430 and "badge4" at 677 + 2 x 49.
struct Sheet {
    // Has to be spelled exactly as in the loader's tables, odd spellings such as "pther_end.png"
    // included; otherwise the generated file is not the one the game opens.
    const char* path;  // as the game loads it
    int width, height;
    // Points to the array given to the constructor without owning it, which works because those
    // arrays have static storage.
    const Cell* cells;
    int count;
    // Stands before `style` in the constructor, so a greyed sheet without a label passes nullptr
    // here to reach the style.
    const char* label = nullptr;  // for unnamed cells; else the file's stem
    SheetStyle style = SheetStyle::Normal;

    // Taking the array by reference lets the compiler deduce N, so `count` cannot fall out of step
    // with the array. A plain pointer to cells is not accepted.
    template <size_t N>
    constexpr Sheet(const char* p, int wd, int ht, const Cell (&c)[N], const char* l = nullptr,
                    SheetStyle s = SheetStyle::Normal)
        : path(p), width(wd), height(ht), cells(c), count(static_cast<int>(N)), label(l), style(s)
    {
    }
};

namespace detail {

// A string comparison usable while compiling, where strcmp is not guaranteed to be. It stops at
// the first difference or at the end of `a` and compares the characters there: "entry" against
// "entry hi" ends on a terminator against a space, so the names differ. Neither pointer may be
// null.
constexpr bool SameName(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

}  // namespace detail

// The rectangle of cell `name`, index `index`. Throws (a compile error when
// evaluated at compile time) when the sheet has no such cell.
template <size_t N>
constexpr Rect At(const Cell (&cells)[N], const char* name, int index = 0)
{
    // Goes through the array in order and needs both the name and the index to fit. Plate 15 of
    // kChapterTitleFont skips the first entry, which holds 0 to 12, and uses the second: i = 15 -
    // 13 = 2, giving x 580, y 300. If two entries of one name held the same index, the earlier
    // would win without any message.
    for (size_t i = 0; i < N; ++i)
        if (detail::SameName(cells[i].name, name) && cells[i].Holds(index))
            return cells[i].At(index);
    // Reaching a throw ends constant evaluation, which is what turns a wrong name into a compile
    // error. That holds only where the result is constexpr; an ordinary call throws a const char*
    // while the game runs.
    throw "no such cell";
}

// ---------------------------------------------------------------------------
// Cells shared by several sheets.

inline constexpr Cell kWhole256[] = {Cell("", 0, 0, 256, 256)};
// Even a single picture is an array of one cell, since both Sheet and At take arrays.
inline constexpr Cell kScreen[] = {Cell("", 0, 0, 1280, 720)};
inline constexpr Cell kScreenDark[] = {Cell("", 0, 0, 1280, 720).As(Look::Dark)};
// How-to-play pages: drawn full screen by the sub menu and as the 765-pixel
// page on the left by the tutorial events.
inline constexpr Cell kTutorialPage[] = {
    Cell("screen", 0, 0, 1280, 720).As(Look::Light),
    Cell("page", 0, 0, 765, 720).As(Look::Light),
};
// Shared by the 23 numbered talk backgrounds; only the "BG" label given in kSheets tells their
// placeholders apart.
inline constexpr Cell kTalkBackground[] = {Cell("", 0, 0, 1024, 512)};
// The same rectangle as kTalkBackground, kept apart because the black and the white background
// need a pure fill without a label.
inline constexpr Cell kTalkBlack[] = {Cell("", 0, 0, 1024, 512).As(Look::Black)};
inline constexpr Cell kTalkWhite[] = {Cell("", 0, 0, 1024, 512).As(Look::White)};
// Serves the opening picture and those of chapters 1 to 20. Changing the size here means changing
// it in all 21 rows of kSheets as well.
inline constexpr Cell kStoryPicture[] = {Cell("", 0, 0, 1003, 359)};

// ---------------------------------------------------------------------------
// Shared sprite slots.

inline constexpr Cell kArasujiBg[] = {
    Cell("frame", 0, 0, 1139, 630).As(Look::Dark),
    Cell("inset", 1139, 0, 214, 367),
};

// Position n names chapter n. Two sheets use the list and split it at different chapters, 13 and
// 20, so it has to keep its 21 names in this order.
inline constexpr const char* kChapterPlates[] = {"ch 0",  "ch 1",  "ch 2",  "ch 3",  "ch 4",  "ch 5",  "ch 6",
                                                  "ch 7",  "ch 8",  "ch 9",  "ch 10", "ch 11", "ch 12", "ch 13",
                                                  "ch 14", "ch 15", "ch 16", "ch 17", "ch 18", "ch 19", "ch 20"};

// Thirteen plates fill the sheet's height, 13 x 150 = 1950, so chapters 13 to 20 go on in a second
// column. Both entries are called "plate", and a caller passes the chapter number without knowing
// about the break.
inline constexpr Cell kChapterTitleFont[] = {
    Cell("plate", 0, 0, 580, 150).Down(13, 150).Labels(kChapterPlates),
    Cell("plate", 580, 0, 580, 150).Down(8, 150).From(13).Labels(kChapterPlates + 13),
};

// The answers lie side by side from x 344 and end at 462 + 118 = 580, the sheet's width; the
// prompt ends at 324 + 162 = 486, its height.
inline constexpr Cell kUpdate[] = {
    Cell("prompt", 0, 324, 344, 162).As(Look::Dark),
    Cell("yes", 344, 0, 118, 32),
    Cell("no", 462, 0, 118, 32),
};

// The save screen. Slot box 3 reaches 4 rows into the buttons below it, so
// the buttons come after the boxes.
inline constexpr Cell kSave[] = {
    Cell("band", 0, 720, 1280, 52),
    Cell("vband", 676, 0, 58, 720),
    Cell("box", 0, 0, 327, 93).Down(4, 93).As(Look::Light),
    Cell("delete", 0, 368, 142, 58),
    Cell("delete hi", 0, 426, 142, 58),
    Cell("copy", 142, 368, 142, 58),
    Cell("copy hi", 142, 426, 142, 58),
    Cell("overwrite", 734, 275, 430, 205).As(Look::Light),
    Cell("erase", 734, 70, 430, 205).As(Look::Light),
    Cell("prompt", 1164, 70, 430, 205).As(Look::Light),
    Cell("yes", 849, 0, 92, 33),
    Cell("no", 849, 33, 92, 33),
    Cell("save step", 994, 0, 53, 54),
    Cell("suspend", 941, 0, 53, 54),
    Cell("cursor", 327, 0, 349, 114).Down(5, 114).As(Look::Hollow),
    // The same rectangle as cursor 3: the copy source keeps its own name.
    Cell("copy source", 327, 342, 349, 114).As(Look::Hollow),
    Cell("badge0", 0, 484, 36, 49).Across(6, 36).Down(2, 49),
    Cell("badge1", 0, 582, 36, 49).Across(6, 36).Down(2, 49),
    Cell("badge2", 1281, 481, 36, 49).Across(6, 36).Down(2, 49),
    Cell("badge3", 1281, 579, 36, 49).Across(6, 36).Down(2, 49),
    Cell("badge4", 1281, 677, 36, 49).Across(6, 36).Down(2, 49),
};

// The preparation screen. Its list panels meet with one pixel of overlap at
// x 896, and the rank badges lie over the header's lower right corner.
inline constexpr Cell kHensei[] = {
    Cell("left", 0, 0, 388, 720).As(Look::Dark),
    Cell("header", 0, 720, 800, 146).As(Look::Dark),
    Cell("entry", 1766, 0, 200, 40).Down(7, 40),
    Cell("entry hi", 0, 866, 340, 110).Down(7, 110),
    Cell("list", 389, 0, 508, 720).As(Look::Light),
    Cell("units", 896, 0, 350, 720).As(Look::Light),
    Cell("command", 1246, 0, 520, 720).As(Look::Dark),
    Cell("organise", 1766, 280, 153, 39),
    Cell("row hi", 1766, 319, 153, 32),
    Cell("bond", 1766, 351, 168, 50),
    Cell("cmd frame", 1766, 401, 230, 310).As(Look::Hollow),
    Cell("ptr", 1966, 0, 52, 34),
    Cell("deployed", 1966, 34, 42, 26),
    Cell("out", 1966, 60, 42, 26),
    Cell("star", 1966, 88, 52, 27),
    Cell("item frame", 1320, 720, 194, 134).As(Look::Hollow),
    Cell("partner", 340, 1153, 330, 400).As(Look::Light),
    Cell("bag", 800, 720, 520, 340).As(Look::Light),
    Cell("tab", 800, 1061, 62, 26).Across(6, 62),
    Cell("thumb", 762, 866, 29, 25),
    Cell("portrait", 340, 865, 384, 276).As(Look::Hollow),
    Cell("talk", 1320, 854, 38, 42).Across(6, 38).Down(4, 42),
    Cell("rank", 724, 824, 38, 42).Down(4, 42),
    // The bond screen's title: the highlighted bonds entry.
    Cell("bond title", 0, 1196, 340, 110).As(Look::Part),
};

// Twenty plates of 49 fill the height of 980, and chapter 20 alone starts the second column at x
// 472. The break differs from kChapterTitleFont, so a rectangle of one sheet does not fit the
// other.
inline constexpr Cell kHenseiChapterTitle[] = {
    Cell("plate", 0, 0, 472, 49).Down(20, 49).Labels(kChapterPlates),
    Cell("plate", 472, 0, 472, 49).From(20).Labels(kChapterPlates + 20),
};

// Options and key configuration. Only the volume digits are fixed; the rest
// is laid out right of them and below them.
// The options and key configuration panels. Each highlighted cell lies
// beside (row labels) or below (back item, menu items, choices, row bars)
// its plain one: index 0 plain, 1 highlighted.
inline constexpr const char* kOptionsRows[] = {"MUSIC", "SE", "VOICE", "KEYS"};
// Gives the order of "choice": index 0 is the reset and 1 the cancel. These are two different
// answers, not a plain and a highlighted cell like "back" or "bind".
inline constexpr const char* kConfirmChoices[] = {"RESET", "CANCEL"};

// "row" and "row hi" share their index and lie 172 apart in x; their order is that of OptionsRow 0
// to 3, while the back item has a cell of its own. The volume digits take the digit as index: 7
// lies at x 856 + 7 x 23 = 1017, y 308.
inline constexpr Cell kColor[] = {
    Cell("vol", 856, 308, 23, 33).Across(10, 23).As(Look::Digit),
    Cell("vband", 1086, 0, 58, 720).As(Look::Translucent),
    Cell("options", 0, 341, 798, 404).As(Look::Dark),
    Cell("plate", 798, 341, 146, 54),
    Cell("plate wide", 798, 395, 228, 54),
    Cell("band", 0, 745, 1280, 52).As(Look::Translucent),
    Cell("confirm", 0, 797, 430, 205).As(Look::Light),
    Cell("choice", 430, 797, 92, 33).Down(2, 33).Labels(kConfirmChoices),
    Cell("row", 1144, 0, 172, 38).Down(4, 38).Labels(kOptionsRows),
    Cell("row hi", 1316, 0, 172, 38).Down(4, 38).Labels(kOptionsRows),
    Cell("gauge", 1488, 0, 245, 38).Down(2, 38),
    Cell("back", 1733, 0, 233, 40).Down(2, 40),
    Cell("bind", 1144, 152, 98, 29).Down(2, 29),
    Cell("reset", 1242, 152, 123, 29).Down(2, 29),
    Cell("end", 1365, 152, 97, 29).Down(2, 29),
    Cell("rowbar", 1462, 152, 204, 26).Down(2, 26),
};

// The order fixes the index of "text" in the sheet below: 0 player, 1 enemy, 2 other.
inline constexpr const char* kPhaseTexts[] = {"PLAYER PHASE", "ENEMY PHASE", "OTHER PHASE"};

// The three strips end at 3 x 82 = 246, where the texts begin, and the texts end at 246 + 3 x 111
// = 579, the sheet's height. A taller strip would push both.
inline constexpr Cell kPhaseStart[] = {
    Cell("strip", 0, 0, 800, 82).Down(3, 82),
    Cell("text", 0, 246, 421, 111).Down(3, 111).Labels(kPhaseTexts),
};

// The three inner rings have the same rectangle and differ in colour alone. The colour belongs to
// the cell, so each sheet needs its own array.
inline constexpr Cell kPhaseCircleInnerPlayer[] = {Cell("", 0, 0, 782, 782).As(Look::Ring).Color(0xFF3C78E6)};
inline constexpr Cell kPhaseCircleInnerEnemy[] = {Cell("", 0, 0, 782, 782).As(Look::Ring).Color(0xFFE63C3C)};
inline constexpr Cell kPhaseCircleInnerOther[] = {Cell("", 0, 0, 782, 782).As(Look::Ring).Color(0xFF3CC85A)};
// The outer rings are 974 pixels wide against 782 for the inner ones, so the two sets cannot share
// a source rectangle.
inline constexpr Cell kPhaseCircleOuterPlayer[] = {Cell("", 0, 0, 974, 974).As(Look::Ring).Color(0xFF5A96FF)};
inline constexpr Cell kPhaseCircleOuterEnemy[] = {Cell("", 0, 0, 974, 974).As(Look::Ring).Color(0xFFFF6E5A)};
inline constexpr Cell kPhaseCircleOuterOther[] = {Cell("", 0, 0, 974, 974).As(Look::Ring).Color(0xFF6EE682)};

inline constexpr const char* kShadowNames[] = {"player", "enemy", "ally"};

// The shadows are 54 x 30, the tiles below them 60 x 60, so the same index gives a different x:
// index 2 is at 108 for a shadow and at 120 for a tile.
inline constexpr Cell kMainDot[] = {
    Cell("shadow", 0, 0, 54, 30).Across(3, 54).As(Look::Translucent).Labels(kShadowNames),
    Cell("move", 0, 30, 60, 60).Across(3, 60).As(Look::Translucent),
    Cell("attack", 0, 90, 60, 60).Across(3, 60).As(Look::Translucent),
    Cell("support", 0, 150, 60, 60).Across(3, 60).As(Look::Translucent),
    Cell("reach", 0, 210, 60, 60).Across(3, 60).As(Look::Translucent),
};

// These are names to paint, not indices. The direction labelled "6" is index 2, so its cell in
// "side0 dir" starts at x 120.
inline constexpr const char* kTrapDirections[] = {"2", "4", "6", "8"};
// The third cell is labelled s3 although its index is 2; there is no cell for a side 2. The rows
// "side0 dir", "side1 dir" and "side3 dir" carry the side in their names instead.
inline constexpr const char* kTrapSides[] = {"s0", "s1", "s3"};
inline constexpr const char* kTrapPictures[] = {"hold", "pit set", "pit", "net", "bombs", "flare", "water", "acid"};

// "spent" needs three entries because its cells differ in height and y: 0 at (540, 180), 1 and 2
// from (600, 170) and 70 high, 3 at (720, 180). Index 2 falls in the middle entry with i = 1,
// giving x 660. The small "fly" cells sit in the gap between the arrows, which end at x 540, and
// "slip" at 600.
inline constexpr Cell kTrap[] = {
    Cell("side", 0, 0, 60, 60).Across(3, 60).Labels(kTrapSides),
    Cell("side0 dir", 0, 60, 60, 60).Across(4, 60).Labels(kTrapDirections),
    Cell("side1 dir", 0, 120, 60, 60).Across(4, 60).Labels(kTrapDirections),
    Cell("side3 dir", 0, 180, 60, 60).Across(4, 60).Labels(kTrapDirections),
    Cell("arrow", 300, 60, 60, 60).Across(4, 60).Labels(kTrapDirections),
    Cell("slip", 600, 60, 60, 60),
    Cell("spring", 300, 120, 60, 60).Across(4, 60).Labels(kTrapDirections),
    Cell("spent", 540, 180, 60, 60),
    Cell("spent", 600, 170, 60, 70).Across(2, 60).From(1),
    Cell("spent", 720, 180, 60, 60).From(3),
    Cell("needle", 0, 240, 60, 60).Across(5, 60),
    Cell("pic", 0, 300, 60, 60).Across(8, 60).Labels(kTrapPictures),
    Cell("fly v", 541, 61, 10, 40),
    Cell("fly h", 541, 105, 40, 9).Down(2, 12),
    Cell("fly v2", 555, 61, 10, 40),
};

// The map window sheet. Its open cells (path arrows, gauges, the system menu
// and the item windows) lie right of every fixed cell.
inline constexpr const char* kArrowPieces[] = {"start", "straight", "corner", "head"};

// The fixed cells end at x 1038 + 391 = 1429, where the open ones start, so an open cell can move
// without touching them. "heart" counts from 1: heart 2 lies at x 734. The two gauge cells are a
// single pixel wide, so a bar's length has to come from the destination rectangle.
inline constexpr Cell kMapWindow[] = {
    Cell("talk", 0, 0, 592, 147).Down(2, 147).As(Look::Dark),
    Cell("hover", 591, 0, 200, 100).As(Look::Dark),
    Cell("gauge", 999, 0, 1, 11).As(Look::Swatch).Color(0xFF40C040),
    Cell("gauge full", 997, 0, 1, 11).As(Look::Swatch).Color(0xFFF0F040),
    Cell("event", 592, 107, 214, 93).As(Look::Dark),
    Cell("running", 996, 81, 14, 26),
    Cell("walkable", 592, 200, 148, 59).As(Look::Dark),
    Cell("blocking", 888, 200, 148, 59).As(Look::Dark),
    Cell("hint", 1038, 354, 256, 94).As(Look::Dark),
    Cell("hint wide", 1038, 260, 391, 94).As(Look::Dark),
    Cell("heart", 700, 337, 34, 42).Across(3, 34).From(1),
    Cell("news player", 536, 866, 400, 40).As(Look::Dark),
    Cell("news enemy", 536, 907, 400, 40).As(Look::Dark),
    Cell("news pickup", 536, 948, 400, 40).As(Look::Dark),
    Cell("cursor", 202, 582, 68, 68).Across(4, 68).As(Look::Hollow),
    Cell("side", 0, 296, 202, 722).As(Look::Dark),
    Cell("arrow", 1429, 0, 60, 60).Across(4, 60).Open().Labels(kArrowPieces),
    Cell("move gauge", 1429, 60, 220, 24).Open().As(Look::Dark),
    Cell("move point", 1649, 60, 22, 24).Open().As(Look::Swatch).Color(0xFF50B4FF),
    Cell("menu", 1429, 84, 320, 260).Open().As(Look::Dark),
    Cell("menu row", 1429, 344, 300, 35).Open(),
    Cell("menu prompt", 1429, 379, 430, 205).Open().As(Look::Dark),
    Cell("menu choice", 1429, 584, 92, 33).Across(2, 92).Open(),
    Cell("item window", 1429, 617, 460, 200).Down(2, 200).Open().As(Look::Dark),
};

// The number in front is the command's index, since "cmd" counts from 1. Numbers 11 and 18 hold
// their places without a word; removing them would shift the later labels by a row.
inline constexpr const char* kCommandNames[] = {
    "1 seize", "2 shop",  "3 chest", "4 door", "5 talk", "6 house",  "7 withdraw", "8 attack", "9 trap",   "10 dance",
    "11",      "12 staff", "13 carry", "14 drop", "15 push", "16 trade", "17 item",   "18",       "19 block", "20 wait",
    "21 guard"};

// Plain and highlighted commands share an index and lie 91 apart in x: command 8 is at y 7 x 30 =
// 210 in both columns. "ptr" has the same rectangle as in kHensei and alone makes this sheet 2018
// pixels wide.
inline constexpr Cell kMainCommand[] = {
    Cell("back", 0, 0, 91, 30),
    Cell("back hi", 0, 30, 91, 30),
    Cell("cmd", 91, 0, 91, 30).Down(21, 30).From(1).Labels(kCommandNames),
    Cell("cmd hi", 182, 0, 91, 30).Down(21, 30).From(1).Labels(kCommandNames),
    Cell("ptr", 1966, 0, 52, 34),
};

// Two letters repeat, so a letter is found by its position in the word, not by its character. The
// "!" is index 7 of "letter", at x 1012 + 7 x 48 = 1348.
inline constexpr const char* kLevelUpLetters[] = {"L", "E", "V", "E", "L", "U", "P", "!"};

// The fight sheet. Only the popups and the reward band are fixed; the
// windows of the fight, the experience and the level-up lie right of them.
inline constexpr Cell kBattle[] = {
    Cell("digit", 725, 0, 19, 28).Across(10, 19).As(Look::Digit),
    Cell("miss", 954, 133, 58, 29),
    Cell("cell icon", 354, 664, 49, 46).Down(3, 46),
    Cell("reward", 634, 811, 369, 68).As(Look::Dark),
    Cell("fight", 1012, 0, 980, 260).Open().As(Look::Dark),
    Cell("picture", 1012, 260, 436, 200).Open(),
    Cell("plate", 1448, 260, 300, 60).Down(2, 60).Open(),
    Cell("drop", 1748, 260, 240, 180).Open(),
    Cell("hp seg", 1448, 380, 3, 10).Across(2, 3).Open().As(Look::Swatch).Color(0xFF50DC50),
    Cell("double", 1460, 380, 48, 32).Open(),
    Cell("exp window", 1012, 460, 680, 100).Open().As(Look::Dark),
    Cell("exp bar", 1692, 460, 2, 10).Open().As(Look::Swatch).Color(0xFF50B4FF),
    Cell("level window", 1012, 560, 680, 200).Open().As(Look::Dark),
    Cell("level digit", 1692, 470, 41, 50).Across(6, 41).Down(2, 50).Open().As(Look::Digit),
    Cell("letter", 1012, 760, 48, 56).Across(8, 48).Open().As(Look::Digit).Labels(kLevelUpLetters),
    Cell("stats", 1396, 760, 420, 240).Open().As(Look::Dark),
    Cell("gain", 1816, 760, 24, 24).Open(),
    Cell("item window", 1012, 816, 380, 200).Open().As(Look::Dark),
    Cell("staff window", 1692, 570, 300, 180).Open().As(Look::Dark),
};

inline constexpr const char* kSigns[] = {"+", "-"};

// The two rows of digits form one range: 0 to 9 in the first and 10 to 19 in the second, so a
// caller picks the second set by adding 10. Digit 13 lies at x 40 + 3 x 10 = 70, y 756.
inline constexpr Cell kMainStatus[] = {
    Cell("page", 0, 0, 220, 720).As(Look::Dark),
    Cell("badge", 0, 720, 40, 36).Down(2, 36).Labels(kSigns),
    Cell("digit", 40, 720, 10, 16).Across(10, 10).As(Look::Digit),
    Cell("digit", 40, 756, 10, 16).Across(10, 10).From(10).As(Look::Digit),
};

// The order is the index of "obj" below; a new object goes at the end, or the later ones change
// their pictures.
inline constexpr const char* kObjNames[] = {"chest", "opened", "door", "door 1", "stairs",
                                            "pickup", "switch", "withdraw", "defence", "house", "shop"};

// The strip begins at x 60, not 0, so "withdraw", index 7, lies at 60 + 7 x 60 = 480. The barrier
// is two tiles high and sets the sheet's height: 240 + 120 = 360.
inline constexpr Cell kObj[] = {
    Cell("obj", 60, 0, 60, 60).Across(11, 60).Labels(kObjNames),
    Cell("box", 120, 240, 60, 60),
    Cell("push box", 180, 240, 60, 60),
    Cell("barrier", 300, 240, 60, 120),
};

inline constexpr const char* kMinimapMarks[] = {"player", "enemy", "other", "high wall", "wall"};
inline constexpr const char* kMinimapMarks2[] = {"chest", "house", "trap p", "trap e", "door"};

// The marks stop at x 120 and go on at 140, so one strip cannot describe them. Mark 7 uses the
// second entry with i = 2 and lies at x 180; a single strip of ten would have put it at 160.
inline constexpr Cell kMinimap[] = {
    Cell("back", 0, 0, 10, 10),
    Cell("mark", 20, 0, 20, 20).Across(5, 20).Labels(kMinimapMarks),
    Cell("mark", 140, 0, 20, 20).Across(5, 20).From(5).Labels(kMinimapMarks2),
};

// The whole sheet is open. Its prompt and choices have the same sizes as the menu ones in
// kMapWindow, 430 x 205 and 92 x 33.
inline constexpr Cell kSubMenu[] = {
    Cell("window", 0, 0, 480, 320).Open().As(Look::Dark),
    Cell("row", 480, 0, 430, 50).Open(),
    Cell("prompt", 480, 50, 430, 205).Open().As(Look::Dark),
    Cell("choice", 480, 255, 92, 33).Across(2, 92).Open(),
};

// The four fills start at y 9, in the frame's last row. They come after the frame so that this
// shared row ends up in their colours. Each is one pixel wide, with a free column between
// neighbours.
inline constexpr Cell kHpGauge[] = {
    Cell("frame", 0, 0, 54, 10),
    Cell("full", 0, 9, 1, 6).As(Look::Swatch).Color(0xFF30C030),
    Cell("half", 2, 9, 1, 6).As(Look::Swatch).Color(0xFFE0E030),
    Cell("quarter", 4, 9, 1, 6).As(Look::Swatch).Color(0xFFF09030),
    Cell("low", 6, 9, 1, 6).As(Look::Swatch).Color(0xFFE03030),
};

// "label" is split because its third cell is wider: 0 and 1 are 114 wide, 2 is 165 wide at x 228.
// "page digit" has only the digits 0 to 4, so a constexpr lookup of 5 does not compile.
inline constexpr Cell kJougeBar[] = {
    Cell("top", 0, 0, 1280, 59),
    Cell("bottom panel", 0, 61, 1280, 153).As(Look::Light),
    Cell("help", 0, 215, 1280, 74).As(Look::Light),
    Cell("bottom", 0, 290, 1280, 60),
    Cell("label", 0, 349, 114, 48).Across(2, 114),
    Cell("label", 228, 349, 165, 48).From(2),
    Cell("page", 433, 349, 105, 47),
    Cell("page digit", 588, 349, 32, 47).Across(5, 32).As(Look::Digit),
    Cell("sep", 876, 349, 35, 47),
};

// Map sprites: four walk frames across, one unit a row.
inline constexpr const char* kPlayerKeys[] = {"grits",  "ria",   "lant", "renfa", "gaints", "bell",  "alno",
                                              "eleano", "dihalt", "niny", "syou",  "kazaha", "rolen", "eimy"};
// Row n of the sheet is id n + 1. The ids are labels only; the cells themselves are numbered from
// 0.
inline constexpr const char* kEnemyIds[] = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",
                                            "10", "11", "12", "13", "14", "15", "16", "17", "18"};
inline constexpr const char* kSummonIds[] = {"20", "21", "22", "23", "24", "25", "26", "27",
                                             "28", "29", "30", "31", "32", "33", "34"};
inline constexpr const char* kOtherIds[] = {"other"};
// One row serves several ids, so a row cannot be worked out from an id by subtraction; the label
// shows which ids share it.
inline constexpr const char* kBossRows[] = {"72/83/99", "70/81", "71/82", "75", "77",
                                            "76",       "78",    "79",    "80/84", "86"};

// The index is row x 4 + frame. "lant" is row 2, so its last frame is index 11: x 3 x 62 = 186, y
// 2 x 62 = 124.
inline constexpr Cell kParty[] = {
    Cell("unit", 0, 0, 62, 62).Across(4, 62).Down(14, 62).As(Look::Figure).Labels(kPlayerKeys),
};
// Cells are 60 wide here against 62 in kParty, so a unit's rectangle has to come from its own
// sheet. Id 5 in frame 1 is index 4 x 4 + 1 = 17, at x 60, y 248.
inline constexpr Cell kNarazumono[] = {
    Cell("unit", 0, 0, 60, 62).Across(4, 60).Down(18, 62).As(Look::Figure).Labels(kEnemyIds),
};
// The index starts at 0 although the ids start at 20: id 23 in frame 0 is (23 - 20) x 4 = 12, at y
// 189. The faces of the same ids, in kFaceTukaima, are counted from 20 instead.
inline constexpr Cell kTukaima[] = {
    Cell("unit", 0, 0, 63, 63).Across(4, 63).Down(15, 63).As(Look::Figure).Labels(kSummonIds),
};
// A single row, so the index is the walk frame itself, 0 to 3.
inline constexpr Cell kOther[] = {
    Cell("unit", 0, 0, 60, 62).Across(4, 60).As(Look::Figure).Labels(kOtherIds),
};
// Id 85 stacks four larger frames downward over the start of id 86's row:
// 86 is painted first, then 85.
inline constexpr Cell kBoss[] = {
    Cell("unit", 0, 0, 60, 62).Across(4, 60).Down(10, 62).As(Look::Figure).Labels(kBossRows),
    Cell("85", 0, 558, 74, 78).Down(4, 78).As(Look::Figure),
};

inline constexpr const char* kAilments[] = {"poison", "sleep", "3", "acid"};
// Used by both the "up" and the "down" row, which keeps a stat at the same index in each: "spd" is
// 4, at x 96, y 24 when raised and y 48 when lowered.
inline constexpr const char* kStatNames[] = {"str", "mag", "def", "res", "spd", "luck", "move"};

// Ailments and marks count from 1, so index 0 of either is refused at compile time; the other rows
// count from 0. The stat icons end at x 168, and "flying" starts a column later and is 23 wide, so
// that "armour" is back on the 24-pixel grid at 192.
inline constexpr Cell kStatusIcon[] = {
    Cell("ailment", 0, 0, 24, 24).Across(4, 24).From(1).Labels(kAilments),
    Cell("hold", 96, 0, 24, 24),
    Cell("up", 0, 24, 24, 24).Across(7, 24).Labels(kStatNames),
    Cell("down", 0, 48, 24, 24).Across(7, 24).Labels(kStatNames),
    Cell("flying", 169, 24, 23, 24),
    Cell("armour", 192, 24, 24, 24),
    Cell("enemy", 1, 73, 30, 30),
    Cell("mark", 32, 73, 24, 24).Across(2, 25).From(1),
    Cell("carried", 0, 104, 24, 24).Across(14, 24),
};

// Looked up by key, not by index. The keys and their order are those of kPlayerKeys, five to a
// row; a key renamed in one list has to be renamed in the other.
inline constexpr Cell kFacePlayer[] = {
    Cell("grits", 0, 0, 200, 200).As(Look::Portrait),     Cell("ria", 200, 0, 200, 200).As(Look::Portrait),
    Cell("lant", 400, 0, 200, 200).As(Look::Portrait),    Cell("renfa", 600, 0, 200, 200).As(Look::Portrait),
    Cell("gaints", 800, 0, 200, 200).As(Look::Portrait),  Cell("bell", 0, 200, 200, 200).As(Look::Portrait),
    Cell("alno", 200, 200, 200, 200).As(Look::Portrait),  Cell("eleano", 400, 200, 200, 200).As(Look::Portrait),
    Cell("dihalt", 600, 200, 200, 200).As(Look::Portrait), Cell("niny", 800, 200, 200, 200).As(Look::Portrait),
    Cell("syou", 0, 400, 200, 200).As(Look::Portrait),    Cell("kazaha", 200, 400, 200, 200).As(Look::Portrait),
    Cell("rolen", 400, 400, 200, 200).As(Look::Portrait), Cell("eimy", 600, 400, 200, 200).As(Look::Portrait),
};
// Here the index is the id itself, 20 to 34. Id 34 gives i = 14, so column 2 and row 4: x 400, y
// 800.
inline constexpr Cell kFaceTukaima[] = {
    Cell("face", 0, 0, 200, 200).Across(3, 200).Down(5, 200).From(20).As(Look::Portrait),
};
// The faces do not lie in order of their ids: 1 to 3 fill the top row, 7 to 18 the next four, and
// 4 to 6 the bottom one. Face 5 is found in the last entry, at x 200, y 1000. A single grid from 1
// would give the wrong face from 4 on.
inline constexpr Cell kFaceNarazumono[] = {
    Cell("face", 0, 0, 200, 200).Across(3, 200).From(1).As(Look::Portrait),
    Cell("face", 0, 200, 200, 200).Across(3, 200).Down(4, 200).From(7).As(Look::Portrait),
    Cell("face", 0, 1000, 200, 200).Across(3, 200).From(4).As(Look::Portrait),
};
// The full name with its slashes is the key, so "82" alone finds nothing. The groups are not those
// of kBossRows: 99 shares its figure with 72 and 83 but its face with 70 and 81, and 85 and 86
// share a face but not a figure.
inline constexpr Cell kFaceBoss[] = {
    Cell("70/81/99", 0, 0, 200, 200).As(Look::Portrait), Cell("71/82", 200, 0, 200, 200).As(Look::Portrait),
    Cell("72/83", 400, 0, 200, 200).As(Look::Portrait),  Cell("75", 0, 200, 200, 200).As(Look::Portrait),
    Cell("76", 200, 200, 200, 200).As(Look::Portrait),   Cell("77", 400, 200, 200, 200).As(Look::Portrait),
    Cell("78", 600, 200, 200, 200).As(Look::Portrait),   Cell("79", 800, 200, 200, 200).As(Look::Portrait),
    Cell("80/84", 0, 400, 200, 200).As(Look::Portrait),  Cell("85/86", 200, 400, 200, 200).As(Look::Portrait),
};
inline constexpr Cell kFaceOther[] = {Cell("other", 0, 0, 200, 200).As(Look::Portrait)};

// The trade window's panels are fixed; the map options window below them
// is open.
inline constexpr Cell kGameConfig[] = {
    Cell("trade frame", 202, 582, 68, 68).As(Look::Hollow),
    Cell("trade", 536, 433, 226, 433).As(Look::Dark),
    Cell("right", 0, 296, 202, 722).As(Look::Dark),
    Cell("options", 0, 1018, 760, 560).Open().As(Look::Dark),
    Cell("labels", 762, 1018, 240, 468).Open().As(Look::Dark),
    Cell("row", 0, 1578, 700, 36).Open(),
    Cell("choice2", 700, 1578, 76, 30).Open(),
    Cell("choice3", 776, 1578, 99, 30).Open(),
    Cell("digit", 0, 1614, 14, 20).Across(10, 14).Open().As(Look::Digit),
};

// The two halves of the clear picture meet at x 640 and together span 1280, so they can slide
// separately and still close without a gap.
inline constexpr Cell kGameOver[] = {
    Cell("over", 0, 0, 1280, 300).Open(),
    Cell("over2", 0, 300, 1280, 300).Open(),
    Cell("clear left", 0, 600, 640, 200).Open(),
    Cell("clear right", 640, 600, 640, 200).Open(),
    Cell("slide", 1280, 0, 300, 120).Down(2, 120).Open(),
    Cell("clear fx", 1280, 240, 400, 120).Down(2, 120).Open(),
};

inline constexpr const char* kItemKinds[] = {"1",  "2",  "3",  "4",  "5",  "6",  "7", "8",
                                             "9",  "10", "11", "12", "13", "14", "15"};
inline constexpr const char* kEnemyItemKinds[] = {"16", "17", "18", "19", "20", "21"};

// The two rows count differently: "kind" takes the number on its label, 1 to 15, while "enemy
// kind" starts at 0 under the label 16. Label 18 is therefore index 2, at x 50, y 24.
inline constexpr Cell kItemSet[] = {
    Cell("kind", 0, 0, 25, 24).Across(15, 25).From(1).Labels(kItemKinds),
    Cell("enemy kind", 0, 24, 25, 24).Across(6, 25).Labels(kEnemyItemKinds),
};

inline constexpr const char* kStatusTabs[] = {"unit", "stats", "weapon", "ailment"};

// The four tabs take up 4 x 200 = 800 pixels, and "row" starts right there; a fifth tab would run
// into it.
inline constexpr Cell kMainButai[] = {
    Cell("frame", 0, 0, 1280, 720).Open().As(Look::Dark),
    Cell("tab", 0, 720, 200, 40).Across(4, 200).Open().Labels(kStatusTabs),
    Cell("row", 800, 720, 480, 36).Open(),
};

// The three "side" squares continue the line of "row" from x 400, at 400, 439 and 478.
inline constexpr Cell kJoukyou[] = {
    Cell("window", 0, 0, 1280, 720).Open().As(Look::Dark),
    Cell("row", 0, 720, 400, 39).Open(),
    Cell("side", 400, 720, 39, 39).Across(3, 39).Open(),
};

// The wipes: picture A with its left part, picture B, the white picture and
// the Check pattern's region; the white cell lies inside that region and
// is painted after it, the plain cell over picture A's corner.
inline constexpr Cell kWipe[] = {
    Cell("A", 0, 0, 400, 300),
    Cell("A left", 0, 0, 100, 300).As(Look::Part),
    Cell("B", 0, 300, 400, 300),
    Cell("white picture", 0, 600, 400, 300).As(Look::White),
    Cell("check", 400, 0, 640, 480),
    Cell("white", 400, 300, 50, 50).As(Look::White),
    Cell("plain", 0, 0, 50, 50).As(Look::Black),
    Cell("strip", 0, 0, 20, 20).As(Look::Part),
};

// The three moods stand 243 apart in x, and the index picks the upper or lower picture: "thanks" 1
// is at x 1023, y 415. They end at 1266 + 243 = 1509, the sheet's width.
inline constexpr Cell kShop[] = {
    Cell("panel", 0, 0, 443, 720).As(Look::Dark),
    Cell("normal", 780, 0, 243, 415).Down(2, 415),
    Cell("thanks", 1023, 0, 243, 415).Down(2, 415),
    Cell("sorry", 1266, 0, 243, 415).Down(2, 415),
    Cell("name", 443, 0, 337, 112).Down(3, 112).As(Look::Dark),
    Cell("message", 0, 720, 592, 135).As(Look::Dark),
    Cell("cursor", 443, 336, 49, 33),
};

// Dim throughout, because bright placeholders would wash out the picture when many are added over
// each other.
inline constexpr Cell kAddEffect[] = {
    Cell("burst", 0, 110, 128, 128).As(Look::Dim),
    Cell("spark", 635, 409, 40, 40).As(Look::Dim),
    Cell("shard", 516, 175, 36, 16).As(Look::Dim),
};
inline constexpr Cell kMapLight[] = {Cell("", 0, 0, 256, 256).As(Look::Glow)};
// One array for the three environment sheets; the loader puts the first of them in two slots, 93
// and 96.
inline constexpr Cell kEnvironment[] = {Cell("", 0, 0, 2048, 1024).As(Look::Dim)};

// ---------------------------------------------------------------------------
// Title, story, ending and tutorial loaders.

inline constexpr Cell kTitleCircle[] = {Cell("", 0, 0, 728, 728).As(Look::Ring)};

// The order is the entry's index, so "CONFIG" is entry 2.
inline constexpr const char* kTitleEntries[] = {"NEW/LOAD", "RESUME", "CONFIG", "BONDS", "EXIT"};

// A highlighted entry lies one cell width, 157, to the right of its plain one at the same index:
// entry 2 is at (575, 635) and at (732, 635). The five rows end at 545 + 5 x 45 = 770, the sheet's
// height.
inline constexpr Cell kTitleSystem[] = {
    Cell("band", 0, 214, 1280, 70),
    Cell("entry", 575, 545, 157, 45).Down(5, 45).Labels(kTitleEntries),
    Cell("entry hi", 732, 545, 157, 45).Down(5, 45).Labels(kTitleEntries),
    Cell("art", 1280, 0, 736, 546).As(Look::Outline),
    Cell("art2", 575, 284, 705, 260).As(Look::Outline),
    Cell("art3", 889, 544, 186, 29),
};

// Chapters 0 to 10 fill the first column down to 604 + 11 x 104 = 1748. Chapters 11 to 20 fill the
// second, and "total" takes the place just below them, 604 + 10 x 104 = 1644. Chapter 15 has i = 4
// in the second entry: x 1386, y 1020.
inline constexpr Cell kChapterResult[] = {
    Cell("frame", 0, 0, 1005, 604).As(Look::Dark),
    Cell("title", 0, 604, 938, 60),
    Cell("lower", 0, 664, 938, 60),
    Cell("board", 0, 724, 796, 360).As(Look::Outline),  // the rows show through it
    Cell("chapter", 938, 604, 448, 104).Down(11, 104),
    Cell("chapter", 1386, 604, 448, 104).Down(10, 104).From(11),
    Cell("total", 1386, 1644, 448, 104),
    Cell("digit", 1834, 1108, 21, 32).Across(10, 21).As(Look::Digit),
    Cell("heading", 1834, 1140, 203, 46),
    Cell("name", 1834, 604, 203, 36).Down(14, 36),
};

// The last row has four pages, not six, and gets its own entry so that pages 16 and 17 are refused
// instead of giving an empty part of the sheet. Page 8 is at x 668, y 479; page 13 at x 334, y
// 958.
inline constexpr Cell kEpiloguePortraits[] = {
    Cell("page", 0, 0, 334, 479).Across(6, 334).Down(2, 479).As(Look::Portrait),
    Cell("page", 0, 958, 334, 479).Across(4, 334).From(12).As(Look::Portrait),
};

// The page frame is requested after the portrait at the same depth and the
// header under the battle record: the frame is an outline (the portrait and
// the text show through it) and the header dark under the white numbers.
inline constexpr Cell kEpilogue[] = {
    Cell("frame", 0, 0, 971, 506).As(Look::Outline),
    Cell("header", 0, 506, 432, 36).As(Look::Dark),
    Cell("status", 971, 0, 322, 588).As(Look::Dark),
    Cell("lower", 1293, 0, 297, 52).Down(16, 52),
    Cell("upper", 1590, 0, 278, 51).Down(16, 51),
};

// Nine pages run through three sheets, three in each. The number also decides the array: page 4 is
// found only in kStaffRoll2, at y 604, and looking it up in the other two fails.
inline constexpr Cell kStaffRoll1[] = {Cell("staff", 0, 0, 1053, 604).Down(3, 604)};
inline constexpr Cell kStaffRoll2[] = {Cell("staff", 0, 0, 1053, 604).Down(3, 604).From(3)};
inline constexpr Cell kStaffRoll3[] = {Cell("staff", 0, 0, 1053, 604).Down(3, 604).From(6)};
inline constexpr Cell kEndingOverlay[] = {Cell("", 0, 0, 1280, 480).As(Look::Outline)};
// The first panorama is 1920 wide and the other two 1024, so a scroll range fitted to one would
// not fit the other.
inline constexpr Cell kPanorama1[] = {Cell("", 0, 0, 1920, 400)};
inline constexpr Cell kPanorama2[] = {Cell("", 0, 0, 1024, 400)};

// Captions are counted from 1, and the frame takes the place a caption 0 would have. Caption 5
// starts at 149 + 4 x 149 = 745 and ends at the sheet's height, 894.
inline constexpr Cell kNarrationCaptions[] = {
    Cell("frame", 0, 0, 840, 149).As(Look::Dark),
    Cell("caption", 0, 149, 840, 149).Down(5, 149).From(1).As(Look::Dark),
};

// ---------------------------------------------------------------------------
// Talk scenes.

inline constexpr Cell kTalkSystem[] = {
    Cell("window", 282, 0, 1026, 213).As(Look::Translucent),
    Cell("left", 0, 0, 141, 720),
    Cell("right", 141, 0, 141, 720),
    Cell("corner", 1309, 52, 166, 94),
    Cell("caption", 1309, 0, 321, 51).As(Look::Dark),
    Cell("name", 282, 215, 200, 34).As(Look::Dark),
};

// The highlighted entry lies below the full-screen log, from y 720 to 857, which makes the sheet
// taller than the screen.
inline constexpr Cell kBacklog[] = {
    Cell("log", 0, 0, 1280, 720).As(Look::Dark),
    Cell("entry", 0, 720, 853, 137).As(Look::Light),
};

// ---------------------------------------------------------------------------
// Every sheet, in the order the generator writes them.

inline constexpr Sheet kSheets[] = {
    Sheet("img/arasuji/arasuji_bg.png", 1353, 630, kArasujiBg),
    Sheet("img/system/chapter/chaptertitle.png", 1280, 720, kScreen),
    Sheet("img/system/chapter/chaptertitle_font.png", 1160, 1950, kChapterTitleFont),
    Sheet("img/system/update.png", 580, 486, kUpdate),
    Sheet("img/system/commonsystem.png", 256, 256, kWhole256),
    Sheet("img/system/save.png", 1594, 775, kSave),
    Sheet("img/system/main/hensei.png", 2018, 1636, kHensei),
    Sheet("img/system/main/hensei_chatertitle.png", 944, 980, kHenseiChapterTitle),
    Sheet("img/system/chapter/chapter_circle_i.png", 256, 256, kWhole256),
    Sheet("img/system/chapter/chapter_circle_o.png", 256, 256, kWhole256),
    Sheet("img/system/color.png", 1966, 1002, kColor),
    Sheet("img/system/phase/phasestart.png", 800, 579, kPhaseStart),
    Sheet("img/system/phase/phasecircle_pi.png", 782, 782, kPhaseCircleInnerPlayer),
    Sheet("img/system/phase/phasecircle_ei.png", 782, 782, kPhaseCircleInnerEnemy),
    Sheet("img/system/phase/phasecircle_oi.png", 782, 782, kPhaseCircleInnerOther),
    Sheet("img/system/phase/phasecircle_po.png", 974, 974, kPhaseCircleOuterPlayer),
    Sheet("img/system/phase/phasecircle_eo.png", 974, 974, kPhaseCircleOuterEnemy),
    Sheet("img/system/phase/phasecircle_oo.png", 974, 974, kPhaseCircleOuterOther),
    Sheet("img/dot/main_dot.png", 180, 270, kMainDot),
    Sheet("img/dot/trap.png", 780, 360, kTrap),
    Sheet("img/system/main/mapwindow.png", 1889, 1018, kMapWindow),
    Sheet("img/system/main/main_command.png", 2018, 630, kMainCommand),
    Sheet("img/system/main/battle.png", 1992, 1016, kBattle),
    Sheet("img/system/main/main_status.png", 220, 792, kMainStatus),
    Sheet("img/dot/obj.png", 720, 360, kObj),
    Sheet("img/dot/minimap.png", 240, 20, kMinimap),
    Sheet("img/system/main/submenu.png", 910, 320, kSubMenu),
    Sheet("img/system/main/hpgage.png", 54, 15, kHpGauge),
    Sheet("img/system/tutorial/tutorial01.png", 1280, 720, kTutorialPage),
    Sheet("img/system/tutorial/tutorial02.png", 1280, 720, kTutorialPage),
    Sheet("img/system/tutorial/tutorial03.png", 1280, 720, kTutorialPage),
    Sheet("img/system/tutorial/tutorial04.png", 1280, 720, kTutorialPage),
    Sheet("img/system/tutorial/tutorial05.png", 1280, 720, kTutorialPage),
    Sheet("img/system/tutorial/tutorial06.png", 1280, 720, kTutorialPage),
    Sheet("img/system/jougebar.png", 1280, 397, kJougeBar),
    Sheet("img/character/party.png", 248, 868, kParty),
    Sheet("img/character/narazumono.png", 240, 1116, kNarazumono),
    Sheet("img/character/tukaima.png", 252, 945, kTukaima),
    Sheet("img/character/other.png", 240, 62, kOther),
    Sheet("img/character/boss.png", 240, 870, kBoss),
    Sheet("img/character/party_end.png", 248, 868, kParty, nullptr, SheetStyle::Greyed),
    Sheet("img/character/narazumono_end.png", 240, 1116, kNarazumono, nullptr, SheetStyle::Greyed),
    Sheet("img/character/tukaima_end.png", 252, 945, kTukaima, nullptr, SheetStyle::Greyed),
    Sheet("img/character/pther_end.png", 240, 62, kOther, nullptr, SheetStyle::Greyed),
    Sheet("img/character/boss_end.png", 240, 870, kBoss, nullptr, SheetStyle::Greyed),
    Sheet("img/dot/statusicon.png", 336, 128, kStatusIcon),
    Sheet("img/character/face_player.png", 1000, 600, kFacePlayer),
    Sheet("img/character/face_tukaima.png", 600, 1000, kFaceTukaima),
    Sheet("img/character/face_narazumono.png", 600, 1200, kFaceNarazumono),
    Sheet("img/character/face_boss.png", 1000, 600, kFaceBoss),
    Sheet("img/character/face_other.png", 200, 200, kFaceOther),
    Sheet("img/system/main/gameconfig.png", 1002, 1634, kGameConfig),
    Sheet("img/system/main/gameover.png", 1680, 800, kGameOver),
    Sheet("img/system/main/item_set.png", 375, 48, kItemSet),
    Sheet("img/system/main/main_butai.png", 1280, 760, kMainButai),
    Sheet("img/system/main/joukyou.png", 1280, 759, kJoukyou),
    Sheet("img/system/wipe.png", 1040, 900, kWipe),
    Sheet("img/system/main/shop.png", 1509, 855, kShop),
    Sheet("img/dot/addeffect.png", 675, 449, kAddEffect),
    Sheet("img/addeffect.png", 256, 256, kWhole256),
    Sheet("img/dot/mapligit.png", 256, 256, kMapLight),
    Sheet("img/dot/kankyoueffect01.png", 2048, 1024, kEnvironment),
    Sheet("img/dot/kankyoueffect02.png", 2048, 1024, kEnvironment),
    Sheet("img/dot/kankyoueffect03.png", 2048, 1024, kEnvironment),

    Sheet("img/system/title/titlebg.png", 1280, 720, kScreen),
    Sheet("img/system/title/titlebg2.png", 1280, 720, kScreen),
    Sheet("img/system/title/titlecircle_i.png", 728, 728, kTitleCircle),
    Sheet("img/system/title/titlecircle_o.png", 728, 728, kTitleCircle),
    Sheet("img/system/title/title_system.png", 2016, 770, kTitleSystem),
    Sheet("img/system/title/config.png", 256, 256, kWhole256),
    Sheet("img/system/levelselect.png", 256, 256, kWhole256),
    Sheet("img/system/ending/chapterresult.png", 2044, 1748, kChapterResult),
    Sheet("img/system/ending/gojitudan_chara.png", 2004, 1437, kEpiloguePortraits),
    Sheet("img/system/ending/gojitudan.png", 1868, 832, kEpilogue),
    Sheet("img/system/tutorial/tutorial_op01.png", 1280, 720, kTutorialPage),
    Sheet("img/system/tutorial/tutorial_op02.png", 1280, 720, kTutorialPage),
    Sheet("img/system/tutorial/tutorial_op02b.png", 1280, 720, kTutorialPage),
    Sheet("img/system/tutorial/tutorial_op03.png", 1280, 720, kTutorialPage),
    Sheet("img/arasuji/op.png", 1003, 359, kStoryPicture, "op"),
    Sheet("img/arasuji/01.png", 1003, 359, kStoryPicture, "ch 1"),
    Sheet("img/arasuji/02.png", 1003, 359, kStoryPicture, "ch 2"),
    Sheet("img/arasuji/03.png", 1003, 359, kStoryPicture, "ch 3"),
    Sheet("img/arasuji/04.png", 1003, 359, kStoryPicture, "ch 4"),
    Sheet("img/arasuji/05.png", 1003, 359, kStoryPicture, "ch 5"),
    Sheet("img/arasuji/06.png", 1003, 359, kStoryPicture, "ch 6"),
    Sheet("img/arasuji/07.png", 1003, 359, kStoryPicture, "ch 7"),
    Sheet("img/arasuji/08.png", 1003, 359, kStoryPicture, "ch 8"),
    Sheet("img/arasuji/09.png", 1003, 359, kStoryPicture, "ch 9"),
    Sheet("img/arasuji/10.png", 1003, 359, kStoryPicture, "ch 10"),
    Sheet("img/arasuji/11.png", 1003, 359, kStoryPicture, "ch 11"),
    Sheet("img/arasuji/12.png", 1003, 359, kStoryPicture, "ch 12"),
    Sheet("img/arasuji/13.png", 1003, 359, kStoryPicture, "ch 13"),
    Sheet("img/arasuji/14.png", 1003, 359, kStoryPicture, "ch 14"),
    Sheet("img/arasuji/15.png", 1003, 359, kStoryPicture, "ch 15"),
    Sheet("img/arasuji/16.png", 1003, 359, kStoryPicture, "ch 16"),
    Sheet("img/arasuji/17.png", 1003, 359, kStoryPicture, "ch 17"),
    Sheet("img/arasuji/18.png", 1003, 359, kStoryPicture, "ch 18"),
    Sheet("img/arasuji/19.png", 1003, 359, kStoryPicture, "ch 19"),
    Sheet("img/arasuji/20.png", 1003, 359, kStoryPicture, "ch 20"),
    Sheet("img/system/ending/staffroll_name01.png", 1053, 1812, kStaffRoll1),
    Sheet("img/system/ending/staffroll_name02.png", 1053, 1812, kStaffRoll2),
    Sheet("img/system/ending/staffroll_name03.png", 1053, 1812, kStaffRoll3),
    Sheet("img/system/ending/staffroll_up.png", 1280, 480, kEndingOverlay),
    Sheet("img/system/ending/ed01.png", 1920, 400, kPanorama1),
    Sheet("img/system/ending/ed02.png", 1024, 400, kPanorama2),
    Sheet("img/system/ending/ed03.png", 1024, 400, kPanorama2),
    Sheet("img/system/ending/finale_up.png", 1280, 480, kEndingOverlay),
    Sheet("img/system/ending/nalation.png", 840, 894, kNarrationCaptions),

    Sheet("talk/talksystem.png", 1630, 720, kTalkSystem),
    Sheet("talk/backlog.png", 1280, 857, kBacklog),
    Sheet("talk/bg/bg_machihazure.png", 1024, 512, kTalkBackground, "BG 0"),
    Sheet("talk/bg/bg_sitamachi_02.png", 1024, 512, kTalkBackground, "BG 1"),
    Sheet("talk/bg/bg_jouka.png", 1024, 512, kTalkBackground, "BG 2"),
    Sheet("talk/bg/bg_sakaba.png", 1024, 512, kTalkBackground, "BG 3"),
    Sheet("talk/bg/bg_mori_hiru.png", 1024, 512, kTalkBackground, "BG 4"),
    Sheet("talk/bg/bg_mori_yoru.png", 1024, 512, kTalkBackground, "BG 5"),
    Sheet("talk/bg/bg_gurangardian.png", 1024, 512, kTalkBackground, "BG 6"),
    Sheet("talk/bg/bg_traparrow_ajito.png", 1024, 512, kTalkBackground, "BG 7"),
    Sheet("talk/bg/bg_kojiin.png", 1024, 512, kTalkBackground, "BG 8"),
    Sheet("talk/bg/bg_minato.png", 1024, 512, kTalkBackground, "BG 9"),
    Sheet("talk/bg/bg_cave.png", 1024, 512, kTalkBackground, "BG 10"),
    Sheet("talk/bg/bg_bridge.png", 1024, 512, kTalkBackground, "BG 11"),
    Sheet("talk/bg/bg_chika.png", 1024, 512, kTalkBackground, "BG 12"),
    Sheet("talk/bg/bg_kojiin_soto.png", 1024, 512, kTalkBackground, "BG 13"),
    Sheet("talk/bg/bg_sitamachi_03.png", 1024, 512, kTalkBackground, "BG 14"),
    Sheet("talk/bg/bg_mori_hukai.png", 1024, 512, kTalkBackground, "BG 15"),
    Sheet("talk/bg/bg_iseki.png", 1024, 512, kTalkBackground, "BG 16"),
    Sheet("talk/bg/bg_sakaba_jouka.png", 1024, 512, kTalkBackground, "BG 17"),
    Sheet("talk/bg/bg_jounai_rouka.png", 1024, 512, kTalkBackground, "BG 18"),
    Sheet("talk/bg/bg_jounai_gyokuza.png", 1024, 512, kTalkBackground, "BG 19"),
    Sheet("talk/bg/bg_uradoori.png", 1024, 512, kTalkBackground, "BG 20"),
    Sheet("talk/bg/bg_majo.png", 1024, 512, kTalkBackground, "BG 21"),
    Sheet("talk/bg/bg_bridgebakuha.png", 1024, 512, kTalkBackground, "BG 22"),
    Sheet("talk/bg/bg_black.png", 1024, 512, kTalkBlack),
    Sheet("talk/bg/bg_white.png", 1024, 512, kTalkWhite),
};

}  // namespace SheetRects
