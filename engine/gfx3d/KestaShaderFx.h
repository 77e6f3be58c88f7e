// The engine's interface to shader effects: creation from the generated
// effect text, release by reference count, the pass calls, the parameter
// setters, and the effect list through which device loss, reset and
// shutdown reach every live effect. Every call but Create and Finalize does
// nothing for a null effect.
#pragma once

#include "platform/GfxEffect.h"

#include <cstdint>

class CBaseList;
class CShader;
class CTexture;

namespace KestaShaderFx {

// Hands the device the loss and reset handlers; always true.
bool Initialize();
// Takes the handlers back and deletes every listed effect whatever its count.
void Finalize();

// A new effect of the options (one reference, owned by the caller, listed),
// or null when its text cannot be written or compiled. The parameter mask
// goes to `mask` when given.
CShader* Create(uint32_t options, uint32_t weights, uint32_t bones, uint32_t* mask);
// Drops one reference; the last takes the effect off the list and deletes it.
void Release(CShader* effect);

// Begins with the flag that leaves the device's shader state unsaved.
bool Begin(CShader* effect, uint32_t* passes);
void BeginPass(CShader* effect, uint32_t pass);
void EndPass(CShader* effect);
// Ends the effect and takes the vertex and pixel programs off the device.
void End(CShader* effect);
void CommitChanges(CShader* effect);

void SetBoolArray(CShader* effect, plat::EffectHandle handle, const int32_t* values, uint32_t count);
void SetFloat(CShader* effect, plat::EffectHandle handle, float value);
void SetFloatArray(CShader* effect, plat::EffectHandle handle, const float* values, uint32_t count);
void SetInt(CShader* effect, plat::EffectHandle handle, int32_t value);
void SetMatrix(CShader* effect, plat::EffectHandle handle, const plat::Matrix* matrix);
void SetMatrixArray(CShader* effect, plat::EffectHandle handle, const plat::Matrix* matrices, uint32_t count);
void SetTexture(CShader* effect, plat::EffectHandle handle, CTexture* texture);
void SetVector(CShader* effect, plat::EffectHandle handle, const plat::Vector4* vector);
void SetVectorArray(CShader* effect, plat::EffectHandle handle, const plat::Vector4* vectors, uint32_t count);

// Under the effect lock, every listed effect in list order releases, then
// rebuilds, its device resources.
void OnLost();
void OnReset();
// The effect list: every live effect, no reference of its own.
CBaseList& GetEffectList();

}  // namespace KestaShaderFx
