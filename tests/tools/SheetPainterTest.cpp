// The placeholder pictures: every rectangle's border carries the rectangle's
// own colour, its label stays inside it, and nothing is painted where no
// rectangle lies; on a small table of every look and on every real sheet.
#include "tools/mvsample/SheetPainter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SheetRects;
using mvsample::Box;
using mvsample::Canvas;
using mvsample::PaintedCell;
using mvsample::Rgba;

namespace {

bool Contains(const Box& b, int x, int y) { return x >= b.x && y >= b.y && x < b.x + b.w && y < b.y + b.h; }

bool Meet(const Box& a, const Box& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Checks one painted sheet; returns the number of rectangles whose border
// was checked.
int CheckPainted(const Sheet& sheet, const Canvas& canvas, const std::vector<PaintedCell>& painted)
{
    int checked = 0;
    std::vector<uint8_t> covered(static_cast<size_t>(canvas.Width()) * canvas.Height(), 0);
    for (size_t i = 0; i < painted.size(); ++i) {
        const PaintedCell& p = painted[i];
        const Box r = p.rect;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                covered[static_cast<size_t>(y) * canvas.Width() + x] = 1;
        if (!p.label.Empty()) {
            const Box inside{r.x + 1, r.y + 1, r.w - 2, r.h - 2};
            EXPECT_TRUE(p.label.Inside(inside)) << sheet.path << " " << p.cell->name << " " << p.index;
        }
        if (!p.bordered || sheet.style == SheetStyle::Greyed)
            continue;
        // Pixels that a later rectangle paints over are not this one's.
        std::vector<Box> later;
        for (size_t j = i + 1; j < painted.size(); ++j)
            if (painted[j].cell->look != Look::Part && Meet(painted[j].rect, r))
                later.push_back(painted[j].rect);
        const auto own = [&](int x, int y) {
            for (const Box& b : later)
                if (Contains(b, x, y))
                    return false;
            return true;
        };
        bool all = true;
        for (int x = r.x; x < r.x + r.w; ++x)
            for (int y : {r.y, r.y + r.h - 1})
                if (own(x, y) && canvas.Get(x, y) != p.border)
                    all = false;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x : {r.x, r.x + r.w - 1})
                if (own(x, y) && canvas.Get(x, y) != p.border)
                    all = false;
        EXPECT_TRUE(all) << sheet.path << ": the border of " << p.cell->name << " " << p.index;
        ++checked;
    }
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x)
            if (!covered[static_cast<size_t>(y) * canvas.Width() + x] && canvas.Get(x, y).a != 0) {
                ADD_FAILURE() << sheet.path << ": painted outside every rectangle at " << x << "," << y;
                return checked;
            }
    return checked;
}

constexpr const char* kNames[] = {"one", "two"};
constexpr Cell kEveryLook[] = {
    Cell("mid", 0, 0, 120, 40),
    Cell("light", 120, 0, 120, 40).As(Look::Light),
    Cell("dark", 0, 40, 120, 40).As(Look::Dark),
    Cell("dim", 120, 40, 120, 40).As(Look::Dim),
    Cell("half", 0, 80, 60, 60).As(Look::Translucent),
    Cell("over", 60, 80, 60, 60).As(Look::Outline),
    Cell("cursor", 120, 80, 60, 60).As(Look::Hollow),
    Cell("digit", 180, 80, 19, 28).Across(3, 20).As(Look::Digit),
    Cell("thin", 180, 110, 1, 6).Across(2, 2).As(Look::Swatch).Color(0xFF30C030),
    Cell("tiny", 190, 110, 12, 12),
    Cell("named", 0, 140, 100, 30).Across(2, 100).Labels(kNames),
    Cell("white", 200, 140, 40, 30).As(Look::White),
    Cell("black", 200, 140, 20, 20).As(Look::Black),
    Cell("corner", 200, 140, 10, 10).As(Look::Part),
};

