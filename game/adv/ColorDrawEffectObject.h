// A change of blue, green and red by delta over the duration, each kept
// within 0-255; alpha stays.
#pragma once

#include "game/adv/ChannelDrawEffectObject.h"

class ColorDrawEffectObject : public ChannelDrawEffectObject {
public:
    ColorDrawEffectObject(uint32_t start, uint32_t duration, int32_t delta)
        : ChannelDrawEffectObject(start, duration, delta, 0, 16)
    {
    }
};
