// A material of a model mesh: the colour record, four textures with the
// file names they came from, and a render-state record of its own that Draw
// applies while its switch is on. Drawing a material draws one attribute
// range of its mesh's indexed triangles.
#pragma once

#include "engine/core/CBaseObject.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaLight.h"

#include <cstdint>

class CShader;
class CTexture;

// The colours of fixed-function lighting and of the effect parameters.
struct KestaMaterialColor {
    KestaColorValue diffuse;
    KestaColorValue ambient;
    KestaColorValue specular;
    KestaColorValue emissive;
    float power;
};

// A run of triangles sharing one material.
struct KestaAttributeRange {
    uint32_t attributeId;
    uint32_t faceStart;
    uint32_t faceCount;
    uint32_t vertexStart;
    uint32_t vertexCount;
};

// Bits of a mesh's draw-flag word that materials read.
constexpr uint32_t kDrawFlagMaterialColors = 0x20;
constexpr uint32_t kDrawFlagEffectTextures = 0x400;

class CMaterial : public CBaseObject {
public:
    static constexpr uint32_t kStageCount = 4;
    static constexpr uint32_t kNameSize = 260;

    // White diffuse, 0.3 grey ambient, no texture, the engine's default states.
    CMaterial();
    // Releases the four textures.
    ~CMaterial() override;

    // Copies the record; ambient r, g, b become diffuse x 0.3 + emissive.
    virtual void SetMaterial(const KestaMaterialColor& color);
    // Stage 0-3 holds a reference to `texture` (null clears); others are ignored.
    virtual void SetTexture(uint32_t stage, CTexture* texture);
    virtual void SetAlpha(float alpha);
    // Stage 0-3; a longer name is cut to 259 bytes, other stages are ignored.
    virtual void SetTextureName(uint32_t stage, const char* name);
    // Copies the stage's name into `out` (kNameSize bytes); an empty text
    // for stage 4 or more.
    virtual void GetTextureName(uint32_t stage, char* out);
    // Draws the range with the textures and colours going to the effect or
    // the device as `flags` says; returns the triangles drawn.
    virtual uint32_t Draw(uint32_t flags, CShader* effect, const KestaAttributeRange& range);
    virtual void SetRenderStateEnable(bool on);
    // The setters below only change the record; stages above 3 and state
    // numbers past the record's arrays are ignored.
    virtual void SetSamplerState(uint32_t stage, uint32_t state, uint32_t value);
    virtual void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
    virtual void SetBlendingType(int32_t type);
    virtual void SetFilterEnable(bool on);
    virtual void SetAlphaTestEnable(bool on);
    virtual void SetZBufferEnable(bool on);
    virtual void SetZWriteEnable(bool on);

    const KestaMaterialColor& GetColor() const { return m_color; }
    const KestaRenderState& GetRenderState() const { return m_renderState; }
    bool GetRenderStateEnable() const { return m_ownRenderState; }
    CTexture* GetTexture(uint32_t stage) const { return stage < kStageCount ? m_textures[stage] : nullptr; }

private:
    bool m_ownRenderState = false;
    KestaRenderState m_renderState{};
    KestaMaterialColor m_color;
    CTexture* m_textures[kStageCount] = {};
    char m_textureNames[kStageCount][kNameSize] = {};
};
