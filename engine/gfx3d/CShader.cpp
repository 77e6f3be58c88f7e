/*
 * Turns a set of option bits into the text of a vertex shader effect, compiles it and passes
 * effect calls on to the result. BuildSource first reduces the options to one bit per group, and
 * the parameter mask and every section of the text are then derived from that same reduced value,
 * so they agree on which parameters exist. Text from a file skips those steps and goes straight to
 * Compile. The compiled effect is the one piece of state; until there is one, the forwarding calls
 * do nothing or return false or null.
 */
#include "engine/gfx3d/CShader.h"

#include "engine/core/KestaLog.h"
#include "engine/core/KestaMemory.h"
#include "engine/file/KestaFile.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/Kesta3D.h"
#include "platform/GfxMeshProgram.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace plat;

static_assert(EFFECT_STATIC == MESH_STATIC && EFFECT_MORPH == MESH_MORPH && EFFECT_SKINNED == MESH_SKINNED &&
                  EFFECT_LIGHTS_0 == MESH_LIGHTS_0 && EFFECT_UV_PLAIN == MESH_UV_PLAIN &&
                  EFFECT_UV_TOON == MESH_UV_TOON && EFFECT_UV_REFLECT == MESH_UV_REFLECT &&
                  EFFECT_UV_SCREEN == MESH_UV_SCREEN,
              "the effect options are the program sets' bits");

namespace {

constexpr uint32_t kGeometryBits = EFFECT_STATIC | EFFECT_MORPH | EFFECT_SKINNED;
// The five light bits together, EFFECT_LIGHTS_0 (0x8) to EFFECT_LIGHTS_4 (0x80).
constexpr uint32_t kLightBits = 0xF8;
constexpr uint32_t kUvBits = EFFECT_UV_PLAIN | EFFECT_UV_TOON | EFFECT_UV_REFLECT | EFFECT_UV_SCREEN;

// The group's lowest bit set, or its first option when none is.
uint32_t OneOf(uint32_t options, uint32_t group, uint32_t first)
{
    const uint32_t bits = options & group;
    // In two's complement, ~bits + 1 is the negated value, and the AND keeps just the lowest set
    // bit. With morph and skinned both given, bits is 0x6 and the result is 0x2, so morph wins.
    return bits ? bits & (~bits + 1) : first;
}

uint32_t LightCount(uint32_t options)
{
    // The light bits are consecutive, so the shift is the count: EFFECT_LIGHTS_3 (0x40) is 0x8 <<
    // 3 and gives 3.
    for (uint32_t n = 0; n <= 4; ++n)
        if (options & (EFFECT_LIGHTS_0 << n))
            return n;
    return 0;
}

// Appends formatted text to the zero-filled buffer; remembers an overflow.
class SourceWriter {
public:
    SourceWriter(char* buffer, uint32_t capacity) : m_buffer(buffer), m_capacity(capacity) {}

    // The format attribute counts the hidden `this` as argument 1, hence 2 for the format and 3
    // for the first value.
    void Add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (m_full)
            return;
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(m_buffer + m_used, m_capacity - m_used, format, args);
        va_end(args);
        // vsnprintf returns the length the whole text needs, without its NUL. With 10 bytes left,
        // 9 characters fit; 10 would leave no room for the NUL and count as an overflow.
        if (n < 0 || static_cast<uint32_t>(n) >= m_capacity - m_used) {
            m_full = true;
            // Clears what was written so far, so that a cut-off text cannot pass for a complete
            // one. Later calls return at once, which lets the writers below go on without checking
            // each Add.
            std::memset(m_buffer, 0, m_capacity);
            return;
        }
        m_used += static_cast<uint32_t>(n);
    }
    bool Full() const { return m_full; }

private:
    char* m_buffer;
    uint32_t m_capacity;
    uint32_t m_used = 0;
    bool m_full = false;
};

