/*
 * Serves the program's new and delete from malloc and free, and adds one to a shared total for
 * each new made while a flag is on. A measurement resets the total, switches the flag on, runs its
 * code, switches it off and reads the total.
 */
#include "bench/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialised, so allocations by static constructors find it ready.
std::atomic<bool> g_Counting{false};
std::atomic<long> g_Allocations{0};

}  // namespace

namespace bench {

void CountAllocations(bool on)
{
    g_Counting.store(on, std::memory_order_relaxed);
}

long AllocationCount()
{
    return g_Allocations.load(std::memory_order_relaxed);
}

void ResetAllocationCount()
{
    g_Allocations.store(0, std::memory_order_relaxed);
}

}  // namespace bench

void* operator new(std::size_t size)
{
    if (g_Counting.load(std::memory_order_relaxed))
        g_Allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be thrown as a failure here.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
