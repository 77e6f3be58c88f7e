/*
 * Keeps a list by writing the previous and next links inside its members, together with the head,
 * tail and count. No reference count changes here.
 */
#include "engine/core/CBaseList.h"

void CBaseList::Init()
{
    m_head = nullptr;
    m_tail = nullptr;
    m_count = 0;
}

void CBaseList::InsertTail(CBaseObject* object)
{
    if (!m_tail) {
        object->m_prev = nullptr;
        object->m_next = nullptr;
        m_head = m_tail = object;
    } else {
        object->m_prev = m_tail;
        object->m_next = nullptr;
        m_tail->m_next = object;
        m_tail = object;
    }
    ++m_count;
}

void CBaseList::Erase(CBaseObject* object)
{
    CBaseObject* prev = object->m_prev;
    CBaseObject* next = object->m_next;
    // Erasing the sole member takes both first branches, leaving head and tail null for the next
    // InsertTail.
    if (object == m_head)
        m_head = next;
    else if (prev)
        prev->m_next = next;
    if (object == m_tail)
        m_tail = prev;
    else if (next)
        next->m_prev = prev;
    if (m_head)
        m_head->m_prev = nullptr;
    if (m_tail)
        m_tail->m_next = nullptr;
    --m_count;
}
