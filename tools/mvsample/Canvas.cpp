/*
 * Draws shapes and text into a byte buffer of four bytes a pixel, row after row from the top.
 * Writing goes through two doors: Set, which drops a pixel outside the image, and Fill, which
 * clips its box once and then writes without further checks. Frames and glyphs are built from
 * Fill, while the round shapes test every pixel of their box by its distance from the centre and
 * hand the hits to Set. Colours replace what was there and are not blended, so the order of calls
 * decides what stays visible.
 */
#include "tools/mvsample/Canvas.h"

#include "tools/mvsample/LabelFont.h"

#include <algorithm>

namespace mvsample {

// The hue circle is cut into six regions of 60 degrees; in each, one channel is at v, one at p,
// and the third moves between them as q (falling) or t (rising). Hue 90 at full saturation and
// value is region 1 with rest 30 * 255 / 60 = 127, so q is 128 and the colour is {128, 255, 0}.
Rgba FromHsv(int hue, int saturation, int value, uint8_t alpha)
{
    // % keeps the sign of its left side, so the second step brings negative hues into range: -30
    // becomes 330.
    hue = ((hue % 360) + 360) % 360;
    const int region = hue / 60;
    const int rest = (hue % 60) * 255 / 60;
    const uint8_t v = static_cast<uint8_t>(value);
    const uint8_t p = static_cast<uint8_t>(value * (255 - saturation) / 255);
    const uint8_t q = static_cast<uint8_t>(value * (255 - saturation * rest / 255) / 255);
    const uint8_t t = static_cast<uint8_t>(value * (255 - saturation * (255 - rest) / 255) / 255);
    switch (region) {
    case 0: return {v, t, p, alpha};
    case 1: return {q, v, p, alpha};
    case 2: return {p, v, t, alpha};
    case 3: return {p, q, v, alpha};
    case 4: return {t, p, v, alpha};
    default: return {v, p, q, alpha};
    }
}

// The weights add up to 256, so the shift by 8 brings white back to exactly 255.
int Luma(Rgba c) { return (c.r * 77 + c.g * 150 + c.b * 29) >> 8; }

Canvas::Canvas(int width, int height)
    : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height * 4, 0)
{
}

