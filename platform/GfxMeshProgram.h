// The native vertex programs of the engine's mesh effects: one per option
// set (geometry, light count, texture-coordinate mode, weights per vertex),
// each carrying out the effect's lighting, extrusion, morphing, skinning,
// fog, colour and coordinate steps in float, in the order the effect text
// states them. The effect stand-in (GfxEffect.h) binds the program of the
// set its text names and hands it the parameter values.
#pragma once

#include "platform/GfxVertexProgram.h"
#include "platform/PlatCounted.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Option bits of a program set: one of each group.
constexpr uint32_t MESH_STATIC = 0x1;
constexpr uint32_t MESH_MORPH = 0x2;
constexpr uint32_t MESH_SKINNED = 0x4;
constexpr uint32_t MESH_LIGHTS_0 = 0x8;  // MESH_LIGHTS_0 << n: n lights, 0 to 4
constexpr uint32_t MESH_UV_PLAIN = 0x200;
constexpr uint32_t MESH_UV_TOON = 0x400;
constexpr uint32_t MESH_UV_REFLECT = 0x800;
constexpr uint32_t MESH_UV_SCREEN = 0x1000;
constexpr uint32_t MESH_GEOMETRY_BITS = 0x7;
constexpr uint32_t MESH_LIGHT_BITS = 0xF8;
constexpr uint32_t MESH_UV_BITS = 0x1E00;

// A set as the effect text's program line names it: the options with one
// bit of each group, and for skinned geometry the weights per vertex (1 to
// 4) and the bone-matrix count (at least 1); both 0 otherwise.
struct MeshProgramSet {
    uint32_t options = 0;
    uint32_t weights = 0;
    uint32_t bones = 0;
};

// Why a set is not one the programs cover; empty when it is.
std::string CheckMeshProgramSet(const MeshProgramSet& set);

// Every parameter a mesh effect can declare, in declaration order.
enum MeshParameter : uint32_t {
    MP_TRANSFORM,
    MP_EXTRUSION,
    MP_FOG_PARAMETER,
    MP_FOG_TRANSFORM,
    MP_SLIDE_U,
    MP_SLIDE_V,
    MP_MATERIAL_DIFFUSE,
    MP_MATERIAL_AMBIENT,
    MP_MORPH_WEIGHT,
    MP_BONES,
    MP_LIGHT_AMBIENT,
    MP_LIGHT_SPECULAR,
    MP_LIGHT_IS_USE,
    MP_LIGHT_IS_DIRECTIONAL,
    MP_LIGHT_ATTENUATION,
    MP_LIGHT_PARAMETER,
    MP_LIGHT_COLOR,
    MP_WORLD_VIEW,
    MP_COUNT
};

// Types of effect parameters, as the effect text names them.
enum EffectValueType : uint32_t { EVT_BOOL, EVT_FLOAT, EVT_FLOAT4, EVT_FLOAT4X4 };

struct EffectParameterDesc {
    std::string name;
    EffectValueType type = EVT_FLOAT;
    uint32_t count = 0;  // array size, 0 for a single value
};

// Floats a value of the type takes; a bool is one float (0 or 1).
uint32_t FloatsPerElement(EffectValueType type);

struct MeshParameterDesc {
    MeshParameter id;
    EffectParameterDesc desc;
};

// The parameters the program of a covered set takes, in declaration order.
std::vector<MeshParameterDesc> MeshProgramParameters(const MeshProgramSet& set);

// A program with the constants it was last handed.
class MeshProgram : public Counted<GfxVertexProgram> {
public:
    // values[p] holds the floats of parameter p (FloatsPerElement x its
    // elements), or is null when the effect does not declare it (zeros).
    virtual void Load(const float* const values[MP_COUNT]) = 0;
};

// The program of a covered set with one reference; null for another set.
MeshProgram* CreateMeshProgram(const MeshProgramSet& set);

}  // namespace plat
