#include "engine/gfx3d/KestaField.h"

#include "engine/core/CCriticalSection.h"
#include "engine/core/KestaSlotTable.h"
#include "engine/gfx/Kesta3D.h"

namespace KestaField {
namespace {

struct FieldSlot {
    bool inUse;
};

KestaSlotTable<FieldSlot> g_slots;

}  // namespace

bool Initialize()
{
    if (!g_slots.Allocate(kDefaultSlotCount))
        return false;
    Kesta3D::SetDeviceHandlers(KestaDeviceModule::Field, &OnLost, &OnReset);
    return true;
}

void Finalize()
{
    Kesta3D::SetDeviceHandlers(KestaDeviceModule::Field, nullptr, nullptr);
    g_slots.Free();
}

// No grid field holds device buffers until the 3D subsystem creates fields;
// the lock is still taken, as every user of the slots does.
void OnLost() { CCriticalSection::LeaveOnUnwind guard(KestaLock(KestaLockId::GridField)); }

void OnReset() { CCriticalSection::LeaveOnUnwind guard(KestaLock(KestaLockId::GridField)); }

uint32_t GetSlotCount() { return g_slots.Count(); }

}  // namespace KestaField
