// A fixed table of slot records in engine memory, allocated when a module
// starts and freed when it ends. Slot records are plain data with an `inUse`
// flag; a new table has every slot cleared.
#pragma once

#include "engine/core/KestaMemory.h"

#include <cstdint>
#include <new>
#include <type_traits>

template <class Slot>
class KestaSlotTable {
    static_assert(std::is_trivially_destructible<Slot>::value, "slots own nothing that needs a destructor");

public:
    KestaSlotTable() = default;
    ~KestaSlotTable() { Free(); }
    KestaSlotTable(const KestaSlotTable&) = delete;
    KestaSlotTable& operator=(const KestaSlotTable&) = delete;

    // Replaces any table by `count` cleared slots; false when memory runs out.
    bool Allocate(uint32_t count)
    {
        Free();
        void* block = Kesta::MemAlloc(sizeof(Slot) * count);
        if (!block)
            return false;
        m_slots = static_cast<Slot*>(block);
        for (uint32_t i = 0; i < count; ++i)
            new (m_slots + i) Slot();
        m_count = count;
        return true;
    }

    void Free()
    {
        // An empty table takes no lock: the engine's locks may already be
        // gone when a static table ends with the process.
        if (m_slots)
            Kesta::MemFree(m_slots);
        m_slots = nullptr;
        m_count = 0;
    }

    // 0 while no table is allocated.
    uint32_t Count() const { return m_count; }
    // Slot `i`, which must be below Count().
    Slot& operator[](uint32_t i) { return m_slots[i]; }

private:
    Slot* m_slots = nullptr;
    uint32_t m_count = 0;
};
