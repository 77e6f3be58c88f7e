// One timed change of a draw object: a move, an alpha or colour change, or a
// loop over other changes. An entry is timed in frames of the object's frame
// counter from its start; it is applied while start <= frame < end and shows
// its full change from its end on. Entries never change once made, so draw
// objects and effect lists share them freely.
#pragma once

#include "game/adv/ADV_allocator.h"
#include "game/adv/CADVPoint.h"

#include <cstdint>
#include <memory>
#include <vector>

class IDrawEffectObject;

using DrawEffectEntry = std::shared_ptr<const IDrawEffectObject>;
using DrawEffectList = std::vector<DrawEffectEntry, ADV_allocator<DrawEffectEntry>>;

class IDrawEffectObject {
public:
    // end = start + duration, kept at 2^32 - 1 when the sum passes it.
    IDrawEffectObject(uint32_t start, uint32_t duration);
    virtual ~IDrawEffectObject() = default;

    // Adds the change after `elapsed` frames (object frame - start) to the
    // position and the ARGB colour.
    virtual void apply(CADVPoint& position, uint32_t& colour, uint32_t elapsed) const = 0;
    // Adds the full change.
    virtual void finish(CADVPoint& position, uint32_t& colour) const;

    uint32_t start() const { return m_start; }
    uint32_t end() const { return m_end; }
    uint32_t duration() const { return m_duration; }
    // Entries that one evaluation of this entry visits (itself included): 1,
    // or more for a loop.
    uint32_t weight() const { return m_weight; }

protected:
    // delta / duration, 0 for duration 0.
    static float rateOf(int32_t delta, uint32_t duration);
    // trunc(rate x (elapsed + 1)), the product kept within the int range
    // before it is converted: a persistent change multiplies an elapsed
    // count that grows without end.
    static int32_t share(float rate, uint32_t elapsed);
    // The colour with each 8-bit channel from bit `lowShift` to bit
    // `highShift` (steps of 8) moved by delta and kept within 0-255.
    static uint32_t addToChannels(uint32_t colour, int lowShift, int highShift, int64_t delta);

    // Kept at 2^32 - 1.
    void setWeight(uint64_t weight);

private:
    uint32_t m_start;
    uint32_t m_end;
    uint32_t m_duration;
    uint32_t m_weight = 1;
};

// start + a 64-bit count of frames, kept at 2^32 - 1.
uint32_t SaturatedFrame(uint32_t start, uint64_t frames);
