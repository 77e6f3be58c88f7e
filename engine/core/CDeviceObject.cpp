/*
 * Ties an object to its manager: construction takes a reference and a place in the list, and
 * destruction gives both back. With a null manager, passed in or left by ForgetManager, both steps
 * are skipped.
 */
#include "engine/core/CDeviceObject.h"

#include "engine/core/CBaseMgr.h"
#include "engine/gfx/CBaseSurface.h"
#include "engine/gfx/Kesta3D.h"

#include <cstring>

CDeviceObject::CDeviceObject(CBaseMgr* manager) : m_manager(manager)
{
    if (!m_manager)
        return;
    m_manager->AddRef();
    m_manager->InsertTail(this);
}

CDeviceObject::~CDeviceObject()
{
    if (!m_manager)
        return;
    // Erase goes first, as the release may drop the manager's last reference and delete it.
    m_manager->Erase(this);
    m_manager->Release();
}

plat::Result CDeviceObject::SetTexture(uint32_t stage, CBaseSurface* texture) const
{
    plat::GfxDevice* device = Kesta3D::GetDevice();
    if (!device)
        return plat::GFXERR_INVALIDCALL;
    plat::GfxRef<plat::GfxTexture> bound(texture ? texture->GetTexture() : nullptr);
    return device->SetTexture(stage, bound.Get());
}

const char* CDeviceObject::GetErrorString(plat::Result result) const
{
    static char buffer[256];
    // The static buffer starts zeroed and its last byte is never written, so the text stays
    // terminated.
    std::strncpy(buffer, Kesta3D::GetErrorString(result), sizeof buffer - 1);
    return buffer;
}

IKestaDevice* CDeviceObject::GetDevice() const { return m_manager ? m_manager->GetDevicePointer() : nullptr; }

void* CDeviceObject::GetFocusWindow() const { return m_manager ? m_manager->GetFocusWindow() : nullptr; }
