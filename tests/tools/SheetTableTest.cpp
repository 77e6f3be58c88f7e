// The shared table of sheet rectangles, and the generator's refusal of
// tables it cannot paint faithfully.
#include "game/shell/SheetRects.h"
#include "tools/mvsample/SheetCheck.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace SheetRects;

namespace {

// The drawing code's compile-time lookups, including rows that continue
// elsewhere under the same name.
static_assert(At(kTitleSystem, "entry", 2).y == 545 + 2 * 45);
static_assert(At(kTitleSystem, "entry hi", 4).x == 732);
static_assert(At(kMainCommand, "ptr").x == 1966 && At(kMainCommand, "ptr").w == 52);
static_assert(At(kMainCommand, "cmd hi", 21).y == 30 * 20);
static_assert(At(kChapterTitleFont, "plate", 12).y == 1800 && At(kChapterTitleFont, "plate", 13).x == 580);
static_assert(At(kChapterTitleFont, "plate", 20).y == 7 * 150);
static_assert(At(kSave, "badge2", 7).x == 1281 + 36 && At(kSave, "badge2", 7).y == 481 + 49);
// Index 23 must land five steps of 38 to the right and three steps of 42 down, at (1510,980).
static_assert(At(kHensei, "talk", 23).x == 1320 + 38 * 5 && At(kHensei, "talk", 23).y == 854 + 42 * 3);
static_assert(At(kFaceNarazumono, "face", 4).y == 1000 && At(kFaceNarazumono, "face", 18).x == 400);
static_assert(At(kStatusIcon, "mark", 2).x == 57);

TEST(SheetTable, EverySheetIsSoundAndEveryPathOnce)
{
    std::set<std::string> paths;
    // EXPECT rather than ASSERT lets the loop go on, so one run reports every faulty sheet. The
    // set's insert returns false in its second member when the path was already there.
    for (const Sheet& sheet : kSheets) {
        std::string error;
        EXPECT_TRUE(mvsample::CheckSheet(sheet, &error)) << error;
        EXPECT_TRUE(paths.insert(sheet.path).second) << sheet.path;
    }
    // 65 shared slots but the grid (drawn from the stage tables), 44 images of
    // the screens' loaders, 27 of the talk scenes.
    EXPECT_EQ(paths.size(), 64u + 44u + 27u);
}

// Small tables, each with one fault.
constexpr Cell kOutside[] = {Cell("a", 0, 0, 10, 10), Cell("b", 5, 5, 10, 10)};
// One zero side is enough for refusal, even though the other side is 5.
constexpr Cell kNoSize[] = {Cell("a", 0, 0, 10, 10), Cell("b", 0, 0, 0, 5)};
constexpr Cell kNegative[] = {Cell("a", 0, 0, 10, 10), Cell("b", 2, 2, -3, 4)};
constexpr Cell kNegativeOrigin[] = {Cell("a", 0, 0, 10, 10), Cell("b", -1, 2, 3, 4)};
// One pixel over the limit of 4096. The sheet is declared 4097 wide as well, so the rectangle fits
// it and only the limit is broken.
constexpr Cell kHuge[] = {Cell("a", 0, 0, 4097, 10)};
// Across(2, 5) takes indices 0 and 1, and From(1) gives the second row index 1 again. The
// rectangles themselves do not overlap.
constexpr Cell kTwice[] = {Cell("a", 0, 0, 5, 5).Across(2, 5), Cell("a", 0, 5, 5, 5).From(1)};
// The same layout numbered from 2, so the indices 0, 1 and 2 are distinct and the table is
// accepted.
constexpr Cell kTwiceOk[] = {Cell("a", 0, 0, 5, 5).Across(2, 5), Cell("a", 0, 5, 5, 5).From(2)};
constexpr Cell kLarger[] = {Cell("a", 0, 0, 8, 8)};
// "a" covers x 0 to 4 and the part starts at x 5: they touch but share no pixel.
constexpr Cell kStray[] = {Cell("a", 0, 0, 5, 5), Cell("b", 5, 0, 5, 5).As(Look::Part)};
constexpr Cell kPart[] = {Cell("a", 0, 0, 10, 10), Cell("b", 5, 0, 5, 5).As(Look::Part)};
// The steps go from x 4 to x 0, and both rectangles fit the 9-pixel width, so the negative step is
// the only reason to refuse.
constexpr Cell kBackwards[] = {Cell("a", 4, 0, 5, 5).Across(2, -4)};

TEST(SheetTable, RefusalsNameTheSheetAndTheRectangle)
{
    struct Case {
        Sheet sheet;
        const char* expected;  // empty: accepted
    };
    const Case cases[] = {
        {Sheet("t/outside.png", 10, 10, kOutside), "cell \"b\" (5,5,10,10) lies outside the 10 x 10 image"},
        {Sheet("t/nosize.png", 10, 10, kNoSize), "cell \"b\" (0,0,0,5) has no size"},
        {Sheet("t/negative.png", 10, 10, kNegative), "cell \"b\" (2,2,-3,4) has no size"},
        {Sheet("t/origin.png", 10, 10, kNegativeOrigin), "cell \"b\" (-1,2,3,4) lies outside"},
        {Sheet("t/huge.png", 4097, 10, kHuge), "each side must be 1 to 4096"},
        {Sheet("t/twice.png", 10, 10, kTwice), "two rectangles are named \"a\" with the same index"},
        {Sheet("t/twiceok.png", 10, 10, kTwiceOk), ""},
        {Sheet("t/larger.png", 10, 8, kLarger), "the image is 10 x 8 but its rectangles need 8 x 8"},
        {Sheet("t/stray.png", 10, 5, kStray), "cell \"b\" (5,0,5,5) is a part of no cell painted before it"},
        {Sheet("t/part.png", 10, 10, kPart), ""},
        {Sheet("t/back.png", 9, 5, kBackwards), "steps backwards"},
    };
    for (const Case& c : cases) {
        std::string error;
        const bool ok = mvsample::CheckSheet(c.sheet, &error);
        // An empty expected text means the sheet must pass. This line alone catches a good sheet
        // that is refused, because the search below finds an empty text in any message.
        EXPECT_EQ(ok, c.expected[0] == '\0') << c.sheet.path << ": " << error;
        if (!ok) {
            EXPECT_NE(error.find(c.sheet.path), std::string::npos) << error;
            // A substring search, so an entry may give just the telling fragment of the message,
            // as "steps backwards" does.
            EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        }
    }
}

}  // namespace
