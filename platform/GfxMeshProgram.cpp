/*
 * Runs mesh vertex programs on the CPU, one compiled instance for each combination of geometry,
 * light count, coordinate mode and blend weight count. CreateMeshProgram checks a set's option
 * bits, then passes through a chain of templates that turn them into template arguments, so the
 * per-vertex code has its choices settled at compile time. Load unpacks the effect's values into
 * the instance's constants, which stay zero until then, and Run shades vertices from them. Each
 * vertex is placed, transformed, fogged, coloured and given its texture coordinates, in that
 * order.
 */
#include "platform/GfxMeshProgram.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat {

namespace {

enum class Geometry { Static, Morph, Skinned };
enum class Uv { Plain, Toon, Reflect, Screen };

struct Float4 {
    float x, y, z, w;
};

// The arithmetic runs per vertex and per light or bone: always inlined, so
// that the compiler keeps the four lanes together.
#define MESH_INLINE [[gnu::always_inline]] inline

MESH_INLINE Float4 Load4(const float* p) { return {p[0], p[1], p[2], p[3]}; }
MESH_INLINE Float4 Add(Float4 a, Float4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
MESH_INLINE Float4 Sub(Float4 a, Float4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
MESH_INLINE Float4 Mul(Float4 a, Float4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
MESH_INLINE Float4 Scale(Float4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
MESH_INLINE Float4 Max(Float4 a, Float4 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w)}; }
MESH_INLINE Float4 Min(Float4 a, Float4 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z), std::min(a.w, b.w)}; }
MESH_INLINE float Dot3(Float4 a, Float4 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
MESH_INLINE float Dot4(Float4 a, Float4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Row vector times a row-major 4 x 4 matrix: x row 0 + y row 1 + z row 2
// + w row 3, summed in that order for each component.
MESH_INLINE Float4 Transform(Float4 v, const float* m)
{
    Float4 r = Scale(Load4(m), v.x);
    r = Add(r, Scale(Load4(m + 4), v.y));
    r = Add(r, Scale(Load4(m + 8), v.z));
    return Add(r, Scale(Load4(m + 12), v.w));
}

// Row vector (xyz) times the upper 3 x 3 part; w is 0.
MESH_INLINE Float4 Transform3(Float4 v, const float* m)
{
    // Row 3 is left out, so a matrix's translation moves positions but does not bend normals.
    Float4 r = Scale(Load4(m), v.x);
    r = Add(r, Scale(Load4(m + 4), v.y));
    r = Add(r, Scale(Load4(m + 8), v.z));
    r.w = 0.0f;
    return r;
}

// The constants the programs read, unpacked from the effect's values.
struct Constants {
    float transform[16] = {};
    float extrusion = 0.0f;
    float fogParameter[2] = {};
    Float4 fogTransform{};
    float slideU = 0.0f, slideV = 0.0f;
    Float4 materialDiffuse{};
    float morphWeight = 0.0f;
    // Sized once by the program's constructor; Unpack copies exactly this many floats and does not
    // resize it.
    std::vector<float> bones;  // 16 floats a bone
    Float4 lightAmbient{};
    bool lightIsUse[4] = {};
    bool lightIsDirectional[4] = {};
    Float4 lightParameter[4] = {};
    Float4 lightColor[4] = {};
    float worldView[16] = {};
};

const float kZeroMatrix[16] = {};

// A null entry sets its constant to zero, so nothing from an earlier load survives. A non-null
// entry must point to at least as many floats as are copied here, for the bones 16 times the count
// given at construction, because no length comes with it.
void Unpack(const float* const values[MP_COUNT], Constants* c)
{
    const auto copy = [&](MeshParameter p, float* out, size_t n) {
        if (values[p])
            std::memcpy(out, values[p], n * sizeof(float));
        else
            std::fill(out, out + n, 0.0f);
    };
    copy(MP_TRANSFORM, c->transform, 16);
    copy(MP_EXTRUSION, &c->extrusion, 1);
    copy(MP_FOG_PARAMETER, c->fogParameter, 2);
    copy(MP_FOG_TRANSFORM, &c->fogTransform.x, 4);
    copy(MP_SLIDE_U, &c->slideU, 1);
    copy(MP_SLIDE_V, &c->slideV, 1);
    copy(MP_MATERIAL_DIFFUSE, &c->materialDiffuse.x, 4);
    copy(MP_MORPH_WEIGHT, &c->morphWeight, 1);
    copy(MP_BONES, c->bones.data(), c->bones.size());
    copy(MP_LIGHT_AMBIENT, &c->lightAmbient.x, 4);
    // Booleans arrive as floats, and whatever compares unequal to 0 counts as true.
    float flags[4];
    copy(MP_LIGHT_IS_USE, flags, 4);
    for (int i = 0; i < 4; ++i)
        c->lightIsUse[i] = flags[i] != 0.0f;
    copy(MP_LIGHT_IS_DIRECTIONAL, flags, 4);
    for (int i = 0; i < 4; ++i)
        c->lightIsDirectional[i] = flags[i] != 0.0f;
    // Sixteen floats fill four consecutive Float4 values, which relies on that struct being four
    // floats without padding.
    copy(MP_LIGHT_PARAMETER, &c->lightParameter[0].x, 16);
    copy(MP_LIGHT_COLOR, &c->lightColor[0].x, 16);
    copy(MP_WORLD_VIEW, c->worldView, 16);
}

// One light's colour at a point with a normal.
MESH_INLINE Float4 ComputeLight(const Constants& c, int i, Float4 normal, Float4 position)
{
    // An unused light returns w = 0 and a used one at least 1; Color overwrites the summed w, so
    // the difference does not reach the output.
    if (!c.lightIsUse[i])
        return {0.0f, 0.0f, 0.0f, 0.0f};
    float strength;
    if (c.lightIsDirectional[i]) {
        // The parameter is the direction in which the light travels, hence the minus: light (0,
        // -1, 0) on normal (0, 1, 0) gives strength 1. Neither vector is normalised here, so their
        // lengths scale the result.
        strength = -Dot3(c.lightParameter[i], normal);
    } else {
        // For a point light the parameter is its position. The distance is divided out, so
        // strength depends on direction alone. The length takes in w as well, which drops out when
        // the light and the vertex have equal w.
        const Float4 d = Sub(position, c.lightParameter[i]);
        const Float4 n = Scale(d, 1.0f / std::sqrt(Dot4(d, d)));
        strength = -Dot3(n, normal);
    }
    // The constant must stay the first argument. std::max returns its first argument when the
    // comparison fails, so a vertex exactly at a point light, whose strength is not-a-number, gets
    // black instead of spreading that value. Surfaces turned away have negative strength and also
    // end at 0 for positive light colours.
    return Max({0.0f, 0.0f, 0.0f, 1.0f}, Scale(c.lightColor[i], strength));
}

// A bone of the palette; an index past it reads a zero matrix.
MESH_INLINE const float* Bone(const Constants& c, float index)
{
    // With three bones, index 2.9 is cut to bone 2, while 3.0 and -1 get the zero matrix, whose
    // share of the blend adds nothing.
    const size_t count = c.bones.size() / 16;
    if (!(index >= 0.0f && index < static_cast<float>(count)))  // not-a-number fails too
        return kZeroMatrix;
    return c.bones.data() + 16 * static_cast<size_t>(index);
}

// Weights matters to skinned geometry alone; the other kinds are instantiated with 1.
template <Geometry G, int Lights, Uv U, int Weights>
class MeshProgramImpl final : public MeshProgram {
public:
    // The palette size is fixed here for the life of the program; the other geometries pass 0 and
    // hold no bones.
    explicit MeshProgramImpl(uint32_t bones) { c_.bones.assign(size_t{bones} * 16, 0.0f); }

    uint32_t InputMask() override
    {
        // Must name each input that Place, Skin and Coordinates read; reading another one there
        // means adding its bit here.
        uint32_t mask = VertexInputBit(VIN_POSITION0) | VertexInputBit(VIN_NORMAL0) | VertexInputBit(VIN_TEXCOORD0);
        if (G == Geometry::Morph)
            mask |= VertexInputBit(VIN_POSITION1) | VertexInputBit(VIN_NORMAL1);
        if (G == Geometry::Skinned)
            mask |= VertexInputBit(VIN_BLENDWEIGHT0) | VertexInputBit(VIN_BLENDINDICES0);
        return mask;
    }

    void Load(const float* const values[MP_COUNT]) override { Unpack(values, &c_); }

    void Run(const VertexProgramInput* in, VertexProgramOutput* out, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
            Shade(in[i], &out[i]);
    }

private:
    // The local position and normal of step 5.
    void Place(const VertexProgramInput& in, Float4* local, Float4* normal) const
    {
        // The normal's w is set to 0, so extruding along it leaves the position's w unchanged.
        const Float4 p = Load4(in.v[VIN_POSITION0]);
        const Float4 n{in.v[VIN_NORMAL0][0], in.v[VIN_NORMAL0][1], in.v[VIN_NORMAL0][2], 0.0f};
        if (G == Geometry::Static) {
            *normal = n;
            *local = Add(p, Scale(n, c_.extrusion));
        } else if (G == Geometry::Morph) {
            // Base and target are blended linearly: weight 0 keeps the base, 1 gives the target,
            // and x values 2 and 6 at weight 0.25 give 2 - (2 - 6) * 0.25 = 3. Extrusion then
            // follows the blended normal, which is not brought back to unit length.
            const Float4 tp = Load4(in.v[VIN_POSITION1]);
            const Float4 tn{in.v[VIN_NORMAL1][0], in.v[VIN_NORMAL1][1], in.v[VIN_NORMAL1][2], 0.0f};
            *normal = Sub(n, Scale(Sub(n, tn), c_.morphWeight));
            *local = Add(Sub(p, Scale(Sub(p, tp), c_.morphWeight)), Scale(*normal, c_.extrusion));
        } else {
            Skin(in, p, n, local, normal);
        }
    }

    void Skin(const VertexProgramInput& in, Float4 p, Float4 n, Float4* local, Float4* normal) const
    {
        const float* w = in.v[VIN_BLENDWEIGHT0];
        const float* index = in.v[VIN_BLENDINDICES0];
        float weight[4];
        float last = 1.0f;
        // The last weight is whatever the others leave of 1, and its stored value is not read:
        // with three weights, 0.5 and 0.3 make the third 0.2. With one weight the input weights
        // are not used at all.
        for (int k = 0; k + 1 < Weights; ++k) {
            weight[k] = w[k];
            last -= w[k];
        }
        weight[Weights - 1] = Weights == 1 ? 1.0f : last;
        Float4 sp{0.0f, 0.0f, 0.0f, 0.0f}, sn{0.0f, 0.0f, 0.0f, 0.0f};
        for (int k = 0; k < Weights; ++k) {
            const float* bone = Bone(c_, index[k]);
            sp = Add(sp, Scale(Transform(p, bone), weight[k]));
            sn = Add(sn, Scale(Transform3(n, bone), weight[k]));
        }
        *normal = sn;
        *local = Add(sp, Scale(sn, c_.extrusion));
        // Bones and the zero matrix can leave w at something other than 1, which would scale the
        // translation in the transforms that follow.
        local->w = 1.0f;
    }

    Float4 Color(Float4 normal, Float4 local) const
    {
        // Without lights the material colour passes through as it is, with neither the ambient
        // minimum nor the cap at 1.
        if (Lights == 0)
            return c_.materialDiffuse;
        Float4 color{0.0f, 0.0f, 0.0f, 0.0f};
        for (int i = 0; i < Lights; ++i)
            color = Add(color, ComputeLight(c_, i, normal, local));
        // Ambient is a lower limit, not an addition. The cap comes after the material: two lights
        // of 0.7 on a diffuse of 0.5 give 1.4 * 0.5 = 0.7, where capping first would give 0.5.
        color = Max(color, c_.lightAmbient);
        color = Min(Mul(color, c_.materialDiffuse), {1.0f, 1.0f, 1.0f, 1.0f});
        // Alpha comes from the material alone, since the w summed over the lights carries no
        // opacity.
        color.w = c_.materialDiffuse.w;
        return color;
    }

    void Coordinates(const VertexProgramInput& in, Float4 normal, Float4 local, VertexProgramOutput* o) const
    {
        const float u = in.v[VIN_TEXCOORD0][0], v = in.v[VIN_TEXCOORD0][1];
        if (U == Uv::Screen) {
            // This mode uses the vertex's own normal, before any morphing or skinning, unlike the
            // reflect mode below.
            const Float4 n{in.v[VIN_NORMAL0][0], in.v[VIN_NORMAL0][1], in.v[VIN_NORMAL0][2], 0.0f};
            const Float4 vn = Transform3(n, c_.worldView);
            // Dividing by w brings the position to -1 to 1 across the view, then to 0 to 1. The y
            // factor is negative because texture v runs downwards: y = w gives 0 and y = -w gives
            // 1.
            const float su = o->position[0] / o->position[3] * 0.5f + 0.5f;
            const float sv = o->position[1] / o->position[3] * -0.5f + 0.5f;
            // Here the slide values scale the view-space normal's offset; in the other modes they
            // are added to the coordinates directly.
            o->tex0[0] = su + vn.x * c_.slideU;
            o->tex0[1] = sv + vn.y * c_.slideV;
            return;
        }
        o->tex0[0] = u + c_.slideU;
        o->tex0[1] = v + c_.slideV;
        if (U == Uv::Plain) {
            o->tex1[0] = o->tex0[0];
            o->tex1[1] = o->tex0[1];
        } else if (U == Uv::Toon) {
            // Maps the cosine from -1..1 to 0..1 for unit vectors. There is no minus as in
            // ComputeLight, so a normal pointing along the light's direction gives 1 and one
            // facing against it gives 0.
            o->tex1[0] = o->tex1[1] = o->tex1[2] = Dot3(c_.lightParameter[0], normal) * 0.5f + 0.5f;
        } else {
            const Float4 eye = Transform(local, c_.worldView);
            const Float4 vn = Transform3(normal, c_.worldView);
            // From the vertex towards the eye, which is the origin of view space.
            Float4 i{-eye.x, -eye.y, -eye.z, 0.0f};
            i = Scale(i, 1.0f / std::sqrt(Dot3(i, i)));
            // Mirrors that direction about the normal, and x and y become a lookup around the
            // texture's centre. A normal straight at the eye gives (0.5, 0.5); with i = (0, 0, -1)
            // and vn = (0.6, 0, -0.8), r.x is -0.96 and the coordinate 0.02.
            const Float4 r = Sub(i, Scale(vn, 2.0f * Dot3(vn, i)));
            o->tex1[0] = r.x * 0.5f + 0.5f;
            o->tex1[1] = r.y * 0.5f + 0.5f;
        }
    }

    void Shade(const VertexProgramInput& in, VertexProgramOutput* o) const
    {
        *o = VertexProgramOutput{};
        Float4 local, normal;
        Place(in, &local, &normal);
        const Float4 position = Transform(local, c_.transform);
        std::memcpy(o->position, &position, sizeof position);
        // Fog is linear in this depth: parameters -0.01 and 1.5 give 0.5 at depth 100, and clamp
        // to 1 at depth 20 and to 0 at depth 200.
        const float depth = Dot4(local, c_.fogTransform);
        o->fog = std::clamp(depth * c_.fogParameter[0] + c_.fogParameter[1], 0.0f, 1.0f);
        const Float4 color = Color(normal, local);
        std::memcpy(o->color, &color, sizeof color);
        // Must follow the copy of the position into the output, which the screen mode reads back.
        Coordinates(in, normal, local, o);
    }

    Constants c_;
};

// ---- Choosing the instance of a set ----------------------------------------------

template <Geometry G, int L, Uv U>
MeshProgram* ByWeights(uint32_t weights, uint32_t bones)
{
    // The check in CreateMeshProgram has limited weights to 1 to 4, so the default case means 4.
    // The program is made with new and no pointer to it is kept here.
    switch (weights) {
    case 1: return new MeshProgramImpl<G, L, U, 1>(bones);
    case 2: return new MeshProgramImpl<G, L, U, 2>(bones);
    case 3: return new MeshProgramImpl<G, L, U, 3>(bones);
    default: return new MeshProgramImpl<G, L, U, 4>(bones);
    }
}

template <Geometry G, int L, Uv U>
MeshProgram* ByGeometryKind(uint32_t weights, uint32_t bones)
{
    // Branching at compile time avoids building four identical programs for geometries that have
    // no weights.
    if constexpr (G == Geometry::Skinned)
        return ByWeights<G, L, U>(weights, bones);
    else
        return new MeshProgramImpl<G, L, U, 1>(0);
}

template <Geometry G, int L>
MeshProgram* ByUv(uint32_t options, uint32_t weights, uint32_t bones)
{
    if (options & MESH_UV_TOON) {
        // A compile-time test, so that lit toon programs are not instantiated.
        if constexpr (L == 0)
            return ByGeometryKind<G, 0, Uv::Toon>(weights, bones);
        return nullptr;  // a toon set is never lit
    }
    if (options & MESH_UV_REFLECT)
        return ByGeometryKind<G, L, Uv::Reflect>(weights, bones);
    if (options & MESH_UV_SCREEN)
        return ByGeometryKind<G, L, Uv::Screen>(weights, bones);
    return ByGeometryKind<G, L, Uv::Plain>(weights, bones);
}

template <Geometry G>
MeshProgram* ByLights(uint32_t options, uint32_t weights, uint32_t bones)
{
    // The light-count bits lie side by side, the bit for n lights being MESH_LIGHTS_0 shifted left
    // by n; the default case is the unlit one.
    switch (options & MESH_LIGHT_BITS) {
    case MESH_LIGHTS_0 << 1: return ByUv<G, 1>(options, weights, bones);
    case MESH_LIGHTS_0 << 2: return ByUv<G, 2>(options, weights, bones);
    case MESH_LIGHTS_0 << 3: return ByUv<G, 3>(options, weights, bones);
    case MESH_LIGHTS_0 << 4: return ByUv<G, 4>(options, weights, bones);
    default: return ByUv<G, 0>(options, weights, bones);
    }
}

bool OneBitOf(uint32_t options, uint32_t group)
{
    // Subtracting 1 and masking clears the lowest set bit, so anything left means a second one:
    // 0110 & 0101 leaves 0100 and fails.
    const uint32_t bits = options & group;
    return bits != 0 && (bits & (bits - 1)) == 0;
}

uint32_t LightCount(uint32_t options)
{
    for (uint32_t n = 0; n <= 4; ++n)
        if (options & (MESH_LIGHTS_0 << n))
            return n;
    return 0;
}

}  // namespace

// Returns an empty string for a valid set and otherwise the first problem found.
std::string CheckMeshProgramSet(const MeshProgramSet& s)
{
    if ((s.options & ~(MESH_GEOMETRY_BITS | MESH_LIGHT_BITS | MESH_UV_BITS)) != 0)
        return "unknown option bits";
    if (!OneBitOf(s.options, MESH_GEOMETRY_BITS) || !OneBitOf(s.options, MESH_LIGHT_BITS) ||
        !OneBitOf(s.options, MESH_UV_BITS))
        return "the options do not name one geometry, one light count and one coordinate mode";
    // Exactly one light bit is known to be set by now, so a missing MESH_LIGHTS_0 means at least
    // one light.
    if ((s.options & MESH_UV_TOON) && !(s.options & MESH_LIGHTS_0))
        return "a toon set is never lit";
    if (s.options & MESH_SKINNED) {
        if (s.weights < 1 || s.weights > 4)
            return "a skinned set takes 1 to 4 weights per vertex";
        if (s.bones < 1)
            return "a skinned set takes at least one bone matrix";
    } else if (s.weights != 0 || s.bones != 0) {
        return "only a skinned set has weights and bones";
    }
    return {};
}

uint32_t FloatsPerElement(EffectValueType type)
{
    // Booleans fall under the default and take one float each, matching how Unpack reads the light
    // flags.
    switch (type) {
    case EVT_FLOAT4: return 4;
    case EVT_FLOAT4X4: return 16;
    default: return 1;
    }
}

std::vector<MeshParameterDesc> MeshProgramParameters(const MeshProgramSet& s)
{
    const bool lit = LightCount(s.options) > 0;
    const bool toon = (s.options & MESH_UV_TOON) != 0;
    const bool view = (s.options & (MESH_UV_REFLECT | MESH_UV_SCREEN)) != 0;
    // A count of 0 marks a single value, not an empty array; for arrays it is the number of
    // elements.
    struct Row {
        MeshParameter id;
        const char* name;
        EffectValueType type;
        uint32_t count;
        bool declared;
    } const rows[] = {
        {MP_TRANSFORM, "mTransform", EVT_FLOAT4X4, 0, true},
        {MP_EXTRUSION, "VertexExtrusion", EVT_FLOAT, 0, true},
        {MP_FOG_PARAMETER, "FogParameter", EVT_FLOAT, 2, true},
        {MP_FOG_TRANSFORM, "FogTransform", EVT_FLOAT4, 0, true},
        {MP_SLIDE_U, "SlideTextureU", EVT_FLOAT, 0, true},
        {MP_SLIDE_V, "SlideTextureV", EVT_FLOAT, 0, true},
        {MP_MATERIAL_DIFFUSE, "MaterialDiffuse", EVT_FLOAT4, 0, true},
        {MP_MATERIAL_AMBIENT, "MaterialAmbient", EVT_FLOAT4, 0, true},
        {MP_MORPH_WEIGHT, "MorphWeight", EVT_FLOAT, 0, (s.options & MESH_MORPH) != 0},
        {MP_BONES, "mBoneMatrixArray", EVT_FLOAT4X4, s.bones, (s.options & MESH_SKINNED) != 0},
        {MP_LIGHT_AMBIENT, "LightAmbient", EVT_FLOAT4, 0, lit},
        {MP_LIGHT_SPECULAR, "LightSpecular", EVT_FLOAT4, 0, lit},
        {MP_LIGHT_IS_USE, "LightIsUse", EVT_BOOL, 4, lit},
        {MP_LIGHT_IS_DIRECTIONAL, "LightIsDirectional", EVT_BOOL, 4, lit},
        {MP_LIGHT_ATTENUATION, "LightAttenuation", EVT_FLOAT, 4, lit},
        {MP_LIGHT_PARAMETER, "LightParameter", EVT_FLOAT4, 4, lit || toon},
        {MP_LIGHT_COLOR, "LightColor", EVT_FLOAT4, 4, lit},
        {MP_WORLD_VIEW, "mWorldView", EVT_FLOAT4X4, 0, view},
    };
    std::vector<MeshParameterDesc> out;
    // The result keeps the table's order, with the rows that do not apply to this set left out.
    for (const Row& r : rows)
        if (r.declared)
            out.push_back({r.id, {r.name, r.type, r.count}});
    return out;
}

MeshProgram* CreateMeshProgram(const MeshProgramSet& s)
{
    // The check must come first: the choices below test one bit at a time and rely on each group
    // having exactly one set.
    if (!CheckMeshProgramSet(s).empty())
        return nullptr;
    if (s.options & MESH_MORPH)
        return ByLights<Geometry::Morph>(s.options, 0, 0);
    if (s.options & MESH_SKINNED)
        return ByLights<Geometry::Skinned>(s.options, s.weights, s.bones);
    return ByLights<Geometry::Static>(s.options, 0, 0);
}

}  // namespace plat
