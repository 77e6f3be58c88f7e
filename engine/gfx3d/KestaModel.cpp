/*
 * Keeps reference-counted frame hierarchies in a fixed table of slots. Initialize must allocate
 * the table before a slot can be used; Release then counts down, and the last reference frees what
 * the slot owns and zeroes it.
 */
#include "engine/gfx3d/KestaModel.h"

#include "engine/core/KestaLog.h"
#include "engine/core/KestaMemory.h"
#include "engine/core/KestaSlotTable.h"
#include "engine/gfx3d/CModelAlloc.h"

#include <cstring>

CMatrix g_KestaModelMatrix;

namespace KestaModel {
namespace {

KestaSlotTable<KestaModelSlot> g_slots;

}  // namespace

bool Initialize()
{
    g_KestaModelMatrix.Identity();
    const bool allocated = g_slots.Allocate(kDefaultSlotCount);
    KestaLog::NewLine();
    return allocated;
}

void Finalize()
{
    for (uint32_t i = 0; i < g_slots.Count(); ++i)
        if (g_slots[i].inUse) {
            // Forcing the count to 1 makes Release free the slot whoever still holds it.
            g_slots[i].refCount = 1;
            Release(int32_t(i));
        }
    g_slots.Free();
}

uint32_t GetSlotCount() { return g_slots.Count(); }

KestaModelSlot* GetSlot(int32_t slot)
{
    return slot >= 0 && uint32_t(slot) < g_slots.Count() ? &g_slots[uint32_t(slot)] : nullptr;
}

bool Release(int32_t slot)
{
    KestaModelSlot* s = GetSlot(slot);
    if (!s || !s->inUse)
        return false;
    if (s->refCount > 1) {
        --s->refCount;
        // True reports a dropped reference, not a destroyed slot.
        return true;
    }
    Kesta::MemFree(s->block);
    // The allocator needs the slot's format code and colour key, so it is built before ClearSlot
    // zeroes them.
    CModelAlloc allocator(s->formatCode, s->colorKey);
    FrameDestroy(s->root, allocator);
    delete s->object;
    ClearSlot(slot);
    return true;
}

void ClearSlot(int32_t slot)
{
    if (KestaModelSlot* s = GetSlot(slot))
        std::memset(static_cast<void*>(s), 0, sizeof *s);
}

}  // namespace KestaModel
