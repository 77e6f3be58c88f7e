// A list of timed changes that a script (or the talk draw layer) builds and
// hands to a draw object with IDrawObject::SetDrawEffect or AddDrawEffect:
// one-shot entries, which end, and persistent entries, which never do.
//
// Copies of a DrawEffect share its two lists. A draw object given an effect
// takes copies of the lists (sharing only the entries, which never change),
// and a loop takes a copy of the list it replays; so adding to an effect
// never changes what objects or loops already hold.
#pragma once

#include "game/adv/IDrawEffectObject.h"

#include <cstdint>
#include <memory>

class DrawEffect {
public:
    // The most entries one evaluation of a loop may visit (nested loops
    // included). Loops of loops of the same effect double with every level;
    // beyond this a script's loop is refused.
    static constexpr uint64_t kMaxLoopWeight = 4096;
    // DrawEffect(n) reserves room for at most this many entries.
    static constexpr uint32_t kMaxReserve = 1024;

    DrawEffect() = default;
    // n > 0: an empty one-shot list with room for n entries.
    explicit DrawEffect(uint32_t n);
    virtual ~DrawEffect() = default;
    DrawEffect(const DrawEffect&) = default;
    DrawEffect& operator=(const DrawEffect&) = default;

    // The last integer of move, alpha and color is accepted and ignored.
    void move(uint32_t start, uint32_t duration, int32_t dx, int32_t dy, int32_t extra = 0);
    void movePersistent(uint32_t start, uint32_t duration, int32_t dx, int32_t dy, int32_t extra = 0);
    void alpha(uint32_t start, uint32_t duration, int32_t delta, int32_t extra = 0);
    void alphaPersistent(uint32_t start, uint32_t duration, int32_t delta, int32_t extra = 0);
    void color(uint32_t start, uint32_t duration, int32_t delta, int32_t extra = 0);
    void colorPersistent(uint32_t start, uint32_t duration, int32_t delta, int32_t extra = 0);
    // A loop over a copy of `effect`'s one-shot list. Throws
    // std::runtime_error when the loop would visit more than kMaxLoopWeight
    // entries a frame.
    void loop(uint32_t start, uint32_t count, const DrawEffect& effect);
    void loopPersistent(uint32_t start, const DrawEffect& effect);

    // The lists, null while nothing made them.
    const std::shared_ptr<DrawEffectList>& effects() const { return m_effects; }
    const std::shared_ptr<DrawEffectList>& persistentEffects() const { return m_persistent; }

private:
    static void append(std::shared_ptr<DrawEffectList>& list, DrawEffectEntry entry);
    // A copy of `effect`'s one-shot list for a loop (null for none).
    static std::shared_ptr<const DrawEffectList> loopList(const DrawEffect& effect);

    std::shared_ptr<DrawEffectList> m_effects;
    std::shared_ptr<DrawEffectList> m_persistent;
};
