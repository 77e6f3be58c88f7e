// An RGBA image in memory (8 bits a channel, rows top to bottom), with the
// few drawing operations the placeholder pictures need. Everything is
// integer arithmetic and clipped to the image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvsample {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;

    friend bool operator==(Rgba x, Rgba y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
    friend bool operator!=(Rgba x, Rgba y) { return !(x == y); }
};

constexpr Rgba kTransparent{0, 0, 0, 0};
constexpr Rgba kOpaqueBlack{0, 0, 0, 255};
constexpr Rgba kOpaqueWhite{255, 255, 255, 255};

// An ARGB word as a colour.
constexpr Rgba FromArgb(uint32_t argb)
{
    return {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb),
            static_cast<uint8_t>(argb >> 24)};
}

// Hue 0-359, saturation and value 0-255, alpha: an integer HSV conversion.
Rgba FromHsv(int hue, int saturation, int value, uint8_t alpha = 255);

// 0-255: how light a colour looks (integer luma).
int Luma(Rgba c);

struct Box {
    int x = 0, y = 0, w = 0, h = 0;

    bool Empty() const { return w <= 0 || h <= 0; }
    bool Inside(const Box& outer) const
    {
        return x >= outer.x && y >= outer.y && x + w <= outer.x + outer.w && y + h <= outer.y + outer.h;
    }
};

class Canvas {
public:
    Canvas(int width, int height);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::vector<uint8_t>& Pixels() const { return m_pixels; }

    Rgba Get(int x, int y) const;
    void Set(int x, int y, Rgba c);

    void Fill(const Box& box, Rgba c);
    // A frame of `thickness` pixels just inside the box.
    void Frame(const Box& box, Rgba c, int thickness = 1);
    // Every pixel whose centre lies within the ellipse inscribed in the box.
    void Ellipse(const Box& box, Rgba c);
    // The band between two circles about the box's centre: radii in pixels.
    void Ring(const Box& box, int outerRadius, int innerRadius, Rgba c);
    // A radial blob: `c` at the centre fading to transparent at the radius.
    void Glow(const Box& box, Rgba c);

    // Text in the label font, `scale` pixels a font pixel, one line; the
    // first glyph's top-left corner at (x, y).
    void Text(int x, int y, const std::string& text, int scale, Rgba c);
    static int TextWidth(size_t characters, int scale);
    static int TextHeight(size_t lines, int scale);

    // Every pixel of the box turned to its grey level, alpha kept.
    void Grey(const Box& box);

private:
    bool Clip(Box* box) const;

    int m_width;
    int m_height;
    std::vector<uint8_t> m_pixels;
};

}  // namespace mvsample
