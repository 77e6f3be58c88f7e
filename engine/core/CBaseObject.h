// The root of every engine resource: a reference count that starts at 1, the
// links of the manager list that holds it, a tree of child objects, and the
// name under which managers share objects loaded from the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CBaseList;

class CBaseObject {
public:
    static constexpr size_t kNameSize = 260;

    CBaseObject() = default;
    // Leaves the parent's child chain, then releases each child once.
    virtual ~CBaseObject();
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

    // Extension points that return false; no engine class overrides them.
    virtual bool Hook1(uint32_t a, uint32_t b, uint32_t c);
    virtual bool Hook2(uint32_t a, uint32_t b, uint32_t c);

    // Returns the new count.
    uint32_t AddRef();
    // Returns the new count; at 0 the object has deleted itself, so it must
    // have been made with new.
    uint32_t Release();

    // Appends `child` at the end of the child chain; no reference is added,
    // the tree owns the reference the child already has.
    void AddChild(CBaseObject* child);
    CBaseObject* GetParent() const { return m_parent; }
    CBaseObject* GetFirstChild() const { return m_firstChild; }
    CBaseObject* GetNextSibling() const { return m_nextSibling; }
    uint32_t GetChildCount() const { return m_childCount; }
    uint32_t GetRefCount() const { return m_refCount; }

    // Copies at most kNameSize - 1 bytes of `name`.
    void SetName(const char* name);
    const char* GetName() const { return m_name; }
    bool IsSame(const CBaseObject* object) const { return object == this; }

private:
    friend class CBaseList;
    void UnlinkChild(CBaseObject* child);

    CBaseObject* m_prev = nullptr;
    CBaseObject* m_next = nullptr;
    CBaseObject* m_parent = nullptr;
    CBaseObject* m_firstChild = nullptr;
    CBaseObject* m_nextSibling = nullptr;
    uint32_t m_refCount = 1;
    uint32_t m_childCount = 0;
    char m_name[kNameSize] = {};
};

// Holds one reference of an engine object and gives it back when it goes.
struct KestaReleaser {
    void operator()(CBaseObject* object) const
    {
        if (object)
            object->Release();
    }
};
template <class T>
using KestaHeld = std::unique_ptr<T, KestaReleaser>;