// Section 1: the header with the program line, then the declarations.
void WriteDeclarations(SourceWriter& w, uint32_t o, uint32_t weights, uint32_t bones)
{
    const bool skinned = (o & EFFECT_SKINNED) != 0;
    w.Add("// Kesta mesh effect: the vertex program of the engine's meshes.\n");
    // Without skinning both counts are written as 0, so the same options give the same text
    // whatever weights and bones the caller passed.
    w.Add("%s options 0x%04X weights %u bones %u\n", kEffectProgramLine, o, skinned ? weights : 0u,
          skinned ? bones : 0u);
    w.Add("// The pixel stage is the device's fixed-function one.\n\n");
    w.Add("float4x4 mTransform;\nfloat VertexExtrusion;\nfloat FogParameter[2];\nfloat4 FogTransform;\n");
    w.Add("float SlideTextureU;\nfloat SlideTextureV;\nfloat4 MaterialDiffuse;\nfloat4 MaterialAmbient;\n");
    if (o & EFFECT_MORPH)
        w.Add("float MorphWeight;\n");
    if (skinned)
        w.Add("float4x4 mBoneMatrixArray[%u];\n", bones);
    if (LightCount(o) > 0) {
        w.Add("float4 LightAmbient;\nfloat4 LightSpecular;\nbool LightIsUse[4];\nbool LightIsDirectional[4];\n");
        w.Add("float LightAttenuation[4];\nfloat4 LightParameter[4];\nfloat4 LightColor[4];\n");
    } else if (o & EFFECT_UV_TOON) {
        // The toon coordinate reads LightParameter[0] even though toon effects have no lights. The
        // else keeps the array from being declared twice.
        w.Add("float4 LightParameter[4];\n");
    }
    if (o & (EFFECT_UV_REFLECT | EFFECT_UV_SCREEN))
        w.Add("float4x4 mWorldView;\n");
    w.Add("\n");
}

// Sections 2 and 3: the structures.
void WriteStructures(SourceWriter& w, uint32_t o)
{
    w.Add("struct VS_INPUT\n{\n    float4 Position : POSITION;\n    float3 Normal : NORMAL;\n");
    // The morph target comes in as a second position and normal beside the base ones.
    if (o & EFFECT_MORPH)
        w.Add("    float4 TPosition : POSITION1;\n    float3 TNormal : NORMAL1;\n");
    if (o & EFFECT_SKINNED)
        w.Add("    float4 BlendWeights : BLENDWEIGHT;\n    float4 BlendIndices : BLENDINDICES;\n");
    w.Add("    float4 Color : COLOR0;\n    float2 TexUV : TEXCOORD0;\n};\n\n");
    w.Add("struct VS_OUTPUT\n{\n    float4 Position : POSITION;\n    float4 Color : COLOR0;\n");
    w.Add("    float2 TexUV0 : TEXCOORD0;\n    float3 TexUV1 : TEXCOORD1;\n    float Fog : FOG;\n};\n\n");
}

// Section 4: the light of one light slot.
void WriteComputeLight(SourceWriter& w)
{
    // A light's parameter is its direction, or its position for a light that is not directional;
    // there the direction runs from the light to the vertex. The minus sign makes a surface facing
    // the light positive: direction (0, -1, 0) on normal (0, 1, 0) gives strength 1. The max keeps
    // surfaces turned away at black instead of subtracting light.
    w.Add("float4 ComputeLight(int i, float3 normal, float4 position)\n{\n");
    w.Add("    if (!LightIsUse[i])\n        return float4(0, 0, 0, 0);\n");
    w.Add("    float strength;\n");
    w.Add("    if (LightIsDirectional[i])\n        strength = -dot(LightParameter[i].xyz, normal);\n");
    w.Add("    else\n        strength = -dot(normalize(position - LightParameter[i]).xyz, normal);\n");
    w.Add("    return max(float4(0, 0, 0, 1), LightColor[i] * strength);\n}\n\n");
}

// The weighted sum of k bones of a skinned body.
void WriteSkinning(SourceWriter& w, uint32_t k)
{
    // Row k - 1 holds the factors for k bones. The last bone gets what the others leave, so the
    // factors add up to 1: with three bones and weights 0.5 and 0.3, the third gets 0.2. `k` must
    // be 1 to 4, which WriteSource checks beforehand.
    static const char* const kWeight[4][4] = {
        {"1"},
        {"w.x", "(1 - w.x)"},
        {"w.x", "w.y", "(1 - w.x - w.y)"},
        {"w.x", "w.y", "w.z", "(1 - w.x - w.y - w.z)"},
    };
    static const char* const kIndex = "xyzw";
    // The indices arrive as a packed colour, scaled to 0 to 1 with its channels reordered; the
    // intrinsic turns them back into whole bone numbers.
    w.Add("    int4 bone = D3DCOLORtoUBYTE4(input.BlendIndices);\n    float4 w = input.BlendWeights;\n");
    w.Add("    float3 position = 0;\n    float3 normal = 0;\n");
    for (uint32_t i = 0; i < k; ++i) {
        w.Add("    position += mul(input.Position, mBoneMatrixArray[bone.%c]).xyz * %s;\n", kIndex[i], kWeight[k - 1][i]);
        w.Add("    normal += mul(input.Normal, (float3x3)mBoneMatrixArray[bone.%c]) * %s;\n", kIndex[i],
              kWeight[k - 1][i]);
    }
    // Extrusion is applied after blending, along the blended normal, so it follows the posed
    // surface.
    w.Add("    float4 local = float4(position + normal * VertexExtrusion, 1);\n");
}

