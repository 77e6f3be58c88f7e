/*
 * Paints a sheet's table into a canvas, cell by cell in table order, so later cells lie over
 * earlier ones. For each rectangle PaintInstance picks a hue from the seed and a key, turns it
 * into colours by the cell's look, paints the special looks by their own routes, and gives the
 * rest a fill, a frame and, where there is room, a label. LabelWords makes the label's words and
 * DrawLabel finds the largest size at which they fit. What was painted is recorded for a caller
 * that asks for it.
 */
#include "tools/mvsample/SheetPainter.h"

#include "tools/mvsample/LabelFont.h"
#include "tools/mvsample/Rng.h"

#include <algorithm>

namespace mvsample {

using SheetRects::Cell;
using SheetRects::Look;
using SheetRects::Sheet;

namespace {

// Rectangles smaller than this on either side get no label.
constexpr int kLabelMinSide = 16;
constexpr int kMaxLabelScale = 4;

struct Colours {
    Rgba fill, border, text;
};

// The hue varies from one rectangle to another while the look fixes saturation and brightness, so
// cells of one look stay alike. Outline and Hollow have no fill, and White and Black ignore the
// hue.
Colours ColoursFor(Look look, int hue)
{
    switch (look) {
    case Look::Light: return {FromHsv(hue, 40, 250), FromHsv(hue, 220, 150), {16, 16, 16, 255}};
    case Look::Dark: return {FromHsv(hue, 150, 70), FromHsv(hue, 160, 230), {240, 240, 240, 255}};
    case Look::Dim: return {FromHsv(hue, 160, 50), FromHsv(hue, 160, 110), FromHsv(hue, 80, 140)};
    case Look::Translucent: return {FromHsv(hue, 120, 60, 0x90), FromHsv(hue, 200, 230), {240, 240, 240, 255}};
    case Look::Outline:
    case Look::Hollow: return {kTransparent, FromHsv(hue, 200, 240), FromHsv(hue, 200, 240)};
    case Look::Digit: return {FromHsv(hue, 60, 245), FromHsv(hue, 220, 130), {16, 16, 16, 255}};
    case Look::White: return {kOpaqueWhite, kOpaqueWhite, kOpaqueWhite};
    case Look::Black: return {kOpaqueBlack, kOpaqueBlack, kOpaqueBlack};
    default: return {FromHsv(hue, 110, 215), FromHsv(hue, 255, 110), {16, 16, 16, 255}};
    }
}

// "a/b/title.png" gives "title". The directory is cut first, so a dot in its name cannot be taken
// for the extension; only the last dot counts, so "x.y.png" gives "x.y".
std::string Stem(const char* path)
{
    std::string p(path);
    const size_t slash = p.rfind('/');
    if (slash != std::string::npos)
        p = p.substr(slash + 1);
    const size_t dot = p.rfind('.');
    return dot == std::string::npos ? p : p.substr(0, dot);
}

// Falls back from the cell's name to the sheet's label and then to the file's stem, and tells
// repeated rectangles apart by their own label or, failing that, their index.
std::string Title(const Sheet& sheet, const Cell& cell, int index)
{
    std::string name = cell.name;
    if (name.empty())
        name = sheet.label ? sheet.label : Stem(sheet.path);
    // Here `labels` holds one entry per rectangle, counted from cell.first: with first 5, index 7
    // takes entry 2.
    if (cell.labels)
        return name + " " + cell.labels[index - cell.first];
    if (cell.Count() > 1 || cell.first != 0)
        return name + " " + std::to_string(index);
    return name;
}

// Words of up to `perLine` characters packed into lines; false when a word
// is longer than a line.
bool Wrap(const std::vector<std::string>& words, size_t perLine, std::vector<std::string>* lines)
{
    lines->clear();
    for (const std::string& w : words) {
        if (w.size() > perLine)
            return false;
        // The 1 is the joining space. With 8 characters a line, "cell" and "3" make "cell 3";
        // adding "10,20" would need 12, so it starts a new line.
        if (!lines->empty() && lines->back().size() + 1 + w.size() <= perLine)
            lines->back() += " " + w;
        else
            lines->push_back(w);
    }
    return true;
}

// A fresh generator for each key, so a hue from 0 to 359 depends on the seed and the key and not
// on what was painted before.
int Hue(uint64_t seed, const std::string& key) { return static_cast<int>(Rng(seed, key).Below(360)); }

// A figure standing in its cell: a head over a body, bobbing with the frame.
void PaintFigure(Canvas* canvas, const Box& r, int frame, Rgba body, const std::string& label)
{
    // Frames 0 to 3 give 0, 1, 2, 1, a step down and back; later frames stay at 0.
    const int bob = (frame == 1 || frame == 3) ? 1 : frame == 2 ? 2 : 0;
    const int headSide = r.w / 3;
    const Box head{r.x + (r.w - headSide) / 2, r.y + 3 + bob, headSide, headSide};
    // The body starts one pixel up into the head, so no gap shows. Its height of r.h - headSide -
    // 14 ends it at r.h - 12 + bob, so even at bob 2 it stops at r.h - 10, above the label's top
    // at r.h - 9.
    const Box torso{r.x + r.w / 4, head.y + headSide - 1, r.w / 2, r.h - headSide - 14};
    canvas->Ellipse(torso, body);
    // Lighter than the body by 60 a channel, capped at 255 because a larger sum would wrap round
    // in eight bits and turn dark.
    canvas->Ellipse(head, {static_cast<uint8_t>(std::min(255, body.r + 60)),
                           static_cast<uint8_t>(std::min(255, body.g + 60)),
                           static_cast<uint8_t>(std::min(255, body.b + 60)), 255});
    DrawLabel(canvas, {r.x + 1, r.y + r.h - 9, r.w - 2, 8}, {label}, {16, 16, 16, 255}, 1);
}

void PaintRing(Canvas* canvas, const Box& r, Rgba colour, const std::string& label)
{
    const int outer = std::min(r.w, r.h) / 2 - 1;
    // A 64 by 64 cell has an outer radius of 31 and an inner one of 23, so the band is 8 wide and
    // the notch takes its minimum of 4.
    const int inner = outer * 3 / 4;
    canvas->Ring(r, outer, inner, colour);
    // A notch at the top shows how far the ring has turned.
    const int notch = std::max(4, (outer - inner) / 2);
    canvas->Fill({r.x + r.w / 2 - notch / 2, r.y + 1 + (outer - inner - notch) / 2, notch, notch}, kOpaqueWhite);
    // The largest square inside a circle has a side of about 1.41 times the radius; 4/3 stays
    // below that, so an inner radius of 23 gives 30 and the corners keep off the band.
    const int side = inner * 4 / 3;  // a square inside the hole
    DrawLabel(canvas, {r.x + (r.w - side) / 2, r.y + (r.h - side) / 2, side, side}, {label}, colour, kMaxLabelScale);
}

void PaintInstance(Canvas* canvas, const Sheet& sheet, const Cell& cell, int index, uint64_t seed,
                   PaintedCell* out)
{
    const SheetRects::Rect rr = cell.At(index);
    const Box r{rr.x, rr.y, rr.w, rr.h};
    out->cell = &cell;
    out->index = index;
    out->rect = r;
    out->bordered = false;
    out->label = {};
    // A part shows what an earlier cell painted there, so only its record is filled in, with no
    // border or label.
    if (cell.look == Look::Part)
        return;

    // Figures take their colour from the unit alone, so a unit looks the same
    // on every sheet that draws it; everything else from its own rectangle.
    // A figure's unit is its row's label (frames run across), or the cell's
    // name (frames run through the whole cell).
    const int local = index - cell.first;
    const bool figure = cell.look == Look::Figure;
    // For figures `labels` holds one entry per row, unlike in Title. With 3 columns, local index 7
    // is row 2, frame 1.
    const std::string unit = cell.labels ? cell.labels[local / cell.columns] : cell.name;
    const int frame = cell.labels ? local % cell.columns : local;
    const int hue = figure ? Hue(seed, "unit " + unit)
                           : Hue(seed, std::string(sheet.path) + "|" + cell.name + "|" + std::to_string(index));
    Colours c = ColoursFor(cell.look, hue);
    // A colour of 0 means none is given. Any other replaces fill and border, while the text keeps
    // the look's colour.
    if (cell.color) {
        c.fill = c.border = FromArgb(cell.color);
    }

    switch (cell.look) {
    case Look::Figure:
        PaintFigure(canvas, r, frame, c.fill, unit + " " + std::to_string(frame));
        return;
    case Look::Ring:
        PaintRing(canvas, r, c.fill, Title(sheet, cell, index));
        return;
    case Look::Glow:
        canvas->Glow(r, {0x60, 0x50, 0x30, 0xFF});
        return;
    case Look::White:
    case Look::Black:
        canvas->Fill(r, c.fill);
        return;
    default:
        break;
    }

    canvas->Fill(r, c.fill);
    canvas->Frame(r, c.border, cell.look == Look::Hollow ? 3 : 1);
    out->bordered = true;
    out->border = c.border;
    const Box room{r.x + 2, r.y + 2, r.w - 4, r.h - 4};
    if (cell.look == Look::Digit) {
        // Without labels the digit is the last one of the index itself, not of its place in the
        // cell, so index 10 shows 0.
        const std::string digit = cell.labels ? cell.labels[index - cell.first] : std::to_string(index % 10);
        out->label = DrawLabel(canvas, room, {digit}, c.text, 8);
        return;
    }
    // These keep their fill and border but go without a label.
    if (cell.look == Look::Swatch || r.w < kLabelMinSide || r.h < kLabelMinSide)
        return;
    // Painted before the label so that the text lies over the face.
    if (cell.look == Look::Portrait) {
        const Box face{r.x + r.w / 4, r.y + r.h / 8, r.w / 2, r.h / 2};
        canvas->Ellipse(face, FromHsv(hue, 50, 250));
    }
    out->label = DrawLabel(canvas, room, LabelWords(sheet, cell, index), c.text, kMaxLabelScale);
}

}  // namespace

std::vector<std::string> LabelWords(const Sheet& sheet, const Cell& cell, int index)
{
    const SheetRects::Rect r = cell.At(index);
    std::vector<std::string> words;
    const std::string title = Title(sheet, cell, index);
    for (size_t start = 0; start < title.size();) {
        // A title without a further space ends at its own size, which makes this the last round.
        // Runs of spaces give no empty words, since a word is kept only when space > start.
        const size_t space = std::min(title.find(' ', start), title.size());
        if (space > start)
            words.push_back(title.substr(start, space - start));
        start = space + 1;
    }
    // The numbers come last because DrawLabel drops words from the end: the size goes first, then
    // the position, and the title's words survive longest.
    words.push_back(std::to_string(r.x) + "," + std::to_string(r.y));
    words.push_back(std::to_string(r.w) + "x" + std::to_string(r.h));
    return words;
}

Box DrawLabel(Canvas* canvas, const Box& room, const std::vector<std::string>& words, Rgba colour, int maxScale)
{
    if (room.Empty())
        return {};
    std::vector<std::string> kept = words;
    std::vector<std::string> lines;
    while (!kept.empty()) {
        // All scales are tried before a word is dropped, so a complete label at scale 1 wins over
        // a shorter one drawn larger.
        for (int scale = maxScale; scale >= 1; --scale) {
            // Counts unscaled columns plus one: a room 60 wide at scale 4 offers 16 to divide by
            // the glyph advance. A result of 0 means not even one character fits.
            const int perLine = (room.w / scale + 1) / kGlyphAdvance;
            if (perLine <= 0 || !Wrap(kept, static_cast<size_t>(perLine), &lines))
                continue;
            const int height = Canvas::TextHeight(lines.size(), scale);
            if (height > room.h)
                continue;
            size_t longest = 0;
            for (const std::string& l : lines)
                longest = std::max(longest, l.size());
            // As wide as the longest line. The lines are centred one by one in the same room, so
            // the box encloses the shorter ones too.
            const Box box{room.x + (room.w - Canvas::TextWidth(longest, scale)) / 2, room.y + (room.h - height) / 2,
                          Canvas::TextWidth(longest, scale), height};
            for (size_t i = 0; i < lines.size(); ++i) {
                const int x = room.x + (room.w - Canvas::TextWidth(lines[i].size(), scale)) / 2;
                canvas->Text(x, box.y + static_cast<int>(i) * kLineHeight * scale, lines[i], scale, colour);
            }
            return box;
        }
        kept.pop_back();
    }
    return {};
}

// Appends one record per rectangle to `painted` when it is given, parts included, without clearing
// what it already holds.
Canvas PaintSheet(const Sheet& sheet, uint64_t seed, std::vector<PaintedCell>* painted)
{
    Canvas canvas(sheet.width, sheet.height);
    for (int i = 0; i < sheet.count; ++i) {
        const Cell& cell = sheet.cells[i];
        for (int k = 0; k < cell.Count(); ++k) {
            PaintedCell p;
            PaintInstance(&canvas, sheet, cell, cell.first + k, seed, &p);
            if (painted)
                painted->push_back(p);
        }
    }
    // Greys the finished picture as a whole, so the border colours recorded in `painted` are those
    // from before this step.
    if (sheet.style == SheetRects::SheetStyle::Greyed)
        canvas.Grey({0, 0, canvas.Width(), canvas.Height()});
    return canvas;
}

}  // namespace mvsample
