// The base of the 2D drawers' managers: it forwards device loss and reset to
// its objects and sets the screen-space effects on all of them at once.
// Objects made later start with every effect off.
#pragma once

#include "engine/core/CDeviceObjectMgr.h"
#include "engine/core/KestaLog.h"
#include "platform/GfxTypes.h"

class CPrimitive2DBase;

class CPrimitive2DBaseMgr : public CDeviceObjectMgr {
public:
    using CDeviceObjectMgr::CDeviceObjectMgr;
    ~CPrimitive2DBaseMgr() override = default;

    // Each the object operation of the same name on every listed object,
    // head to tail.
    void SetClipRectAll(const plat::Rect* rect);
    void SetZoomAll(bool on, float centerX, float centerY, float scale);
    void SetPerspectiveAll(bool on, float centerX, float centerY, float strength);

protected:
    // A new T registered with this manager, filled by its Create with `args`
    // between the log title and the outcome; null (the object released) on
    // failure.
    template <class T, class... Args>
    T* CreateLogged(const char* title, Args... args)
    {
        KestaLog::PrintBlue("%s", title);
        KestaLog::NewLine();
        T* object = Construct<T>([&](T& t) { return t.Create(args...); });
        if (object)
            KestaLog::PrintGreen("Success!");
        else
            KestaLog::PrintRed("Failed!");
        KestaLog::NewLine();
        return object;
    }

private:
    template <class Call>
    void ForEach(Call call);
};
