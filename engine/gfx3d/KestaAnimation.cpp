#include "engine/gfx3d/KestaAnimation.h"

#include "engine/core/KestaSlotTable.h"

namespace KestaAnimation {
namespace {

struct CurveSlot {
    bool inUse;
};

KestaSlotTable<CurveSlot> g_slots;

}  // namespace

bool Initialize() { return g_slots.Allocate(kDefaultSlotCount); }

void Finalize() { g_slots.Free(); }

uint32_t GetSlotCount() { return g_slots.Count(); }

}  // namespace KestaAnimation
