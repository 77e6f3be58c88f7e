// What every screen-space drawer shares (triangle lists, sprites, lines,
// points): a frame's requests are transformed into real screen pixels,
// clipped and kept in a system-memory store (in request order, or in depth
// buckets), copied into a dynamic vertex buffer by End and drawn with one
// call by Rendering. Three effects apply to every vertex: a pseudo-
// perspective about a centre, a zoom about a centre and a clip rectangle in
// real screen pixels; all start off.
//
// The store and the bucket table live as long as the object; the vertex
// buffer is released when the device is lost and made again (and the last
// frame uploaded again) after the reset. Main thread only.
#pragma once

#include "engine/core/CDeviceObject.h"
#include "engine/core/KestaMemory.h"
#include "engine/gfx/Vertex2D.h"
#include "platform/GfxDevice.h"

#include <cstdint>

class CPrimitive2DBase : public CDeviceObject {
public:
    // Depth-sort buckets and the size of one sort node: a triangle of up to
    // three 52-byte vertices and, at kSortLinkOffset, the link to the next
    // node of its bucket.
    static constexpr uint32_t kBucketCount = 8191;
    static constexpr uint32_t kSortNodeSize = 160;
    static constexpr uint32_t kSortLinkOffset = 156;

    explicit CPrimitive2DBase(CBaseMgr* manager);
    ~CPrimitive2DBase() override;

    // Releases the vertex buffer; the store and the counters stay.
    void OnLostDevice() override;
    // Makes the vertex buffer again (for an object that was created) and
    // uploads what is still stored.
    void OnResetDevice() override;

    // Queues `count` primitives (triangles of three vertices, lines of two or
    // single points); false when the store became full.
    virtual bool DrawList(const Vertex2D* list, uint32_t count) = 0;
    // Starts a frame's requests.
    virtual void Begin() = 0;
    // Copies the stored requests into the vertex buffer.
    virtual void End() = 0;
    // Draws what End last copied.
    virtual void Rendering() = 0;

    // Vertices the requests produced since Begin after clipping, whether
    // they fitted or not.
    uint32_t GetRequestedVertexCount() const { return m_requested; }
    // left, top, right, bottom in real screen pixels switches clipping on;
    // null switches it off and keeps the old rectangle.
    void SetClipRect(const plat::Rect* rect);
    void SetPerspective(bool on, float centerX, float centerY, float strength);
    void SetZoom(bool on, float centerX, float centerY, float scale);

    // ---- State, for the engine's own checks and tests ----
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetVertexSize() const { return m_vertexSize; }
    uint32_t GetVertexFormat() const { return m_fvf; }
    uint32_t GetTextureSets() const { return m_textureSets; }
    uint32_t GetBufferLength() const { return m_length; }
    uint32_t GetStoredVertexCount() const { return m_stored; }
    uint32_t GetStoredByteCount() const { return m_storedBytes; }
    // Vertices the last End copied into the vertex buffer: what Rendering
    // draws (0 after Begin, or when the copy failed).
    uint32_t GetUploadedVertexCount() const { return m_uploaded; }
    bool IsDepthSort() const { return m_depthSort; }
    bool IsClipOn() const { return m_clipOn; }
    bool IsPerspectiveOn() const { return m_perspectiveOn; }
    bool IsZoomOn() const { return m_zoomOn; }
    // Bytes of the system-memory store (sort nodes in depth-sort mode).
    uint32_t GetStoreSize() const { return m_storeSize; }
    // Stored vertex `index` in request order (without depth sort), with the
    // texture-coordinate pairs the format leaves out set to 0.
    Vertex2D GetStoredVertex(uint32_t index) const;
    plat::GfxVertexBuffer* GetVertexBuffer() const { return m_vertexBuffer.Get(); }

protected:
    // The vertex buffer, store and bucket table of one capacity.
    struct Buffers {
        plat::GfxRef<plat::GfxVertexBuffer> vertexBuffer;
        Kesta::MemPtr<uint8_t> store;
        Kesta::MemPtr<uint32_t> buckets;
        uint32_t storeSize = 0;
    };

