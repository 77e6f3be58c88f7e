// What every handle-API module is built on: the one manager of its kind, made
// by Initialize and destroyed by Finalize, the lock of its kind held around
// creation, release and the device-loss broadcasts, and its slot in the
// device module's reset order. Modules whose kind has no lock, or whose
// manager passes no device loss on, are made without them.
#pragma once

#include "engine/core/CBaseObject.h"
#include "engine/core/CCriticalSection.h"
#include "engine/gfx/Kesta3D.h"

#include <memory>
#include <optional>
#include <type_traits>

template <class Manager>
class KestaHandleModule {
public:
    // A module with the lock of its kind and a slot in the reset order.
    KestaHandleModule(KestaLockId lock, KestaDeviceModule slot) : m_lock(lock), m_slot(slot) {}
    // A module with a lock and no slot: its manager forwards no device loss.
    explicit KestaHandleModule(KestaLockId lock) : m_lock(lock) {}
    // A module with neither.
    KestaHandleModule() = default;

    // Makes the manager on the engine's device (once) and hands the device
    // module the module's loss and reset handlers. True when it exists.
    bool Initialize(KestaDeviceCallback onLost = nullptr, KestaDeviceCallback onReset = nullptr)
    {
        {
            Guard guard(m_lock);
            if (!m_manager)
                m_manager = std::make_unique<Manager>(Kesta3D::GetManagerDevice());
        }
        if (m_slot)
            Kesta3D::SetDeviceHandlers(*m_slot, onLost, onReset);
        return true;
    }

    // Takes the handlers back and destroys the manager, which releases every
    // object it still lists.
    void Finalize()
    {
        if (m_slot)
            Kesta3D::SetDeviceHandlers(*m_slot, nullptr, nullptr);
        Guard guard(m_lock);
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
        Guard guard(m_lock);
        if (!m_manager)
            return Result();
        return call(*m_manager);
    }

    // One reference of `object` under the lock; null does nothing.
    void Release(CBaseObject* object)
    {
        if (!object)
            return;
        Guard guard(m_lock);
        object->Release();
    }

    Manager* Get() const { return m_manager.get(); }

private:
    // Holds the module's lock, when it has one, for a scope.
    class Guard {
    public:
        explicit Guard(std::optional<KestaLockId> lock) : m_section(lock ? &KestaLock(*lock) : nullptr)
        {
            if (m_section)
                m_section->Enter();
        }
        ~Guard()
        {
            if (m_section)
                m_section->Leave();
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        CCriticalSection* m_section;
    };

    std::optional<KestaLockId> m_lock;
    std::optional<KestaDeviceModule> m_slot;
    std::unique_ptr<Manager> m_manager;
};

// The handle modules whose game-facing part is only the management: the
// manager's start and end, its loss and reset broadcasts under the kind's
// lock, and the manager for the engine's own use. Declared in the module's
// header with KESTA_DECLARE_MANAGED_MODULE and defined in its source with
// KESTA_DEFINE_MANAGED_MODULE (the kind names both the lock and the slot).
#define KESTA_DECLARE_MANAGED_MODULE(Module, Manager) \
    class Manager;                                    \
    namespace Module {                                \
    bool Initialize();                                \
    void Finalize();                                  \
    void OnLost();                                    \
    void OnReset();                                   \
    Manager* GetManager();                            \
    }

#define KESTA_DEFINE_MANAGED_MODULE(Module, Manager, Kind)                                              \
    namespace Module {                                                                                  \
    namespace {                                                                                         \
    KestaHandleModule<Manager> g_module(KestaLockId::Kind, KestaDeviceModule::Kind);                    \
    }                                                                                                   \
    bool Initialize() { return g_module.Initialize(&OnLost, &OnReset); }                               \
    void Finalize() { g_module.Finalize(); }                                                            \
    void OnLost() { g_module.OnLost(); }                                                                \
    void OnReset() { g_module.OnReset(); }                                                              \
    Manager* GetManager() { return g_module.Get(); }                                                    \
    }
