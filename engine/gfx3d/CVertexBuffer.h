// The vertices of a model mesh: every vertex whole in a system-memory store,
// and the device vertex buffer and declaration of one of eight formats built
// from it, rebuilt from the store after a device reset or a change of format.
#pragma once

#include "engine/core/CBaseObject.h"
#include "engine/core/KestaMemory.h"
#include "platform/GfxDevice.h"

#include <cstdint>

// The full vertex record of the store.
struct KestaModelVertex {
    float position[3];
    float normal[3];
    float morphPosition[3];
    float morphNormal[3];
    float blendWeights[3];
    uint8_t blendIndices[4];
    uint32_t color;  // ARGB
    float uv[2];
};
static_assert(sizeof(KestaModelVertex) == 76, "the full vertex is 76 bytes");

// Formats 0-7; a mesh not built yet holds kVertexFormatNone.
constexpr int32_t kVertexFormatCount = 8;
constexpr int32_t kVertexFormatNone = 8;

class CVertexBuffer : public CBaseObject {
public:
    // A zero-filled store of `vertexCount` records; no device buffer yet.
    // GetVertices is null when the store could not be allocated.
    explicit CVertexBuffer(uint32_t vertexCount);
    ~CVertexBuffer() override;

    virtual void OnLostDevice();
    // Create with the version and format last used.
    virtual bool OnResetDevice();
    // Builds the device buffer and declaration of `format` from the store;
    // false (logged) when the format is not 0-7 or the device refuses.
    virtual bool Create(uint16_t major, uint16_t minor, int32_t format);
    virtual KestaModelVertex* GetVertices() { return m_store.get(); }
    virtual uint32_t GetVertexCount() { return m_vertexCount; }
    // Sets the declaration and stream 0 with the format's stride.
    virtual void Bind();

    int32_t GetFormat() const { return m_format; }
    plat::GfxVertexBuffer* GetDeviceBuffer() const { return m_buffer.Get(); }
    plat::GfxVertexDeclaration* GetDeclaration() const { return m_declaration.Get(); }

    // Bytes per device vertex of a format 0-7; 0 for any other.
    static uint32_t StrideOf(int32_t format);
    // Writes the declaration of a format 0-7 (at most 9 elements with the
    // end marker); false for any other.
    static bool DeclarationOf(int32_t format, plat::VertexElement* out);
    // Writes one vertex in the format's layout; the stride is StrideOf(format).
    static void WriteVertex(int32_t format, const KestaModelVertex& vertex, uint8_t* out);

private:
    void ReleaseDevice();

    uint32_t m_vertexCount;
    Kesta::MemPtr<KestaModelVertex> m_store;
    plat::GfxRef<plat::GfxVertexBuffer> m_buffer;
    plat::GfxRef<plat::GfxVertexDeclaration> m_declaration;
    int32_t m_format = 0;
    uint16_t m_major = 0;
    uint16_t m_minor = 0;
};