// Sections 5 to 9: the vertex shader and the technique.
void WriteVertexShader(SourceWriter& w, uint32_t o, uint32_t weights)
{
    const uint32_t lights = LightCount(o);
    // The zeroed output matters for EFFECT_UV_SCREEN, where none of the branches below writes
    // TexUV1.
    w.Add("VS_OUTPUT VertexShader_00(VS_INPUT input)\n{\n    VS_OUTPUT output = (VS_OUTPUT)0;\n");
    // Each geometry branch has to declare `normal` and `local`, since the transform, fog, light
    // and texture lines below use both. The last branch takes whatever is neither static nor morph
    // as skinned, so the options must be normalised.
    if (o & EFFECT_STATIC) {
        w.Add("    float3 normal = input.Normal;\n");
        w.Add("    float4 local = input.Position + float4(normal, 0) * VertexExtrusion;\n");
    } else if (o & EFFECT_MORPH) {
        // A blend from base to target: weight 0 gives the base and 1 the target. A base of 2 and a
        // target of 6 at weight 0.25 give 2 - (2 - 6) * 0.25 = 3.
        w.Add("    float4 position = input.Position - (input.Position - input.TPosition) * MorphWeight;\n");
        w.Add("    float3 normal = input.Normal - (input.Normal - input.TNormal) * MorphWeight;\n");
        w.Add("    float4 local = position + float4(normal, 0) * VertexExtrusion;\n");
    } else {
        WriteSkinning(w, weights);
    }
    w.Add("    output.Position = mul(local, mTransform);\n");
    // The dot product gives a distance, which the two parameters scale and shift. With parameters
    // -0.01 and 1, a distance of 40 gives 0.6; saturate holds the result within 0 to 1.
    w.Add("    output.Fog = saturate(dot(local, FogTransform) * FogParameter[0] + FogParameter[1]);\n");
    if (lights == 0) {
        w.Add("    float4 color = MaterialDiffuse;\n");
    } else {
        w.Add("    float4 color = 0;\n");
        for (uint32_t i = 0; i < lights; ++i)
            w.Add("    color += ComputeLight(%u, normal, local);\n", i);
        // Ambient light is a floor here, not an addition: a light sum of 0.2 under an ambient of
        // 0.3 becomes 0.3, while a sum of 0.5 stays 0.5. The min caps the product at 1.
        w.Add("    color = min(max(color, LightAmbient) * MaterialDiffuse, 1);\n");
    }
    // Alpha is the material's alone, so the alpha gathered in the light sum does not affect
    // transparency.
    w.Add("    output.Color = float4(color.rgb, MaterialDiffuse.a);\n");
    const char* const slide = "float2(SlideTextureU, SlideTextureV)";
    if (o & EFFECT_UV_SCREEN) {
        // `viewNormal` is declared here and again in the reflect branch; the two cannot meet,
        // because normalised options hold a single texture bit.
        w.Add("    float3 viewNormal = mul(input.Normal, (float3x3)mWorldView);\n");
        // Dividing by w gives -1 to 1 across the screen, and the scale and offset turn that into 0
        // to 1 with y flipped. The upper left corner (-1, 1) becomes (0, 0).
        w.Add("    float2 screen = output.Position.xy / output.Position.w * float2(0.5, -0.5) + 0.5;\n");
        // In this mode the slide values do not scroll the texture; they set how far the normal
        // shifts the screen coordinate.
        w.Add("    output.TexUV0 = screen + viewNormal.xy * %s;\n", slide);
    } else {
        w.Add("    output.TexUV0 = input.TexUV + %s;\n", slide);
    }
    if (o & EFFECT_UV_PLAIN) {
        w.Add("    output.TexUV1.xy = input.TexUV + %s;\n", slide);
    } else if (o & EFFECT_UV_TOON) {
        // Maps the dot product from -1 to 1 onto 0 to 1. A surface facing the light has a dot of
        // -1 and reads coordinate 0, one turned away reads 1. The single value fills all three
        // components.
        w.Add("    output.TexUV1 = dot(LightParameter[0].xyz, normal) * 0.5 + 0.5;\n");
    } else if (o & EFFECT_UV_REFLECT) {
        w.Add("    float4 eye = mul(local, mWorldView);\n");
        w.Add("    float3 viewNormal = mul(normal, (float3x3)mWorldView);\n");
        w.Add("    output.TexUV1.xy = reflect(normalize(-eye.xyz), viewNormal).xy * 0.5 + 0.5;\n");
    }
    w.Add("    return output;\n}\n\n");
    w.Add("technique Technique00\n{\n    pass Pass00\n    {\n");
    w.Add("        VertexShader = compile vs_2_0 VertexShader_00();\n    }\n}\n");
}

}  // namespace

