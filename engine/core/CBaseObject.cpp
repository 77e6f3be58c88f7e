/*
 * Carries the reference count and the child tree of engine objects. Release deletes an object at
 * zero, and its destructor leaves the parent and releases the children, so dropping a root takes
 * down the tree except for children still held elsewhere.
 */
#include "engine/core/CBaseObject.h"

#include <cstring>

CBaseObject::~CBaseObject()
{
    if (m_parent)
        m_parent->UnlinkChild(this);
    CBaseObject* child = m_firstChild;
    while (child) {
        CBaseObject* next = child->m_nextSibling;
        // A child that someone else still holds must not reach back into
        // this object or its siblings.
        child->m_parent = nullptr;
        child->m_nextSibling = nullptr;
        child->Release();
        child = next;
    }
}

bool CBaseObject::Hook1(uint32_t, uint32_t, uint32_t) { return false; }

bool CBaseObject::Hook2(uint32_t, uint32_t, uint32_t) { return false; }

uint32_t CBaseObject::AddRef() { return ++m_refCount; }

uint32_t CBaseObject::Release()
{
    // Kept in a local, because m_refCount is gone once the object has deleted itself.
    const uint32_t count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}

void CBaseObject::AddChild(CBaseObject* child)
{
    child->m_parent = this;
    child->m_nextSibling = nullptr;
    // Walks the links themselves, so an empty chain needs no case of its own.
    CBaseObject** link = &m_firstChild;
    while (*link)
        link = &(*link)->m_nextSibling;
    *link = child;
    ++m_childCount;
}

void CBaseObject::UnlinkChild(CBaseObject* child)
{
    --m_childCount;
    for (CBaseObject** link = &m_firstChild; *link; link = &(*link)->m_nextSibling)
        if (*link == child) {
            *link = child->m_nextSibling;
            return;
        }
}

void CBaseObject::SetName(const char* name)
{
    std::strncpy(m_name, name, kNameSize - 1);
    m_name[kNameSize - 1] = '\0';
}
