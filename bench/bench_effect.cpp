// The device's programmable vertex stage: an indexed mesh of 10,000
// vertices (a 100 x 100 grid, 19,602 triangles) through the program of a
// skinned effect with four weights per vertex and four lights, placed
// beyond the far plane so that nothing reaches the rasteriser and the
// figure is the vertex stage's: decoding, the program, clipping. One core.
#include "engine/gfx3d/CShader.h"
#include "platform/GfxDevice.h"
#include "platform/GfxEffect.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace plat;

constexpr uint32_t kSide = 100;
constexpr uint32_t kBones = 30;

// 52 bytes without padding. The offsets in kElements (0, 12, 24, 40, 44) repeat this layout by
// hand, so a changed field has to be changed there too; the stream's stride follows sizeof.
struct SkinnedVertex {
    float position[3];
    float normal[3];
    float weights[4];
    uint8_t indices[4];
    float uv[2];
};

const VertexElement kElements[] = {
    {0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},     {0, 12, DECLTYPE_FLOAT3, 0, DECLUSAGE_NORMAL, 0},
    {0, 24, DECLTYPE_FLOAT4, 0, DECLUSAGE_BLENDWEIGHT, 0}, {0, 40, DECLTYPE_UBYTE4, 0, DECLUSAGE_BLENDINDICES, 0},
    {0, 44, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},    DECL_END,
};

// Takes vertex and index buffers alike, as both offer the same Lock and Unlock. The buffer must
// have been created with room for all of data, since the copy checks no size.
template <class Buffer, class T>
void Upload(Buffer* b, const std::vector<T>& data)
{
    void* p = nullptr;
    b->Lock(0, 0, &p, 0);
    std::memcpy(p, data.data(), data.size() * sizeof(T));
    b->Unlock();
}

