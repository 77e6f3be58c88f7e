// Integer helpers for unit values that outside data (stage and save files)
// may push to extremes: sums saturate instead of overflowing.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

inline int32_t SaturatingInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// A 64-bit sum of 32-bit values brought back into 32 bits at its ends.
inline int32_t ClampToInt32(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

inline int32_t SaturatingAdd(int32_t a, int32_t b)
{
    return ClampToInt32(int64_t{a} + b);
}
