// Shared pieces of the graphics device tests: a device on a small headless
// back buffer, vertices and quads, pixel read-back and golden frames.
#pragma once

#include "platform/GfxDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gfxtest {

// A pre-transformed vertex with a diffuse colour and one texture coordinate set.
struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};
constexpr uint32_t kVertexFvf = plat::FVF_XYZRHW | plat::FVF_DIFFUSE | plat::FVF_TEX1;

// An untransformed vertex with a diffuse colour and one texture coordinate set.
struct Vertex3 {
    float x, y, z;
    uint32_t diffuse;
    float u, v;
};
constexpr uint32_t kVertex3Fvf = plat::FVF_XYZ | plat::FVF_DIFFUSE | plat::FVF_TEX1;

struct QuadSpec {
    float left, top, right, bottom;
    uint32_t color = 0xFFFFFFFF;
    float z = 0.5f;
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
};

// Two triangles (top-left, top-right, bottom-right) and (bottom-right,
// bottom-left, top-left): clockwise on the screen, as sprites are drawn.
void AppendQuad(std::vector<Vertex>* out, const QuadSpec& q);

// Pixels as ARGB, row after row.
struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> argb;
    uint32_t At(uint32_t x, uint32_t y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

// Reads any colour render target or lockable surface.
Image ReadSurface(plat::GfxDevice* device, plat::GfxSurface* surface);

// Compares the surface with tests/golden/<name>.png pixel for pixel. With
// MV_UPDATE_GOLDEN=1 in the environment the golden file is written instead.
::testing::AssertionResult MatchesGolden(plat::GfxSurface* surface, const std::string& name);
// The same for a PNG file already written; a match removes the file.
::testing::AssertionResult MatchesGoldenFile(const std::string& writtenPng, const std::string& name);

// Reads a PNG as ARGB; empty on failure.
Image ReadPng(const std::string& path);

// A device on a headless back buffer, with the back buffer at hand.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the device again with other parameters.
    void Recreate(uint32_t width, uint32_t height, plat::Format format, uint32_t flags);

    // A managed texture filled by `pixel(x, y)` (ARGB, packed to the format).
    template <class F>
    plat::GfxRef<plat::GfxTexture> MakeTexture(uint32_t width, uint32_t height, F pixel,
                                               plat::Format format = plat::FMT_A8R8G8B8);
    plat::GfxRef<plat::GfxTexture> FillTexture(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb,
                                               plat::Format format);

    void DrawQuads(const std::vector<QuadSpec>& quads);
    void DrawTriangles(const std::vector<Vertex>& vertices, plat::PrimitiveType type = plat::PT_TRIANGLELIST);
    Image Frame() { return ReadSurface(device.Get(), backBuffer.Get()); }

    plat::GfxRef<plat::GfxSystem> system;
    plat::GfxRef<plat::GfxDevice> device;
    plat::GfxRef<plat::GfxSurface> backBuffer;
    uint32_t width = 64, height = 64;
};

template <class F>
plat::GfxRef<plat::GfxTexture> DeviceTest::MakeTexture(uint32_t w, uint32_t h, F pixel, plat::Format format)
{
    std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            argb[static_cast<size_t>(y) * w + x] = pixel(x, y);
    return FillTexture(w, h, argb, format);
}

}  // namespace gfxtest
