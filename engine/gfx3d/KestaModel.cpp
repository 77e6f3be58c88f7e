#include "engine/gfx3d/KestaModel.h"

#include "engine/core/KestaSlotTable.h"

namespace KestaModel {
namespace {

struct ModelSlot {
    bool inUse;
};

KestaSlotTable<ModelSlot> g_slots;

}  // namespace

bool Initialize() { return g_slots.Allocate(kDefaultSlotCount); }

void Finalize() { g_slots.Free(); }

uint32_t GetSlotCount() { return g_slots.Count(); }

}  // namespace KestaModel
