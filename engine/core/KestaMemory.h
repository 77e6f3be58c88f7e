// The engine's heap: zero-filled blocks under the memory-and-log lock.
#pragma once

#include <cstddef>
#include <memory>

namespace Kesta {

// A block of `size` bytes, all zero, or null when the heap has no room.
// A size of 0 gives a valid block that MemFree accepts.
void* MemAlloc(size_t size);

// Returns a block from MemAlloc; null is allowed.
void MemFree(void* block);

// Owns one block from MemAlloc: MemPtr<uint8_t> p(static_cast<uint8_t*>(MemAlloc(n))).
struct MemDeleter {
    void operator()(void* block) const { MemFree(block); }
};
template <class T>
using MemPtr = std::unique_ptr<T, MemDeleter>;

}  // namespace Kesta
