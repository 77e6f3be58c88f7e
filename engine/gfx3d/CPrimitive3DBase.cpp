/*
 * Gathers a frame's vertices in a system-memory copy, mirrors them into a dynamic vertex buffer
 * and draws them with one call. CreateBuffers has to succeed first, because it sets the format and
 * sizes the other methods read. After that a frame runs ClearWritten, StoreVertices, Upload and
 * DrawStored in that order. The vertex buffer goes away with a lost device, so the copy is what a
 * new buffer is filled from after the reset.
 */
#include "engine/gfx3d/CPrimitive3DBase.h"

#include "engine/core/KestaFrame.h"
#include "engine/core/KestaLog.h"
#include "engine/gfx/Kesta3D.h"

#include <cstring>

using namespace plat;

CPrimitive3DBase::CPrimitive3DBase(CBaseMgr* manager) : CDeviceObject(manager) {}

CPrimitive3DBase::~CPrimitive3DBase() = default;

void CPrimitive3DBase::OnLostDevice() { m_vertexBuffer.Reset(); }

void CPrimitive3DBase::OnResetDevice()
{
    if (!m_copy)
        return;
    const Result result = MakeVertexBuffer(m_bufferSize, m_vertexFormat, &m_vertexBuffer);
    if (Failed(result)) {
        KestaLog::PrintRed("頂点バッファのリストアに失敗 [ %s ]", GetErrorString(result));
        KestaLog::NewLine();
    }
    // Runs after a failure too: the buffer reference is null by then, and Upload returns early
    // without a buffer.
    End();
}

KestaVertex3D CPrimitive3DBase::GetStoredVertex(uint32_t index) const
{
    KestaVertex3D v{};
    if (m_copy && index < m_vertexCount)
        std::memcpy(&v, m_copy.get() + static_cast<size_t>(index) * m_vertexSize, m_vertexSize);
    return v;
}

Result CPrimitive3DBase::MakeVertexBuffer(uint32_t size, uint32_t format, GfxRef<GfxVertexBuffer>* out)
{
    // Dropping the old buffer first means a failure leaves null behind, not a stale buffer.
    out->Reset();
    GfxDevice* device = Kesta3D::GetDevice();
    if (!device)
        return GFXERR_INVALIDCALL;
    return device->CreateVertexBuffer(size, USAGE_DYNAMIC | USAGE_WRITEONLY, format, POOL_DEFAULT, out->Put());
}

bool CPrimitive3DBase::CreateBuffers(const char* title, uint32_t capacity, uint32_t kind)
{
    KestaLog::PrintBlue("%s", title);
    KestaLog::Print("描画用頂点バッファ生成 : ");
    const uint32_t vertexSize = Kesta3DVertex::Size(kind);
    // A size beyond 32 bits would wrap into a buffer smaller than the
    // capacity promises.
    const uint64_t size = uint64_t{capacity} * vertexSize;
    // For example, 100,000,000 vertices of 48 bytes need 4,800,000,000 bytes, more than
    // UINT32_MAX, and are refused before the device is asked.
    const Result result = size > UINT32_MAX ? RESULT_OUTOFMEMORY
                                            : MakeVertexBuffer(static_cast<uint32_t>(size),
                                                               Kesta3DVertex::Format(kind), &m_vertexBuffer);
    if (Failed(result)) {
        KestaLog::PrintRed("頂点バッファの生成に失敗 [ %s ]", GetErrorString(result));
        KestaLog::NewLine();
        return false;
    }
    KestaLog::Print("頂点保存用バッファ生成 { ");
    KestaLog::NewLine();
    KestaLog::Print("　　");
    m_copy.reset(static_cast<uint8_t*>(Kesta::MemAlloc(size)));
    KestaLog::Print(" } ");
    if (!m_copy) {
        KestaLog::PrintRed("頂点用メモリの確保に失敗");
        KestaLog::NewLine();
        return false;
    }
    // Set once both buffers exist, so a failed creation does not change the sizes and format.
    m_vertexKind = kind;
    m_vertexFormat = Kesta3DVertex::Format(kind);
    m_vertexSize = vertexSize;
    m_bufferSize = static_cast<uint32_t>(size);
    m_capacity = capacity;
    ClearWritten();
    KestaLog::Print(" VERTEX COUNT [ %4d ] : VERTEX SIZE [ %3dBYTE ] : ", static_cast<int>(capacity),
                    static_cast<int>(vertexSize));
    KestaLog::PrintGreen("Success!");
    KestaLog::NewLine();
    return true;
}

void CPrimitive3DBase::StoreVertices(const KestaVertex3D* vertices, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        // Takes just the leading m_vertexSize bytes of each record, so the copy is packed: with
        // 24-byte vertices, vertex 2 starts at byte 48.
        std::memcpy(m_copy.get() + m_bytesWritten, &vertices[i], m_vertexSize);
        m_bytesWritten += m_vertexSize;
    }
    m_vertexCount += count;
}

void CPrimitive3DBase::ClearWritten()
{
    m_vertexCount = 0;
    m_bytesWritten = 0;
}

void CPrimitive3DBase::Upload(uint32_t lockBytes)
{
    void* data = nullptr;
    // `lockBytes` must be 0 or at least m_bytesWritten, because the copy below goes by
    // m_bytesWritten and not by the locked size.
    if (!m_copy || !m_vertexBuffer || Failed(m_vertexBuffer->Lock(0, lockBytes, &data, LOCK_DISCARD)))
        return;
    std::memcpy(data, m_copy.get(), m_bytesWritten);
    m_vertexBuffer->Unlock();
}

void CPrimitive3DBase::DrawStored(const Matrix& world, PrimitiveType type, uint32_t primitives) const
{
    GfxDevice* device = Kesta3D::GetDevice();
    if (!device || !m_vertexBuffer || primitives == 0)
        return;
    Kesta3D::SetSoftwareVertexProcessing(0, 0);
    Kesta3D::SetTransform(TS_WORLD, world);
    device->SetFVF(m_vertexFormat);
    // The stride is the packed size used by StoreVertices, not the size of a KestaVertex3D.
    device->SetStreamSource(0, m_vertexBuffer.Get(), 0, m_vertexSize);
    device->DrawPrimitive(type, 0, primitives);
    Kesta::Add3DPolygonCount(primitives);
}
