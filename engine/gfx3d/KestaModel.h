// Model slots of the 3D subsystem, owned from the engine's start-up to its
// shutdown: each slot a reference-counted frame hierarchy freed through the
// hierarchy allocator. Nothing loads a hierarchy into a slot; a slot's
// fields are filled by its owner.
#pragma once

#include "engine/gfx/CMatrix.h"

#include <cstdint>

struct KestaHierarchyFrame;

// An object a slot owns and releases with it.
class KestaSlotObject {
public:
    virtual ~KestaSlotObject() = default;
};

struct KestaModelSlot {
    uint8_t inUse;
    uint32_t refCount;
    KestaSlotObject* object;     // owned
    KestaHierarchyFrame* root;   // freed through a CModelAlloc
    void* block;                 // engine memory, owned
    int32_t formatCode;          // the textures' format code and colour key
    uint32_t colorKey;
};

extern CMatrix g_KestaModelMatrix;

namespace KestaModel {

constexpr uint32_t kDefaultSlotCount = 64;

// Identity into g_KestaModelMatrix; allocates and clears the slots; true
// unless memory runs out.
bool Initialize();
// Releases every slot in use whatever its count, then frees the table.
void Finalize();
// 0 while the module is not started.
uint32_t GetSlotCount();
// The slot's record, null for a number outside the table.
KestaModelSlot* GetSlot(int32_t slot);
// Drops one reference; the last frees the block, the hierarchy and the
// object and clears the slot. False for -1, a number at or past the slot
// count or a slot not in use.
bool Release(int32_t slot);
// Fills the slot with zeros.
void ClearSlot(int32_t slot);

}  // namespace KestaModel
