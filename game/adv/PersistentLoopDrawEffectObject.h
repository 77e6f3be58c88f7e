// A loop that never ends: it replays its inner list (a copy taken when it
// is made) cycle after cycle from its start. Its start and end are both its
// start frame.
#pragma once

#include "game/adv/IDrawEffectObject.h"

class PersistentLoopDrawEffectObject : public IDrawEffectObject {
public:
    PersistentLoopDrawEffectObject(uint32_t start, std::shared_ptr<const DrawEffectList> inner);

    void apply(CADVPoint& position, uint32_t& colour, uint32_t elapsed) const override;

    uint32_t periodBase() const { return m_periodBase; }

private:
    uint32_t m_periodBase;
    std::shared_ptr<const DrawEffectList> m_inner;
};
