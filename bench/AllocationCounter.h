// Counts the heap allocations a benchmark makes while counting is on. The
// program's global operator new is replaced (AllocationCounter.cpp), so
// every allocation of the process passes through it.
#pragma once

namespace bench {

void CountAllocations(bool on);
long AllocationCount();
void ResetAllocationCount();

}  // namespace bench
