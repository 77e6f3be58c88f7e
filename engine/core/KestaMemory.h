// The engine's heap: zero-filled blocks under the memory-and-log lock.
#pragma once

#include <cstddef>

namespace Kesta {

// A block of `size` bytes, all zero, or null when the heap has no room.
// A size of 0 gives a valid block that MemFree accepts.
void* MemAlloc(size_t size);

// Returns a block from MemAlloc; null is allowed.
void MemFree(void* block);

}  // namespace Kesta
