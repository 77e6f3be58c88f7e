/*
 * Adds a growing share of the delta to the selected colour channels while the effect runs and the
 * full delta at its end, leaving the position untouched.
 */
#include "game/adv/ChannelDrawEffectObject.h"

ChannelDrawEffectObject::ChannelDrawEffectObject(uint32_t start, uint32_t duration, int32_t delta, int lowShift,
                                                 int highShift)
    : IDrawEffectObject(start, duration),
      m_delta(delta),
      m_rate(rateOf(delta, duration)),
      m_lowShift(lowShift),
      m_highShift(highShift)
{
}

void ChannelDrawEffectObject::apply(CADVPoint&, uint32_t& colour, uint32_t elapsed) const
{
    colour = addToChannels(colour, m_lowShift, m_highShift, share(m_rate, elapsed));
}

void ChannelDrawEffectObject::finish(CADVPoint&, uint32_t& colour) const
{
    // The integer delta itself, so the final colour does not depend on the float rate.
    colour = addToChannels(colour, m_lowShift, m_highShift, m_delta);
}
