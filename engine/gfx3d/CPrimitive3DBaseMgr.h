// The base of the four 3D drawers' managers: a device-object manager that
// passes device loss and reset on to every object it made, and the one way
// they create: the title, the object's own creation, then "Success!" or
// "Failed!" (the failed object released).
#pragma once

#include "engine/core/CDeviceObjectMgr.h"
#include "engine/core/KestaLog.h"

class CPrimitive3DBaseMgr : public CDeviceObjectMgr {
public:
    using CDeviceObjectMgr::CDeviceObjectMgr;
    ~CPrimitive3DBaseMgr() override = default;

protected:
    // A new T registered with this manager, filled by its Create with
    // `args`; one reference for the caller, or null (the object released
    // after "Failed!", so nothing is left listed).
    template <class T, class... Args>
    T* CreateLogged(const char* title, Args... args)
    {
        T* object = new T(this);
        KestaLog::PrintBlue("%s", title);
        if (object->Create(args...)) {
            KestaLog::PrintGreen("Success!");
            KestaLog::NewLine();
            return object;
        }
        KestaLog::PrintRed("Failed!");
        KestaLog::NewLine();
        object->Release();
        return nullptr;
    }
};
