/*
 * Holds the module's light table and flattens it, or a table passed in, into the block the mesh
 * shaders read.
 */
#include "engine/gfx/KestaLight.h"

#include <cstring>

namespace KestaLight {
namespace {

KestaLightTable g_table;

void CopyColor(float (&out)[4], const KestaColorValue& c)
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// x, y, z and a w of 1, for positions and directions alike.
void CopyPoint(float (&out)[4], const plat::Vector3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = 1.0f;
}

}  // namespace

bool Initialize()
{
    g_table = KestaLightTable{};
    for (KestaLightRecord& light : g_table.lights) {
        light.ambient = KestaColorValue{1.0f, 1.0f, 1.0f, 0.0f};
        light.range = 100.0f;
        light.attenuation0 = light.attenuation1 = light.attenuation2 = 0.1f;
    }
    return true;
}

void GetShaderParameter(KestaLightShaderParameter* out) { PackShaderParameter(g_table, out); }

void PackShaderParameter(const KestaLightTable& table, KestaLightShaderParameter* out)
{
    std::memset(out, 0, sizeof *out);
    for (int i = 0; i < KestaLightTable::kCount; ++i) {
        // Entries keep their light's index: with only light 2 on, entry 2 is filled and 0, 1 and 3
        // stay zero.
        if (!table.enabled[i])
            continue;
        const KestaLightRecord& light = table.lights[i];
        out->enabled[i] = 1;
        out->directional[i] = light.type == LIGHT_DIRECTIONAL ? 1 : 0;
        // Of the three factors only this one is packed; range, falloff and the cone angles are not
        // passed on either.
        out->attenuation[i] = light.attenuation1;
        CopyPoint(out->position[i], light.position);
        CopyPoint(out->direction[i], light.direction);
        CopyColor(out->diffuse[i], light.diffuse);
    }
    // Read whether or not light 0 is enabled, since the block has one specular colour for all four
    // lights.
    CopyColor(out->specular, table.lights[0].specular);
    CopyColor(out->ambient, table.globalAmbient);
}

}  // namespace KestaLight
