// The fixture of the 2D drawing tests: the texture fixture (engine device
// headless on a 640 x 480 screen, file system, texture and surface modules)
// with the sprite, triangle-list, line and point modules started, and
// helpers to make textures of a given image size, draw a frame and read it.
#pragma once

#include "engine/gfx/CLine2D.h"
#include "engine/gfx/CPoint2D.h"
#include "engine/gfx/CPrimitive2D.h"
#include "engine/gfx/CSprite2D.h"

#include "tests/engine/gfx/TextureTestSupport.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace enginetest {

class Draw2DTest : public TextureTest {
protected:
    void SetUp() override;
    void TearDown() override;

    CSprite2DMgr& Sprites();
    CPrimitive2DMgr& Primitives();
    CLine2DMgr& Lines();
    CPoint2DMgr& Points();

    // An empty managed texture whose image size is width x height, every
    // pixel `argb` (or from `pixel(x, y)`).
    CTexture* MakeTexture(uint32_t width, uint32_t height, uint32_t argb);
    CTexture* MakeTexture(uint32_t width, uint32_t height, const std::function<uint32_t(uint32_t, uint32_t)>& pixel);

    // Clears the back buffer to `clear` (and the depth buffer when one is
    // set), runs `draw` inside a scene and returns the back buffer's pixels.
    std::vector<uint32_t> Frame(const std::function<void()>& draw, uint32_t clear = 0xFF000000);
    uint32_t At(const std::vector<uint32_t>& frame, int x, int y) const { return frame[size_t(y) * 640 + x]; }

    // The vertex buffer's first `count` vertices of `object`, as uploaded.
    std::vector<Vertex2D> Uploaded(CPrimitive2DBase* object, uint32_t count);
};

// A vertex at (x, y, z) with a colour and rhw 1, no texture coordinates.
Vertex2D V(float x, float y, float z = 32767.0f, uint32_t color = 0xFFFFFFFF);

}  // namespace enginetest
