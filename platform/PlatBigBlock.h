// Memory for big buffers that live long: texture and surface pixels, the
// image loader's kept pixels. A block of kBigBlockBytes or more is mapped on
// its own, 2 MiB-aligned and rounded up to whole 2 MiB, and advised as a
// transparent huge page area, so the kernel backs it with 2 MiB pages: one
// page fault where 4 KiB pages take 512. Blocks of 64 KiB to 1 MiB whose
// size is a power of two (the pixels of smaller textures) are cut from such
// areas, one size to an area, and a block given back is kept for the next
// of its size; big blocks given back are kept too (up to 96 MiB), so that
// buffers made and freed again and again are not faulted in each time.
// Other blocks come from the C library. Where the system
// refuses the advice, an area keeps plain pages; where it refuses the
// aligned mapping, a plain one is taken. Nothing is reported: only the
// number of faults differs.
//
// Under AddressSanitizer every block comes from the C library instead, so
// that overruns of pixel buffers are caught; the whole huge pages inside a
// big one are still advised as such (the sanitizer's allocator leaves fresh
// mappings untouched, so the advice holds from the first touch).
//
// Every block starts zeroed. A block is given back with the size it was
// asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace plat {

// The huge page size of x86-64, and the smallest block that is mapped alone.
constexpr size_t kBigBlockBytes = size_t{2} << 20;

// A zeroed block of `bytes` bytes (at least one), or null when there is no
// memory for it.
void* AllocateBlock(size_t bytes);
// Gives back a block of AllocateBlock; null is ignored. A big block is kept
// for the next of its size (texture pixels come and go with the scenes).
void FreeBlock(void* block, size_t bytes);
// The same, but a big block goes straight back to the system: for buffers
// whose size is seldom asked for again (decoded images).
void ReleaseBlock(void* block, size_t bytes);

// True when every block comes from the C library (a sanitizer build).
bool BlocksFromHeap();

// How big blocks are mapped; tests choose the fallbacks. The big blocks
// kept for reuse are given back, so the next are mapped the new way.
enum class BigBlockMapping {
    kHugePages,   // aligned and advised (the default)
    kPlainPages,  // as if the advice were refused
    kUnaligned,   // as if the aligned mapping were refused
};
void SetBigBlockMapping(BigBlockMapping mapping);

// For standard containers: elements in blocks of AllocateBlock, big ones
// given back with ReleaseBlock.
template <class T>
class BlockAllocator {
public:
    using value_type = T;

    BlockAllocator() noexcept = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t n)
    {
        if (n > std::numeric_limits<size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        if (void* p = AllocateBlock(n * sizeof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t n) noexcept { ReleaseBlock(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const BlockAllocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const BlockAllocator<U>&) const noexcept
    {
        return false;
    }
};

}  // namespace plat
