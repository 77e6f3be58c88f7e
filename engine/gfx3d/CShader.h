// The engine's shader effect: writes the effect text of the engine's mesh
// vertex programs for a set of options, compiles it through the platform's
// effect stand-in and forwards the effect operations to it.
#pragma once

#include "engine/core/CBaseObject.h"
#include "platform/GfxEffect.h"

#include <cstdint>
#include <string>

class CTexture;

// The option bits of a generated effect, three groups of one option each.
enum EffectOption : uint32_t {
    EFFECT_STATIC = 0x1,
    EFFECT_MORPH = 0x2,
    EFFECT_SKINNED = 0x4,
    EFFECT_LIGHTS_0 = 0x8,
    EFFECT_LIGHTS_1 = 0x10,
    EFFECT_LIGHTS_2 = 0x20,
    EFFECT_LIGHTS_3 = 0x40,
    EFFECT_LIGHTS_4 = 0x80,
    EFFECT_UV_PLAIN = 0x200,
    EFFECT_UV_TOON = 0x400,
    EFFECT_UV_REFLECT = 0x800,
    EFFECT_UV_SCREEN = 0x1000,
};

// Bits of the parameter mask.
constexpr uint32_t kEffectMaskAlways = 0x8E1;
constexpr uint32_t kEffectMaskMorph = 0x9E1;
constexpr uint32_t kEffectMaskBones = 0x8;
constexpr uint32_t kEffectMaskLights = 0x10;
constexpr uint32_t kEffectMaskWorldView = 0x4;

// The size of the buffer the text is written into.
constexpr uint32_t kEffectSourceSize = 32768;

class CShader : public CBaseObject {
public:
    CShader() = default;
    // Releases the effect.
    ~CShader() override;

    virtual void OnLostDevice();
    virtual void OnResetDevice();
    // Writes and compiles the effect text of the normalised options; the
    // parameter mask goes to `mask` when given. False (logged) when the text
    // cannot be written or compiled.
    virtual bool BuildSource(uint32_t options, uint32_t weights, uint32_t bones, uint32_t* mask);
    // Loads an effect file through the engine file system and compiles it.
    virtual bool CreateFromFile(const char* name);
    virtual bool Compile(const char* text, uint32_t length);
    virtual bool Begin(uint32_t* passes, uint32_t flags);
    virtual void End();
    virtual void BeginPass(uint32_t pass);
    virtual void EndPass();
    virtual void CommitChanges();
    // Handles are the parameter names; null for a name the effect does not declare.
    virtual plat::EffectHandle GetParameterByName(const char* name);
    virtual plat::EffectHandle GetParameterBySemantic(const char* semantic);
    virtual void SetBool(plat::EffectHandle handle, bool value);
    virtual void SetBoolArray(plat::EffectHandle handle, const int32_t* values, uint32_t count);
    virtual void SetFloat(plat::EffectHandle handle, float value);
    virtual void SetFloatArray(plat::EffectHandle handle, const float* values, uint32_t count);
    virtual void SetInt(plat::EffectHandle handle, int32_t value);
    virtual void SetIntArray(plat::EffectHandle handle, const int32_t* values, uint32_t count);
    virtual void SetMatrix(plat::EffectHandle handle, const plat::Matrix* matrix);
    virtual void SetMatrixArray(plat::EffectHandle handle, const plat::Matrix* matrices, uint32_t count);
    virtual void SetMatrixTranspose(plat::EffectHandle handle, const plat::Matrix* matrix);
    virtual void SetMatrixTransposeArray(plat::EffectHandle handle, const plat::Matrix* matrices, uint32_t count);
    virtual void SetString(plat::EffectHandle handle, const char* text);
    // Null sets no texture; otherwise the texture's device texture.
    virtual void SetTexture(plat::EffectHandle handle, CTexture* texture);
    virtual void SetVector(plat::EffectHandle handle, const plat::Vector4* vector);
    virtual void SetVectorArray(plat::EffectHandle handle, const plat::Vector4* vectors, uint32_t count);

    // The compiled effect, null before a successful compile.
    plat::GfxEffect* GetEffect() const { return m_effect.Get(); }

    // The options with one bit of each group, as BuildSource takes them.
    static uint32_t NormaliseOptions(uint32_t options, uint32_t weights, uint32_t bones);
    // The parameter mask of normalised options.
    static uint32_t ParameterMask(uint32_t normalised);
    // Writes the effect text of normalised options into `buffer` (zero
    // filled, `capacity` bytes, the text NUL-terminated inside). False with
    // the reason in `error` when it does not fit or the weights per vertex
    // of a skinned effect have no skinning body (only 1 to 4 do).
    static bool WriteSource(uint32_t normalised, uint32_t weights, uint32_t bones, char* buffer, uint32_t capacity,
                            std::string* error);

private:
    plat::GfxRef<plat::GfxEffect> m_effect;
};
