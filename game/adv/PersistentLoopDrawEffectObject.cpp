/*
 * Folds the elapsed time into one cycle of the inner list and runs the list at that point, keeping
 * no state between calls.
 */
#include "game/adv/PersistentLoopDrawEffectObject.h"

#include "game/adv/LoopDrawEffectObject.h"

// The period is read from inner before inner is moved away. This relies on m_periodBase being
// declared before m_inner.
PersistentLoopDrawEffectObject::PersistentLoopDrawEffectObject(uint32_t start,
                                                               std::shared_ptr<const DrawEffectList> inner)
    : IDrawEffectObject(start, 0),
      m_periodBase(LoopDrawEffectObject::periodBaseOf(inner.get())),
      m_inner(std::move(inner))
{
    setWeight(LoopDrawEffectObject::weightOf(m_inner.get()) + 1);
}

void PersistentLoopDrawEffectObject::apply(CADVPoint& position, uint32_t& colour, uint32_t elapsed) const
{
    LoopDrawEffectObject::runAt(m_inner.get(), LoopDrawEffectObject::cycleTime(elapsed, m_periodBase), position,
                                colour);
}
