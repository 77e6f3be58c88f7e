/*
 * Builds a small grid mesh on the engine's device and draws it through an effect with one of six
 * parameter sets. Create makes the vertices and indices in memory and copies them into device
 * buffers, so it must succeed before anything is drawn. Draw sets the case's parameters and the
 * fog states, then hands over to DrawWith, which binds and draws the mesh once for each pass of
 * the effect. Bind and DrawBound can also be called on their own, in that order, when the caller
 * has bound a program itself.
 */
#include "tests/engine/gfx3d/EffectMesh.h"

#include "engine/gfx/CTexture.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx3d/KestaShaderFx.h"
#include "platform/PlatProcess.h"
#include "tests/platform/ImageFixtures.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace plat;

namespace effecttest {

namespace {

constexpr uint32_t kSide = 4;  // vertices per side
constexpr uint32_t kVertexCount = kSide * kSide;
// Two triangles for each of the 3 x 3 squares between the vertices: 18, which take the 54 indices
// MakeIndices returns.
constexpr uint32_t kTriangles = 2 * (kSide - 1) * (kSide - 1);

// The field order and sizes must match the byte offsets in kElements. The float groups take 64
// bytes, the indices and the colour 4 each and uv 8, so the stride is 80.
struct MeshVertex {
    float position[3];
    float normal[3];
    float position1[3];
    float normal1[3];
    float weights[4];
    uint8_t indices[4];
    uint32_t color;
    float uv[2];
};

const VertexElement kElements[] = {
    {0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},      {0, 12, DECLTYPE_FLOAT3, 0, DECLUSAGE_NORMAL, 0},
    {0, 24, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 1},     {0, 36, DECLTYPE_FLOAT3, 0, DECLUSAGE_NORMAL, 1},
    {0, 48, DECLTYPE_FLOAT4, 0, DECLUSAGE_BLENDWEIGHT, 0},  {0, 64, DECLTYPE_UBYTE4, 0, DECLUSAGE_BLENDINDICES, 0},
    {0, 68, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},      {0, 72, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
    DECL_END,
};

// SpecOf indexes this table with the enum's value, so the rows must stay in the order of
// EffectCase. Count has no row.
const EffectCaseSpec kSpecs[] = {
    {"effect_slide", EFFECT_UV_PLAIN, 0, 0},
    {"effect_light", EFFECT_LIGHTS_1, 0, 0},
    {"effect_morph", EFFECT_MORPH, 0, 0},
    {"effect_skin", EFFECT_SKINNED, 2, 2},
    {"effect_screen", EFFECT_UV_SCREEN, 0, 0},
    {"effect_fog", EFFECT_STATIC, 0, 0},
};

std::vector<MeshVertex> MakeVertices()
{
    std::vector<MeshVertex> out;
    for (uint32_t j = 0; j < kSide; ++j)
        for (uint32_t i = 0; i < kSide; ++i) {
            // The 2.0f makes the division a float one. Along a row x runs -1, -1/3, 1/3, 1, while
            // y starts at 1 and falls to -1, so row 0 is the top.
            const float x = -1.0f + 2.0f * i / (kSide - 1), y = 1.0f - 2.0f * j / (kSide - 1);
            MeshVertex v{};
            // The normal leans sideways with x, from -0.4 to 0.4, so a light from the side falls
            // differently on the columns. It is not unit length except where x is 0.
            const float p[3] = {x, y, 0.5f}, n[3] = {x * 0.4f, 0.0f, -1.0f};
            // The second shape is the first at half size, moved by (0.3, -0.2): the corner (-1, 1)
            // goes to (-0.2, 0.3).
            const float p1[3] = {x * 0.5f + 0.3f, y * 0.5f - 0.2f, 0.5f}, n1[3] = {0.0f, 0.0f, -1.0f};
            std::memcpy(v.position, p, sizeof p);
            std::memcpy(v.normal, n, sizeof n);
            std::memcpy(v.position1, p1, sizeof p1);
            std::memcpy(v.normal1, n1, sizeof n1);
            // The weights add up to 1: three quarters for bone 0, whose index is already zero from
            // the initializer, and one quarter for bone 1.
            v.weights[0] = 0.75f;
            v.weights[1] = 0.25f;
            v.indices[1] = 1;
            v.color = 0xFFFFFFFF;
            v.uv[0] = float(i) / (kSide - 1);
            v.uv[1] = float(j) / (kSide - 1);
            out.push_back(v);
        }
    return out;
}

std::vector<uint16_t> MakeIndices()
{
    std::vector<uint16_t> out;
    for (uint32_t j = 0; j + 1 < kSide; ++j)
        for (uint32_t i = 0; i + 1 < kSide; ++i) {
            // a and b are neighbours in one row, c and d lie below them. The first square has 0,
            // 1, 4, 5 and gives the triangles 0 1 5 and 5 4 0, which share a diagonal and wind the
            // same way.
            const uint16_t a = uint16_t(j * kSide + i), b = uint16_t(a + 1), c = uint16_t(a + kSide), d = uint16_t(c + 1);
            for (uint16_t index : {a, b, d, d, c, a})
                out.push_back(index);
        }
    return out;
}

template <class Buffer, class T>
bool Upload(Buffer* buffer, const std::vector<T>& data)
{
    void* p = nullptr;
    // The buffer must hold at least data.size() * sizeof(T) bytes; Create sizes both buffers from
    // the same vectors it uploads.
    if (Failed(buffer->Lock(0, 0, &p, 0)))
        return false;
    std::memcpy(p, data.data(), data.size() * sizeof(T));
    return Succeeded(buffer->Unlock());
}

Matrix Diagonal(float x, float y, float z)
{
    Matrix m{};
    m.m[0][0] = x, m.m[1][1] = y, m.m[2][2] = z, m.m[3][3] = 1.0f;
    return m;
}

void SetCase(CShader* e, EffectCase c)
{
    // Scales the corners from 1 to 0.8, which leaves a margin around the mesh, and keeps z at 0.5.
    const Matrix transform = Diagonal(0.8f, 0.8f, 1.0f);
    KestaShaderFx::SetMatrix(e, "mTransform", &transform);
    const Vector4 white{1, 1, 1, 1};
    KestaShaderFx::SetVector(e, "MaterialDiffuse", &white);
    switch (c) {
    case EffectCase::Slide:
        KestaShaderFx::SetFloat(e, "SlideTextureU", 0.25f);
        break;
    case EffectCase::Light: {
        // One light is on. The initializers zero the other three entries, and the arrays still
        // have four because four are passed. The direction is unit length: 0.64 + 0.36 = 1.
        const int32_t use[4] = {1, 0, 0, 0};
        const Vector4 direction[4] = {{0.8f, 0.0f, 0.6f, 0.0f}}, color[4] = {{1.0f, 0.9f, 0.7f, 1.0f}};
        const Vector4 ambient{0.15f, 0.15f, 0.15f, 1.0f};
        KestaShaderFx::SetBoolArray(e, "LightIsUse", use, 4);
        KestaShaderFx::SetBoolArray(e, "LightIsDirectional", use, 4);
        KestaShaderFx::SetVectorArray(e, "LightParameter", direction, 4);
        KestaShaderFx::SetVectorArray(e, "LightColor", color, 4);
        KestaShaderFx::SetVector(e, "LightAmbient", &ambient);
        break;
    }
    case EffectCase::Morph:
        KestaShaderFx::SetFloat(e, "MorphWeight", 0.5f);
        break;
    case EffectCase::Skin: {
        // Bone 1 turns a quarter about z and moves right.
        Matrix bones[2] = {Diagonal(1, 1, 1), {}};
        // The translation sits in the last row, so points multiply from the left: (1, 0) turns to
        // (0, 1) and then moves to (0.5, 1).
        bones[1].m[0][1] = 1.0f, bones[1].m[1][0] = -1.0f, bones[1].m[2][2] = 1.0f, bones[1].m[3][3] = 1.0f;
        bones[1].m[3][0] = 0.5f;
        KestaShaderFx::SetMatrixArray(e, "mBoneMatrixArray", bones, 2);
        break;
    }
    case EffectCase::Screen: {
        const Matrix identity = Diagonal(1, 1, 1);
        KestaShaderFx::SetMatrix(e, "mWorldView", &identity);
        KestaShaderFx::SetFloat(e, "SlideTextureU", 0.2f);
        KestaShaderFx::SetFloat(e, "SlideTextureV", 0.2f);
        break;
    }
    case EffectCase::Fog: {
        // As a row multiplied with a position this picks x in place of a depth, and a scale and
        // offset of 0.5 take x from -1..1 to 0..1 across the mesh.
        const Vector4 depthRow{1, 0, 0, 0};
        const float scaleOffset[2] = {0.5f, 0.5f};
        KestaShaderFx::SetVector(e, "FogTransform", &depthRow);
        KestaShaderFx::SetFloatArray(e, "FogParameter", scaleOffset, 2);
        break;
    }
    default:
        break;
    }
}

}  // namespace

// c must be below Count, since the index is not checked.
const EffectCaseSpec& SpecOf(EffectCase c) { return kSpecs[static_cast<int>(c)]; }

uint32_t MeshTexel(uint32_t x, uint32_t y)
{
    static const uint32_t quarter[4] = {0xFFE04030, 0xFF30A040, 0xFF3050E0, 0xFFE0C020};
    // x and y must be below 16. Texel (9, 3) has 1 + 2 * 0 and takes the second colour; (3, 9) has
    // 0 + 2 * 1 and takes the third.
    const uint32_t colour = quarter[(x / 8) + 2 * (y / 8)];
    // The checker's tiles are 2 x 2 texels: (0, 0) sums to 0 and is light, (2, 0) sums to 1 and
    // shows the quarter's colour.
    return ((x / 2 + y / 2) & 1) ? colour : 0xFFF4F4F4;
}

void WriteMeshTexture(const char* folder)
{
    std::vector<uint32_t> argb;
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            argb.push_back(MeshTexel(x, y));
    const imagetest::Bytes png = imagetest::PngFromArgb(16, 16, argb);
    const std::filesystem::path path = std::filesystem::path(plat::ExecutableFolder()) / folder;
    // An output stream does not create folders, so the path has to exist before the file is
    // opened.
    std::filesystem::create_directories(path);
    std::ofstream(path / "tiles.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
}

bool EffectMesh::Create()
{
    GfxDevice* device = Kesta3D::GetDevice();
    const std::vector<MeshVertex> vertices = MakeVertices();
    const std::vector<uint16_t> indices = MakeIndices();
    // The chain stops at the first failure, and the uploads come last because they need both
    // buffers. What was made before a failure stays in the members until Release.
    return device &&
           Succeeded(device->CreateVertexBuffer(uint32_t(vertices.size() * sizeof(MeshVertex)), 0, 0, POOL_MANAGED,
                                                m_vertices.Put())) &&
           Succeeded(device->CreateIndexBuffer(uint32_t(indices.size() * 2), 0, FMT_INDEX16, POOL_MANAGED,
                                               m_indices.Put())) &&
           Succeeded(device->CreateVertexDeclaration(kElements, m_declaration.Put())) &&
           Upload(m_vertices.Get(), vertices) && Upload(m_indices.Get(), indices);
}

void EffectMesh::Release()
{
    m_vertices.Reset();
    m_indices.Reset();
    m_declaration.Reset();
}

void EffectMesh::Draw(CShader* effect, EffectCase c, CTexture* texture)
{
    SetCase(effect, c);
    const bool fog = c == EffectCase::Fog;
    Kesta3D::SetRenderState(RS_FOGENABLE, fog);
    Kesta3D::SetRenderState(RS_FOGCOLOR, 0xFF3060A0);
    DrawWith(effect, texture);
    // Fog is switched off again so that it does not carry over into whatever is drawn next.
    Kesta3D::SetRenderState(RS_FOGENABLE, 0);
}

void EffectMesh::DrawWith(CShader* effect, CTexture* texture)
{
    Kesta3D::SetTexture(0, texture);
    Kesta3D::SetRenderState(RS_CULLMODE, CULL_NONE);
    uint32_t passes = 0;
    if (!KestaShaderFx::Begin(effect, &passes))
        return;
    for (uint32_t pass = 0; pass < passes; ++pass) {
        KestaShaderFx::BeginPass(effect, pass);
        // Binding after BeginPass makes the mesh's declaration, stream and indices the ones in
        // force at the draw, whatever the pass itself has set.
        Bind();
        DrawBound();
        KestaShaderFx::EndPass(effect);
    }
    KestaShaderFx::End(effect);
}

void EffectMesh::Bind()
{
    GfxDevice* device = Kesta3D::GetDevice();
    device->SetVertexDeclaration(m_declaration.Get());
    device->SetStreamSource(0, m_vertices.Get(), 0, sizeof(MeshVertex));
    device->SetIndices(m_indices.Get());
}

Result EffectMesh::DrawBound()
{
    // Relies on Bind having run. The result goes back to the caller, though DrawWith ignores it.
    return Kesta3D::GetDevice()->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, kVertexCount, 0, kTriangles);
}

}  // namespace effecttest
