// The owner of one kind of engine object: the list of the objects it made,
// and the graphics device they are made on.
#pragma once

#include "engine/core/CBaseList.h"
#include "engine/core/IKestaDevice.h"

class CBaseMgr : public CBaseList {
public:
    // Takes a reference on `device` (which may be null) for the manager's life.
    explicit CBaseMgr(IKestaDevice* device);
    // Releases every object still listed once, head to tail; an object that
    // survives (someone still holds it) is taken off the list and forgets
    // this manager. Then releases the device.
    ~CBaseMgr() override;

    // The device with one more reference; false when there is none.
    virtual bool GetDevice(IKestaDevice** device);
    // The device without a reference.
    virtual IKestaDevice* GetDevicePointer();
    virtual void* GetFocusWindow();
    // Nothing here; device-object managers pass these on to their objects.
    virtual void OnLostDevice();
    virtual void OnResetDevice();

    // The first listed object (from the head) whose name equals `name`
    // without regard to ASCII case, with one more reference; null when none.
    CBaseObject* FindObjectByName(const char* name);

protected:
    // The sharing keys of objects loaded from files: the path the file
    // system resolves `file` to (false, key empty, when it finds none), and
    // "resolved archive path[image]" (false when the archive is not found or
    // the key does not fit the name whole: a cut key could be another
    // image's, so it must not be looked up).
    static bool FileKey(const char* file, char (&key)[kNameSize]);
    static bool ArchiveImageKey(const char* archive, const char* image, char (&key)[kNameSize]);

    // The object already listed under `key` when `share` is set and there is
    // one (one more reference), else a new one made by Construct and named
    // `key`.
    template <class T, class Create>
    T* ConstructShared(const char* key, bool share, Create&& create)
    {
        if (share)
            if (CBaseObject* shared = FindObjectByName(key))
                return static_cast<T*>(shared);
        T* object = Construct<T>(create);
        if (object)
            object->SetName(key);
        return object;
    }

    // Constructs a T registered with this manager and has `create` fill it;
    // when that fails the half-made object is released and null returned.
    // Objects delete themselves when their last reference goes.
    template <class T, class Create>
    T* Construct(Create&& create)
    {
        T* object = new T(this);
        if (create(*object))
            return object;
        object->Release();
        return nullptr;
    }

private:
    IKestaDevice* m_device = nullptr;
};
