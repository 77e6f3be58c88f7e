/*
 * Reads the system clocks and sleeps; the counter and the millisecond timer share CLOCK_MONOTONIC,
 * while calendar time comes from std::time.
 */
#include "platform/PlatClock.h"

#include <ctime>
#include <sched.h>

namespace plat {
namespace {
uint64_t ReadNs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}
}  // namespace

uint64_t CounterNow() { return ReadNs(CLOCK_MONOTONIC); }

uint64_t CounterFrequency() { return 1000000000ull; }

uint32_t TickMs() { return static_cast<uint32_t>(ReadNs(CLOCK_MONOTONIC) / 1000000ull); }

int64_t CalendarSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

void SleepMs(uint32_t ms)
{
    if (ms == 0) {
        sched_yield();
        return;
    }
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // An interrupted nanosleep writes the time left into ts, so each retry sleeps only the rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

}  // namespace plat
