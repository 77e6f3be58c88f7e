// Where the slot grid stands on the 1280 x 720 screen: the twelve boxes of a
// page in three columns of four, the two buttons of the load menu, and the
// cursor's target on each. The menus' update (the copy source's box) and
// their drawing read the same table.
#pragma once

namespace savemenu {

constexpr int kBoxesPerColumn = 4;
constexpr int kBoxCount = 12;
constexpr int kDeleteButton = 12;
constexpr int kCopyButton = 13;

struct GridPoint {
    int x, y;
};

// Top-left corner of each box, by column and by row.
constexpr int kBoxColumnX[] = {87, 477, 867};
constexpr int kBoxRowY[] = {74, 179, 284, 389};
// The cursor's target on a box, by column and by row, and on the buttons.
constexpr int kCursorColumnX[] = {73, 463, 853};
constexpr int kCursorRowY[] = {63, 168, 273, 378};
constexpr GridPoint kDeleteButtonCursor = {420, 510};
constexpr GridPoint kCopyButtonCursor = {808, 510};

// A cursor index that names one of the page's boxes (not a button, not a
// value from outside the grid).
constexpr bool IsBox(int cursor) { return cursor >= 0 && cursor < kBoxCount; }

// A page number brought into 0 to lastPage by wrapping (a lastPage below 0
// counts as one page).
constexpr int WrapPage(int page, int lastPage)
{
    const int pages = lastPage >= 0 ? lastPage + 1 : 1;
    const int wrapped = page % pages;
    return wrapped < 0 ? wrapped + pages : wrapped;
}

// Box `index` (0-11) of the page.
constexpr GridPoint BoxPosition(int index)
{
    return {kBoxColumnX[index / kBoxesPerColumn], kBoxRowY[index % kBoxesPerColumn]};
}

}  // namespace savemenu
