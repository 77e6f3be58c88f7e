#include "engine/core/CCriticalSection.h"

#include <array>

CCriticalSection& KestaLock(KestaLockId id)
{
    static std::array<CCriticalSection, static_cast<size_t>(KestaLockId::Count)> locks;
    return locks[static_cast<size_t>(id)];
}

namespace {
// Construct the locks during static initialisation, before any engine code runs.
const bool g_locksReady = (KestaLock(KestaLockId::MemoryAndLog), true);
}  // namespace