void BM_SkinnedFourLightVertexStage(benchmark::State& state)
{
    GfxRef<GfxSystem> system(CreateGfxSystem());
    PresentParameters pp;
    pp.backBufferWidth = 1280;
    pp.backBufferHeight = 720;
    pp.backBufferFormat = FMT_A8R8G8B8;
    GfxRef<GfxDevice> device;
    if (Failed(system->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING, &pp, device.Put()))) {
        state.SkipWithError("no device");
        return;
    }
    std::vector<char> text(kEffectSourceSize, 0);
    std::string error;
    GfxRef<GfxEffect> effect;
    // The effect is compiled only if its source was written, and both steps report into the same
    // string. The buffer starts zero-filled, and CreateEffect gets the length up to the first
    // zero, not the whole buffer.
    if (!CShader::WriteSource(EFFECT_SKINNED | EFFECT_LIGHTS_4 | EFFECT_UV_PLAIN, 4, kBones, text.data(),
                              kEffectSourceSize, &error) ||
        Failed(CreateEffect(device.Get(), text.data(), uint32_t(std::strlen(text.data())), effect.Put(), &error))) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<SkinnedVertex> vertices;
    // Row by row, so vertex (i, j) has index j * kSide + i; the index loop below relies on this
    // order.
    for (uint32_t j = 0; j < kSide; ++j)
        for (uint32_t i = 0; i < kSide; ++i) {
            SkinnedVertex v{};
            v.position[0] = float(i) * 0.1f, v.position[1] = float(j) * 0.1f, v.position[2] = 1.0f;
            v.normal[0] = 0.3f, v.normal[2] = -0.95f;
            v.weights[0] = 0.4f, v.weights[1] = 0.3f, v.weights[2] = 0.2f;
            // Steps of 7 modulo 30 give each vertex four different bones: 0, 7, 14 and 21 for the
            // first one.
            for (uint32_t k = 0; k < 4; ++k)
                v.indices[k] = uint8_t((i + j + k * 7) % kBones);
            v.uv[0] = float(i) / kSide, v.uv[1] = float(j) / kSide;
            vertices.push_back(v);
        }
    std::vector<uint16_t> indices;
    // Stops one short of the last row and column, as each cell reaches to the next: 99 x 99 cells
    // of two triangles. The highest index, 9,999, fits in 16 bits.
    for (uint32_t j = 0; j + 1 < kSide; ++j)
        for (uint32_t i = 0; i + 1 < kSide; ++i) {
            const uint16_t a = uint16_t(j * kSide + i), b = uint16_t(a + 1), c = uint16_t(a + kSide),
                           d = uint16_t(c + 1);
            // Both triangles share the diagonal a to d and run the same way round. The first cell
            // gives 0, 1, 101 and 101, 100, 0.
            for (uint16_t index : {a, b, d, d, c, a})
                indices.push_back(index);
        }
    GfxRef<GfxVertexBuffer> vb;
    GfxRef<GfxIndexBuffer> ib;
    GfxRef<GfxVertexDeclaration> decl;
    device->CreateVertexBuffer(uint32_t(vertices.size() * sizeof(SkinnedVertex)), 0, 0, POOL_MANAGED, vb.Put());
    device->CreateIndexBuffer(uint32_t(indices.size() * 2), 0, FMT_INDEX16, POOL_MANAGED, ib.Put());
    device->CreateVertexDeclaration(kElements, decl.Put());
    Upload(vb.Get(), vertices);
    Upload(ib.Get(), indices);

    // Bones turn a little each; the transform pushes everything past the far plane.
    std::vector<Matrix> bones(kBones);
    // The fourth row holds the translation. The last bone, b = 29, has 0.29 off the diagonal and
    // moves x by 2.9; no bone changes z by turning or moving.
    for (uint32_t b = 0; b < kBones; ++b) {
        bones[b] = Matrix{{{1, 0.01f * b, 0, 0}, {-0.01f * b, 1, 0, 0}, {0, 0, 1, 0}, {0.1f * b, 0, 0, 1}}};
    }
    // The last row adds 5 to z and leaves w alone: a point at z = 1, w = 1 comes out at z = 6, w =
    // 1, well past the far plane at z = w.
    const Matrix transform{{{0.1f, 0, 0, 0}, {0, 0.1f, 0, 0}, {0, 0, 1, 0}, {0, 0, 5.0f, 1}}};
    effect->SetMatrix("mTransform", &transform);
    effect->SetMatrixArray("mBoneMatrixArray", bones.data(), kBones);
    // The light arrays run in parallel: entries 0 and 2 are directional and have 0 as the fourth
    // parameter, entries 1 and 3 have 1. Keep them in step when changing a light.
    const int32_t on[4] = {1, 1, 1, 1}, directional[4] = {1, 0, 1, 0};
    const Vector4 parameter[4] = {{0.3f, -0.5f, 0.8f, 0}, {2, 3, -4, 1}, {-0.6f, 0, 0.8f, 0}, {-2, 1, -3, 1}};
    const Vector4 color[4] = {{1, 0.9f, 0.8f, 1}, {0.2f, 0.3f, 0.9f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.9f, 0.2f, 0.1f, 1}};
    effect->SetBoolArray("LightIsUse", on, 4);
    effect->SetBoolArray("LightIsDirectional", directional, 4);
    effect->SetVectorArray("LightParameter", parameter, 4);
    effect->SetVectorArray("LightColor", color, 4);
    const Vector4 white{1, 1, 1, 1};
    effect->SetVector("MaterialDiffuse", &white);
    uint32_t passes = 0;
    // Effect, pass, buffers and scene are set up once, outside the loop, so an iteration times the
    // draw call alone. They are closed in reverse order after it.
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    device->SetVertexDeclaration(decl.Get());
    device->SetStreamSource(0, vb.Get(), 0, sizeof(SkinnedVertex));
    device->SetIndices(ib.Get());
    device->BeginScene();
    const uint32_t triangles = uint32_t(indices.size() / 3);
    for (auto _ : state) {
        // A refused draw ends the run, as timing calls that do no work would give a meaningless
        // figure.
        if (Failed(device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, kSide * kSide, 0, triangles))) {
            state.SkipWithError("draw refused");
            break;
        }
    }
    device->EndScene();
    effect->EndPass();
    effect->End();
    // Items are the mesh's 10,000 vertices per draw, not the 58,806 indices that refer to them.
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

BENCHMARK(BM_SkinnedFourLightVertexStage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
