// The 16-bit triangle indices of a model mesh, three per triangle, kept in
// engine memory and copied into a device index buffer, rebuilt after a reset.
#pragma once

#include "engine/core/CBaseObject.h"
#include "engine/core/KestaMemory.h"
#include "platform/GfxDevice.h"

#include <cstdint>

class CMeshIndex : public CBaseObject {
public:
    // A zero-filled store; GetIndices is null when it could not be allocated.
    explicit CMeshIndex(uint32_t indexCount);
    ~CMeshIndex() override;

    virtual void OnLostDevice();
    virtual bool OnResetDevice();
    // Builds the device index buffer from the store; false (logged) on failure.
    virtual bool Create(uint16_t major, uint16_t minor);
    virtual uint16_t* GetIndices() { return m_store.get(); }
    virtual uint32_t GetIndexCount() { return m_indexCount; }
    virtual void Bind();

    plat::GfxIndexBuffer* GetDeviceBuffer() const { return m_buffer.Get(); }

private:
    uint32_t m_indexCount;
    Kesta::MemPtr<uint16_t> m_store;
    plat::GfxRef<plat::GfxIndexBuffer> m_buffer;
    uint16_t m_major = 0;
    uint16_t m_minor = 0;
};
