/*
 * Connects the surface manager to the device module's loss and reset events and to its own lock.
 * Creation runs inside the module's locked call, while GetManager hands out the bare pointer, so
 * work done through it is not locked here.
 */
#include "engine/gfx/KestaSurface.h"

#include "engine/gfx/CSurface.h"
#include "engine/gfx/CSurfaceMgr.h"
#include "engine/gfx/KestaHandleModule.h"

namespace KestaSurface {
namespace {

KestaHandleModule<CSurfaceMgr> g_module(KestaLockId::Surface, KestaDeviceModule::Surface);

}  // namespace

bool Initialize() { return g_module.Initialize(&OnLost, &OnReset); }

void Finalize() { g_module.Finalize(); }

void OnLost() { g_module.OnLost(); }

void OnReset() { g_module.OnReset(); }

CSurface* CreateDepthStencil(uint32_t width, uint32_t height, int32_t formatCode)
{
    return g_module.Locked([&](CSurfaceMgr& m) { return m.CreateDepthStencil(width, height, formatCode); });
}

void Release(CSurface* surface) { g_module.Release(surface); }

CSurfaceMgr* GetManager() { return g_module.Get(); }

}  // namespace KestaSurface
