// A map event on one cell (chest, door, house, box, trigger, ...). Only what
// the units' commands read and call is here yet; the map-event work completes
// the class, its slots and its kinds.
#pragma once

#include <cstdint>

class CEventBaseObject {
public:
    // Virtual: the field deletes every kind through this base.
    virtual ~CEventBaseObject() = default;

    virtual void UpdateSlide();
    virtual void StartSlide(int32_t direction, int32_t cells);
    virtual void Activate();
    virtual void Rearm();
    virtual void Update();
    virtual void Draw();
    virtual void DrawInfo();

    int32_t typeId = 0;        // EventTypeId, 200-233
    int32_t cellX = 0;
    int32_t cellY = 0;
    int32_t durability = 1;    // a breakable box's hit points
    uint8_t gone = 0;          // removed from the map (a broken box)
    int32_t value = 0;         // kind-specific: a shop's id, a withdrawal point's state
    int32_t slideFrame = 0;
    int32_t slideDir = 0;
    int32_t slideCells = 0;
    int32_t runState = 0;      // EventRunState: 0 not yet run
    uint8_t visible = 0;
};
