// The request vertex of the 3D primitives, and the five vertex kinds an
// object stores: the leading bytes of a request, position, diffuse colour
// and 0 to 4 texture-coordinate pairs.
#pragma once

#include <cstdint>

struct KestaVertex3D {
    float x, y, z;      // object space
    uint32_t color;     // 0xAARRGGBB
    float uv[4][2];     // stages 0 to 3
};
static_assert(sizeof(KestaVertex3D) == 48, "requests advance 48 bytes a vertex");

namespace Kesta3DVertex {

// Kinds 0 to 4: the number of texture-coordinate pairs.
constexpr uint32_t kKindCount = 5;

// Bytes of one vertex of a kind, and its device vertex format (position,
// diffuse, `kind` texture sets).
constexpr uint32_t Size(uint32_t kind) { return 16 + 8 * kind; }
constexpr uint32_t Format(uint32_t kind) { return 0x042u | (kind << 8); }

}  // namespace Kesta3DVertex
