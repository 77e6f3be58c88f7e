/*
 * Keeps hit records as four parallel arrays, so record i is made of element i of each one. Create
 * allocates them all once and nothing grows later. Add appends at the count and Get reads below
 * it, while Clear only resets the count, leaving old values to be overwritten.
 */
#include "engine/gfx3d/CCollisionBuffer.h"

#include <new>

CCollisionBuffer* CCollisionBuffer::Create(uint32_t capacity)
{
    KestaHeld<CCollisionBuffer> buffer(new (std::nothrow) CCollisionBuffer(capacity));
    if (!buffer)
        return nullptr;
    for (Kesta::MemPtr<CVector3>& member : buffer->m_members) {
        member.reset(static_cast<CVector3*>(Kesta::MemAlloc(sizeof(CVector3) * size_t(capacity))));
        if (!member)
            return nullptr;
        // MemAlloc gives raw storage, so each vector is constructed in place before Add assigns to
        // it.
        for (uint32_t i = 0; i < capacity; ++i)
            new (member.get() + i) CVector3();
    }
    return buffer.release();
}

bool CCollisionBuffer::Add(const CVector3& localPoint, const CVector3& worldPoint, const CVector3& localNormal,
                           const CVector3& worldNormal)
{
    if (m_count >= m_capacity)
        return false;
    // The order of this list must match the Member enum and the list in Get.
    const CVector3* values[MEMBER_COUNT] = {&localPoint, &worldPoint, &localNormal, &worldNormal};
    for (int m = 0; m < MEMBER_COUNT; ++m)
        m_members[m].get()[m_count] = *values[m];
    ++m_count;
    return true;
}

bool CCollisionBuffer::Get(uint32_t index, CVector3* localPoint, CVector3* worldPoint, CVector3* localNormal,
                           CVector3* worldNormal)
{
    if (index >= m_count)
        return false;
    CVector3* outputs[MEMBER_COUNT] = {localPoint, worldPoint, localNormal, worldNormal};
    for (int m = 0; m < MEMBER_COUNT; ++m)
        if (outputs[m])
            *outputs[m] = m_members[m].get()[index];
    return true;
}
