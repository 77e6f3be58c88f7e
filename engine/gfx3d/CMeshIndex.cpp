/*
 * Keeps the indices in engine memory and copies them into a device buffer, so a lost device costs
 * only that buffer. The store is filled through GetIndices before Create, which remembers the
 * shader version so that OnResetDevice can repeat the same build.
 */
#include "engine/gfx3d/CMeshIndex.h"

#include "engine/core/KestaLog.h"
#include "engine/gfx/Kesta3D.h"

#include <cstring>

using namespace plat;

CMeshIndex::CMeshIndex(uint32_t indexCount)
    : m_indexCount(indexCount), m_store(static_cast<uint16_t*>(Kesta::MemAlloc(sizeof(uint16_t) * size_t(indexCount))))
{
}

CMeshIndex::~CMeshIndex()
{
    m_store.reset();
    m_buffer.Reset();
}

void CMeshIndex::OnLostDevice() { m_buffer.Reset(); }

bool CMeshIndex::OnResetDevice() { return Create(m_major, m_minor); }

bool CMeshIndex::Create(uint16_t major, uint16_t minor)
{
    m_buffer.Reset();
    m_major = major;
    m_minor = minor;
    GfxDevice* device = Kesta3D::GetDevice();
    // Two bytes per index, worked out in 64 bits: 2147483648 indices give 4294967296, which fails
    // the limit below instead of wrapping to 0.
    const uint64_t length = uint64_t(m_indexCount) * 2;
    // This error stands when a missing device or store, or too great a length, skips the creation.
    Result r = GFXERR_INVALIDCALL;
    if (device && m_store && length <= UINT32_MAX) {
        const bool software = Kesta3D::IsSoftwareVertexShader(major, minor);
        r = device->CreateIndexBuffer(uint32_t(length), USAGE_WRITEONLY, FMT_INDEX16,
                                      software ? POOL_SYSTEMMEM : POOL_DEFAULT, m_buffer.Put());
    }
    if (Failed(r)) {
        KestaLog::PrintRed("インデックスバッファの生成に失敗 [ %s ]", Kesta3D::GetErrorString(r));
        KestaLog::NewLine();
        return false;
    }
    void* locked = nullptr;
    r = m_buffer->Lock(0, uint32_t(length), &locked, 0);
    if (Failed(r)) {
        KestaLog::PrintRed("インデックスバッファのロックに失敗 [ %s ]", Kesta3D::GetErrorString(r));
        KestaLog::NewLine();
        return false;
    }
    std::memcpy(locked, m_store.get(), size_t(length));
    m_buffer->Unlock();
    return true;
}

void CMeshIndex::Bind()
{
    if (GfxDevice* device = Kesta3D::GetDevice())
        device->SetIndices(m_buffer.Get());
}
