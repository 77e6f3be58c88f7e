// Animation curves of the 3D subsystem: the module owns the curve slots from
// the engine's start-up to its shutdown.
#pragma once

#include <cstdint>

namespace KestaAnimation {

constexpr uint32_t kDefaultSlotCount = 65536;

// Allocates the curve slots; true unless memory runs out.
bool Initialize();
// Releases every curve slot and frees the table.
void Finalize();
// 0 while the module is not started.
uint32_t GetSlotCount();

}  // namespace KestaAnimation
