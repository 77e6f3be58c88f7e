// Media playback slots. The module keeps its slot table from its start to its
// end; nothing in this engine loads a media file into a slot, so the graph
// notice finds no slot playing.
#pragma once

#include <cstdint>

namespace KestaMedia {

constexpr uint32_t kDefaultSlotCount = 64;

// Allocates the slot table; false (with a red log line) when memory runs out.
bool Initialize();
// Releases every slot and frees the table.
void Finalize();
// The playback notice; no slot is ever playing, so nothing happens.
void OnGraphNotify();
// 0 while the module is not started.
uint32_t GetSlotCount();

}  // namespace KestaMedia
