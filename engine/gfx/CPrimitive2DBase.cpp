/*
 * Holds the buffers, the vertex placement and the upload that the screen-space drawers build on.
 * MakeBuffers fills a separate Buffers object and Adopt moves it in, so a failed allocation leaves
 * the drawer as it was. Vertices pass through TransformVertex, are appended to the store, and
 * reach the vertex buffer through a discard lock before DrawStored issues the draw. The counters
 * tie these steps together: stored vertices and bytes say what to copy, and the uploaded count
 * says what may be drawn.
 */
#include "engine/gfx/CPrimitive2DBase.h"

#include "engine/core/Kesta.h"
#include "engine/core/KestaFrame.h"
#include "engine/core/KestaLog.h"
#include "engine/gfx/Kesta3D.h"

#include <cmath>
#include <cstring>

using namespace plat;

// For `t` from 0 to 1. Each colour channel is blended on its own so that none carries into its
// neighbour: 0 to 255 at t = 0.5 gives 127.5, cut to 127. All four coordinate pairs are blended,
// whatever the format in use.
void LerpVertex2D(const Vertex2D& from, const Vertex2D& to, Vertex2D* out, float t)
{
    out->x = from.x + (to.x - from.x) * t;
    out->y = from.y + (to.y - from.y) * t;
    out->z = from.z + (to.z - from.z) * t;
    out->rhw = from.rhw + (to.rhw - from.rhw) * t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j)
            out->uv[i][j] = from.uv[i][j] + (to.uv[i][j] - from.uv[i][j]) * t;
    uint32_t color = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float a = static_cast<float>((from.diffuse >> shift) & 0xFF);
        const float b = static_cast<float>((to.diffuse >> shift) & 0xFF);
        // Between two channel values, so the truncation stays within 0 to 255.
        const auto channel = static_cast<uint32_t>(static_cast<int32_t>(a + (b - a) * t)) & 0xFF;
        color |= channel << shift;
    }
    out->diffuse = color;
}

CPrimitive2DBase::CPrimitive2DBase(CBaseMgr* manager) : CDeviceObject(manager) {}

CPrimitive2DBase::~CPrimitive2DBase() = default;

void CPrimitive2DBase::OnLostDevice() { m_vertexBuffer.Reset(); }

void CPrimitive2DBase::OnResetDevice()
{
    if (!m_store)
        return;
    const Result result = MakeVertexBuffer(m_length, m_fvf, &m_vertexBuffer);
    if (Failed(result)) {
        KestaLog::PrintRed("頂点バッファのリストアに失敗 [ %s ]", GetErrorString(result));
        KestaLog::NewLine();
    }
    // Runs the derived class's End even when the buffer could not be made: the lock then finds no
    // buffer, the uploaded count stays 0 and nothing is drawn.
    End();
}

void CPrimitive2DBase::SetClipRect(const Rect* rect)
{
    m_clipOn = rect != nullptr;
    if (!rect)
        return;
    m_clipLeft = static_cast<float>(rect->left);
    m_clipTop = static_cast<float>(rect->top);
    m_clipRight = static_cast<float>(rect->right);
    m_clipBottom = static_cast<float>(rect->bottom);
}

void CPrimitive2DBase::SetPerspective(bool on, float centerX, float centerY, float strength)
{
    // The effects are applied as vertices are transformed, so a change here leaves vertices
    // already stored as they are.
    m_perspectiveOn = on;
    m_perspectiveX = centerX;
    m_perspectiveY = centerY;
    m_perspectiveStrength = strength;
}

void CPrimitive2DBase::SetZoom(bool on, float centerX, float centerY, float scale)
{
    m_zoomOn = on;
    m_zoomX = centerX;
    m_zoomY = centerY;
    m_zoomScale = scale;
}

Vertex2D CPrimitive2DBase::GetStoredVertex(uint32_t index) const
{
    Vertex2D v{};
    // With depth sort the store holds 160-byte nodes instead of packed vertices, so an index could
    // not be turned into an offset this way.
    if (m_store && !m_depthSort && index < m_stored)
        std::memcpy(&v, m_store.get() + static_cast<size_t>(index) * m_vertexSize, m_vertexSize);
    return v;
}