Rgba Canvas::Get(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return kTransparent;
    const uint8_t* p = &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Canvas::Set(int x, int y, Rgba c)
{
    // The shape loops pass coordinates without clipping and rely on this test.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    uint8_t* p = &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

// Cuts the box to its overlap with the image: x -3 and width 10 become x 0 and width 7. A box
// wholly outside ends with a width or height of 0 or less and gives false; the box is rewritten
// either way.
bool Canvas::Clip(Box* box) const
{
    const int x0 = std::max(box->x, 0), y0 = std::max(box->y, 0);
    const int x1 = std::min(box->x + box->w, m_width), y1 = std::min(box->y + box->h, m_height);
    *box = {x0, y0, x1 - x0, y1 - y0};
    return !box->Empty();
}

void Canvas::Fill(const Box& box, Rgba c)
{
    Box b = box;
    if (!Clip(&b))
        return;
    for (int y = b.y; y < b.y + b.h; ++y) {
        uint8_t* p = &m_pixels[(static_cast<size_t>(y) * m_width + b.x) * 4];
        for (int x = 0; x < b.w; ++x, p += 4) {
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
}

void Canvas::Frame(const Box& box, Rgba c, int thickness)
{
    // Each pass draws a one-pixel outline one step further in. The two size tests stop it when
    // nothing is left inside: a 5 by 5 box takes passes 0, 1 and 2 and is then full, however large
    // the thickness.
    for (int k = 0; k < thickness && 2 * k < box.w && 2 * k < box.h; ++k) {
        const Box b{box.x + k, box.y + k, box.w - 2 * k, box.h - 2 * k};
        Fill({b.x, b.y, b.w, 1}, c);
        Fill({b.x, b.y + b.h - 1, b.w, 1}, c);
        Fill({b.x, b.y, 1, b.h}, c);
        Fill({b.x + b.w - 1, b.y, 1, b.h}, c);
    }
}

namespace {

// Twice the distance of pixel (x, y)'s centre from the box's centre, per
// axis, so every figure is symmetric about the box's centre.
struct Centre {
    // Doubling keeps half-pixel centres in whole numbers: a box at 0 of width 4 has cx2 4, so its
    // pixels lie at -3, -1, 1 and 3.
    int cx2, cy2;
    explicit Centre(const Box& b) : cx2(2 * b.x + b.w), cy2(2 * b.y + b.h) {}
    int64_t Dx(int x) const { return 2 * x + 1 - cx2; }
    int64_t Dy(int y) const { return 2 * y + 1 - cy2; }
};

}  // namespace

void Canvas::Ellipse(const Box& box, Rgba c)
{
    const Centre o(box);
    // The ellipse test is multiplied through by both squared axes, which avoids division. In a 4
    // by 4 box the corner gives 144 + 144 against 256 and stays out, while its neighbour gives 16
    // + 144 and is drawn.
    const int64_t a = box.w, b = box.h;  // the semi-axes, doubled
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x)
            if (o.Dx(x) * o.Dx(x) * b * b + o.Dy(y) * o.Dy(y) * a * a <= a * a * b * b)
                Set(x, y, c);
}

void Canvas::Ring(const Box& box, int outerRadius, int innerRadius, Rgba c)
{
    const Centre o(box);
    // The factor 4 matches the doubled distances once squared. Both edges belong to the band, and
    // the loops stay in the box, so a radius beyond half its size is cut off.
    const int64_t outer = 4ll * outerRadius * outerRadius, inner = 4ll * innerRadius * innerRadius;
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x) {
            const int64_t d = o.Dx(x) * o.Dx(x) + o.Dy(y) * o.Dy(y);
            if (d <= outer && d >= inner)
                Set(x, y, c);
        }
}

void Canvas::Glow(const Box& box, Rgba c)
{
    const Centre o(box);
    const int64_t radius = std::min(box.w, box.h);  // doubled, like the distances
    const int64_t r2 = radius * radius;
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x) {
            const int64_t d = o.Dx(x) * o.Dx(x) + o.Dy(y) * o.Dy(y);
            // Pixels at or beyond the radius keep what they had. This also keeps the division
            // below from ever seeing r2 as 0.
            if (d >= r2)
                continue;
            const int64_t k = 255 - d * 255 / r2;  // 255 at the centre, 0 at the edge
            Set(x, y, {static_cast<uint8_t>(c.r * k / 255), static_cast<uint8_t>(c.g * k / 255),
                       static_cast<uint8_t>(c.b * k / 255), static_cast<uint8_t>(c.a * k / 255)});
        }
}

void Canvas::Text(int x, int y, const std::string& text, int scale, Rgba c)
{
    for (size_t i = 0; i < text.size(); ++i) {
        // Each byte is one glyph row, with bit 0x10 as its leftmost column and lower bits further
        // right; a set bit becomes a square of `scale` pixels.
        const uint8_t* rows = LabelGlyph(text[i]);
        const int gx = x + static_cast<int>(i) * kGlyphAdvance * scale;
        for (int r = 0; r < kGlyphHeight; ++r)
            for (int k = 0; k < kGlyphWidth; ++k)
                if (rows[r] & (0x10 >> k))
                    Fill({gx + k * scale, y + r * scale, scale, scale}, c);
    }
}

int Canvas::TextWidth(size_t characters, int scale)
{
    // The last character's advance is shortened by one font pixel, as no glyph follows it. Without
    // the test, zero characters would give a negative width.
    return characters == 0 ? 0 : (static_cast<int>(characters) * kGlyphAdvance - 1) * scale;
}

int Canvas::TextHeight(size_t lines, int scale)
{
    return lines == 0 ? 0 : (static_cast<int>(lines) * kLineHeight - 1) * scale;
}

void Canvas::Grey(const Box& box)
{
    Box b = box;
    if (!Clip(&b))
        return;
    for (int y = b.y; y < b.y + b.h; ++y)
        for (int x = b.x; x < b.x + b.w; ++x) {
            const Rgba c = Get(x, y);
            // Squeezes the grey into 32 to 223: black gives 32, and white gives 191 + 32.
            const uint8_t l = static_cast<uint8_t>(Luma(c) * 3 / 4 + 32);
            Set(x, y, {l, l, l, c.a});
        }
}

}  // namespace mvsample
