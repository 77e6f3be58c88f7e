/*
 * Builds a fixed scene of textured quads for benchmarks to draw, with texels computed from their
 * coordinates so that each run gets the same pictures. ReferenceFrame lists the quads by group,
 * Triangles turns one group into vertices ready to draw, and Report divides the measured time by
 * the area that CoveredPixels adds up.
 */
#include "bench/ReferenceFrame.h"

namespace benchframe {
namespace {

// Xor-shifts and odd multipliers spread each input bit over the word, so neighbouring coordinates
// give unlike colours. Zero stays zero.
uint32_t Hash(uint32_t v)
{
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    return v ^ (v >> 16);
}

// Each 8 x 8 block has one opaque colour; the two masks hold its channels between 0x40 and 0x7F.
uint32_t Background(int x, int y) { return 0xFF000000u | (Hash(static_cast<uint32_t>(x / 8 + y / 8 * 4096)) & 0x7F7F7F) | 0x404040; }
uint32_t Sprite(int x, int y) { return 0xFF000000u | (Hash(static_cast<uint32_t>(x + y * 256)) & 0xFFFFFF); }
// Round figures on a transparent sheet: the alpha test drops their corners.
uint32_t Figure(int x, int y)
{
    // A disc of radius 28 about (30, 30) in each 64 x 64 cell: (30, 57) gives 729, under 784, and
    // is solid; (0, 0) gives 1800 and is clear.
    const int cx = x % 64 - 30, cy = y % 64 - 30;
    return cx * cx + cy * cy < 28 * 28 ? 0xFF000000u | (Hash(static_cast<uint32_t>(x + y * 512)) & 0xFFFFFF) : 0;
}
uint32_t Panel(int x, int y) { return 0xC0000000u | ((x ^ y) & 0x3F) * 0x010101u | 0x203050; }
// Glyph cells: strokes of solid texels on transparent ground, softened at the edges.
uint32_t Glyph(int x, int y)
{
    // Texels of a 3 x 3 block share one hash, whose low two bits choose solid for 0, half alpha
    // for 1 and clear for 2 and 3.
    const uint32_t h = Hash(static_cast<uint32_t>(x / 3 + y / 3 * 400));
    const uint32_t a = (h & 3) == 0 ? 0xFF : (h & 3) == 1 ? 0x80 : 0;
    return a << 24 | 0xFFFFFF;
}

}  // namespace

std::vector<Group> ReferenceFrame()
{
    std::vector<Group> groups(5);
    groups[0] = {2048, 1024, Background, {{0, 0, kWidth, kHeight, 0, 0, 2048, 1024, 0xFFFFFFFF}}};
    groups[1] = {256, 256, Sprite, {}};
    // 22 columns by 12 rows: the last quad, i = 263, starts at (1218, 660) and ends at (1278,
    // 720). Columns step by 58 and so overlap by two pixels.
    for (int i = 0; i < 264; ++i)
        groups[1].quads.push_back({static_cast<float>(i % 22 * 58), static_cast<float>(i / 22 * 60), 60, 60,
                                   static_cast<float>(i % 4 * 60), static_cast<float>(i / 4 % 4 * 60), 60, 60,
                                   0x80FFFFFF});
    groups[2] = {512, 512, Figure, {}};
    for (int i = 0; i < 40; ++i)
        groups[2].quads.push_back({static_cast<float>(20 + i % 10 * 124), static_cast<float>(30 + i / 10 * 170), 60,
                                   61, static_cast<float>(i % 8 * 64), static_cast<float>(i / 8 * 64), 60, 61,
                                   0xFFFFFFFF});
    groups[3] = {1024, 1024, Panel, {}};
    for (int i = 0; i < 6; ++i)
        groups[3].quads.push_back({static_cast<float>(20 + i % 3 * 420), static_cast<float>(60 + i / 3 * 420), 400,
                                   100, 0, static_cast<float>(i * 100), 400, 100, 0xFFFFFFFF});
    groups[4] = {1024, 1024, Glyph, {}};
    // 51 cells of 20 texels take 1020 of the sheet's 1024, so the source wraps to a new row after
    // 51 glyphs, the screen after 40.
    for (int i = 0; i < 400; ++i)
        groups[4].quads.push_back({static_cast<float>(40 + i % 40 * 30), static_cast<float>(200 + i / 40 * 44), 20, 20,
                                   static_cast<float>(i % 51 * 20), static_cast<float>(i / 51 * 20), 20, 20,
                                   0xFF202020});
    return groups;
}

// Sums quad areas, so overlaps and texels the alpha test drops count too: the reference frame
// gives 2,418,400, about 2.6 screens.
int64_t CoveredPixels(const std::vector<Group>& groups)
{
    int64_t pixels = 0;
    for (const Group& g : groups)
        for (const Quad& q : g.quads)
            pixels += static_cast<int64_t>(q.w) * static_cast<int64_t>(q.h);
    return pixels;
}

void Report(benchmark::State& state, const std::vector<Group>& groups)
{
    state.counters["px"] = static_cast<double>(CoveredPixels(groups));
    // The rate multiplies by the iterations and divides by the time; kInvert turns pixels per
    // second into seconds per pixel.
    state.counters["per_px"] = benchmark::Counter(static_cast<double>(CoveredPixels(groups)),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

std::vector<Vertex> Triangles(const Group& g)
{
    std::vector<Vertex> out;
    for (const Quad& q : g.quads) {
        // Pixel edges moved half a pixel up and left, as the engine's sprites are.
        const float l = q.x - 0.5f, t = q.y - 0.5f, r = l + q.w, b = t + q.h;
        // Texture coordinates are not shifted with the edges: where pixel centres lie on whole
        // coordinates, pixel q.x is half a pixel inside the edge and samples the centre of texel
        // q.u when drawn one to one.
        const float u0 = q.u / g.textureWidth, v0 = q.v / g.textureHeight;
        const float u1 = (q.u + q.tw) / g.textureWidth, v1 = (q.v + q.th) / g.textureHeight;
        const Vertex tl{l, t, 0.5f, 1, q.color, u0, v0}, tr{r, t, 0.5f, 1, q.color, u1, v0};
        const Vertex br{r, b, 0.5f, 1, q.color, u1, v1}, bl{l, b, 0.5f, 1, q.color, u0, v1};
        out.insert(out.end(), {tl, tr, br, br, bl, tl});
    }
    return out;
}


}  // namespace benchframe
