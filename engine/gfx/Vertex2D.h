// The screen-space vertices of the 2D drawers. Requests are built as the
// largest layout (four texture-coordinate pairs); an object stores only the
// leading part its vertex format uses.
#pragma once

#include "engine/gfx/KestaRect.h"

#include <cstdint>

// x, y in screen pixels, z the depth, rhw, the diffuse colour and four
// (u, v) pairs: 52 bytes.
struct Vertex2D {
    float x, y, z, rhw;
    KestaColor diffuse;
    float uv[4][2];
};
static_assert(sizeof(Vertex2D) == 52, "the largest 2D vertex layout is 52 bytes");

// A corner of a triangle request: u, v in pixels of stage 0's image; rhw is
// not read.
struct SpriteVertex2D {
    float x, y, z, rhw;
    KestaColor diffuse;
    float u, v;
};

namespace Kesta2D {

// Request depths run from 0 to 65535, 32767 the middle; times this gives the
// device's depth 0 to 1.
constexpr float kDepthScale = 1.5259022e-05f;
constexpr float kDepthMax = 65535.0f;
constexpr float kDepthMiddle = 32767.0f;

// The vertex size and device vertex format of an object with `sets`
// texture-coordinate sets (0 to 4).
constexpr uint32_t VertexSize(uint32_t sets) { return 20 + 8 * sets; }
constexpr uint32_t VertexFormat(uint32_t sets) { return 0x044u | (sets << 8); }

}  // namespace Kesta2D

// from + (to - from) * t for positions and texture coordinates; each colour
// channel the same in single precision, truncated toward zero.
void LerpVertex2D(const Vertex2D& from, const Vertex2D& to, Vertex2D* out, float t);
