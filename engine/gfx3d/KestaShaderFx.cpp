#include "engine/gfx3d/KestaShaderFx.h"

#include "engine/core/CBaseList.h"
#include "engine/core/CCriticalSection.h"
#include "engine/core/CDeviceObject.h"
#include "engine/gfx/Kesta3D.h"

namespace KestaShaderFx {
namespace {

CBaseList g_effects;

CCriticalSection& Lock() { return KestaLock(KestaLockId::ShaderFx); }

template <class Call>
void ForEachEffect(Call call)
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    for (CBaseObject* o = g_effects.GetTop(); o; o = CBaseList::GetNext(o))
        call(*static_cast<CDeviceObject*>(o));
}

}  // namespace

bool Initialize()
{
    Kesta3D::SetDeviceHandlers(KestaDeviceModule::ShaderFx, &OnLost, &OnReset);
    return true;
}

void Finalize()
{
    Kesta3D::SetDeviceHandlers(KestaDeviceModule::ShaderFx, nullptr, nullptr);
    CCriticalSection::LeaveOnUnwind guard(Lock());
    while (CBaseObject* o = g_effects.GetTop()) {
        g_effects.Erase(o);
        delete o;  // the list owns its effects
    }
}

void OnLost()
{
    ForEachEffect([](CDeviceObject& effect) { effect.OnLostDevice(); });
}

void OnReset()
{
    ForEachEffect([](CDeviceObject& effect) { effect.OnResetDevice(); });
}

CBaseList& GetEffectList() { return g_effects; }

}  // namespace KestaShaderFx
