// What every handle-API module is built on: the one manager of its kind, made
// by Initialize and destroyed by Finalize, the lock of its kind held around
// creation, release and the device-loss broadcasts, and its slot in the
// device module's reset order.
#pragma once

#include "engine/core/CBaseObject.h"
#include "engine/core/CCriticalSection.h"
#include "engine/gfx/Kesta3D.h"

#include <memory>
#include <type_traits>

template <class Manager>
class KestaHandleModule {
public:
    KestaHandleModule(KestaLockId lock, KestaDeviceModule slot) : m_lock(lock), m_slot(slot) {}

    // Makes the manager on the engine's device (once) and hands the device
    // module the module's loss and reset handlers. True when it exists.
    bool Initialize(KestaDeviceCallback onLost, KestaDeviceCallback onReset)
    {
        {
            CCriticalSection::LeaveOnUnwind guard(Lock());
            if (!m_manager)
                m_manager = std::make_unique<Manager>(Kesta3D::GetManagerDevice());
        }
        Kesta3D::SetDeviceHandlers(m_slot, onLost, onReset);
        return true;
    }

    // Takes the handlers back and destroys the manager, which releases every
    // object it still lists.
    void Finalize()
    {
        Kesta3D::SetDeviceHandlers(m_slot, nullptr, nullptr);
        CCriticalSection::LeaveOnUnwind guard(Lock());
        m_manager.reset();
    }

    void OnLost()
    {
        Locked([](Manager& manager) { manager.OnLostDevice(); });
    }
    void OnReset()
    {
        Locked([](Manager& manager) { manager.OnResetDevice(); });
    }

    // `call` on the manager under the lock; a value-initialised result
    // (null, 0) when there is no manager.
    template <class Call>
    std::invoke_result_t<Call, Manager&> Locked(Call call)
    {
        using Result = std::invoke_result_t<Call, Manager&>;
        CCriticalSection::LeaveOnUnwind guard(Lock());
        if (!m_manager)
            return Result();
        return call(*m_manager);
    }

    // One reference of `object` under the lock; null does nothing.
    void Release(CBaseObject* object)
    {
        if (!object)
            return;
        CCriticalSection::LeaveOnUnwind guard(Lock());
        object->Release();
    }

    Manager* Get() const { return m_manager.get(); }

private:
    CCriticalSection& Lock() const { return KestaLock(m_lock); }

    KestaLockId m_lock;
    KestaDeviceModule m_slot;
    std::unique_ptr<Manager> m_manager;
};
