/*
 * Holds the colours, textures and render states of one material and applies them when a range of
 * faces is drawn. The setters only store values; Draw passes them to the device or the effect,
 * according to its flags, and then issues the indexed draw call. Each stage holds its own
 * reference on its texture until it is replaced or the material is destroyed.
 */
#include "engine/gfx3d/CMaterial.h"

#include "engine/gfx/CTexture.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/gfx3d/KestaShaderFx.h"

#include <cstring>

namespace {

const char* const kStageParameters[CMaterial::kStageCount] = {"TextureStage0", "TextureStage1", "TextureStage2",
                                                               "TextureStage3"};

}  // namespace

CMaterial::CMaterial()
    : m_color{{1.0f, 1.0f, 1.0f, 1.0f}, {0.3f, 0.3f, 0.3f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f}
{
    // Starts from the full default state, so the setters below need to change only the fields that
    // differ.
    Kesta3D::GetDefaultRenderState(&m_renderState);
}

CMaterial::~CMaterial()
{
    for (CTexture*& texture : m_textures) {
        KestaTexture::Release(texture);
        texture = nullptr;
    }
}

void CMaterial::SetMaterial(const KestaMaterialColor& color)
{
    m_color = color;
    // Ambient is derived, and the colour's own ambient r, g and b are ignored. A diffuse of 1.0
    // with an emissive of 0.2 gives 0.5.
    m_color.ambient.r = color.diffuse.r * 0.3f + color.emissive.r;
    m_color.ambient.g = color.diffuse.g * 0.3f + color.emissive.g;
    m_color.ambient.b = color.diffuse.b * 0.3f + color.emissive.b;
}

void CMaterial::SetTexture(uint32_t stage, CTexture* texture)
{
    if (stage >= kStageCount)
        return;
    // The new reference first, so setting the texture a stage already holds
    // never lets it go.
    KestaTexture::AddRef(texture);
    KestaTexture::Release(m_textures[stage]);
    m_textures[stage] = texture;
}

// Changes only the diffuse alpha; a later SetMaterial overwrites it.
void CMaterial::SetAlpha(float alpha) { m_color.diffuse.a = alpha; }

void CMaterial::SetTextureName(uint32_t stage, const char* name)
{
    if (stage >= kStageCount || !name)
        return;
    // strncpy adds no terminator when the name fills the limit, so the last byte is set by hand.
    // Longer names are cut to kNameSize - 1 bytes.
    std::strncpy(m_textureNames[stage], name, kNameSize - 1);
    m_textureNames[stage][kNameSize - 1] = '\0';
}

void CMaterial::GetTextureName(uint32_t stage, char* out)
{
    if (stage >= kStageCount) {
        out[0] = '\0';
        return;
    }
    // Copies the whole fixed-size field, so `out` must have room for kNameSize bytes however short
    // the name is.
    std::memcpy(out, m_textureNames[stage], kNameSize);
}

uint32_t CMaterial::Draw(uint32_t flags, CShader* effect, const KestaAttributeRange& range)
{
    // An empty range leaves before any state is changed.
    if (range.faceCount == 0)
        return 0;
    if (m_ownRenderState)
        Kesta3D::ApplyRenderState(m_renderState);
    // All stages are set, even those holding null, so a texture from the previous material is not
    // left on a stage this one does not use.
    for (uint32_t stage = 0; stage < kStageCount; ++stage) {
        if (flags & kDrawFlagEffectTextures)
            KestaShaderFx::SetTexture(effect, kStageParameters[stage], m_textures[stage]);
        else
            Kesta3D::SetTexture(stage, m_textures[stage]);
    }
    if (flags & kDrawFlagMaterialColors) {
        const KestaColorValue& d = m_color.diffuse;
        const KestaColorValue& a = m_color.ambient;
        const plat::Vector4 diffuse{d.r, d.g, d.b, d.a};
        const plat::Vector4 ambient{a.r, a.g, a.b, 1.0f};
        KestaShaderFx::SetVector(effect, "MaterialDiffuse", &diffuse);
        KestaShaderFx::SetVector(effect, "MaterialAmbient", &ambient);
    }
    // Commits the parameters set above before the draw call that needs them.
    KestaShaderFx::CommitChanges(effect);
    // Faces are triangles of three indices, so a faceStart of 10 begins at index 30. The face
    // count is returned even when there is no device.
    if (plat::GfxDevice* device = Kesta3D::GetDevice())
        device->DrawIndexedPrimitive(plat::PT_TRIANGLELIST, 0, range.vertexStart, range.vertexCount,
                                     range.faceStart * 3, range.faceCount);
    return range.faceCount;
}

// While this is off, Draw does not apply the stored states, and changes made through the setters
// below have no effect on drawing.
void CMaterial::SetRenderStateEnable(bool on) { m_ownRenderState = on; }

void CMaterial::SetSamplerState(uint32_t stage, uint32_t state, uint32_t value)
{
    // Both indices are checked because they address a fixed table; a value outside it is ignored
    // without notice.
    if (stage < kStageCount && state < plat::SAMP_COUNT)
        m_renderState.samplerStates[stage][state] = value;
}

void CMaterial::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value)
{
    if (stage < kStageCount && state < plat::TSS_COUNT)
        m_renderState.textureStageStates[stage][state] = value;
}

void CMaterial::SetBlendingType(int32_t type) { m_renderState.blendType = type; }
void CMaterial::SetFilterEnable(bool on) { m_renderState.filter = on ? 1 : 0; }
void CMaterial::SetAlphaTestEnable(bool on) { m_renderState.alphaTest = on ? 1 : 0; }
void CMaterial::SetZBufferEnable(bool on) { m_renderState.zTest = on ? 1 : 0; }
void CMaterial::SetZWriteEnable(bool on) { m_renderState.zWrite = on ? 1 : 0; }
