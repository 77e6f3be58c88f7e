// The key repeat of the preparation screen's lists: while up or down is held
// a counter rises each frame and the cursor steps again on the 17th held
// frame and every 4th after. The counter stops rising at the ceiling by
// stepping one period back, so the pattern goes on however long the key is
// held.
#pragma once

#include <cstdint>

constexpr int32_t kListRepeatFirst = 17;
constexpr int32_t kListRepeatPeriod = 4;
constexpr int32_t kListRepeatCeiling = 1000000;

// One held frame: the counter rises by one, or steps `period` back at the
// ceiling.
inline void RiseKeyRepeat(int32_t& counter, int32_t period = kListRepeatPeriod)
{
    counter = counter < kListRepeatCeiling ? counter + 1 : counter - period;
}

// One held frame; true when the cursor steps again on it.
inline bool HeldFrameRepeats(int32_t& counter)
{
    RiseKeyRepeat(counter);
    return counter >= kListRepeatFirst && counter % kListRepeatPeriod == 0;
}
