// What the batched 3D drawers share (triangle lists, sprites, lines,
// points): the requests of a frame are kept as untransformed vertices in a
// system-memory copy, uploaded to a dynamic vertex buffer by End and drawn
// with one call by Rendering, through the device's transform.
//
// The copy and the counters live as long as the object; the vertex buffer
// is released when the device is lost and made again, with the last frame
// uploaded again, after the reset. Main thread only.
#pragma once

#include "engine/core/CDeviceObject.h"
#include "engine/core/KestaMemory.h"
#include "engine/gfx3d/KestaVertex3D.h"
#include "platform/GfxDevice.h"

#include <cstdint>

class CPrimitive3DBase : public CDeviceObject {
public:
    explicit CPrimitive3DBase(CBaseMgr* manager);
    // Releases the vertex buffer and frees the copy.
    ~CPrimitive3DBase() override;

    // Releases the vertex buffer; the copy, the counters and the format stay.
    void OnLostDevice() override;
    // Makes the vertex buffer again (logging a failure) and uploads the copy.
    void OnResetDevice() override;

    // Adds `count` primitives of `vertices` (48-byte records); false when
    // one did not fit, the ones before it staying.
    virtual bool Push(const KestaVertex3D* vertices, uint32_t count) = 0;
    // Empties the request buffer.
    virtual void Begin() = 0;
    // Copies the request buffer into the vertex buffer.
    virtual void End() = 0;
    // Draws what End uploaded.
    virtual void Rendering() = 0;
    // Vertices asked for since the last Begin, refused ones included.
    virtual uint32_t GetRequestCount() const { return m_requestCount; }

    // ---- State, for the engine's own checks and tests ----
    uint32_t GetVertexKind() const { return m_vertexKind; }
    uint32_t GetVertexFormat() const { return m_vertexFormat; }
    uint32_t GetBufferSize() const { return m_bufferSize; }
    uint32_t GetVertexSize() const { return m_vertexSize; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetVertexCount() const { return m_vertexCount; }
    uint32_t GetBytesWritten() const { return m_bytesWritten; }
    plat::GfxVertexBuffer* GetVertexBuffer() const { return m_vertexBuffer.Get(); }
    // Stored vertex `index`, the texture pairs its kind leaves out set to 0.
    KestaVertex3D GetStoredVertex(uint32_t index) const;

protected:
    // The buffers of `capacity` vertices of `kind`, between the log title
    // and the outcome; false on failure (what was made stays with the object).
    bool CreateBuffers(const char* title, uint32_t capacity, uint32_t kind);
    // Counts `count` primitives of `perPrimitive` vertices as requested and
    // copies them while `fits(vertex count)` allows; false at the first
    // refusal.
    template <class Fits>
    bool PushPrimitives(const KestaVertex3D* vertices, uint32_t count, uint32_t perPrimitive, Fits fits)
    {
        if (count == 0)
            return true;
        if (!vertices || !m_copy)
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            m_requestCount += perPrimitive;
            if (!fits(m_vertexCount))
                return false;
            StoreVertices(vertices + static_cast<size_t>(i) * perPrimitive, perPrimitive);
        }
        return true;
    }
    // The vertex count and the bytes written back to 0.
    void ClearWritten();
    // Locks `lockBytes` of the vertex buffer (0: all of it) with discard
    // and copies the bytes written; nothing without a buffer or a lock.
    void Upload(uint32_t lockBytes);
    // The world matrix, format and stream, then `primitives` of `type` from
    // vertex 0, counted among the frame's 3D polygons.
    void DrawStored(const plat::Matrix& world, plat::PrimitiveType type, uint32_t primitives) const;

    // The fields in their order.
    plat::GfxRef<plat::GfxVertexBuffer> m_vertexBuffer;
    Kesta::MemPtr<uint8_t> m_copy;
    uint32_t m_vertexKind = 0;
    uint32_t m_vertexFormat = 0;
    uint32_t m_bufferSize = 0;
    uint32_t m_vertexSize = 0;
    uint32_t m_capacity = 0;
    uint32_t m_vertexCount = 0;
    uint32_t m_bytesWritten = 0;
    uint32_t m_requestCount = 0;

private:
    void StoreVertices(const KestaVertex3D* vertices, uint32_t count);
    static plat::Result MakeVertexBuffer(uint32_t size, uint32_t format, plat::GfxRef<plat::GfxVertexBuffer>* out);
};
