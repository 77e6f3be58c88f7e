#include "engine/core/CBaseMgr.h"

#include "engine/core/CDeviceObject.h"

CBaseMgr::CBaseMgr(IKestaDevice* device) : m_device(device)
{
    if (m_device)
        m_device->AddRef();
}

CBaseMgr::~CBaseMgr()
{
    for (CBaseObject* object = GetTop(); object;) {
        CBaseObject* next = GetNext(object);
        object->Release();
        object = next;
    }
    // What is still listed outlives this manager: unlink it so that its
    // later release does not reach back into freed memory.
    while (CBaseObject* survivor = GetTop()) {
        Erase(survivor);
        if (auto* deviceObject = dynamic_cast<CDeviceObject*>(survivor))
            deviceObject->ForgetManager();
    }
    if (m_device)
        m_device->Release();
    m_device = nullptr;
}

bool CBaseMgr::GetDevice(IKestaDevice** device)
{
    *device = m_device;
    if (!m_device)
        return false;
    m_device->AddRef();
    return true;
}

IKestaDevice* CBaseMgr::GetDevicePointer() { return m_device; }

void* CBaseMgr::GetFocusWindow() { return m_device ? m_device->GetFocusWindow() : nullptr; }

void CBaseMgr::OnLostDevice() {}

void CBaseMgr::OnResetDevice() {}
