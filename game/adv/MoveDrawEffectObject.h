// A move by (dx, dy) pixels over the duration.
#pragma once

#include "game/adv/IDrawEffectObject.h"

class MoveDrawEffectObject : public IDrawEffectObject {
public:
    MoveDrawEffectObject(uint32_t start, uint32_t duration, int32_t dx, int32_t dy);

    void apply(CADVPoint& position, uint32_t& colour, uint32_t elapsed) const override;
    void finish(CADVPoint& position, uint32_t& colour) const override;

private:
    int32_t m_dx;
    int32_t m_dy;
    float m_rateX;
    float m_rateY;
};