Result CPrimitive2DBase::MakeVertexBuffer(uint32_t length, uint32_t fvf, GfxRef<GfxVertexBuffer>* out)
{
    // Dropping the old buffer first means that a failure leaves null here, which the lock and draw
    // steps test for.
    out->Reset();
    GfxDevice* device = Kesta3D::GetDevice();
    if (!device)
        return GFXERR_INVALIDCALL;
    return device->CreateVertexBuffer(length, USAGE_DYNAMIC | USAGE_WRITEONLY, fvf, POOL_DEFAULT, out->Put());
}

bool CPrimitive2DBase::MakeBuffers(uint32_t capacity, uint32_t sets, bool depthSort, Buffers* out,
                                   const char* failureTitle) const
{
    const uint32_t vertexSize = Kesta2D::VertexSize(sets);
    // Sizes that do not fit in 32 bits would wrap into buffers smaller than
    // the capacity promises; no device makes a buffer that large anyway.
    const uint64_t length = uint64_t{vertexSize} * capacity;
    // One node holds three vertices, so 300 vertices need 300 x 160 / 3 = 16000 bytes, or 100
    // nodes. Multiplying before dividing keeps the fraction from being lost early.
    const uint64_t storeSize = depthSort ? uint64_t{capacity} * kSortNodeSize / 3 : length;
    KestaLog::Print(" : 描画用頂点バッファ生成 : ");
    const Result result = length > UINT32_MAX
                              ? RESULT_OUTOFMEMORY
                              : MakeVertexBuffer(static_cast<uint32_t>(length), Kesta2D::VertexFormat(sets),
                                                 &out->vertexBuffer);
    if (Failed(result)) {
        if (failureTitle) {
            KestaLog::PrintBlue("%s", failureTitle);
            KestaLog::Print(" : ");
        }
        KestaLog::PrintRed("頂点バッファの生成に失敗 [ %s ]", GetErrorString(result));
        KestaLog::NewLine();
        return false;
    }
    KestaLog::Print(depthSort ? "頂点ソート用バッファ生成 : " : "頂点保存用バッファ生成 : ");
    // A store too large for 32 bits becomes null here and takes the same failure path as a refused
    // allocation.
    out->store.reset(storeSize > UINT32_MAX ? nullptr : static_cast<uint8_t*>(Kesta::MemAlloc(storeSize)));
    if (!out->store) {
        KestaLog::PrintRed(depthSort ? "頂点ソート用メモリの確保に失敗" : "頂点用メモリの確保に失敗");
        KestaLog::NewLine();
        out->vertexBuffer.Reset();
        return false;
    }
    out->storeSize = static_cast<uint32_t>(storeSize);
    if (depthSort) {
        KestaLog::Print("頂点ソート用リストバッファ生成 : ");
        // The table is not cleared here; Begin does that before triangles are linked.
        out->buckets.reset(static_cast<uint32_t*>(Kesta::MemAlloc(kBucketCount * sizeof(uint32_t))));
        if (!out->buckets) {
            KestaLog::PrintRed("頂点ソート用リストメモリの確保に失敗");
            KestaLog::NewLine();
            out->vertexBuffer.Reset();
            out->store.reset();
            return false;
        }
    }
    return true;
}

// Expects buffers that MakeBuffers made with the same arguments; its size check is what keeps the
// 32-bit product for m_length from wrapping. Moving them in replaces the previous buffers.
void CPrimitive2DBase::Adopt(Buffers&& buffers, uint32_t capacity, uint32_t sets, bool depthSort)
{
    m_vertexBuffer = std::move(buffers.vertexBuffer);
    m_store = std::move(buffers.store);
    m_buckets = std::move(buffers.buckets);
    m_storeSize = buffers.storeSize;
    m_textureSets = sets;
    m_fvf = Kesta2D::VertexFormat(sets);
    m_vertexSize = Kesta2D::VertexSize(sets);
    m_length = m_vertexSize * capacity;
    m_capacity = capacity;
    m_depthSort = depthSort;
    ClearCounters();
}

void CPrimitive2DBase::LogCounts() const
{
    KestaLog::Print("VERTEX COUNT [ %4d ] : VERTEX SIZE [ %3dBYTE ] : ", static_cast<int>(m_capacity),
                    static_cast<int>(m_vertexSize));
}

bool CPrimitive2DBase::CreateUntextured(uint32_t capacity, const char* title)
{
    KestaLog::PrintBlue("%s", title);
    Buffers buffers;
    if (!MakeBuffers(capacity, 0, false, &buffers, nullptr))
        return false;
    Adopt(std::move(buffers), capacity, 0, false);
    LogCounts();
    KestaLog::PrintGreen("Success!");
    KestaLog::NewLine();
    return true;
}

