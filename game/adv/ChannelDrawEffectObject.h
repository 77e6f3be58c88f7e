// A change of some 8-bit channels of the colour by delta over the duration,
// each channel kept within 0-255 after the change. The alpha and the colour
// changes are its two kinds.
#pragma once

#include "game/adv/IDrawEffectObject.h"

class ChannelDrawEffectObject : public IDrawEffectObject {
public:
    void apply(CADVPoint& position, uint32_t& colour, uint32_t elapsed) const override;
    void finish(CADVPoint& position, uint32_t& colour) const override;

protected:
    // The channels from bit lowShift to bit highShift, in steps of 8.
    ChannelDrawEffectObject(uint32_t start, uint32_t duration, int32_t delta, int lowShift, int highShift);

private:
    int32_t m_delta;
    float m_rate;
    int m_lowShift;
    int m_highShift;
};
