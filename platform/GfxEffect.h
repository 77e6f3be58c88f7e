// The effect stand-in. Nothing compiles the effect language: an effect text
// names, in a comment line of its header, the mesh program set it was
// written for:
//
//     // Kesta mesh program: options 0x0219 weights 0 bones 0
//
// (options in hexadecimal, MESH_* bits of GfxMeshProgram.h). CreateEffect
// reads that line, parses the text's top-level declarations (type, name,
// array size) and its technique, checks them against the parameters the
// program of that set takes and the technique "Technique00" with the pass
// "Pass00" whose vertex shader is compiled for vs_2_0, and binds the native
// program of the set. Any other text fails with messages saying why.
//
// The effect keeps a typed table of its parameters. Handles are the
// parameter names; a name the text does not declare fails every setter and
// changes nothing. Begin gives one pass; BeginPass binds the program on the
// device with the current values; CommitChanges hands on values set inside
// the pass.
#pragma once

#include "platform/GfxDevice.h"
#include "platform/GfxMeshProgram.h"

#include <cstdint>
#include <string>

namespace plat {

// vs_2_0's constant registers; every element of a scalar, vector or bool
// takes one, a 4 x 4 matrix four.
constexpr uint32_t kEffectConstantRegisters = 256;

// The first line of an effect text's header that names its program set.
constexpr const char* kEffectProgramLine = "// Kesta mesh program:";

using EffectHandle = const char*;

class GfxEffect : public GfxObject {
public:
    virtual uint32_t GetParameterCount() = 0;
    // False past the count.
    virtual bool GetParameterDesc(uint32_t index, EffectParameterDesc* desc) = 0;
    // The handle of a declared top-level parameter, or null.
    virtual EffectHandle GetParameterByName(const char* name) = 0;
    // No parameter of an effect carries a semantic: always null.
    virtual EffectHandle GetParameterBySemantic(const char* semantic) = 0;
    // The values of a parameter as floats (bools as 0 or 1); false when the
    // handle names none or `count` is more than it holds.
    virtual bool GetFloats(EffectHandle handle, float* out, uint32_t count) = 0;

    // Setters: GFXERR_INVALIDCALL for a handle naming no parameter, a value
    // of another kind (matrices only into float4x4, texts and textures into
    // nothing a mesh effect declares) or a null value; nothing changes then.
    // Arrays fill the parameter from its first element and stop at its end.
    virtual Result SetBool(EffectHandle handle, bool value) = 0;
    virtual Result SetBoolArray(EffectHandle handle, const int32_t* values, uint32_t count) = 0;
    virtual Result SetFloat(EffectHandle handle, float value) = 0;
    virtual Result SetFloatArray(EffectHandle handle, const float* values, uint32_t count) = 0;
    virtual Result SetInt(EffectHandle handle, int32_t value) = 0;
    virtual Result SetIntArray(EffectHandle handle, const int32_t* values, uint32_t count) = 0;
    virtual Result SetMatrix(EffectHandle handle, const Matrix* matrix) = 0;
    virtual Result SetMatrixArray(EffectHandle handle, const Matrix* matrices, uint32_t count) = 0;
    virtual Result SetMatrixTranspose(EffectHandle handle, const Matrix* matrix) = 0;
    virtual Result SetMatrixTransposeArray(EffectHandle handle, const Matrix* matrices, uint32_t count) = 0;
    virtual Result SetString(EffectHandle handle, const char* text) = 0;
    virtual Result SetTexture(EffectHandle handle, GfxTexture* texture) = 0;
    virtual Result SetVector(EffectHandle handle, const Vector4* vector) = 0;
    virtual Result SetVectorArray(EffectHandle handle, const Vector4* vectors, uint32_t count) = 0;

    virtual Result Begin(uint32_t* passes, uint32_t flags) = 0;
    virtual Result BeginPass(uint32_t pass) = 0;
    virtual Result CommitChanges() = 0;
    virtual Result EndPass() = 0;
    virtual Result End() = 0;
    // The effect holds no device resource: both only answer RESULT_OK.
    virtual Result OnLostDevice() = 0;
    virtual Result OnResetDevice() = 0;
};

// Reads `length` bytes of `text` (a NUL inside ends it) and makes the
// effect with one reference. On failure *effect is null, the result is
// GFXERR_INVALIDCALL and `messages` (when given) says why, one line a reason.
Result CreateEffect(GfxDevice* device, const void* text, uint32_t length, GfxEffect** effect, std::string* messages);

}  // namespace plat
