// The reference frame of the graphics device benchmarks: 1280 x 720 pixels
// of quads in five groups, each group one texture and one triangle list.
//   one opaque full-screen quad from a 2048 x 1024 texture,
//   264 quads of 60 x 60 from a 256 x 256 texture at half alpha,
//   40 alpha-tested quads of 60 x 61 from a 512 x 512 sheet,
//   6 blended panels of 400 x 100 from a 1024 x 1024 texture,
//   400 glyph quads of 20 x 20 from a 1024 x 1024 sheet.
// The smaller quads take their texels one to one from sheet regions, as the
// game's sprites do.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace benchframe {

constexpr int kWidth = 1280, kHeight = 720;

struct Quad {
    float x, y, w, h;     // screen pixels
    float u, v, tw, th;   // texture pixels
    uint32_t color;       // ARGB
};

struct Group {
    int textureWidth, textureHeight;
    uint32_t (*texel)(int x, int y);
    std::vector<Quad> quads;
};

std::vector<Group> ReferenceFrame();
int64_t CoveredPixels(const std::vector<Group>& groups);
// The covered pixels and the time per covered pixel as counters.
void Report(benchmark::State& state, const std::vector<Group>& groups);

// A pre-transformed vertex with one texture coordinate set.
struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};

// Two triangles a quad, clockwise on the screen, with the pixel edges moved
// half a pixel up and left as the engine's sprites are.
std::vector<Vertex> Triangles(const Group& g);

}  // namespace benchframe
