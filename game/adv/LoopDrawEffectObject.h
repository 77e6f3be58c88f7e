// A loop that replays an inner effect list: each cycle runs the list over
// period base + 1 frames (the period base is the latest end among the inner
// entries), for repeat count cycles of period base frames; then every inner
// entry shows its full change. The inner list is a copy taken when the loop
// is made, so nothing added later to the effect it came from (not even the
// loop itself) changes it.
#pragma once

#include "game/adv/IDrawEffectObject.h"

class LoopDrawEffectObject : public IDrawEffectObject {
public:
    // Null `inner` is an empty list.
    LoopDrawEffectObject(uint32_t start, uint32_t count, std::shared_ptr<const DrawEffectList> inner);

    void apply(CADVPoint& position, uint32_t& colour, uint32_t elapsed) const override;
    void finish(CADVPoint& position, uint32_t& colour) const override;

    uint32_t repeatCount() const { return m_count; }
    uint32_t periodBase() const { return m_periodBase; }

    // The latest end among the entries, 0 for none.
    static uint32_t periodBaseOf(const DrawEffectList* list);
    // Entries one evaluation of the list visits.
    static uint64_t weightOf(const DrawEffectList* list);
    // Runs the list at cycle time t: each entry from its start, finished
    // from its end on.
    static void runAt(const DrawEffectList* list, uint32_t t, CADVPoint& position, uint32_t& colour);
    // t = elapsed mod (period base + 1), in 64 bits so that a period base of
    // 2^32 - 1 divides by 2^32, not by 0.
    static uint32_t cycleTime(uint32_t elapsed, uint32_t periodBase);

private:
    // `inner` by reference: it is read for the period base before it moves.
    LoopDrawEffectObject(uint32_t start, uint32_t count, uint32_t periodBase,
                         std::shared_ptr<const DrawEffectList>&& inner);

    uint32_t m_count;
    uint32_t m_periodBase;
    std::shared_ptr<const DrawEffectList> m_inner;
};
