// Vertex programs: native code that stands in for the device's programmable
// vertex stage. The device decodes each vertex through the bound vertex
// declaration into inputs by usage, runs the bound program over a batch of
// them and sends what it writes (clip-space position, colour 0, texture
// coordinate sets 0 and 1, fog factor) through clipping, the divide and the
// viewport, as it does with transformed fixed-function vertices.
#pragma once

#include "platform/GfxDevice.h"

#include <cstdint>

namespace plat {

// Where a decoded element lands: two usage indices (0 and 1) per usage.
enum VertexInputSlot : uint32_t {
    VIN_POSITION0,
    VIN_POSITION1,
    VIN_NORMAL0,
    VIN_NORMAL1,
    VIN_TANGENT0,
    VIN_TANGENT1,
    VIN_BINORMAL0,
    VIN_BINORMAL1,
    VIN_BLENDWEIGHT0,
    VIN_BLENDWEIGHT1,
    VIN_BLENDINDICES0,
    VIN_BLENDINDICES1,
    VIN_COLOR0,
    VIN_COLOR1,
    VIN_TEXCOORD0,
    VIN_TEXCOORD1,
    VIN_COUNT
};

constexpr uint32_t VertexInputBit(VertexInputSlot slot) { return 1u << slot; }

// One vertex as a program reads it. Components the declaration does not
// give read (0, 0, 0, 1); a D3DCOLOR element reads red, green, blue, alpha
// in 0 to 1; blend indices read the element's four bytes in byte order.
struct VertexProgramInput {
    float v[VIN_COUNT][4];
};

// What a program writes for one vertex. The device clamps the colour to 0..1.
struct VertexProgramOutput {
    float position[4];  // clip space
    float color[4];     // red, green, blue, alpha
    float tex0[2];
    float tex1[3];
    float fog;          // 1: no fog, 0: all fog colour
};

class GfxVertexProgram : public GfxObject {
public:
    // The input slots the program reads (VertexInputBit of each); only those
    // are decoded.
    virtual uint32_t InputMask() = 0;
    // Runs the program over `count` vertices with the constants it holds.
    virtual void Run(const VertexProgramInput* in, VertexProgramOutput* out, uint32_t count) = 0;
};

}  // namespace plat
