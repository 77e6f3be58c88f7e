// A textured quad mesh of 4 x 4 vertices drawn through generated effects,
// shared by the effect tests and the effect golden frames: its buffers and
// declaration on the engine's device, and the six drawings the golden
// frames show (a slid texture, a light from the side, a half morph, two
// bones, screen-space coordinates, fog).
#pragma once

#include "engine/gfx3d/CShader.h"
#include "platform/GfxDevice.h"

#include <cstdint>

class CTexture;

namespace effecttest {

enum class EffectCase { Slide, Light, Morph, Skin, Screen, Fog, Count };

struct EffectCaseSpec {
    const char* golden;  // the golden frame's name
    uint32_t options, weights, bones;
};

const EffectCaseSpec& SpecOf(EffectCase c);

// The texture the mesh shows: four coloured quarters of a checker, 16 x 16.
uint32_t MeshTexel(uint32_t x, uint32_t y);
// Writes that texture as "tiles.png" into `folder` under the program folder.
void WriteMeshTexture(const char* folder);

class EffectMesh {
public:
    // Managed buffers and the declaration on the engine's device.
    bool Create();
    void Release();

    // Sets the case's parameters on `effect` and draws the mesh through it
    // with `texture` on stage 0, inside a scene.
    void Draw(CShader* effect, EffectCase c, CTexture* texture);
    // Draws through an effect whose parameters the caller set.
    void DrawWith(CShader* effect, CTexture* texture);
    // Binds the declaration, the stream and the indices; DrawBound draws
    // the mesh with whatever program is bound.
    void Bind();
    plat::Result DrawBound();

private:
    plat::GfxRef<plat::GfxVertexBuffer> m_vertices;
    plat::GfxRef<plat::GfxIndexBuffer> m_indices;
    plat::GfxRef<plat::GfxVertexDeclaration> m_declaration;
};

}  // namespace effecttest
