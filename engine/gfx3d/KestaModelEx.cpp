/*
 * Owns the single model manager and passes device loss and reset on to it, from Initialize until
 * Finalize.
 */
#include "engine/gfx3d/KestaModelEx.h"

#include "engine/gfx/Kesta3D.h"
#include "engine/gfx3d/CModelMgr.h"

#include <memory>
#include <new>

namespace KestaModelEx {
namespace {

std::unique_ptr<CModelMgr> g_manager;

}  // namespace

bool Initialize()
{
    try {
        g_manager = std::make_unique<CModelMgr>(Kesta3D::GetManagerDevice());
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Set after the manager exists, so a failed allocation leaves no handlers behind.
    Kesta3D::SetDeviceHandlers(KestaDeviceModule::Model, &OnLost, &OnReset);
    return true;
}

void Finalize()
{
    Kesta3D::SetDeviceHandlers(KestaDeviceModule::Model, nullptr, nullptr);
    g_manager.reset();
}

void OnLost()
{
    // Without a manager, a loss has nothing to release.
    if (g_manager)
        g_manager->OnLostDevice();
}

void OnReset()
{
    if (g_manager)
        g_manager->OnResetDevice();
}

CModelMgr* GetManager() { return g_manager.get(); }

}  // namespace KestaModelEx
