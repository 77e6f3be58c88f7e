// Grid fields of the 3D subsystem: the module owns the grid-field slots from
// the engine's start-up to its shutdown and takes part in device resets.
#pragma once

#include <cstdint>

namespace KestaField {

constexpr uint32_t kDefaultSlotCount = 64;

// Allocates and clears the slots and hands the device its loss and reset
// handlers; true unless memory runs out.
bool Initialize();
// Takes the handlers back, releases every slot and frees the table.
void Finalize();
// Release and rebuild the device buffers of the fields in use, under the
// grid fields' lock.
void OnLost();
void OnReset();
// 0 while the module is not started.
uint32_t GetSlotCount();

}  // namespace KestaField
