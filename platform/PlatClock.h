// Monotonic time: a high-resolution counter and a millisecond timer.
#pragma once

#include <cstdint>

namespace plat {

// Monotonic counter in ticks; CounterFrequency() ticks make one second.
uint64_t CounterNow();
uint64_t CounterFrequency();

// Milliseconds since the system started, wrapping at 2^32 like a 32-bit timer.
uint32_t TickMs();

// Calendar time in seconds since the epoch.
int64_t CalendarSeconds();

// Sleeps at least `ms` milliseconds; 0 only yields the processor.
void SleepMs(uint32_t ms);

}  // namespace plat
