// An alpha change by delta over the duration, kept within 0-255.
#pragma once

#include "game/adv/ChannelDrawEffectObject.h"

class AlphaDrawEffectObject : public ChannelDrawEffectObject {
public:
    AlphaDrawEffectObject(uint32_t start, uint32_t duration, int32_t delta)
        : ChannelDrawEffectObject(start, duration, delta, 24, 24)
    {
    }
};
