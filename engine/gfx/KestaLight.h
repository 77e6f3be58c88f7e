// The engine's four lights and their packing for the mesh shaders.
#pragma once

#include "platform/GfxTypes.h"

#include <cstdint>

struct KestaColorValue {
    float r, g, b, a;
};

// Light types, as the device numbers them.
enum KestaLightType : uint32_t {
    LIGHT_POINT = 1,
    LIGHT_SPOT = 2,
    LIGHT_DIRECTIONAL = 3,
};

// One light in the device's layout.
struct KestaLightRecord {
    uint32_t type;
    KestaColorValue diffuse;
    KestaColorValue specular;
    KestaColorValue ambient;
    plat::Vector3 position;
    plat::Vector3 direction;
    float range;
    float falloff;
    float attenuation0;
    float attenuation1;
    float attenuation2;
    float theta;
    float phi;
};

struct KestaLightTable {
    static constexpr int kCount = 4;
    KestaLightRecord lights[kCount];
    uint8_t enabled[kCount];
    KestaColorValue globalAmbient;
};

// The block the mesh shaders bind as one parameter.
struct KestaLightShaderParameter {
    uint32_t enabled[4];
    uint32_t directional[4];
    float attenuation[4];
    float position[4][4];
    float direction[4][4];
    float diffuse[4][4];
    float specular[4];
    float ambient[4];
};
static_assert(sizeof(KestaLightShaderParameter) == 272, "the shaders read 272 bytes");

namespace KestaLight {

// Every light zero except ambient (1, 1, 1, 0), range 100 and the three
// attenuation factors 0.1, all four off; global ambient 0.
bool Initialize();

// The module's lights packed for the shaders.
void GetShaderParameter(KestaLightShaderParameter* out);

// Packs any light table: the block is zeroed, the per-light entries filled
// for enabled lights only, then light 0's specular and the global ambient.
void PackShaderParameter(const KestaLightTable& table, KestaLightShaderParameter* out);

}  // namespace KestaLight
