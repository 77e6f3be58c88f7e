// A draw object that draws nothing: what script commands return where they
// have no object to give (while fast-forwarding, an empty position).
#pragma once

#include "game/adv/IDrawObject.h"

class NullDrawObject : public IDrawObject {
public:
    void Draw(IDrawPhysicalLayer&, IFontPhysicalLayer&, const CADVRect&, uint32_t) override {}
};
