// An engine object made on the graphics device and registered with the
// manager that made it, which it holds a reference on.
#pragma once

#include "engine/core/CBaseObject.h"
#include "platform/GfxTypes.h"

class CBaseMgr;
class CBaseSurface;
class IKestaDevice;

class CDeviceObject : public CBaseObject {
public:
    // Adds a reference to `manager` and joins the tail of its list; a null
    // manager leaves the object unregistered.
    explicit CDeviceObject(CBaseMgr* manager);
    // Leaves the manager's list and releases the manager.
    ~CDeviceObject() override;

    // Release device-pool resources before the device is reset, and make
    // them again after it.
    virtual void OnLostDevice() = 0;
    virtual void OnResetDevice() = 0;

    // Binds the texture's device texture to device stage `stage` (null
    // unbinds it); the device's result.
    plat::Result SetTexture(uint32_t stage, CBaseSurface* texture) const;
    // The text of a device result code, in one buffer of this class that the
    // next call overwrites.
    const char* GetErrorString(plat::Result result) const;
    IKestaDevice* GetDevice() const;
    void* GetFocusWindow() const;
    CBaseMgr* GetManager() const { return m_manager; }

private:
    friend class CBaseMgr;
    // Called by a manager that is going away while this object lives on.
    void ForgetManager() { m_manager = nullptr; }

    CBaseMgr* m_manager = nullptr;
};
