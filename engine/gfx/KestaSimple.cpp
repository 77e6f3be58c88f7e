/*
 * Draws small textured triangle fans straight away through a single shared dynamic vertex buffer.
 * Initialize makes the buffer and only then registers OnLost and OnReset, which drop and remake it
 * around a device reset. Draw converts the caller's vertices, copies them into the buffer and
 * issues the draw call. If the buffer is missing, Draw returns without drawing, so a failed remake
 * costs the picture and not the program.
 */
#include "engine/gfx/KestaSimple.h"

#include "engine/core/Kesta.h"
#include "engine/core/KestaFrame.h"
#include "engine/core/KestaLog.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/Kesta3D.h"

#include <algorithm>
#include <cstring>

using namespace plat;

namespace KestaSimple {
namespace {

constexpr uint32_t kStages = 4;
constexpr uint32_t kVertexSize = Kesta2D::VertexSize(kStages);
constexpr uint32_t kFormat = Kesta2D::VertexFormat(kStages);

GfxRef<GfxVertexBuffer> g_buffer;

// Makes the buffer; logs the device's reason and returns false when it cannot.
bool MakeBuffer()
{
    // The old buffer goes first, so after a failure the holder is empty and IsReady gives false.
    g_buffer.Reset();
    GfxDevice* device = Kesta3D::GetDevice();
    // A missing device is turned into an error code, so it reaches the same log line as a failed
    // creation. The size is 256 vertices of 52 bytes, 13312 bytes.
    const Result result = device ? device->CreateVertexBuffer(kMaxVertices * kVertexSize,
                                                              USAGE_DYNAMIC | USAGE_WRITEONLY, kFormat, POOL_DEFAULT,
                                                              g_buffer.Put())
                                 : GFXERR_INVALIDCALL;
    if (Succeeded(result))
        return true;
    KestaLog::PrintRed("頂点バッファの生成に失敗 [ %s ]", Kesta3D::GetErrorString(result));
    KestaLog::NewLine();
    return false;
}

}  // namespace

bool Initialize()
{
    KestaLog::PrintTitle("KestaSimpleクラスの初期化");
    KestaLog::NewLine();
    if (!MakeBuffer())
        return false;
    Kesta3D::SetDeviceHandlers(KestaDeviceModule::QuadDrawer, &OnLost, &OnReset);
    return true;
}

void Finalize()
{
    // The handlers are cleared before the buffer is released, so a later reset cannot make it
    // again.
    Kesta3D::SetDeviceHandlers(KestaDeviceModule::QuadDrawer, nullptr, nullptr);
    g_buffer.Reset();
}

void OnLost() { g_buffer.Reset(); }

void OnReset() { MakeBuffer(); }

bool IsReady() { return static_cast<bool>(g_buffer); }

void Draw(Vertex2D* vertices, uint32_t count, CTexture* const* textures, uint32_t textureCount)
{
    GfxDevice* device = Kesta3D::GetDevice();
    count = std::min(count, kMaxVertices);
    textureCount = textures ? std::min(textureCount, kStages) : 0;
    void* data = nullptr;
    // The lock stands last in the chain: every other reason to return is tested before it, so no
    // early return leaves the buffer locked. Discarding the old contents lets the device go on
    // reading an earlier fan while this one is written.
    if (!vertices || count < 3 || !device || !g_buffer || Failed(g_buffer->Lock(0, 0, &data, LOCK_DISCARD)))
        return;
    auto* out = static_cast<uint8_t*>(data);
    for (uint32_t i = 0; i < count; ++i) {
        Vertex2D& v = vertices[i];
        for (uint32_t stage = 0; stage < textureCount; ++stage) {
            const CTexture* texture = textures[stage];
            // A null texture has no size to divide by, so its stage gets coordinate 0.
            v.uv[stage][0] = texture ? texture->PixelToTexelU(v.uv[stage][0]) : 0.0f;
            v.uv[stage][1] = texture ? texture->PixelToTexelV(v.uv[stage][1]) : 0.0f;
        }
        // Moves the corner by half a pixel so that texels fall on pixel centres: a real x of 100
        // is stored as 99.5. The result replaces the caller's value, so an array drawn twice must
        // be refilled in between.
        v.x = Kesta::VirtualToRealX(v.x) - 0.5f;
        v.y = Kesta::VirtualToRealY(v.y) - 0.5f;
        std::memcpy(out + size_t{i} * kVertexSize, &v, kVertexSize);
    }
    g_buffer->Unlock();
    // Stages past textureCount are set to null, or a texture from an earlier draw would stay bound
    // there.
    for (uint32_t stage = 0; stage < kStages; ++stage)
        Kesta3D::SetTexture(stage, stage < textureCount ? textures[stage] : nullptr);
    Kesta3D::SetRenderState(RS_ZENABLE, ZB_FALSE);
    Kesta3D::SetRenderState(RS_CULLMODE, CULL_NONE);
    device->SetSoftwareVertexProcessing(false);
    device->SetStreamSource(0, g_buffer.Get(), 0, kVertexSize);
    device->SetFVF(kFormat);
    // A fan of n vertices holds n - 2 triangles: 4 vertices give 2.
    device->DrawPrimitive(PT_TRIANGLEFAN, 0, count - 2);
    Kesta::Add2DPolygonCount(count - 2);
}

}  // namespace KestaSimple