void CPrimitive2DBase::TransformRounded(Vertex2D* v) const
{
    // truncf keeps coordinates beyond the integer range defined.
    v->x = std::trunc(v->x + 0.5f);
    v->y = std::trunc(v->y + 0.5f);
    TransformVertex(v);
}

bool CPrimitive2DBase::StoreListed(const Vertex2D* vertices, uint32_t count)
{
    m_requested += count;
    // With capacity 10 and 8 stored, a line of two vertices is refused, as 10 reaches the
    // capacity.
    if (m_stored + count >= m_capacity)
        return false;
    StoreVertices(vertices, count);
    return true;
}

void CPrimitive2DBase::TransformVertex(Vertex2D* v) const
{
    if (m_perspectiveOn) {
        // With a positive strength, and while the divisor stays positive, a larger z gives a
        // smaller k and pulls the vertex toward the centre. A strength of 0 gives the same k at
        // every depth.
        const float k =
            1.0f / (((v->z - Kesta2D::kDepthMiddle) * m_perspectiveStrength + Kesta2D::kDepthMax) * Kesta2D::kDepthScale);
        v->x = (v->x - m_perspectiveX) * k + m_perspectiveX;
        v->y = (v->y - m_perspectiveY) * k + m_perspectiveY;
        const float depth = (v->z * Kesta2D::kDepthScale) / k;
        v->z = depth;
        v->rhw = 1.0f / depth;
    } else {
        v->z = v->z * Kesta2D::kDepthScale;
    }
    // Works on the result of the perspective step: with centre 320 and scale 2, an x of 330 moves
    // to 340.
    if (m_zoomOn) {
        v->x = (v->x - m_zoomX) * m_zoomScale + m_zoomX;
        v->y = (v->y - m_zoomY) * m_zoomScale + m_zoomY;
    }
    // Comes last because the centres above are in virtual units, while Clip compares against real
    // pixels.
    v->x = Kesta::VirtualToRealX(v->x) - 0.5f;
    v->y = Kesta::VirtualToRealY(v->y) - 0.5f;
}

void CPrimitive2DBase::ClearCounters()
{
    m_stored = 0;
    m_storedBytes = 0;
    m_requested = 0;
    m_uploaded = 0;
}

void CPrimitive2DBase::StoreVertices(const Vertex2D* vertices, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        // There is no bounds check, so callers must test the capacity first. Only the leading
        // m_vertexSize bytes are copied, which drops the unused coordinate pairs at the end of
        // Vertex2D.
        std::memcpy(m_store.get() + m_storedBytes, &vertices[i], m_vertexSize);
        m_storedBytes += m_vertexSize;
    }
    m_stored += count;
}

// Discard gives up the old contents, so the caller must rewrite all it will draw, and must unlock
// after a non-null result.
uint8_t* CPrimitive2DBase::LockVertexBuffer(uint32_t bytes)
{
    void* data = nullptr;
    if (!m_vertexBuffer || Failed(m_vertexBuffer->Lock(0, bytes, &data, LOCK_DISCARD)))
        return nullptr;
    return static_cast<uint8_t*>(data);
}

void CPrimitive2DBase::UploadStore(uint32_t lockBytes)
{
    m_uploaded = 0;
    uint8_t* data = m_store ? LockVertexBuffer(lockBytes) : nullptr;
    if (!data)
        return;
    // Copies m_storedBytes whatever was locked, so a non-zero `lockBytes` must be at least that
    // large.
    std::memcpy(data, m_store.get(), m_storedBytes);
    m_vertexBuffer->Unlock();
    m_uploaded = m_stored;
}

void CPrimitive2DBase::DrawStored(PrimitiveType type, uint32_t primitives) const
{
    GfxDevice* device = Kesta3D::GetDevice();
    if (!device || !m_vertexBuffer)
        return;
    Kesta3D::SetSoftwareVertexProcessing(0, 0);
    device->SetFVF(m_fvf);
    device->SetStreamSource(0, m_vertexBuffer.Get(), 0, m_vertexSize);
    device->DrawPrimitive(type, 0, primitives);
    Kesta::Add2DPolygonCount(primitives);
}
