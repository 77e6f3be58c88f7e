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

protected:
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
