// The battle maps' backgrounds (stage/mapNN_*.png) and the cell grid drawn
// over them (img/system/main/grid.png), painted from the stage tables.
//
// A map of W x H cells lies in its background with a margin of three cells:
// cell (x, y) covers (180 + 60x, 180 + 60y, 60, 60), and the background is
// max(1280, 60W + 540) x max(720, 60H + 360), exactly what the map view's
// clamped scroll reads.
#include "tools/mvsample/Modules.h"
#include "tools/mvsample/PngWriter.h"
#include "tools/mvsample/SheetCheck.h"
#include "tools/mvsample/StageTable.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace mvsample {
namespace {

constexpr int kCell = 60;
constexpr int kMargin = 3 * kCell;

int BackgroundWidth(int cells) { return std::max(1280, kCell * cells + 540); }
int BackgroundHeight(int cells) { return std::max(720, kCell * cells + 360); }

// The three pictures of a map differ in their tint.
enum class Variant { Normal, Hard, Second };

struct Tint {
    Rgba ground;
    int hueShift;
};

Tint TintOf(Variant v)
{
    switch (v) {
    case Variant::Hard: return {{0x44, 0x24, 0x24, 255}, 330};
    case Variant::Second: return {{0x20, 0x2C, 0x4C, 255}, 200};
    default: return {{0x30, 0x32, 0x36, 255}, 0};
    }
}

// The colour of a cell by its chip: map objects by kind, events alike.
Rgba ChipColour(int chip, int hueShift)
{
    int hue = 0, sat = 90, val = 90;
    switch (chip) {
    case 0: hue = 40, sat = 30, val = 70; break;     // plain
    case 1: hue = 110, sat = 150, val = 120; break;  // grass
    case 2: hue = 30, sat = 80, val = 150; break;    // pillar
    case 3: hue = 50, sat = 170, val = 130; break;   // field
    case 100: hue = 0, sat = 0, val = 110; break;    // wall
    case 101: hue = 0, sat = 0, val = 170; break;    // high wall
    case 102: hue = 240, sat = 120, val = 30; break; // hole
    default: hue = (chip * 47) % 360, sat = 200, val = 190; break;  // events
    }
    return FromHsv(hue + hueShift, sat, val);
}

std::string Two(int n)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

Box CellBox(int x, int y) { return {kMargin + kCell * x, kMargin + kCell * y, kCell, kCell}; }

Canvas PaintMap(const StageTable& s, Variant variant, const std::string& title)
{
    const Tint tint = TintOf(variant);
    Canvas c(BackgroundWidth(s.width), BackgroundHeight(s.height));
    c.Fill({0, 0, c.Width(), c.Height()}, tint.ground);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const Box b = CellBox(x, y);
            const Rgba fill = ChipColour(s.Chip(x, y), tint.hueShift);
            c.Fill(b, fill);
            c.Frame(b, {static_cast<uint8_t>(fill.r * 3 / 4), static_cast<uint8_t>(fill.g * 3 / 4),
                        static_cast<uint8_t>(fill.b * 3 / 4), 255});
            if (s.Chip(x, y) >= 200)
                c.Text(b.x + 4, b.y + b.h - 11, std::to_string(s.Chip(x, y)), 1, {255, 255, 255, 255});
            if (x % 5 == 0 && y % 5 == 0)
                c.Text(b.x + 4, b.y + 4, std::to_string(x) + "," + std::to_string(y), 1, {255, 255, 255, 255});
        }
    c.Text(12, 12, title, 4, {230, 230, 230, 255});
    return c;
}

// The upper layer: transparent but for a mark on the tall cells and a label.
Canvas PaintUpper(const StageTable& s, const std::string& title)
{
    Canvas c(BackgroundWidth(s.width), BackgroundHeight(s.height));
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const int chip = s.Chip(x, y);
            if (chip == 2 || chip == 101) {
                const Box b = CellBox(x, y);
                c.Fill({b.x + 15, b.y + 2, 30, 16}, {0x90, 0xC8, 0x70, 0xE0});
                c.Frame({b.x + 15, b.y + 2, 30, 16}, {0x30, 0x50, 0x20, 0xFF});
            }
        }
    c.Text(12, 60, title, 3, {0xF0, 0xF0, 0x90, 0xFF});
    return c;
}

// Lines one pixel wide along every cell border of the largest map.
Canvas PaintGrid(int width, int height)
{
    Canvas c(width, height);
    const Rgba line{0xE6, 0xE6, 0xE6, 0xFF};
    for (int x = kMargin; x < width; x += kCell)
        c.Fill({x, 0, 1, height}, line);
    for (int y = kMargin; y < height; y += kCell)
        c.Fill({0, y, width, 1}, line);
    return c;
}

void AddImage(std::vector<MemberPlan>* plans, const std::string& path, int w, int h,
              std::function<Canvas()> paint)
{
    MemberPlan p;
    p.path = path;
    p.type = "png";
    p.width = w;
    p.height = h;
    p.make = [paint](Bytes* out, std::string* err) { return EncodePng(paint(), out, err); };
    plans->push_back(std::move(p));
}

}  // namespace

bool PlanStageImages(const Context& context, std::vector<MemberPlan>* plans, std::string* error)
{
    auto stages = std::make_shared<std::vector<StageTable>>();
    if (!ReadStageTables(context.stages, stages.get(), error))
        return false;
    // One background per image number; stages sharing one must agree on it.
    std::map<int, const StageTable*> byImage;
    for (const StageTable& s : *stages) {
        const auto [it, fresh] = byImage.emplace(s.image, &s);
        if (!fresh && (it->second->width != s.width || it->second->height != s.height || it->second->chips != s.chips)) {
            *error = s.name + ": image " + std::to_string(s.image) + " is also the background of " +
                     it->second->name + ", whose map differs";
            return false;
        }
    }
    int gridW = 0, gridH = 0;
    for (const auto& [image, stage] : byImage) {
        const StageTable* s = stage;
        const int w = BackgroundWidth(s->width), h = BackgroundHeight(s->height);
        gridW = std::max(gridW, w);
        gridH = std::max(gridH, h);
        const std::string nn = Two(image);
        const std::string size = std::to_string(s->width) + "x" + std::to_string(s->height);
        // The tables outlive the plans' functions: the shared pointer keeps them.
        const auto keep = stages;
        AddImage(plans, "stage/map" + nn + "_n.png", w, h,
                 [s, nn, size, keep] { return PaintMap(*s, Variant::Normal, "map" + nn + " n " + size); });
        AddImage(plans, "stage/map" + nn + "_n_up.png", w, h,
                 [s, nn, keep] { return PaintUpper(*s, "map" + nn + " up"); });
        if (image == 10)
            AddImage(plans, "stage/map10_h.png", w, h,
                     [s, size, keep] { return PaintMap(*s, Variant::Hard, "map10 h " + size); });
        if (image == 20)
            AddImage(plans, "stage/map20_n2.png", w, h,
                     [s, size, keep] { return PaintMap(*s, Variant::Second, "map20 n2 " + size); });
    }
    if (gridW > kMaxImageSide || gridH > kMaxImageSide) {
        *error = "the largest map needs a background above 4096 pixels";
        return false;
    }
    AddImage(plans, "img/system/main/grid.png", gridW, gridH, [gridW, gridH] { return PaintGrid(gridW, gridH); });
    return true;
}

}  // namespace mvsample
