/*
 * Validates one sheet table before anything is painted from it and stops at the first fault, with
 * a message naming the sheet. CheckSheet tests the path, count and image size first, then walks
 * the cells in table order, testing each rectangle against the image and each cell against those
 * before it. On the way it gathers the furthest right and bottom edges, which at the end must
 * equal the image size. The order of the cells matters, because a part may only lie on a cell
 * listed earlier.
 */
#include "tools/mvsample/SheetCheck.h"

#include <algorithm>
#include <cstring>

namespace mvsample {

using SheetRects::Cell;
using SheetRects::Rect;

namespace {

// Names a rectangle for a message, such as cell "key" 3 (48,0,16,16). The index is left out for a
// single rectangle numbered 0, where it would tell nothing.
std::string Describe(const Cell& cell, int index)
{
    const Rect r = cell.At(index);
    std::string s = std::string("cell \"") + cell.name + "\"";
    if (cell.Count() > 1 || cell.first != 0)
        s += " " + std::to_string(index);
    return s + " (" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," +
           std::to_string(r.h) + ")";
}

// Shared edges count as inside: in an image 64 wide, x 60 with w 4 ends at 64 and passes, while x
// 61 ends at 65 and fails.
bool Contains(const Rect& outer, const Rect& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

}  // namespace

bool CheckSheet(const SheetRects::Sheet& sheet, std::string* error)
{
    // Built before the path is tested, so the null case needs its own text here.
    const std::string where = std::string(sheet.path ? sheet.path : "(no path)") + ": ";
    if (!sheet.path || !*sheet.path || sheet.count <= 0) {
        *error = where + "a sheet needs a path and at least one rectangle";
        return false;
    }
    if (sheet.width <= 0 || sheet.height <= 0 || sheet.width > kMaxImageSide || sheet.height > kMaxImageSide) {
        *error = where + "the image is " + std::to_string(sheet.width) + " x " + std::to_string(sheet.height) +
                 "; each side must be 1 to " + std::to_string(kMaxImageSide);
        return false;
    }
    const Rect image{0, 0, sheet.width, sheet.height};
    int right = 0, bottom = 0;
    for (int i = 0; i < sheet.count; ++i) {
        const Cell& cell = sheet.cells[i];
        // Tested before the rectangles are walked: with no columns or rows the loop below could
        // have nothing to check.
        if (cell.columns < 1 || cell.rows < 1 || cell.stepX < 0 || cell.stepY < 0) {
            *error = where + "cell \"" + cell.name + "\" repeats a negative number of times or steps backwards";
            return false;
        }
        for (int k = 0; k < cell.Count(); ++k) {
            const int index = cell.first + k;
            const Rect r = cell.At(index);
            if (r.w <= 0 || r.h <= 0) {
                *error = where + Describe(cell, index) + " has no size";
                return false;
            }
            if (!Contains(image, r)) {
                *error = where + Describe(cell, index) + " lies outside the " + std::to_string(sheet.width) + " x " +
                         std::to_string(sheet.height) + " image";
                return false;
            }
            right = std::max(right, r.x + r.w);
            bottom = std::max(bottom, r.y + r.h);
            // A part paints nothing itself, so one rectangle of an earlier cell that is not a part
            // must hold it whole; two neighbours that cover it only together do not count.
            if (cell.look == SheetRects::Look::Part) {
                bool covered = false;
                for (int j = 0; j < i && !covered; ++j)
                    for (int m = 0; m < sheet.cells[j].Count() && !covered; ++m)
                        covered = sheet.cells[j].look != SheetRects::Look::Part &&
                                  Contains(sheet.cells[j].At(sheet.cells[j].first + m), r);
                if (!covered) {
                    *error = where + Describe(cell, index) + " is a part of no cell painted before it";
                    return false;
                }
            }
        }
        for (int j = 0; j < i; ++j) {
            const Cell& other = sheet.cells[j];
            // The index ranges overlap. Indices 0 to 3 and 3 to 4 meet, since 3 < 4 and 0 < 5, and
            // the larger first index, 3, is the one reported; a cell starting at 4 would not meet
            // the first.
            const bool meet = cell.first < other.first + other.Count() && other.first < cell.first + cell.Count();
            if (std::strcmp(cell.name, other.name) == 0 && meet) {
                *error = where + "two rectangles are named \"" + cell.name + "\" with the same index: " +
                         Describe(other, std::max(cell.first, other.first)) + " and " +
                         Describe(cell, std::max(cell.first, other.first));
                return false;
            }
        }
    }
    // Each rectangle already lies inside the image, so a difference here means the image is larger
    // than its rectangles need.
    if (right != sheet.width || bottom != sheet.height) {
        *error = where + "the image is " + std::to_string(sheet.width) + " x " + std::to_string(sheet.height) +
                 " but its rectangles need " + std::to_string(right) + " x " + std::to_string(bottom);
        return false;
    }
    return true;
}

}  // namespace mvsample