// ---- Options and source ----------------------------------------------------------

uint32_t CShader::NormaliseOptions(uint32_t options, uint32_t weights, uint32_t bones)
{
    // Empty groups get their default, so options 0 become 0x1 | 0x8 | 0x200 = 0x209.
    uint32_t geometry = OneOf(options, kGeometryBits, EFFECT_STATIC);
    uint32_t lights = OneOf(options, kLightBits, EFFECT_LIGHTS_0);
    const uint32_t uv = OneOf(options, kUvBits, EFFECT_UV_PLAIN);
    // Skinning without weights or bones falls back to static. A count above 4 is left as skinned,
    // and WriteSource then refuses it.
    if (geometry == EFFECT_SKINNED && (weights == 0 || bones == 0))
        geometry = EFFECT_STATIC;
    // Toon shading drops the lights: skinned, two lights and toon (0x424) with weights and bones
    // present come out as 0x40C.
    if (uv == EFFECT_UV_TOON)
        lights = EFFECT_LIGHTS_0;
    return geometry | lights | uv;
}

uint32_t CShader::ParameterMask(uint32_t o)
{
    // kEffectMaskMorph already contains the bits of kEffectMaskAlways and adds 0x100. A skinned
    // effect with one light and screen coordinates gives 0x8E1 | 0x8 | 0x10 | 0x4 = 0x8FD.
    uint32_t mask = (o & EFFECT_MORPH) ? kEffectMaskMorph : kEffectMaskAlways;
    if (o & EFFECT_SKINNED)
        mask |= kEffectMaskBones;
    if (LightCount(o) > 0 || (o & EFFECT_UV_TOON))
        mask |= kEffectMaskLights;
    if (o & (EFFECT_UV_REFLECT | EFFECT_UV_SCREEN))
        mask |= kEffectMaskWorldView;
    return mask;
}

bool CShader::WriteSource(uint32_t o, uint32_t weights, uint32_t bones, char* buffer, uint32_t capacity,
                          std::string* error)
{
    // Only one to four weights per vertex have a skinning body; any other
    // count would leave the vertex shader without its position.
    if ((o & EFFECT_SKINNED) && (weights < 1 || weights > 4)) {
        *error = "skinning takes 1 to 4 weights per vertex, not " + std::to_string(weights);
        return false;
    }
    SourceWriter w(buffer, capacity);
    WriteDeclarations(w, o, weights, bones);
    WriteStructures(w, o);
    if (LightCount(o) > 0)
        WriteComputeLight(w);
    WriteVertexShader(w, o, weights);
    // One check at the end is enough, because the writer remembers an overflow from any section.
    if (w.Full()) {
        *error = "the effect text does not fit in " + std::to_string(capacity) + " bytes";
        return false;
    }
    return true;
}

// ---- Operations ------------------------------------------------------------------

CShader::~CShader() = default;

void CShader::OnLostDevice()
{
    if (m_effect)
        m_effect->OnLostDevice();
}

void CShader::OnResetDevice()
{
    if (m_effect)
        m_effect->OnResetDevice();
}

bool CShader::BuildSource(uint32_t options, uint32_t weights, uint32_t bones, uint32_t* mask)
{
    const uint32_t o = NormaliseOptions(options, weights, bones);
    // Filled in before anything can fail, so the caller's mask is overwritten even when the result
    // is false.
    if (mask)
        *mask = ParameterMask(o);
    Kesta::MemPtr<char> buffer(static_cast<char*>(Kesta::MemAlloc(kEffectSourceSize)));
    if (!buffer) {
        KestaLog::PrintRed("エフェクトの作成に失敗しました。");
        KestaLog::NewLine();
        return false;
    }
    std::string error;
    if (!WriteSource(o, weights, bones, buffer.get(), kEffectSourceSize, &error)) {
        KestaLog::PrintRed("エフェクトの読み込みに失敗しました。");
        KestaLog::NewLine();
        KestaLog::PrintRed("  -> %s", error.c_str());
        KestaLog::NewLine();
        return false;
    }
    return Compile(buffer.get(), static_cast<uint32_t>(std::strlen(buffer.get())));
}

