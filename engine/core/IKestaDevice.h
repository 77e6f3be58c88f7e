// What the object managers need of the graphics device: a shared reference
// and the window it draws into. The device module supplies the real one.
#pragma once

#include <cstdint>

class IKestaDevice {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    // The window the device was created for, null when it has none.
    virtual void* GetFocusWindow() = 0;

protected:
    ~IKestaDevice() = default;
};