    // Makes the buffers for `capacity` vertices of `sets` coordinate sets,
    // logging each step; false (with what was made released) on failure.
    // `failureTitle` precedes the vertex buffer's failure line when given.
    bool MakeBuffers(uint32_t capacity, uint32_t sets, bool depthSort, Buffers* out,
                     const char* failureTitle) const;
    // Takes the buffers and the format in; the counters start at 0.
    void Adopt(Buffers&& buffers, uint32_t capacity, uint32_t sets, bool depthSort);
    // "VERTEX COUNT [ n ] : VERTEX SIZE [ s BYTE ] : "
    void LogCounts() const;
    // The untextured, unsorted buffers of the line and point lists, with
    // their log title and outcome.
    bool CreateUntextured(uint32_t capacity, const char* title);

    // x and y to whole virtual pixels (the integer part of x + 0.5, toward
    // zero), then TransformVertex: how lines and points are placed.
    void TransformRounded(Vertex2D* v) const;
    // Stores what a line or point list request produced: `count` vertices
    // counted as requested, refused (false) when they would reach the
    // capacity, so the buffer's last place is never used.
    bool StoreListed(const Vertex2D* vertices, uint32_t count);

    // Perspective, zoom and the virtual-to-real scale, with the texel-centre
    // shift, on one vertex; z becomes the device depth.
    void TransformVertex(Vertex2D* v) const;
    // The counters back to 0 (the buckets are the caller's).
    void ClearCounters();
    // Appends `count` vertices to the request-order store.
    void StoreVertices(const Vertex2D* vertices, uint32_t count);
    // Locks the first `bytes` of the vertex buffer (0: all of it) with
    // discard; null when there is no buffer or the lock fails.
    uint8_t* LockVertexBuffer(uint32_t bytes);
    // Copies the request-order store into the vertex buffer, locking its
    // first `lockBytes` (0: all of it), and counts it as uploaded; nothing
    // (and nothing uploaded) when the lock fails.
    void UploadStore(uint32_t lockBytes);
    // Sets the format and stream and draws `primitives` of `type` from
    // vertex 0, counting them in the frame statistics.
    void DrawStored(plat::PrimitiveType type, uint32_t primitives) const;

    plat::GfxRef<plat::GfxVertexBuffer> m_vertexBuffer;
    Kesta::MemPtr<uint32_t> m_buckets;  // node index + 1 of each bucket's first node, 0 = none
    Kesta::MemPtr<uint8_t> m_store;
    uint32_t m_storeSize = 0;
    uint32_t m_textureSets = 0;
    uint32_t m_fvf = 0;
    uint32_t m_length = 0;
    uint32_t m_vertexSize = 0;
    uint32_t m_capacity = 0;
    uint32_t m_stored = 0;
    // Requests made after End stay out of the buffer until the next End,
    // so Rendering draws only this many.
    uint32_t m_uploaded = 0;
    uint32_t m_storedBytes = 0;
    uint32_t m_requested = 0;
    bool m_depthSort = false;
    bool m_perspectiveOn = false;
    bool m_zoomOn = false;
    bool m_clipOn = false;
    float m_perspectiveX = 0.0f, m_perspectiveY = 0.0f, m_perspectiveStrength = 0.0f;
    float m_zoomX = 0.0f, m_zoomY = 0.0f, m_zoomScale = 0.0f;
    float m_clipLeft = 0.0f, m_clipTop = 0.0f, m_clipRight = 0.0f, m_clipBottom = 0.0f;

private:
    // The vertex buffer of `length` bytes in the object's format.
    static plat::Result MakeVertexBuffer(uint32_t length, uint32_t fvf, plat::GfxRef<plat::GfxVertexBuffer>* out);
};
