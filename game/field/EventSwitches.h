// The switches players must stand on together: the three magic circles,
// which open the barrier once held at the same time, and the four detonator
// switches, which win the stage.
#pragma once

#include "game/field/EventKinds.h"

class CEvent_Special_Push_Mahoujin final : public CEventKind<EVENT_MAGIC_CIRCLE> {
public:
    void Update() override;
};

class CEvent_Special_Push final : public CEventKind<EVENT_DETONATOR> {
public:
    void Update() override;

private:
    void Press(int32_t unit);
    void SetCharge();
};

// The bridge the detonator brings down: cells x 4-24, y 3-13.
bool IsOnBridge(int32_t x, int32_t y);
