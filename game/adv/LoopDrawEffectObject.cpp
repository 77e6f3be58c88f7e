/*
 * Presents a whole inner effect list as one effect with its own start and duration. While the loop
 * runs, apply() folds the elapsed time into a cycle time and evaluates the list at that point;
 * finish() skips the timing and finishes each entry. A null list gives period base 0 and therefore
 * duration 0.
 */
#include "game/adv/LoopDrawEffectObject.h"

#include <algorithm>
#include <limits>

namespace {

// count x period base, kept at 2^32 - 1.
uint32_t LoopDuration(uint32_t count, uint32_t periodBase)
{
    // Multiplied in 64 bits because 70000 x 70000 = 4900000000 would already wrap in 32; here it
    // is clamped to 4294967295.
    const uint64_t frames = uint64_t{count} * periodBase;
    return static_cast<uint32_t>(std::min<uint64_t>(frames, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

LoopDrawEffectObject::LoopDrawEffectObject(uint32_t start, uint32_t count, std::shared_ptr<const DrawEffectList> inner)
    : LoopDrawEffectObject(start, count, periodBaseOf(inner.get()), std::move(inner))
{
}

LoopDrawEffectObject::LoopDrawEffectObject(uint32_t start, uint32_t count, uint32_t periodBase,
                                           std::shared_ptr<const DrawEffectList>&& inner)
    : IDrawEffectObject(start, LoopDuration(count, periodBase)),
      m_count(count),
      m_periodBase(periodBase),
      m_inner(std::move(inner))
{
    // The extra 1 stands for the loop itself, so nested loops add up: inner weights 1 and 1 give
    // 3.
    setWeight(weightOf(m_inner.get()) + 1);
}

void LoopDrawEffectObject::apply(CADVPoint& position, uint32_t& colour, uint32_t elapsed) const
{
    runAt(m_inner.get(), cycleTime(elapsed, m_periodBase), position, colour);
}

void LoopDrawEffectObject::finish(CADVPoint& position, uint32_t& colour) const
{
    if (!m_inner)
        return;
    for (const DrawEffectEntry& entry : *m_inner)
        entry->finish(position, colour);
}

uint32_t LoopDrawEffectObject::periodBaseOf(const DrawEffectList* list)
{
    uint32_t base = 0;
    if (list)
        for (const DrawEffectEntry& entry : *list)
            base = std::max(base, entry->end());
    return base;
}

uint64_t LoopDrawEffectObject::weightOf(const DrawEffectList* list)
{
    uint64_t weight = 0;
    if (list)
        for (const DrawEffectEntry& entry : *list)
            weight += entry->weight();
    return weight;
}

void LoopDrawEffectObject::runAt(const DrawEffectList* list, uint32_t t, CADVPoint& position, uint32_t& colour)
{
    if (!list)
        return;
    // Entries run in list order on the same position and colour, so a later one works on what
    // earlier ones left.
    for (const DrawEffectEntry& entry : *list) {
        if (t < entry->start())
            continue;
        // Entries get time relative to their own start: start 5, end 15 and t = 8 pass 3.
        if (t < entry->end())
            entry->apply(position, colour, t - entry->start());
        else
            entry->finish(position, colour);
    }
}

uint32_t LoopDrawEffectObject::cycleTime(uint32_t elapsed, uint32_t periodBase)
{
    // With period base 10, elapsed 10 gives t = 10, the frame where the latest entry shows
    // finished, and elapsed 11 gives 0.
    return static_cast<uint32_t>(uint64_t{elapsed} % (uint64_t{periodBase} + 1));
}
