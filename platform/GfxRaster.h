// Turns pre-transformed primitives into pixels: vertex decoding, primitive
// assembly, culling, scan conversion by the top-left rule and interpolation
// of depth, colours and texture coordinates. Internal to the device.
#pragma once

#include "platform/GfxShade.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace plat::gfx {

// Where the parts of a vertex lie, from a flexible vertex format.
struct VertexLayout {
    uint32_t size = 0;
    bool pretransformed = false;
    int32_t diffuse = -1, specular = -1;  // byte offsets, -1 when absent
    uint32_t texCount = 0;
    int32_t tex[8] = {};
    uint8_t texDims[8] = {};
    int32_t fog = -1;  // a float fog factor (vertex-stage output only), -1 when absent
};

// A float and a 32-bit word of a vertex, wherever they lie in memory.
inline float ReadFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

inline uint32_t ReadWord(const uint8_t* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// False when the bits do not describe a vertex.
bool DecodeFvf(uint32_t fvf, VertexLayout* layout);

// The states of one draw call.
struct DrawSetup {
    Pipeline pipeline;
    bool minLinear = false, magLinear = false;
    Rect clip{};  // viewport inside the target
    uint32_t cull = CULL_NONE;
    bool lastPixel = true;
    uint32_t texCoordIndex = 0;
    uint32_t laterTexCoordIndex[kLaterStageCount] = {1, 2, 3};  // of stages 1 to 3
};

// The values a vertex carries into interpolation, in the fixed-point units
// of GfxShade.h: position in subpixels, depth, texel coordinates of stage 0
// and the diffuse and specular channels (blue, green, red, alpha).
// Extended draws add the values of LaterValue after them.
enum Attribute {
    kZ,
    kU,
    kV,
    kDiffuse,
    kSpecular = kDiffuse + 4,
    kLater = kSpecular + 4,
    kAttributeCount = kLater + kLaterValueCount
};

// Attributes before kLater are held in the vertex; an extended draw keeps
// the later ones beside the vertices, `later` pointing at them (null
// otherwise), so that ordinary draws move no more bytes than before.
struct FixedVertex {
    int64_t x, y;
    int64_t a[kLater];
    int64_t* later;
    float rhw;
    bool valid;  // false when a value is not finite or lies outside the guard band
};

// Attribute `at` of a vertex, wherever it is kept.
inline int64_t AttributeOf(const FixedVertex& v, int at) { return at < kLater ? v.a[at] : v.later[at - kLater]; }

// Interpolated values at the first pixel of a span and their steps per pixel.
struct SpanStart {
    int64_t z, dz;
    int64_t u, du, v, dv;
    int64_t diffuse[4], dDiffuse[4];
    int64_t specular[4], dSpecular[4];
};

class Rasterizer {
public:
    void Draw(const DrawSetup& setup, PrimitiveType type, uint32_t primitiveCount, const uint8_t* vertices,
              uint32_t stride, const VertexLayout& layout);

    // Off makes every pixel go through the generic span (tests compare both).
    void SetFastPaths(bool on) { fastPaths_ = on; }

private:
    std::vector<FixedVertex> vertices_;
    std::vector<int64_t> later_;  // kLaterValueCount a vertex, for extended draws
    bool fastPaths_ = true;
};

// Vertex count of `count` primitives of a type; 0 for an unknown type.
uint32_t VertexCount(PrimitiveType type, uint32_t count);

// The three vertex indices of triangle k of a list, strip or fan. Odd
// triangles of a strip are turned so that all keep the strip's winding.
void TriangleIndices(PrimitiveType type, uint32_t k, uint32_t out[3]);

}  // namespace plat::gfx
