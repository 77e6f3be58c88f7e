// An intrusive doubly linked list of engine objects: it links its members
// through their own links, so an object is in at most one list. The list
// holds no reference of its own.
#pragma once

#include "engine/core/CBaseObject.h"

#include <cstdint>

class CBaseList : public CBaseObject {
public:
    CBaseList() = default;
    // Forgets the members; releases nothing.
    ~CBaseList() override = default;

    // Empties the list without touching the members.
    void Init();
    void InsertTail(CBaseObject* object);
    // Unlinks `object`, which must be a member; its own links keep their values.
    void Erase(CBaseObject* object);

    CBaseObject* GetTop() const { return m_head; }
    CBaseObject* GetTail() const { return m_tail; }
    static CBaseObject* GetNext(const CBaseObject* object) { return object->m_next; }
    static CBaseObject* GetPrev(const CBaseObject* object) { return object->m_prev; }
    uint32_t GetCount() const { return m_count; }

private:
    CBaseObject* m_head = nullptr;
    CBaseObject* m_tail = nullptr;
    uint32_t m_count = 0;
};
