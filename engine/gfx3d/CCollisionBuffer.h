// The hits of a mesh's last segment test: a fixed number of records of four
// vectors (the point and the face normal, each in the mesh's own space and
// in world space); hits past the capacity are dropped.
#pragma once

#include "engine/core/CBaseObject.h"
#include "engine/core/KestaMemory.h"
#include "engine/gfx/CVector3.h"

#include <cstdint>

class CCollisionBuffer : public CBaseObject {
public:
    // A buffer of `capacity` records with one reference, or null when
    // memory runs out.
    static CCollisionBuffer* Create(uint32_t capacity);

    virtual void Clear() { m_count = 0; }
    // False when the buffer is full.
    virtual bool Add(const CVector3& localPoint, const CVector3& worldPoint, const CVector3& localNormal,
                     const CVector3& worldNormal);
    // Copies record `index` into the outputs given (each may be null); false
    // when the index is not below the count.
    virtual bool Get(uint32_t index, CVector3* localPoint, CVector3* worldPoint, CVector3* localNormal,
                     CVector3* worldNormal);
    virtual uint32_t GetCount() { return m_count; }

    uint32_t GetCapacity() const { return m_capacity; }

private:
    enum Member { LOCAL_POINT, WORLD_POINT, LOCAL_NORMAL, WORLD_NORMAL, MEMBER_COUNT };

    explicit CCollisionBuffer(uint32_t capacity) : m_capacity(capacity) {}

    uint32_t m_capacity;
    uint32_t m_count = 0;
    Kesta::MemPtr<CVector3> m_members[MEMBER_COUNT];
};