TEST(SheetPainter, EveryLookOnASmallSheet)
{
    const Sheet sheet("t/looks.png", 240, 170, kEveryLook);
    std::vector<PaintedCell> painted;
    const Canvas canvas = mvsample::PaintSheet(sheet, 1, &painted);
    ASSERT_EQ(painted.size(), 18u);
    EXPECT_EQ(CheckPainted(sheet, canvas, painted), 15);

    const auto find = [&](const char* name, int index = 0) -> const PaintedCell& {
        for (const PaintedCell& p : painted)
            if (std::string(p.cell->name) == name && p.index == index)
                return p;
        throw std::runtime_error(name);
    };
    // Labels where they fit, none on rectangles under 16 pixels.
    EXPECT_FALSE(find("mid").label.Empty());
    EXPECT_FALSE(find("digit", 2).label.Empty());
    EXPECT_TRUE(find("tiny").label.Empty());
    EXPECT_TRUE(find("thin", 1).label.Empty());
    // Swatches are their colour throughout; white and black are pure and
    // unlabelled; outlines and frames are transparent inside.
    EXPECT_EQ(canvas.Get(182, 113), (Rgba{0x30, 0xC0, 0x30, 0xFF}));
    EXPECT_EQ(canvas.Get(239, 169), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(canvas.Get(219, 159), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(canvas.Get(200, 140), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(canvas.Get(62, 82).a, 0);
    EXPECT_EQ(canvas.Get(124, 84).a, 0);
    EXPECT_EQ(canvas.Get(10, 85).a, 0x90);
    // Every rectangle has a border colour of its own.
    EXPECT_NE(find("mid").border, find("light").border);
    EXPECT_NE(find("named", 0).border, find("named", 1).border);
}

TEST(SheetPainter, EveryRealSheet)
{
    int checked = 0;
    for (const Sheet& sheet : kSheets) {
        std::vector<PaintedCell> painted;
        const Canvas canvas = mvsample::PaintSheet(sheet, 1, &painted);
        ASSERT_EQ(canvas.Width(), sheet.width);
        ASSERT_EQ(canvas.Height(), sheet.height);
        checked += CheckPainted(sheet, canvas, painted);
    }
    EXPECT_GT(checked, 800);
}

TEST(SheetPainter, TheSeedChangesTheColoursOnly)
{
    const Sheet sheet("t/looks.png", 240, 170, kEveryLook);
    std::vector<PaintedCell> a, b;
    const Canvas one = mvsample::PaintSheet(sheet, 1, &a);
    const Canvas again = mvsample::PaintSheet(sheet, 1, nullptr);
    const Canvas other = mvsample::PaintSheet(sheet, 2, &b);
    EXPECT_EQ(one.Pixels(), again.Pixels());
    EXPECT_NE(one.Pixels(), other.Pixels());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].rect.x, b[i].rect.x);
}

TEST(SheetPainter, LabelsWrapShrinkAndDropWordsToFit)
{
    Canvas canvas(200, 100);
    const Rgba ink{1, 2, 3, 255};
    // Three words on one line at scale 2: 10 characters of 12 pixels.
    Box box = mvsample::DrawLabel(&canvas, {0, 0, 200, 100}, {"ab", "cd", "efgh"}, ink, 2);
    EXPECT_EQ(box.w, (10 * 6 - 1) * 2);
    EXPECT_EQ(box.h, 7 * 2);
    // Too narrow for one line: wrapped between words.
    box = mvsample::DrawLabel(&canvas, {0, 0, 24, 40}, {"ab", "cd"}, ink, 1);
    EXPECT_EQ(box.h, 15);
    EXPECT_TRUE(box.Inside({0, 0, 24, 40}));
    // A word wider than the room is dropped from the end.
    box = mvsample::DrawLabel(&canvas, {0, 0, 30, 8}, {"ab", "1966,0"}, ink, 1);
    EXPECT_EQ(box.w, 11);
    // Nothing fits.
    EXPECT_TRUE(mvsample::DrawLabel(&canvas, {0, 0, 4, 4}, {"ab"}, ink, 1).Empty());
}

}  // namespace
