// Model slots of the 3D subsystem, owned from the engine's start-up to its
// shutdown.
#pragma once

#include <cstdint>

namespace KestaModel {

constexpr uint32_t kDefaultSlotCount = 64;

// Allocates and clears the model slots; true unless memory runs out.
bool Initialize();
// Releases every model slot and frees the table.
void Finalize();
// 0 while the module is not started.
uint32_t GetSlotCount();

}  // namespace KestaModel
