/*
 * Gives timed changes their frame range and the arithmetic for partial changes, with results held
 * at their limits instead of wrapping round.
 */
#include "game/adv/IDrawEffectObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

uint32_t SaturatedFrame(uint32_t start, uint64_t frames)
{
    // Frames are capped before the addition, so the 64-bit sum itself cannot wrap.
    const uint64_t sum = uint64_t{start} + std::min<uint64_t>(frames, std::numeric_limits<uint32_t>::max());
    return static_cast<uint32_t>(std::min<uint64_t>(sum, std::numeric_limits<uint32_t>::max()));
}

IDrawEffectObject::IDrawEffectObject(uint32_t start, uint32_t duration)
    : m_start(start), m_end(SaturatedFrame(start, duration)), m_duration(duration)
{
}

void IDrawEffectObject::finish(CADVPoint&, uint32_t&) const {}

float IDrawEffectObject::rateOf(int32_t delta, uint32_t duration)
{
    return duration == 0 ? 0.0f : static_cast<float>(delta) / static_cast<float>(duration);
}

int32_t IDrawEffectObject::share(float rate, uint32_t elapsed)
{
    // The elapsed count starts at 0, so a change of 100 over 10 frames gives 10 on its first frame
    // and all 100 on its last, at elapsed 9.
    const float product = rate * static_cast<float>(uint64_t{elapsed} + 1);
    // 2^31 is the first float above the int range; -2^31 is its lowest value.
    if (product >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (product <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(product);
}

uint32_t IDrawEffectObject::addToChannels(uint32_t colour, int lowShift, int highShift, int64_t delta)
{
    for (int shift = lowShift; shift <= highShift; shift += 8) {
        // Clamping before the write keeps a carry out of the next channel: 0xF0 plus 0x20 becomes
        // 0xFF.
        const int64_t channel = std::clamp<int64_t>(((colour >> shift) & 0xFF) + delta, 0, 255);
        colour = (colour & ~(0xFFu << shift)) | (static_cast<uint32_t>(channel) << shift);
    }
    return colour;
}

void IDrawEffectObject::setWeight(uint64_t weight)
{
    m_weight = static_cast<uint32_t>(std::min<uint64_t>(weight, std::numeric_limits<uint32_t>::max()));
}
