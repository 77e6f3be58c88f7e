/*
 * Works out the shader parameters of a mesh from the world matrix, the camera, the fog and the
 * lights, and sends them to its effect. SetParameters derives the combined and inverse matrices
 * first, then sends each group whose draw flag is set; SetLights and FogParameter prepare the
 * larger groups. With objectSpace set, the lights are carried into the mesh's own space through
 * the inverse world matrix, so the shader can use untransformed vertices.
 */
#include "engine/gfx3d/MeshShading.h"

#include "engine/gfx/CVector3.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaCamera.h"
#include "engine/gfx/KestaLight.h"
#include "engine/gfx3d/CBaseMesh.h"
#include "engine/gfx3d/KestaShaderFx.h"
#include "platform/PlatMath.h"

#include <cstring>

namespace MeshShading {
namespace {

// Multiplies a row vector by the matrix, so the translation sits in row 3 and `w` decides whether
// it counts. With a pure translation of (10, 0, 0), the vector (1, 2, 3) becomes (11, 2, 3) for w
// = 1 and stays (1, 2, 3) for w = 0.
plat::Vector4 Transformed(const float* v, float w, const CMatrix& m, bool normalise)
{
    plat::Vector4 out{};
    const float in[4] = {v[0], v[1], v[2], w};
    float* o = &out.x;
    for (int c = 0; c < 4; ++c)
        o[c] = in[0] * m.m[0][c] + in[1] * m.m[1][c] + in[2] * m.m[2][c] + in[3] * m.m[3][c];
    if (normalise) {
        // Only x, y and z are scaled to unit length; w keeps its value from the product.
        plat::Vector3 d{out.x, out.y, out.z};
        plat::Vec3Normalize(&d, &d);
        out = {d.x, d.y, d.z, out.w};
    }
    return out;
}

void SetLights(CShader* effect, const CMatrix& inverse, const CMatrix& inverseDirections, bool objectSpace)
{
    KestaLightShaderParameter lights{};
    KestaLight::GetShaderParameter(&lights);
    plat::Vector4 ambient{lights.ambient[0], lights.ambient[1], lights.ambient[2], lights.ambient[3]};
    plat::Vector4 specular{lights.specular[0], lights.specular[1], lights.specular[2], lights.specular[3]};
    KestaShaderFx::SetVector(effect, "LightAmbient", &ambient);
    KestaShaderFx::SetVector(effect, "LightSpecular", &specular);
    // The flags are widened to 32-bit integers, the element type SetBoolArray takes.
    int32_t use[4], directional[4];
    plat::Vector4 colors[4], parameters[4];
    for (int i = 0; i < 4; ++i) {
        use[i] = lights.enabled[i] != 0;
        directional[i] = lights.directional[i] != 0;
        colors[i] = {lights.diffuse[i][0], lights.diffuse[i][1], lights.diffuse[i][2], lights.diffuse[i][3]};
        // All four entries are sent whatever their state, so an unused light needs defined values
        // here.
        parameters[i] = {0, 0, 0, 0};
        if (!use[i])
            continue;
        // A direction is turned without translation and normalised, because scale in the matrix
        // changes its length: a world scale of 2 has an inverse of 0.5, which would halve it. A
        // position takes w = 1 and keeps its scale, as distances depend on it.
        if (directional[i])
            parameters[i] = objectSpace ? Transformed(lights.direction[i], 0.0f, inverseDirections, true)
                                        : plat::Vector4{lights.direction[i][0], lights.direction[i][1],
                                                        lights.direction[i][2], lights.direction[i][3]};
        else
            parameters[i] = objectSpace ? Transformed(lights.position[i], 1.0f, inverse, false)
                                        : plat::Vector4{lights.position[i][0], lights.position[i][1],
                                                        lights.position[i][2], lights.position[i][3]};
    }
    KestaShaderFx::SetBoolArray(effect, "LightIsUse", use, 4);
    KestaShaderFx::SetBoolArray(effect, "LightIsDirectional", directional, 4);
    KestaShaderFx::SetFloatArray(effect, "LightAttenuation", lights.attenuation, 4);
    KestaShaderFx::SetVectorArray(effect, "LightColor", colors, 4);
    KestaShaderFx::SetVectorArray(effect, "LightParameter", parameters, 4);
}

}  // namespace

// Gives the two terms of a linear factor, out[0] * depth + out[1], that is 1 at `start` and 0 at
// `end`. For start 10 and end 110 they are -0.01 and 1.1, so depth 60 gives 0.5.
void FogParameter(float start, float end, float out[2])
{
    const float range = end - start;
    // Equal distances would divide by zero; the terms 0 and 1 give a factor of 1 at every depth.
    if (range == 0.0f) {
        out[0] = 0.0f;
        out[1] = 1.0f;
        return;
    }
    out[0] = -1.0f / range;
    out[1] = end / range;
}

void SetParameters(CBaseMesh& mesh, const CMatrix& world, bool objectSpace)
{
    // The setters of KestaShaderFx skip a null effect, so no test is needed here.
    CShader* effect = mesh.GetEffect();
    const uint32_t flags = mesh.GetDrawFlags();
    CMatrix view, viewProjection, transform, worldView, inverse, inverseDirections;
    KestaCamera::GetActiveMatrix(nullptr, &view, &viewProjection, nullptr);
    world.Multiply(transform, viewProjection);
    world.Multiply(worldView, view);
    inverse.Identity();
    inverse.InverseFrom(world);
    // Directions get their own copy with the translation row cleared, while `inverse` keeps it for
    // the light positions.
    inverseDirections = inverse;
    inverseDirections.m[3][0] = inverseDirections.m[3][1] = inverseDirections.m[3][2] = 0.0f;

    if (flags & kFlagFog) {
        float start = 0, end = 0;
        uint32_t color = 0;
        Kesta3D::GetFog(&start, &end, &color);
        float fog[2];
        FogParameter(start, end, fog);
        KestaShaderFx::SetFloatArray(effect, "FogParameter", fog, 2);
        // The third column of the world-view matrix: its dot product with (x, y, z, 1) is the
        // depth in view space, so the shader needs one dot product instead of a full transform.
        // With only a shift of 5 along z, the column is (0, 0, 1, 5) and a vertex at z = 3 has
        // depth 8.
        const plat::Vector4 column{worldView.m[0][2], worldView.m[1][2], worldView.m[2][2], worldView.m[3][2]};
        KestaShaderFx::SetVector(effect, "FogTransform", &column);
    }
    if (flags & kFlagSlide) {
        KestaShaderFx::SetFloat(effect, "SlideTextureU", mesh.GetSlideTextureU());
        KestaShaderFx::SetFloat(effect, "SlideTextureV", mesh.GetSlideTextureV());
    }
    if (flags & kFlagExtrusion)
        KestaShaderFx::SetFloat(effect, "VertexExtrusion", mesh.GetVertexExtrusion());
    if (flags & kFlagMorph)
        KestaShaderFx::SetFloat(effect, "MorphWeight", mesh.GetMorphWeight());
    if (flags & kFlagCamera) {
        CVector3 eye;
        KestaCamera::GetPosition(-1, eye);
        const float position[3] = {eye.x, eye.y, eye.z};
        const plat::Vector4 camera = objectSpace ? Transformed(position, 0.0f, inverse, false)
                                                 : plat::Vector4{eye.x, eye.y, eye.z, 0.0f};
        KestaShaderFx::SetVector(effect, "vCameraPos", &camera);
    }
    if (flags & kFlagTransform)
        KestaShaderFx::SetMatrix(effect, "mTransform", &transform);
    if (flags & kFlagWorld)
        KestaShaderFx::SetMatrix(effect, "mWorld", &world);
    if (flags & kFlagWorldView)
        KestaShaderFx::SetMatrix(effect, "mWorldView", &worldView);
    // Both inverses are passed on, but SetLights reads them only when objectSpace is set.
    if (flags & kFlagLights)
        SetLights(effect, inverse, inverseDirections, objectSpace);
}

}  // namespace MeshShading
