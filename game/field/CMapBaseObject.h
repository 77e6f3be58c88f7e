// A terrain feature on one cell (grass, pillar, field, wall, hole). Only the
// figures the units read are here yet; the field's map-object work completes
// the class and its kinds.
#pragma once

#include <cstdint>

class CMapBaseObject {
public:
    virtual ~CMapBaseObject() = default;

    int32_t moveCost = 0;    // added to the cost of entering the cell
    int32_t avoidBonus = 0;  // added to the avoid of a unit on the cell
};