bool CShader::CreateFromFile(const char* name)
{
    void* data = nullptr;
    uint32_t size = 0;
    if (!name || !KestaFile::Load(name, &data, &size)) {
        KestaLog::PrintRed("エフェクトファイルの読み込みに失敗しました [ %s ]", name ? name : "");
        KestaLog::NewLine();
        return false;
    }
    // Takes over the loaded block, which is therefore freed whether or not the compile succeeds.
    // The size is passed on because nothing here adds a terminator to the text.
    Kesta::MemPtr<char> text(static_cast<char*>(data));
    return Compile(text.get(), size);
}

bool CShader::Compile(const char* text, uint32_t length)
{
    // Compiles into a local reference, and m_effect is replaced on success alone, so a failed
    // compile leaves an earlier effect in use.
    GfxRef<GfxEffect> effect;
    std::string messages;
    if (Failed(CreateEffect(Kesta3D::GetDevice(), text, length, effect.Put(), &messages))) {
        KestaLog::PrintRed("エフェクトの読み込みに失敗しました。");
        KestaLog::NewLine();
        if (!messages.empty()) {
            KestaLog::PrintRed("  -> Shader Compile Error [ %s ]", messages.c_str());
            KestaLog::NewLine();
        }
        return false;
    }
    m_effect = std::move(effect);
    return true;
}

// Without an effect the result is false and `passes` is left unwritten, so check the result before
// looping over the passes.
bool CShader::Begin(uint32_t* passes, uint32_t flags) { return m_effect && Succeeded(m_effect->Begin(passes, flags)); }

void CShader::End()
{
    if (m_effect)
        m_effect->End();
}

void CShader::BeginPass(uint32_t pass)
{
    if (m_effect)
        m_effect->BeginPass(pass);
}

void CShader::EndPass()
{
    if (m_effect)
        m_effect->EndPass();
}

void CShader::CommitChanges()
{
    if (m_effect)
        m_effect->CommitChanges();
}

EffectHandle CShader::GetParameterByName(const char* name)
{
    return m_effect ? m_effect->GetParameterByName(name) : nullptr;
}

EffectHandle CShader::GetParameterBySemantic(const char* semantic)
{
    return m_effect ? m_effect->GetParameterBySemantic(semantic) : nullptr;
}

// Every setter forwards to the effect's setter of the same name while there is an effect.
#define KESTA_SHADER_SETTER(Name, Params, Args) \
    void CShader::Name Params                   \
    {                                           \
        if (m_effect)                           \
            m_effect->Name Args;                \
    }

// Values set before there is an effect are dropped, not kept for later, so set parameters after a
// successful compile.
KESTA_SHADER_SETTER(SetBool, (EffectHandle h, bool v), (h, v))
KESTA_SHADER_SETTER(SetBoolArray, (EffectHandle h, const int32_t* v, uint32_t n), (h, v, n))
KESTA_SHADER_SETTER(SetFloat, (EffectHandle h, float v), (h, v))
KESTA_SHADER_SETTER(SetFloatArray, (EffectHandle h, const float* v, uint32_t n), (h, v, n))
KESTA_SHADER_SETTER(SetInt, (EffectHandle h, int32_t v), (h, v))
KESTA_SHADER_SETTER(SetIntArray, (EffectHandle h, const int32_t* v, uint32_t n), (h, v, n))
KESTA_SHADER_SETTER(SetMatrix, (EffectHandle h, const Matrix* m), (h, m))
KESTA_SHADER_SETTER(SetMatrixArray, (EffectHandle h, const Matrix* m, uint32_t n), (h, m, n))
KESTA_SHADER_SETTER(SetMatrixTranspose, (EffectHandle h, const Matrix* m), (h, m))
KESTA_SHADER_SETTER(SetMatrixTransposeArray, (EffectHandle h, const Matrix* m, uint32_t n), (h, m, n))
KESTA_SHADER_SETTER(SetString, (EffectHandle h, const char* t), (h, t))
KESTA_SHADER_SETTER(SetVector, (EffectHandle h, const Vector4* v), (h, v))
KESTA_SHADER_SETTER(SetVectorArray, (EffectHandle h, const Vector4* v, uint32_t n), (h, v, n))

#undef KESTA_SHADER_SETTER

void CShader::SetTexture(EffectHandle handle, CTexture* texture)
{
    if (!m_effect)
        return;
    if (!texture) {
        m_effect->SetTexture(handle, nullptr);
        return;
    }
    // The reference in `held` lasts until the method returns, after the effect has been given the
    // texture.
    GfxRef<GfxTexture> held(texture->GetTexture());
    m_effect->SetTexture(handle, held.Get());
}
