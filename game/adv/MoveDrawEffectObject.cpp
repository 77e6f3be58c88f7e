/*
 * Moves a draw object by a fixed offset: apply adds the share due at the elapsed time, finish the
 * whole offset. Both add to the position, so several moves can combine.
 */
#include "game/adv/MoveDrawEffectObject.h"

MoveDrawEffectObject::MoveDrawEffectObject(uint32_t start, uint32_t duration, int32_t dx, int32_t dy)
    : IDrawEffectObject(start, duration),
      m_dx(dx),
      m_dy(dy),
      m_rateX(rateOf(dx, duration)),
      m_rateY(rateOf(dy, duration))
{
}

void MoveDrawEffectObject::apply(CADVPoint& position, uint32_t&, uint32_t elapsed) const
{
    position.x += static_cast<float>(share(m_rateX, elapsed));
    position.y += static_cast<float>(share(m_rateY, elapsed));
}

// Uses the stored integers, so float rounding in the rates cannot shift the end position.
void MoveDrawEffectObject::finish(CADVPoint& position, uint32_t&) const
{
    position.x += static_cast<float>(m_dx);
    position.y += static_cast<float>(m_dy);
}
