/*
 * Wraps the C heap so that allocation and release both run under the MemoryAndLog lock.
 */
#include "engine/core/KestaMemory.h"

#include "engine/core/CCriticalSection.h"

#include <cstdlib>

namespace Kesta {

void* MemAlloc(size_t size)
{
    CCriticalSection::LeaveOnUnwind guard(KestaLock(KestaLockId::MemoryAndLog));
    // calloc may return null for 0 bytes, which callers would take for a full heap, so one byte is
    // requested.
    return std::calloc(size == 0 ? 1 : size, 1);
}

void MemFree(void* block)
{
    CCriticalSection::LeaveOnUnwind guard(KestaLock(KestaLockId::MemoryAndLog));
    std::free(block);
}

}  // namespace Kesta
