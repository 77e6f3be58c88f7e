/*
 * Builds timed changes by wrapping each request in an entry object and appending it to the
 * one-shot or the persistent list, whichever the method names. A list is made on its first append,
 * so copies of an effect share only the lists that existed when the copy was made. Loops get a
 * snapshot of the given effect's one-shot list, after a check of its weight; its persistent
 * entries are not looped.
 */
#include "game/adv/DrawEffect.h"

#include "game/adv/AlphaDrawEffectObject.h"
#include "game/adv/ColorDrawEffectObject.h"
#include "game/adv/LoopDrawEffectObject.h"
#include "game/adv/MoveDrawEffectObject.h"
#include "game/adv/PersistentLoopDrawEffectObject.h"

#include <algorithm>
#include <stdexcept>
#include <string>

DrawEffect::DrawEffect(uint32_t n)
{
    // With 0 the list stays null, just as after default construction.
    if (n == 0)
        return;
    m_effects = ADV_make_shared<DrawEffectList>();
    // The cap limits only the room reserved up front; a longer list still grows as entries are
    // appended.
    m_effects->reserve(std::min(n, kMaxReserve));
}

void DrawEffect::append(std::shared_ptr<DrawEffectList>& list, DrawEffectEntry entry)
{
    if (!list)
        list = ADV_make_shared<DrawEffectList>();
    list->push_back(std::move(entry));
}

void DrawEffect::move(uint32_t start, uint32_t duration, int32_t dx, int32_t dy, int32_t)
{
    append(m_effects, ADV_make_shared<MoveDrawEffectObject>(start, duration, dx, dy));
}

void DrawEffect::movePersistent(uint32_t start, uint32_t duration, int32_t dx, int32_t dy, int32_t)
{
    append(m_persistent, ADV_make_shared<MoveDrawEffectObject>(start, duration, dx, dy));
}

void DrawEffect::alpha(uint32_t start, uint32_t duration, int32_t delta, int32_t)
{
    append(m_effects, ADV_make_shared<AlphaDrawEffectObject>(start, duration, delta));
}

void DrawEffect::alphaPersistent(uint32_t start, uint32_t duration, int32_t delta, int32_t)
{
    append(m_persistent, ADV_make_shared<AlphaDrawEffectObject>(start, duration, delta));
}

void DrawEffect::color(uint32_t start, uint32_t duration, int32_t delta, int32_t)
{
    append(m_effects, ADV_make_shared<ColorDrawEffectObject>(start, duration, delta));
}

void DrawEffect::colorPersistent(uint32_t start, uint32_t duration, int32_t delta, int32_t)
{
    append(m_persistent, ADV_make_shared<ColorDrawEffectObject>(start, duration, delta));
}

std::shared_ptr<const DrawEffectList> DrawEffect::loopList(const DrawEffect& effect)
{
    if (!effect.m_effects)
        return nullptr;
    // A list of weight 4095 gives 4096 here and passes; one of 4096 is refused. The throw comes
    // before the caller's append, so a refused loop leaves the effect as it was.
    const uint64_t weight = LoopDrawEffectObject::weightOf(effect.m_effects.get()) + 1;
    if (weight > kMaxLoopWeight)
        throw std::runtime_error("DrawEffect: a loop may run at most " + std::to_string(kMaxLoopWeight) +
                                 " effect entries a frame (this one: " + std::to_string(weight) + ")");
    // The copy also lets an effect loop over itself: with the list shared, it would hold a loop
    // that holds the same list.
    return ADV_make_shared<DrawEffectList>(*effect.m_effects);
}

void DrawEffect::loop(uint32_t start, uint32_t count, const DrawEffect& effect)
{
    append(m_effects, ADV_make_shared<LoopDrawEffectObject>(start, count, loopList(effect)));
}

void DrawEffect::loopPersistent(uint32_t start, const DrawEffect& effect)
{
    append(m_persistent, ADV_make_shared<PersistentLoopDrawEffectObject>(start, loopList(effect)));
}
