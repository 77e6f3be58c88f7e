// The eighteen particle-effect files of the effect table and their shared
// particle sheet: each effect a burst of its own colour, spread and motion,
// with its slot number shown in the middle, so a frame tells them apart.
#include "tools/mvsample/Canvas.h"
#include "tools/mvsample/Modules.h"
#include "tools/mvsample/PngWriter.h"

#include "platform/PlatParticle.h"

#include <algorithm>
#include <cmath>

namespace mvsample {

namespace {

// The index in this table is the slot number the rest of the code works with: it picks the file
// name, the colour, the motion and the printed label. Moving a name therefore gives its file
// another look and number, and a changed name changes the member's path, which must match the
// inventory exactly.
const char* const kEffectNames[] = {
    "cure",       "plSword",        "plDugger", "plPachinko", "plArrow", "plAxe",
    "plKnightSword", "plLance",     "plRibonOnemore", "plRibon", "plFire", "plWind",
    "plIce",      "enMagic",        "plBadStatus", "plTachi", "EnShock", "EnDream",
};
// Must equal the number of names above, since PlanEffects indexes the table with every slot below
// it.
constexpr int kEffectCount = 18;
const char* const kSheetPath = "effect/particles.png";
constexpr int kSheetWidth = 256, kSheetHeight = 128;
constexpr int kShapeSide = 32;
constexpr int kLabelWidth = 32, kLabelHeight = 16, kLabelTop = 64;

// Eight labels of 32 pixels fill the 256-pixel width, and 18 slots take three rows, ending at 64 +
// 48 = 112 of 128. Slot 10, for example, lies at x 64, y 80.
Box LabelBox(int slot) { return Box{kLabelWidth * (slot % 8), kLabelTop + kLabelHeight * (slot / 8), kLabelWidth, kLabelHeight}; }

// Four white shapes along the top (dot, ring, square, glow) and the slot
// labels below; the effects tint them.
Canvas PaintParticleSheet()
{
    Canvas c(kSheetWidth, kSheetHeight);
    const Rgba white{255, 255, 255, 255};
    c.Ellipse(Box{4, 4, 24, 24}, white);
    c.Ring(Box{kShapeSide, 0, kShapeSide, kShapeSide}, 14, 9, white);
    c.Fill(Box{2 * kShapeSide + 8, 8, 16, 16}, white);
    c.Glow(Box{3 * kShapeSide, 0, kShapeSide, kShapeSide}, white);
    for (int slot = 0; slot < kEffectCount; ++slot) {
        const Box b = LabelBox(slot);
        const std::string text = std::to_string(slot);
        c.Text(b.x + (b.w - Canvas::TextWidth(text.size(), 1)) / 2, b.y + (b.h - Canvas::TextHeight(1, 1)) / 2, text,
               1, white);
    }
    return c;
}

uint32_t Hue(int slot, uint32_t alpha)
{
    // Evenly spread hues, fully saturated.
    const float h = static_cast<float>(slot) / kEffectCount * 6.0f;
    // The channel between the two extremes rises and falls over each pair of sectors. Slot 4 gives
    // h = 1.33 and x = 0.67, so sector 1 has red 0.67 and green 1, which become 191, 255 and 64.
    const float x = 1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f);
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
    case 0: r = 1, g = x; break;
    case 1: r = x, g = 1; break;
    case 2: g = 1, b = x; break;
    case 3: g = x, b = 1; break;
    case 4: r = x, b = 1; break;
    default: r = 1, b = x; break;
    }
    auto channel = [](float v) { return static_cast<uint32_t>(std::lround(64.0f + 191.0f * v)); };
    return (alpha << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

plat::fx::EffectDesc EffectOf(int slot)
{
    plat::fx::EffectDesc d;
    d.sheet = kSheetPath;
    plat::fx::EmitterDesc burst;
    burst.count = 16 + 2 * slot;
    burst.life = 24 + slot;
    burst.speed = 0.12f + 0.01f * static_cast<float>(slot % 6);
    // Widens by 10 a slot and reaches the cap at slot 16; slot 17 would otherwise get 190.
    burst.spread = std::min(20.0f + 10.0f * static_cast<float>(slot), 180.0f);
    burst.gravity = (slot % 3 == 0) ? 0.004f : (slot % 3 == 1 ? -0.002f : 0.0f);
    burst.sizeStart = 1.0f + 0.05f * static_cast<float>(slot % 5);
    burst.sizeEnd = 0.25f;
    burst.colorStart = Hue(slot, 255);
    // The end colour is the hue five slots on, wrapping past the last (slot 15 takes slot 2's),
    // with alpha 0 so that the particles fade out.
    burst.colorEnd = Hue((slot + 5) % kEffectCount, 0);
    burst.spin = static_cast<float>((slot % 4) * 6);
    burst.blend = slot % 2 == 0 ? plat::fx::BlendMode::Add : plat::fx::BlendMode::Alpha;
    // Picks one of the four cells along the sheet's top, in the order PaintParticleSheet draws
    // them.
    const int shape = slot % 4;
    burst.rect[0] = kShapeSide * shape, burst.rect[1] = 0, burst.rect[2] = kShapeSide, burst.rect[3] = kShapeSide;
    d.emitters.push_back(burst);

    plat::fx::EmitterDesc label;
    label.count = 1;
    // Longer than the longest burst life, 24 + 17 = 41, so the number outlasts the burst.
    label.life = 45;
    label.sizeStart = label.sizeEnd = 2.0f;
    label.colorStart = 0xFFFFFFFFu;
    label.colorEnd = 0x80FFFFFFu;
    const Box b = LabelBox(slot);
    label.rect[0] = b.x, label.rect[1] = b.y, label.rect[2] = b.w, label.rect[3] = b.h;
    d.emitters.push_back(label);
    return d;
}

}  // namespace

bool PlanEffects(const Context&, std::vector<MemberPlan>* plans, std::string*)
{
    MemberPlan sheet;
    sheet.path = kSheetPath;
    sheet.type = "png";
    sheet.access = Access::Handle;
    sheet.width = kSheetWidth;
    sheet.height = kSheetHeight;
    sheet.make = [](Bytes* out, std::string* err) { return EncodePng(PaintParticleSheet(), out, err); };
    plans->push_back(sheet);
    for (int slot = 0; slot < kEffectCount; ++slot) {
        MemberPlan p;
        p.path = std::string("effect/") + kEffectNames[slot] + ".efk";
        p.type = "efk";
        p.access = Access::Handle;
        // The slot is captured by value because MakeMembers calls this after the loop has ended,
        // possibly on another thread.
        p.make = [slot](Bytes* out, std::string*) {
            const std::string text = plat::fx::WriteEffect(EffectOf(slot));
            out->assign(text.begin(), text.end());
            return true;
        };
        plans->push_back(p);
    }
    return true;
}

}  // namespace mvsample
